/*
 * Brings up the live-ops services in steps and sends the game's reports and local notifications.
 * Start schedules the reminders and, two seconds later, asks the service for its dependency check.
 * The completions run on the service's thread and write only static atomics; Update polls those,
 * starts the fetch once the check has passed, then activates and reads the values, and starts the
 * ads last, so that they find the remote values in place. Reports go to the analytics service when
 * one is installed and to the trace either way, though some are dropped until the check has
 * passed.
 */
#include "services/Firebase_Manager_kx.h"

#include <chrono>
#include <initializer_list>

#include "ads/AdController.h"
#include "foundation/PoliceCar_Gameconfigs.h"
#include "foundation/PrefKeys.h"
#include "levels/AiCars_Manager_kx.h"
#include "menus/Level_selection_UI.h"
#include "platform/cloud/Analytics.h"
#include "platform/cloud/RemoteConfig.h"
#include "platform/engine/DeviceProfile.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Trace.h"
#include "services/CloudServices.h"
#include "services/NotificationController.h"
#include "services/NotificationSchedule.h"
#include "services/RemoteRows.h"

namespace pc {
namespace {

// Decides the in-game or in-menu wording of the video, share and exit reports by the active
// scene's name, so renaming that scene changes what they send.
bool InGame() { return SceneManager::GetActiveScene().name == "Zantorel"; }

// Tries text, then integer, and takes whatever is left as a double. std::get throws on another
// alternative, so a new parameter type needs its own branch here.
TraceField ToTrace(const AnalyticsParameter& p) {
  if (const auto* s = std::get_if<std::string>(&p.value)) return {p.name, *s};
  if (const auto* i = std::get_if<int64_t>(&p.value)) return {p.name, *i};
  return {p.name, std::get<double>(p.value)};
}

// Every report reaches the service and the trace, so a scenario can count what was sent.
void Send(std::string_view name, std::initializer_list<AnalyticsParameter> parameters = {}) {
  if (CloudServices::analytics) CloudServices::analytics->LogEvent(name, parameters);
  std::vector<TraceField> fields;
  // One more than the parameters, for the event's name, which goes in as the first field.
  fields.reserve(parameters.size() + 1);
  fields.emplace_back("name", name);
  for (const AnalyticsParameter& p : parameters) fields.push_back(ToTrace(p));
  Trace::Record("event", std::move(fields));
}

void Screen(std::string_view screenName, std::string_view screenClass) {
  if (CloudServices::analytics) CloudServices::analytics->SetCurrentScreen(screenName, screenClass);
  Trace::Record("screen", {{"name", screenName}, {"class", screenClass}});
}

// Gate for reports that must wait for the dependency check: before it has passed they are logged
// and dropped, reaching neither the service nor the trace. The video, share and exit-video
// reports, LogEvent and SetUserProperty do not pass through here.
bool Inited(const char* operation) {
  if (Firebase_Manager_kx::isInitDone) return true;
  Debug::LogError(std::string("fire not inited ") + operation);
  return false;
}

// The first report of a page in a run, then the repeat report.
void ReportPage(bool& came, const char* firstScreen, const char* firstClass, const char* firstEvent,
                const char* laterScreen, const char* laterClass, const char* laterEvent) {
  if (!came) {
    // The flag is the caller's static, so it outlives the screen and the manager. The first menu
    // visit sends "inMenu1stTime", later ones "inMenuPage", until ResetForLaunch clears it.
    came = true;
    Screen(firstScreen, firstClass);
    Send(firstEvent);
  } else {
    Screen(laterScreen, laterClass);
    Send(laterEvent);
  }
}

// The saved level, used by the video and exit reports; the level reports use SelectedLevelTemp or
// the number they are given.
int CurrentLevelPref() { return PrefKeys::CurrentLevel.Get(); }

}  // namespace

const char* ToString(failCoz reason) {
  switch (reason) {
    case failCoz::slipped:
      return "slipped";
    case failCoz::time:
      return "time";
    case failCoz::water:
      return "water";
    case failCoz::escape:
      return "escape";
  }
  // Reached only by a value outside the enum, such as a cast integer. The switch has no default,
  // so a compiler can warn when a new reason lacks its case.
  return "slipped";
}

namespace {

// The dependency check's outcome as its completion left it for the main loop. A launch asks once, and the
// completion, which may outlive the manager, writes this static, so it captures nothing and allocates nothing.
constexpr int kCheckPending = -1;
// The pending mark must differ from every DependencyStatus value, or ReportCheck would go on
// waiting for a check that has finished.
std::atomic<int> g_checkStatus{kCheckPending};

}  // namespace

Firebase_Manager_kx::Firebase_Manager_kx() = default;
Firebase_Manager_kx::~Firebase_Manager_kx() = default;

// Covers static state only. The once-only flags kept in the object, such as onTimeFireInit and
// m_checkAsked, start over only with a new manager.
void Firebase_Manager_kx::ResetForLaunch() {
  mee = nullptr;
  g_checkStatus = kCheckPending;
  isInitDone = false;
  firebaseInitialized = false;
  testerMode = false;
  myDynamicLink = "noDynamicLink";
  NeedtoWaitRate = true;
  zvkVinThisLevels.clear();
  needAdOnIngameExit.clear();
  fullyExitLink.clear();
  fullyExitLink2.clear();
  exitmessage.clear();
  fullyExitAd = false;
  onExitpageShownAd = false;
  needUpgradeCarWatch = false;
  countWatchedVideo = 0;
  menuCame = false;
  cSCame = false;
  lSCame = false;
  currentReason = failCoz::slipped;
}

void Firebase_Manager_kx::Awake() { mee = this; }

void Firebase_Manager_kx::OnDestroy() {
  // A manager that has since taken over the reference keeps it when an older one is destroyed.
  if (mee.get() == this) mee = nullptr;
}

void Firebase_Manager_kx::Start() {
  // OnDynamicLink saves this preference, so a device marked once is a tester again in later
  // launches although the static starts as false.
  if (PrefKeys::Qorvalund.Has()) testerMode = true;
  ScheduleStartNotifications();
  Invoke("delayFireBaseSync", 2.0f, [this] { delayFireBaseSync(); });
}

void Firebase_Manager_kx::delayFireBaseSync() {
  RemoteConfigService* service = CloudServices::remoteConfig;
  if (!service) {
    Debug::LogError("Could not resolve all Firebase dependencies: no remote-configuration service in this build");
    // isInitDone stays false on this path, so Update goes no further and the reports behind Inited
    // stay off.
    return;
  }
  m_checkAsked = true;
  // The completion runs on the service's thread and may outlive this object.
  service->CheckAndFixDependenciesAsync([](DependencyStatus status) {
    // Only an available service opens the gate, but the status is stored for every outcome, so
    // that ReportCheck can log a failure from the main loop. The release store pairs with the
    // acquire load there.
    if (status == DependencyStatus::Available) isInitDone = true;
    g_checkStatus.store(static_cast<int>(status), std::memory_order_release);
  });
}

void Firebase_Manager_kx::ReportCheck() {
  // Reports once per manager, and only if this manager asked for the check.
  if (!m_checkAsked || m_checkReported) return;
  int status = g_checkStatus.load(std::memory_order_acquire);
  if (status == kCheckPending) return;
  m_checkReported = true;
  auto s = static_cast<DependencyStatus>(status);
  Trace::Record("remoteConfig", {{"step", "check"}, {"status", ToString(s)}});
  if (s != DependencyStatus::Available) {
    Debug::LogError(std::string("Could not resolve all Firebase dependencies: ") + ToString(s));
  }
}

void Firebase_Manager_kx::Update() {
  ReportCheck();
  // The flag is set before the work, so this step runs once however long isInitDone stays true.
  if (isInitDone && !onTimeFireInit) {
    onTimeFireInit = true;
    // Only the first run on a device sets the starting "levelPlayed"; the mark keeps later
    // launches from setting it back to "0".
    if (!PrefKeys::FirstTimePlayingGame.Has()) {
      SetUserProperty("levelPlayed", "0");
      PrefKeys::FirstTimePlayingGame.Mark();
    }
    InitializeFirebaseComponents();
  }
  // A separate test, not an else: without a service InitializeRemoteConfig sets the flag at once,
  // and both steps can run in the same frame.
  if (firebaseInitialized && !onTimeDone) {
    onTimeDone = true;
    Debug::Log("RemoteConfig done..!");
    // Activation comes before the read because the rows are filled from the active values, not
    // from those merely fetched.
    if (RemoteConfigService* service = CloudServices::remoteConfig) service->Activate();
    ReadRemoteConfig();
    if (AdController::instance == nullptr) {
      Debug::LogError("AdController is missing: the ad networks are not started in this run");
      // onTimeDone is already set, so a controller that appears later is not picked up by this
      // manager.
      return;
    }
    AdController::instance->Start_Init();
    AdController::instance->loadAllAdsFirstTime();
  }
}

void Firebase_Manager_kx::InitializeFirebaseComponents() { InitializeRemoteConfig(); }

void Firebase_Manager_kx::InitializeRemoteConfig() {
  RemoteConfigService* service = CloudServices::remoteConfig;
  if (!service) {
    // Counts as finished, so that Update still moves on to the ads.
    firebaseInitialized = true;
    return;
  }
  // Whatever the outcome, the values the service holds are read next.
  service->FetchAsync(std::chrono::seconds(0), [](const FetchResult&) { firebaseInitialized = true; });
}

void Firebase_Manager_kx::ReadRemoteConfig() {
  if (RemoteConfigService* service = CloudServices::remoteConfig) {
    ReadRemoteConfig(*service);
  } else {
    Debug::LogError("No remote-configuration service: every remote target keeps its value");
  }
}

// Takes each row through read, rule, write and follow-up. Each row has its own try blocks, so one
// missing target does not stop the rows after it.
void Firebase_Manager_kx::ReadRemoteConfig(const RemoteConfigService& service) {
  RemoteReadResult result;
  // One text for every key, its room kept from one to the next.
  std::string value;
  value.reserve(256);
  for (const RemoteRow& row : RemoteRowTable()) {
    service.ReadValue(row.key, value);
    // A value that its rule turns down counts as neither applied nor refused. With one row
    // written, one that does not parse and one turned down, the trace shows applied 1 and refused
    // 1.
    if (row.applies(value)) {
      try {
        if (row.apply(value)) {
          ++result.applied;
        } else {
          ++result.refused;
          Debug::LogError(std::string("Remote value ") + row.key + " = \"" + value + "\" does not parse; " +
                          row.target + " keeps its value");
        }
      } catch (const std::exception& e) {
        ++result.refused;
        Debug::LogError(std::string("Remote value ") + row.key + " not applied to " + row.target + ": " + e.what());
      }
    }
    // Runs even when the value was skipped or refused. A failure here is only logged and leaves
    // the counts alone, so a row can be counted as applied and still log an error.
    if (row.after) {
      try {
        row.after();
      } catch (const std::exception& e) {
        Debug::LogError(std::string("Remote value ") + row.key + ": " + row.target + " not updated: " + e.what());
      }
    }
  }
  Trace::Record("remoteConfig", {{"step", "read"}, {"applied", result.applied}, {"refused", result.refused}});
}

// ---- analytics

void Firebase_Manager_kx::fireInMenu(int /*selectedCar*/) {
  if (!Inited("fireInMenu")) return;
  ReportPage(menuCame, "menu1", "mC1", "inMenu1stTime", "menu2", "mC2", "inMenuPage");
}

void Firebase_Manager_kx::fireLS(int /*selectedCar*/) {
  if (!Inited("fireLS")) return;
  ReportPage(lSCame, "ls1", "lsC1", "inLevels1stTime", "ls2", "lsC2", "inLevelsPage");
}

void Firebase_Manager_kx::fireCS(int /*selectedCar*/) {
  if (!Inited("fireCS")) return;
  ReportPage(cSCame, "cs1", "csC1", "inCars1stTime", "cs2", "csC2", "inCarsPage");
}

void Firebase_Manager_kx::fireLCompleted(int selectedCar) {
  if (!Inited("fireLCompleted")) return;
  // "vcount" is the video count since the last fireLStarted, which sets it back to zero.
  Send(AnalyticsService::kEventLevelUp,
       {{AnalyticsService::kParameterLevel, Level_selection_UI::SelectedLevelTemp},
        {"car", selectedCar},
        {"vcount", countWatchedVideo}});
}

void Firebase_Manager_kx::fireLFail(int selectedCar, failCoz reasonOfFail) {
  if (!Inited("fireLFail")) return;
  Send(AnalyticsService::kEventLevelEnd,
       {{AnalyticsService::kParameterLevel, Level_selection_UI::SelectedLevelTemp},
        {"car", selectedCar},
        {"failcoz", ToString(reasonOfFail)},
        {"vcount", countWatchedVideo}});
}

// Only reports: countWatchedVideo is not raised here.
void Firebase_Manager_kx::fireTotalVideos(const std::string& typee) {
  Send("totalVideosAds", {{AnalyticsService::kParameterLevel, CurrentLevelPref()},
                          {"type", typee},
                          {"position", InGame() ? "inGame" : "inPages"}});
}

void Firebase_Manager_kx::fireShare() { Send(InGame() ? "shareingame" : "share"); }

void Firebase_Manager_kx::fireYesExitVideo(bool isNormal, bool isInGame) {
  // For example, isNormal false with isInGame true gives "YesExitIngRV".
  const char* name = isInGame ? (isNormal ? "YesExitIngNV" : "YesExitIngRV") : (isNormal ? "YesExitNV" : "YesExitRV");
  Send(name, {{AnalyticsService::kParameterLevel, CurrentLevelPref()}});
}

void Firebase_Manager_kx::fireExitVideo(bool watched) {
  bool inGame = InGame();
  // The spelling differs between names ("exitRVideoInGame", "exitRvideoInMenu"). Analytics event
  // names are case-sensitive, so evening them out would start a new event.
  const char* name =
      watched ? (inGame ? "exitRVideoInGame" : "exitRvideoInMenu") : (inGame ? "exitInLevel" : "exitInMenu");
  Send(name, {{AnalyticsService::kParameterLevel, CurrentLevelPref()}});
}

void Firebase_Manager_kx::fireLStarted(int levelNumber, int selectedCar) {
  // Comes before the gate, so the count restarts with the level even when the report is dropped.
  countWatchedVideo = 0;
  if (!Inited("fireLStarted")) return;
  Send(AnalyticsService::kEventLevelStart, {{AnalyticsService::kParameterLevel, levelNumber}, {"car", selectedCar}});
}

void Firebase_Manager_kx::fireQuit(bool notEvenOneLevel) {
  if (!Inited("fireQuit")) return;
  if (notEvenOneLevel) {
    Send("quitAt0LVL");
    return;
  }
  // Level 7 with a counter of 3 is sent as "7_3".
  Send("quitAt", {{"at", std::to_string(Level_selection_UI::SelectedLevelTemp) + "_" +
                             std::to_string(PoliceCar_Gameconfigs::inGameWentCounter)}});
}

void Firebase_Manager_kx::LogEvent(std::string_view name) { Send(name); }

void Firebase_Manager_kx::SetUserProperty(std::string_view name, std::string_view value) {
  if (CloudServices::analytics) CloudServices::analytics->SetUserProperty(name, value);
  Trace::Record("userProperty", {{"name", name}, {"value", value}});
}

// ---- notifications

void Firebase_Manager_kx::ScheduleStartNotifications() {
  using namespace std::chrono_literals;
  // Registered first: the exit pop-up's return notification needs "vaultrix3" even when the reminders are skipped.
  NotificationSchedule::RegisterStartChannels();
  // Without both texts the reminders are skipped; the remote values and the ads still start.
  if (NotificationController::instance == nullptr) {
    Debug::LogError("NotificationController is missing: the start notifications are not scheduled");
    return;
  }
  const std::vector<std::string>& texts = NotificationController::instance->LocalNotifications;
  // Two texts serve three reminders: the second is used at both 24 and 48 hours. The delays run
  // from this launch.
  if (texts.size() < 2) {
    Debug::LogError("NotificationController.LocalNotifications holds " + std::to_string(texts.size()) +
                    " texts, 2 are needed: the start notifications are not scheduled");
    return;
  }
  NotificationSchedule::Send("vaultrix", "Rovex New Bonus Car Availble now..!", texts[0], "smnew", "mis1", 12h);
  NotificationSchedule::Send("vaultrix2", "Rovex New Free Car Unlocked.!", texts[1], "smnew", "mis2", 24h);
  NotificationSchedule::Send("vaultrix3", "Rovex New Level Unlocked!", texts[1], "smnew", "mis2", 48h);
}

// The message becomes the title, above a fixed text. The channel is one that Start registers, so
// this relies on a manager having started.
void Firebase_Manager_kx::emmediateNotification(const std::string& message) {
  Debug::Log("emmediateNotification..!");
  NotificationSchedule::Send("vaultrix3", message, "Claim Free Gift & Play now..!", "smnew", "mis1",
                             std::chrono::seconds(1));
}

void Firebase_Manager_kx::instantNotificationForLevel(const std::string& notifTxt, const std::string& notifTitle) {
  NotificationSchedule::RegisterChannel("policecarUrgent2", "Unlocked Mission", "Unlocked new Missions..!");
  // The parameters change places here: this method takes the text first, Send takes the title
  // first.
  NotificationSchedule::Send("policecarUrgent2", notifTitle, notifTxt, "smnew", "mis1", std::chrono::seconds(5));
}

// ---- links

void Firebase_Manager_kx::OnDynamicLink(const Object* /*sender*/, const ReceivedDynamicLinkEventArgs& args) {
  myDynamicLink = args.url;
  // Matches the code anywhere in the URL, in exactly this case. The trace field tells whether this
  // link carried it, while testerMode stays true once set.
  bool tester = myDynamicLink.find(kTesterCode) != std::string::npos;
  if (tester) {
    SetUserProperty("qorvalund", SystemInfo::deviceModel());
    PrefKeys::Qorvalund.Mark();
    testerMode = true;
    if (loggerObj) loggerObj->SetActive(true);
  }
  Trace::Record("link", {{"url", myDynamicLink}, {"testerMode", tester}});
  Debug::LogError("Received dynamic link " + myDynamicLink);
}

void Firebase_Manager_kx::LoadAICARS_Data_ForThisLevels() {
  auto [car1, car2] = AiCars_Manager_kx::FileNamesFor(Level_selection_UI::SelectedLevelTemp);
  // The downloads run as routines of the manager object, so without one nothing is loaded.
  if (mee) mee->LoadAICarsData(car1, car2);
}

void Firebase_Manager_kx::LoadAICarsData(const std::string& Car1Link, const std::string& car2Link) {
  // Emptied before the downloads start, so that the previous level's recordings are not taken for
  // this one's.
  AiCars_Manager_kx::currentLV_Car1_XMLDATA.clear();
  AiCars_Manager_kx::currentLV_Car2_XMLDATA.clear();
  // Taken once and handed to both downloads, so the pair carries the same number.
  const uint64_t generation = AiCars_Manager_kx::BeginDownloads();
  StartRoutine(AiCars_Manager_kx::DownloadRecording(1, Car1Link, generation));
  StartRoutine(AiCars_Manager_kx::DownloadRecording(2, car2Link, generation));
}

}  // namespace pc
