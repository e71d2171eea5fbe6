#pragma once
// The social follow panel: one follow button at a time, rotating through the
// networks the player has not followed yet.

#include <array>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class SocialBtnsController : public Behaviour {
 public:
  const char* typeName() const override { return "SocialBtnsController"; }

  static inline Ref<SocialBtnsController> instance;
  Ref<GameObject> FacebookBtn, YoutubeBtn, TwitterBtn, InstagramBtn;
  Ref<Text> FBCoinsTxt, YoutubeCoinsTxt, TwitterCoinsTxt, InstagramCoinsTxt;
  int FBRewardCoins = 100;
  int YoutubeRewardCoins = 100;
  int TwitterRewardCoins = 100;
  int InstagramRewardCoins = 100;
  // 0 Facebook, 1 YouTube, 2 Twitter, 3 Instagram.
  int BtnType = 0;
  bool IsFoundPossibility = false;

  void Awake() override { instance = this; }
  void OnEnable() override { Open(); }

  void Open();
  void Close();
  void hideAllBtns();
  void GetBtnDisplay();
  void FacebookBtnClick();
  void YoutubeBtnClick();
  void TwitterBtnClick();
  void InstagramBtnClick();

 private:
  std::array<Ref<GameObject>, 4> Buttons() const { return {FacebookBtn, YoutubeBtn, TwitterBtn, InstagramBtn}; }
};

}  // namespace pc
