#pragma once
// The house video ad: one video of the maker's, streamed from a URL into a
// player that lives for the whole process, and shown inside a placement of
// the current screen (the level-complete and level-failed screens). Tapping
// it opens the maker's click-through link.

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/engine/VideoPlayer.h"

namespace pc {

class ZVKVideoAdButton;

class ZVK_VideoAd_kx : public Behaviour {
 public:
  const char* typeName() const override { return "ZVK_VideoAd_kx"; }

  static inline Ref<ZVK_VideoAd_kx> mee;
  Ref<VideoPlayer> myvideoPlayer;
  static inline std::string videoStaticLink;
  static inline bool watingToShow = false;
  // The placement of the last request; held weakly, its screen may have gone.
  static inline Ref<ZVKVideoAdButton> foundVideoImage;
  // Remote "linkto".
  static inline std::string ZVKVideoAdClickLink;

  void Awake() override;
  void OnDisable() override;

  static void ZVKVideoAdNow(bool forExit);
  static void hide();
  void hideForExit();
  void showOnExit(ZVKVideoAdButton*) {}
  static void SetZVKvideoLink(const std::string& videoFileURl);
  void enableAndPrepareVideo();
  Routine prepareVideo();

  bool prepared() const { return myvideoPlayer && myvideoPlayer->isPrepared(); }
  void PauseVideo();
  void PlayVideo();

  static void ResetForLaunch();

 private:
  RoutineHandle m_preparing;
};

}  // namespace pc
