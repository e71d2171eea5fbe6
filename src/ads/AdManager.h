#pragma once
// The session manager: lives for the whole process on the boot scene's
// session object, counts launches, greets the very first one with the
// welcome gift and moves on to the main menu.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneManager.h"

namespace pc {

class AdManager : public Behaviour {
 public:
  const char* typeName() const override { return "AdManager"; }

  static inline Ref<AdManager> instance;
  Ref<GameObject> Loading;  // full-screen cover until the main menu has loaded
  int SessionCount = 0;     // launches before this one

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  // Scheduled by name after the first launch's greeting.
  void OpenMenuSceneQuick();
  void OnSceneLoaded(const SceneInfo& scene, LoadSceneMode mode);
  void GoToPush();

  // Toasts of the ad code.
  static void ShowToast(std::string_view text);

  // ---- placement policy ----
  enum class PageType { Menu = 0, LvlSelection = 1, Upgrade = 2, InGame = 3, LC = 4, LF = 5, PreLF = 6 };
  enum class RewardType { WelcomeGift = 0, Coins = 1, DoubleCoins = 2, Resume = 3, WatchVideoAgain = 4 };
  enum class RewardDescType { WelcomeGift = 0, WatchVideo = 1, Sharing = 2, Rating = 3, Notification = 4, Other = 5 };
  enum class GameCategory { Driving = 0, Simulation = 1, Action = 2, Racing = 3, Casual = 4, Tapping = 5, Match3 = 6, Other = 7 };
  using RewardVideoCallback = std::function<void(bool rewarded)>;

  std::vector<int> AdInPages{0, 0, 0, 4, 0, 6};
  std::vector<int> NormalAdsRotationType{1, 2, 3};
  std::vector<int> RewardedVRotationType{1, 3};
  int currentNormalVind = 0;
  int currentRewardedVind = 0;
  float LsAdDelay = 0.5f;
  float UpgradeAdDelay = 0.5f;
  float LcAdDelay = 1.5f;
  float LfAdDelay = 1.0f;
  float PreLfAdDelay = 0.5f;
  std::vector<int> RatingPopInLevels;
  std::vector<int> SharingPopInLevels;
  float PopUpDelayTime = 1.0f;
  RewardVideoCallback RewardSuccessEvent;
  static inline float Last_ShowNormalAdNow = 0;

  void RunActions(PageType CurrentPage, int LvlNo);
  void ShowAd();
  void ShowNormalAdNow();
  void ShowRewardVideoWithCallback(RewardVideoCallback SuccessCallback);
  // The pending callback's video never started: the callback is forgotten.
  void DropPendingReward(const char* why);
  void VideoWatchedSuccessfully(bool _isRewarded);
  Routine delayCallCallBack(bool isRewarded);
  bool CheckAndDisplayPopUp(int LvlNo);
  void loadForExitPageAds();
  void ShowRatePopUp();
  void ShowSharePopUp();
  bool isWifi_OR_Data_Availble();
  // The game clock starts again at every launch, and so does the interstitial stamp.
  static void ResetPolicyForLaunch();

  // ---- reward delivery ----
  RewardType VideoRewardType = RewardType::Coins;
  int VideoRewardCoins = 100;
  int RewardToWatchAnotherVideo = 200;
  int WelcomeGiftReward = 500;
  Routine AddCoinsWithDelay(float waitTime, int coins, RewardDescType TypeofDesc);

  // ---- sharing and rating texts and coins, replaced by remote values ----
  std::string ShareUrl;
  std::string RateDesc;
  std::string ShareDesc;
  int RateCoins = 100;
  int ShareCoins = 100;
  int AdDelay = 90;
  float LastAdShownTime = 0;

  // ---- sharing, following and contact (AdManagerSharing.cpp) ----
  // The maker's accounts, settings of the build.
  std::string FacebookPageLink = "https://www.facebook.com/policecarstunts";
  std::string YoutubeChannelLink = "https://www.youtube.com/@policecarstunts";
  std::string TwitterPageLink = "https://twitter.com/policecarstunts";
  std::string InstagramPageLink = "https://www.instagram.com/policecarstunts";
  void FacebookShare(int rewardCoins);
  void newShare();
  void ShareIT();
  void FBLike(int rewardCoins);
  void YoutubeSubscribe(int rewardCoins);
  void TwitterFollow(int rewardCoins);
  void InstagramFollow(int rewardCoins);
  void ShowSocialBtns();
  void HideSocialBtns();
  void ShowLeaderBoards() {}
  void ShowAchievements() {}
  void SubmitScore(int) {}
  void ShowLCMoreGames() {}
  void HideLCMoreGames() {}

 private:
  PageType m_dueFor = PageType::Menu;  // the page whose interstitial was scheduled last
  int m_sceneLoadedId = 0;
};

const char* ToString(AdManager::PageType page);

}  // namespace pc
