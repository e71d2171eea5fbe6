#pragma once
// The live-ops manager: starts the remote-configuration service, reads the
// remote values into the fields they tune, and only then starts the ad
// networks; schedules the start notifications; carries the analytics reports
// and the handler of incoming links.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "services/AwaitedFields.h"

namespace pc {

class RemoteConfigService;
struct AnalyticsParameter;

using failCoz = awaited::failCoz;
const char* ToString(failCoz reason);

// What a received link brings.
struct ReceivedDynamicLinkEventArgs {
  std::string url;
};

class Firebase_Manager_kx : public Behaviour {
 public:
  Firebase_Manager_kx();
  ~Firebase_Manager_kx() override;
  const char* typeName() const override { return "Firebase_Manager_kx"; }

  static inline Ref<Firebase_Manager_kx> mee;

  bool onTimeFireInit = false;
  Ref<GameObject> loggerObj;
  bool onTimeDone = false;

  // Set by the service's completions on its own thread, polled every frame.
  static inline std::atomic<bool> isInitDone{false};
  static inline std::atomic<bool> firebaseInitialized{false};

  static inline bool testerMode = false;
  static inline std::string myDynamicLink = "noDynamicLink";
  static inline bool NeedtoWaitRate = true;
  static inline std::vector<std::string> zvkVinThisLevels;
  static inline std::string needAdOnIngameExit;
  static inline std::string fullyExitLink;
  static inline std::string fullyExitLink2;
  static inline std::string exitmessage;
  static inline bool fullyExitAd = false;
  static inline bool onExitpageShownAd = false;
  static inline bool needUpgradeCarWatch = false;

  static inline int countWatchedVideo = 0;
  static inline bool menuCame = false;
  static inline bool cSCame = false;
  static inline bool lSCame = false;
  static inline failCoz currentReason = failCoz::slipped;

  // Shipped as the text of the preference key that marks a tester's device.
  static constexpr const char* kTesterCode = "qorvalund";

  // Every static above back to its first value, for a new launch in this process.
  static void ResetForLaunch();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void delayFireBaseSync();
  void InitializeFirebaseComponents();
  void InitializeRemoteConfig();
  void ReadRemoteConfig();
  // Every key of the table into its target, from the given service's active values.
  static void ReadRemoteConfig(const RemoteConfigService& service);

  // Analytics reports.
  static void fireInMenu(int selectedCar);
  static void fireLS(int selectedCar);
  static void fireCS(int selectedCar);
  static void fireLCompleted(int selectedCar);
  static void fireLFail(int selectedCar, failCoz reasonOfFail);
  static void fireTotalVideos(const std::string& typee);
  static void fireShare();
  static void fireYesExitVideo(bool isNormal, bool isInGame);
  static void fireExitVideo(bool watched);
  static void fireLStarted(int levelNumber, int selectedCar);
  static void fireQuit(bool notEvenOneLevel);
  // The direct calls of other screens (the exit pop-up's event, user properties).
  static void LogEvent(std::string_view name);
  static void SetUserProperty(std::string_view name, std::string_view value);

  // Replay traffic: the two recordings of the level about to be played.
  static void LoadAICARS_Data_ForThisLevels();
  void LoadAICarsData(const std::string& Car1Link, const std::string& car2Link);

  // Notifications.
  static void emmediateNotification(const std::string& message);
  static void instantNotificationForLevel(const std::string& notifTxt, const std::string& notifTitle);

  void OnDynamicLink(const Object* sender, const ReceivedDynamicLinkEventArgs& args);

 private:
  void ScheduleStartNotifications();
  void ReportCheck();

  bool m_checkAsked = false, m_checkReported = false;
};

}  // namespace pc
