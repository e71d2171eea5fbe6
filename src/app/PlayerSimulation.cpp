/*
 * Plays one simulated player through its days in a running Session and writes one JSON line for
 * each session it plays. Player sends its inputs through the scenario verbs and learns what
 * happened from trace events, which Observe turns into the tally and into the state that the waits
 * poll frame by frame. Coin changes wait in a list until the step or input is over, so that an
 * event later in the same step can still name their cause. The player's choices come from one
 * seeded generator, so adding, removing or reordering a draw changes the choices after it.
 */
#include "app/PlayerSimulation.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/LevelAutopilot.h"
#include "app/RewardLedger.h"
#include "app/ScenarioCommands.h"
#include "app/Session.h"
#include "foundation/CarTable.h"
#include "foundation/PrefKeys.h"
#include "levels/M_GameManager.h"
#include "levels/M_PlayerController.h"
#include "menus/Level_selection_UI.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Time.h"
#include "platform/engine/WallClock.h"
#include "platform/notifications/Notifications.h"
#include "scenes/LevelTable.h"
#include "services/CloudServices.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr double kDay = 24 * 3600;
constexpr const char* kWelcomeClaim = "DontDestroyOnLoad/PopUpCanvas/WelcomeGiftPage/Page/PopUp/ClaimButton";
constexpr const char* kGiftPage = "DontDestroyOnLoad/PopUpCanvas/WelcomeGiftPage/Page";
constexpr const char* kExitPopUp = "DontDestroyOnLoad/ExitPopUp/ExitInNoNet/PopUp";
constexpr const char* kLevelCompleted = "Canvas/LevelCompleted/LevelCompletedPage";
constexpr const char* kLevelFailed = "Canvas/LevelFailed/LevelFailPage";
constexpr const char* kPreFail = "Canvas/PreLevelFail";
constexpr const char* kJumpCompleted = "Canvas/GameOver/LevelCompletedPage";
constexpr const char* kJumpFailed = "Canvas/GameOver/LevelFailPage";

// What one session did, from the trace.
struct Tally {
  int launches = 0;
  int levelsStarted = 0, levelsCompleted = 0, levelsFailed = 0;
  std::map<std::string, int> failCauses;
  std::vector<int> completedLevels;
  int carJumps = 0;
  std::vector<double> jumpDistances;
  // Earnings are keyed by the last cause and spendings by the last tap; both are kept as positive
  // amounts.
  std::map<std::string, int64_t> earned, spent;
  std::map<std::string, int> interstitialByPage, interstitialByNetwork, rewardedByPage, rewardedByNetwork;
  int fillFailures = 0;
  RewardCounts rewards;
  std::map<std::string, int> events;
  int notificationsScheduled = 0, notificationsOpened = 0;
  int returnRewards = 0, exitPopUps = 0;
  int refusedInputs = 0;  // inputs the game did not take (a button not there): the model went on without them
};

std::string LastPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The cause a tap gives the coins that follow it, and the sink of the coins it spends.
std::string TapCause(std::string_view path) {
  // The upgrade test in the next line comes before the button names, so a BuyButton below
  // "Upgrades/" counts as an upgrade. A button with no rule here becomes a cause under its own
  // name.
  const std::string button = LastPart(path);
  if (path.find("Upgrades/") != std::string_view::npos) return "upgrade";
  if (button == "BuyButton" || button == "SelectButton") return "car";
  if (button == "ClaimButton") return "welcomeGift";
  if (button == "SpinButton") return "spin";
  if (button == "ShareBtn") return "share";
  if (button == "Continue") return "continue";
  return button;
}

// A missing field and a text that is no integer both give 0, and a double loses its fraction, so
// callers cannot tell an absent value from a real zero.
int64_t AsInt(const TraceEvent& e, std::string_view key) {
  const TraceValue* v = e.Field(key);
  if (!v) return 0;
  if (const auto* i = std::get_if<int64_t>(v)) return *i;
  if (const auto* d = std::get_if<double>(v)) return static_cast<int64_t>(*d);
  if (const auto* s = std::get_if<std::string_view>(v)) {
    if (auto n = ParseInteger(*s)) return *n;
  }
  return 0;
}

// It is its own ScenarioContext, so a verb that asks for frames or seconds comes back through Step
// and its coins are settled on the way. The settings, the traits and the drive table are not
// copied and must outlive it.
class Player final : public ScenarioContext {
 public:
  Player(const SimulationSettings& settings, const PlayerTraits& traits, int index, uint64_t seed, DriveTable* drives)
      : m_settings(settings), m_traits(traits), m_index(index), m_random(seed), m_drives(drives) {}

  void Run(std::ostream& out);

  // ScenarioContext: the verbs the player's inputs go through.
  GameHost& host() override { return m_session->host(); }
  void Frames(int64_t count) override {
    for (int64_t i = 0; i < count && !m_session->quit(); ++i) Step();
  }
  void Seconds(double realSeconds) override {
    const TimeState& t = engine().time();
    // The small tolerance in the loop below keeps rounding in the summed frame times from costing
    // one frame too many.
    const double until = t.unscaledTime + realSeconds;
    while (t.unscaledTime + 1e-9 < until && !m_session->quit()) Step();
  }
  void Relaunch() override { m_session->Relaunch(); }
  std::ostream& out() override { return m_sink; }
  const std::vector<TraceEvent>& events() const override { return m_session->events(); }

 private:
  void Step() {
    m_session->Step();
    SettleCoins();
  }
  bool Do(std::vector<std::string> words);
  bool Tap(const std::string& path) { return Do({"tap", path}); }
  bool Active(const std::string& path) {
    GameObject* go = engine().FindPath(path);
    return go && go->activeInHierarchy();
  }
  // Frame by frame until `done` holds or `seconds` of real time have passed; whether it held.
  template <class Done>
  bool WaitFor(double seconds, Done done) {
    // The condition is tested before the first step, so one that already holds costs no frame. It
    // is tested again after the last step, before the time limit is looked at. A game that has
    // quit gives false.
    const TimeState& t = engine().time();
    const double until = t.unscaledTime + seconds;
    while (!done()) {
      if (m_session->quit() || t.unscaledTime >= until) return false;
      Step();
    }
    return true;
  }
  // Lets an ad on screen play out (the game stands still under it), and the reward that follows it arrive.
  void SitOutAds() {
    // Without an ad on screen this returns at once and only the 1.5 seconds below pass. After 90
    // seconds the player goes on even if the ad is still there.
    WaitFor(90, [this] { return !m_adOnScreen; });
    Seconds(1.5);
  }
  // Seconds on the game's wall clock since the start of day 0, the scale on which session starts
  // and notification times are also kept.
  double Clock() const { return static_cast<double>(WallClock::NowTicks() - m_epochTicks) / WallClock::kTicksPerSecond; }

  void Observe(const TraceEvent& e);
  void SettleCoins();
  void PlaySession();
  void PlayLevel(bool more);
  void Drive(bool mistake);
  void PlayCarJump();
  void GoToGarage();
  void WatchOrDecline(const std::string& offer);
  void EndSession();
  void ReadNotifications();
  void WriteSession(std::ostream& out, int day, int number, double start, bool fromNotification);
  int CarsOwned();

  const SimulationSettings& m_settings;
  const PlayerTraits& m_traits;
  int m_index;
  SimRandom m_random;
  DriveTable* m_drives;  // null: every drive is driven
  std::ostringstream m_sink;  // what verbs print: nobody reads it
  std::optional<Session> m_session;
  // The tick at which day 0 begins; Run moves it to the calendar start just before the first
  // launch.
  int64_t m_epochTicks = WallClock::kUnixEpochTicks;
  int m_shippedLevels = 0;

  Tally m_tally;
  std::string m_scene, m_adPage = "none", m_lastCause = "other", m_lastTap = "other", m_end;
  int m_level = 0;
  // Counts loads because a retry loads a scene of the same name, which m_scene alone would not
  // show.
  int m_levelLoads = 0;
  bool m_trafficAgain = false;  // the level loading was given its second pair of recordings
  int m_lastLevelLoaded = -1;   // in this launch
  int m_playScenesThisLaunch = 0;
  int64_t m_levelLoadFrame = 0;
  int64_t m_traffic1At = -1, m_traffic2At = -1;  // frames from the load; -1 until the car is there
  bool m_adOnScreen = false;
  std::vector<int64_t> m_coinChanges;  // not yet given a cause
  int64_t m_coins = 0;
  RewardLedger m_rewards;
  std::vector<double> m_notificationFires;  // on the calendar: what the device shows next, as the last session left it
};

// Runs one scenario verb, the first word, with the rest as its arguments. An unknown verb gives
// false without being counted; a verb that fails is counted as a refused input and the player
// carries on, so callers may use the result to choose a fallback.
bool Player::Do(std::vector<std::string> words) {
  const ScenarioVerb* verb = ScenarioCommands::Find(words[0]);
  if (!verb || !verb->run) return false;
  std::vector<std::string> args(words.begin() + 1, words.end());
  StepResult r = verb->run(*this, args);
  // A verb can change coins without a frame being stepped, so they are settled here as well as in
  // Step.
  SettleCoins();
  if (!r.ok) ++m_tally.refusedInputs;
  return r.ok;
}

void Player::Observe(const TraceEvent& e) {
  // The ledger has to see the event first: the "deliver" branch below asks it what kind of reward
  // that very event was.
  m_rewards.Observe(e);
  const std::string_view kind = e.kind;
  if (kind == "scene") {
    m_scene = e.FieldText("name");
    // The comparison adds 1 for a play scene and 0 for another one.
    m_playScenesThisLaunch += m_scene == "Zantorel" || m_scene == "Zantorel_carJump";
    if (m_scene == "Zantorel") {
      ++m_levelLoads;
      m_levelLoadFrame = e.frame;
      // Both cars are unseen again after a load, so a drive is not keyed by the previous level's
      // traffic.
      m_traffic1At = m_traffic2At = -1;
      // The level's recordings were asked for by whether it is the level loaded last in this launch.
      m_trafficAgain = Level_selection_UI::SelectedLevelTemp == m_lastLevelLoaded;
      m_lastLevelLoaded = Level_selection_UI::SelectedLevelTemp;
    }
  } else if (kind == "launch") {
    m_lastLevelLoaded = -1;
    m_playScenesThisLaunch = 0;
  } else if (kind == "traffic") {
    (AsInt(e, "car") == 1 ? m_traffic1At : m_traffic2At) = e.frame - m_levelLoadFrame;
  } else if (kind == "tap") {
    m_lastTap = TapCause(e.FieldText("path"));
    m_lastCause = m_lastTap;
  } else if (kind == "pref") {
    if (e.FieldText("key") == GameEnum::InGameCoins && e.FieldText("op") == "set") {
      // The trace gives the new balance, so the change is the difference from the last one: 500
      // followed by 650 queues 150. A write of the same value queues nothing.
      const int64_t now = AsInt(e, "value");
      if (now != m_coins) m_coinChanges.push_back(now - m_coins);
      m_coins = now;
    }
  } else if (kind == "outcome") {
    const bool complete = e.FieldText("result") == "complete";
    if (m_scene == "Zantorel_carJump") {
      ++m_tally.carJumps;
      if (const TraceValue* d = e.Field("distance"); d && std::holds_alternative<double>(*d)) {
        // Rounded to one decimal: 123.46 becomes 123.5.
        m_tally.jumpDistances.push_back(std::round(std::get<double>(*d) * 10) / 10);
      }
      m_lastCause = "carJump";
    } else {
      if (complete) {
        ++m_tally.levelsCompleted;
        // The level number is the one PlayLevel keeps, not one taken from the event.
        m_tally.completedLevels.push_back(m_level);
      } else {
        ++m_tally.levelsFailed;
        ++m_tally.failCauses[e.FieldText("cause")];
      }
      m_lastCause = "level";
    }
  } else if (kind == "ad") {
    const std::string action = e.FieldText("action");
    if (action == "page") {
      // A "page" or "due" event comes with the place an ad belongs to, and a later "show" is
      // counted under it. The value stays until another such event, or EndSession, replaces it.
      m_adPage = e.FieldText("page");
    } else if (action == "due") {
      m_adPage = e.FieldText("for");
    } else if (action == "show") {
      const std::string type = e.FieldText("type");
      const std::string network = e.FieldText("network");
      if (type == "IRV" || type == "ARV") {
        ++m_tally.rewardedByPage[m_adPage];
        ++m_tally.rewardedByNetwork[network];
      } else {
        ++m_tally.interstitialByPage[m_adPage];
        ++m_tally.interstitialByNetwork[network];
      }
    } else if (action == "game paused") {
      // The pause and the resume, not the "show" event, mark the time an ad covers the game; the
      // waits for ads depend on this flag.
      m_adOnScreen = true;
    } else if (action == "game resumed") {
      m_adOnScreen = false;
    } else if (action == "deliver") {
      if (e.FieldText("rewarded") == "true") m_lastCause = m_rewards.lastWasRewarded() ? "rewardedVideo" : "interstitialReward";
    } else if (action.empty()) {
      const std::string name = e.FieldText("event");
      if (name.find("LoadFailed") != std::string::npos || name.find("ShowFailed") != std::string::npos) {
        ++m_tally.fillFailures;
      }
    }
  } else if (kind == "event") {
    ++m_tally.events[e.FieldText("name")];
  } else if (kind == "notification") {
    ++m_tally.notificationsScheduled;
  } else if (kind == "page") {
    if (e.FieldText("name") == "ExitPopUp" && e.FieldText("open") == "true") ++m_tally.exitPopUps;
    if (e.FieldText("name") == "WelcomeGiftPage" && e.FieldText("open") == "true") m_lastCause = "welcomeGift";
  } else if (kind == "toast") {
    const std::string text = e.FieldText("text");
    if (text.find("New Level Unlocked") != std::string::npos || text.find("New Car Unlocked") != std::string::npos) {
      ++m_tally.returnRewards;
      m_lastCause = "returnReward";
    }
  }
}

// Gives the queued changes their cause once the step or verb is over. A change of -200 is
// subtracted from the sink and so adds 200 to it. Causes are not kept for each change: if several
// are queued, gains share the latest cause and losses the latest tap.
void Player::SettleCoins() {
  for (int64_t change : m_coinChanges) {
    if (change > 0) {
      m_tally.earned[m_lastCause] += change;
    } else {
      m_tally.spent[m_lastTap] -= change;
    }
  }
  m_coinChanges.clear();
}

void Player::WatchOrDecline(const std::string& offer) {
  // An offer that is not on screen draws no random number. The draw comes before the tap, so a
  // declined offer costs no input.
  if (!Active(offer) || !m_random.Chance(m_traits.watchRewarded)) return;
  if (!Tap(offer)) return;
  WaitFor(5, [this] { return m_adOnScreen; });
  SitOutAds();
}

// Plays one level from the garage, or one already loaded by the previous call. With `more` set it
// tries Next or Retry and may return with that level loaded, which the next call picks up;
// otherwise it goes back to the menu.
void Player::PlayLevel(bool more) {
  // Next or Retry on the last outcome screen has loaded this level already.
  const bool continuing = m_scene == "Zantorel";
  if (!continuing) {
    GoToGarage();
    if (!Tap("Canvas/CarSelection/LevelsButton")) Do({"level", std::to_string(m_level = 1)});
    // The highest open level; one that asks for a better car is played with the video's car, or else a lower one.
    const bool watch = m_random.Chance(m_traits.watchRewarded);
    const std::string close = std::string(kGiftPage) + "/PopUp/CloseButton";
    // With 12 levels unlocked and 10 shipped it starts at 10. A tap that is refused, or that opens
    // no gift page, ends the search. The choice to watch was drawn once before the loop, so it is
    // the same for each level tried.
    for (int level = std::max(1, std::min(PrefKeys::TotalUnlockedLevels.Get(), m_shippedLevels)); level >= 1; --level) {
      m_level = level;
      if (!Tap("Canvas/LevelSelection/Levels/Level" + std::to_string(level)) || !Active(kGiftPage)) break;
      if (watch && Tap(std::string(kGiftPage) + "/PopUp/ClaimButton")) {
        WaitFor(5, [this] { return m_adOnScreen; });
        SitOutAds();
        // If the page is gone after the video, the level has been accepted; if it is still there,
        // it is closed below and the next lower level is tried.
        if (!Active(kGiftPage)) break;
      }
      WaitFor(3, [&] { return Active(close); });
      Tap(close);
    }
  }
  // A level that does not load within 20 seconds is not counted as started.
  if (!WaitFor(20, [this] { return m_scene == "Zantorel"; })) return;
  Frames(2);
  ++m_tally.levelsStarted;
  // Taken before the drive, so that `decided` reacts to this level's outcome and not to an earlier
  // one.
  const int before = m_tally.levelsCompleted + m_tally.levelsFailed;
  auto decided = [&] { return m_tally.levelsCompleted + m_tally.levelsFailed > before; };
  Drive(m_random.Chance(m_traits.mistakeRate));
  if (!decided() && Active(kPreFail)) {
    WatchOrDecline(std::string(kPreFail) + "/WatchVideoToLC/WatchVideo");
    // The page is still up when the offer was declined, missing or without effect; refusing it
    // lets the level reach its outcome.
    if (Active(kPreFail)) Tap(std::string(kPreFail) + "/NoThanks");
    WaitFor(10, decided);
  }
  Do({"waypoints", "off"});
  // Read before the waits and ads below, and used from here on to pick the page whose buttons are
  // tapped.
  const bool complete = Active(kLevelCompleted);
  // The player reads the outcome screen while the page's interstitial comes.
  Seconds(2.5);
  SitOutAds();
  if (complete) WatchOrDecline(std::string(kLevelCompleted) + "/DoubleCoins");
  const std::string page = complete ? kLevelCompleted : kLevelFailed;
  // A failed level can be retried, but Next needs a level to go to: after completing level 10 of
  // 10 the player returns to the menu.
  if (more && (!complete || m_level < m_shippedLevels)) {
    const int loads = m_levelLoads;
    if (Tap(page + (complete ? "/Next" : "/Retry"))) {
      // The next level may ask for a better car first: then the garage's level page comes back instead.
      if (WaitFor(10, [&] { return m_levelLoads > loads || m_scene == "MainMenu"; }) && m_scene == "Zantorel") {
        // Only Next moves to another level; Retry keeps the number, so the next outcome is booked
        // on the same one.
        if (complete) ++m_level;
        return;
      }
      if (m_scene == "MainMenu") {
        SitOutAds();
        return;
      }
    }
  }
  // The pause page's button is the second way out when the outcome page's Menu cannot be tapped,
  // for instance because the level never ended.
  if (!Tap(page + "/Menu")) Tap("Canvas/PausePage/MainMenu");
  WaitFor(10, [this] { return m_scene == "MainMenu"; });
  SitOutAds();
}

// From the level's first frames to its end or its pre-fail page.
void Player::Drive(bool mistake) {
  // A mistake: the player drives off the line, 5, 7 or 9 m to a side, and too slowly for the jumps.
  const int lane = mistake ? (m_random.Chance(0.5) ? -1 : 1) * (5 + 2 * m_random.IntBetween(0, 2)) : 0;
  // A speed factor of 0.95 gives 22.8, and 15.96 when the player makes a mistake.
  const float speed = static_cast<float>(24 * m_traits.speedFactor * (mistake ? 0.7 : 1.0));
  const int completedBefore = m_tally.levelsCompleted, failedBefore = m_tally.levelsFailed;
  auto ended = [&] {
    return m_tally.levelsCompleted > completedBefore || m_tally.levelsFailed > failedBefore || Active(kPreFail);
  };
  // Either pointer may be null; the key then takes car index -1, and `alike` rules out reuse
  // before anything follows them.
  M_GameManager* level = M_GameManager::max.get();
  const M_PlayerController* car = M_PlayerController::max.get();
  const TimeState& t = engine().time();
  // Holds what must match for one drive to stand for another: the play scenes before it in this
  // launch, the level and car, the traffic's timing, the frame and its parity, and the lane and
  // speed. The physics remainder is compared in steps of 0.0001 s, so 0.01234 becomes 123.
  const DriveKey key{m_playScenesThisLaunch - 1,
                     Level_selection_UI::SelectedLevelTemp,
                     level ? level->CarIndex() : -1,
                     m_trafficAgain,
                     m_traffic1At,
                     m_traffic2At,
                     t.frameCount - m_levelLoadFrame,
                     std::lround(t.fixedAccumulator * 1e4),
                     static_cast<int>(t.frameCount % 2),
                     lane,
                     speed};
  // Only a run in play from its start, its traffic on the road and no ad over it, is a drive to reuse or keep.
  const bool alike = level && car && M_GameManager::PlayerCarAlive && !level->hasOutcome() && !ended() &&
                     m_traffic1At >= 0 && m_traffic2At >= 0 && !m_adOnScreen;
  const DriveEnd* known = m_drives && alike ? m_drives->Find(key) : nullptr;
  const int64_t start = t.frameCount;
  if (known) {
    // The autopilot is made as a driven level makes it, so the frames that follow run alike.
    Do({"waypoints", "off"});
    // The known drive is not steered again: the car is parked with the stars that drive collected,
    // and the frames are stepped through until its end is due.
    level->ParkCarForKnownDrive(known->stars);
    const DriveEnd end = *known;
    auto scale = end.timeScales.begin();
    while (t.frameCount - start < end.frames && !ended() && !m_session->quit()) {
      // The level's clock fails a run out of time by itself.
      if (t.frameCount - start == end.frames - 1 && (end.complete || end.cause != failCoz::time) &&
          (level = M_GameManager::max.get())) {
        // Called one frame early, as the step that follows brings the run to its recorded length:
        // for 600 frames the end is set at 599. The level is fetched again above because it may
        // have gone since the loop began.
        level->EndKnownDrive(end.complete, end.cause);
      }
      Step();
      // Time scale changes were recorded after a step, at its distance from the start, so they are
      // set again after the same step.
      if (scale != end.timeScales.end() && scale->first == t.frameCount - start) Time::setTimeScale((scale++)->second);
    }
    WaitFor(10, ended);
    return;
  }
  Do({"waypoints", "on", std::to_string(lane)});
  engine().System<LevelAutopilot>().cruiseSpeed = speed;
  DriveEnd end;
  bool adSeen = false;
  float scale = t.timeScale;
  // The condition also does the recording: it runs before the first step and after each one, so it
  // sees each frame's time scale and any ad that pauses the game.
  WaitFor(400, [&] {
    adSeen = adSeen || m_adOnScreen;
    if (t.timeScale != scale) end.timeScales.emplace_back(t.frameCount - start, scale = t.timeScale);
    return ended();
  });
  const bool completed = m_tally.levelsCompleted > completedBefore;
  const bool atPreFail = !completed && m_tally.levelsFailed == failedBefore && Active(kPreFail);
  // A drive is kept only if it began in a comparable state, had no ad over it and ended in
  // completion or at the pre-fail page. One that ran out of the 400 seconds or failed outright is
  // not stored.
  if (!m_drives || !alike || adSeen || !(completed || atPreFail) || !(level = M_GameManager::max.get())) return;
  end.complete = completed;
  if (!completed) end.cause = Firebase_Manager_kx::currentReason;
  end.stars = level->collectedStarCount;
  // Counted from the same starting frame as the time scale entries, so the replay can compare both
  // with one number.
  end.frames = t.frameCount - start;
  // The scale the finish itself set is the finish's to set again.
  if (completed && !end.timeScales.empty() && end.timeScales.back().first == end.frames) end.timeScales.pop_back();
  m_drives->Add(key, end);
}

// Works from several menu pages, and does nothing where none of these buttons is shown. Each is
// tested before it is tapped, so a page that is not open adds no refused input.
void Player::GoToGarage() {
  for (const char* back : {"Canvas/LevelSelection/BackButton", "Canvas/SettingsPanel/BackButton"}) {
    if (Active(back)) Tap(back);
  }
  if (Active("Canvas/MenuPanel/StartButton")) Tap("Canvas/MenuPanel/StartButton");
}

void Player::PlayCarJump() {
  GoToGarage();
  if (!Tap("Canvas/CarSelection/SelectButton")) return;
  if (!WaitFor(6, [this] { return m_scene == "Zantorel_carJump"; })) return;
  Frames(2);
  // The outcome event raises this count, which is how the wait below knows the jump is over; after
  // 180 seconds the player gives up on it.
  const int before = m_tally.carJumps;
  Do({"autopilot", "on"});
  WaitFor(180, [&] { return m_tally.carJumps > before; });
  Do({"autopilot", "off"});
  Seconds(2.5);
  SitOutAds();
  // If the completed page is not up, the failed page's Menu button is tried.
  const bool complete = Active(kJumpCompleted);
  if (complete) WatchOrDecline(std::string(kJumpCompleted) + "/DoubleCoins");
  Tap(std::string(complete ? kJumpCompleted : kJumpFailed) + "/Menu");
  WaitFor(10, [this] { return m_scene == "MainMenu"; });
  SitOutAds();
}

void Player::EndSession() {
  if (m_random.Chance(m_traits.unexpectedLeave)) {
    // Switched away or killed: the game hears only the focus go.
    Do({"focus", "lost"});
    m_end = "left";
    return;
  }
  // There are at most two rounds: in the first the player may decide to stay and play another
  // level, and in the second it can no longer do so.
  for (int tries = 0; tries < 2 && !m_session->quit(); ++tries) {
    // Ads shown from here are counted under "Exit" unless the trace names another page.
    m_adPage = "Exit";
    Do({"key", "back"});
    const std::string popUp = kExitPopUp;
    if (!WaitFor(2, [&] { return Active(popUp + "/YesBtn"); })) break;
    // One draw decides between three choices: with 0.1 for the video and 0.3 for staying, 0.05
    // watches, 0.25 stays and 0.7 leaves. If the video button is missing, a draw in its share
    // counts as staying in the first round.
    const double r = m_random.Uniform();
    if (r < m_traits.exitWatchVideo && Active(popUp + "/WatchVideoBtn")) {
      Tap(popUp + "/WatchVideoBtn");
      WaitFor(5, [this] { return m_adOnScreen; });
      SitOutAds();
    } else if (r < m_traits.exitWatchVideo + m_traits.exitStay && tries == 0) {
      for (const char* no : {"/NoBtn", "/hiddenNo", "/Closebutton"}) {
        if (Active(popUp + no)) {
          Tap(popUp + no);
          break;
        }
      }
      // This level comes on top of the number drawn for the session. It returns to the menu, where
      // the next round asks to exit again.
      PlayLevel(false);
      continue;
    }
    // Also reached after the video, when the pop-up may still be open.
    if (Active(popUp + "/YesBtn")) Tap(popUp + "/YesBtn");
    // The exit ad, when the remote values ask for one, plays before the game quits.
    WaitFor(60, [this] { return m_session->quit(); });
    break;
  }
  // A game that did not quit is treated as left in the background and is told that it lost the
  // focus.
  m_end = m_session->quit() ? "quit" : "left";
  if (!m_session->quit()) Do({"focus", "lost"});
}

void Player::PlaySession() {
  // The tally covers one session. The other members stay, since the game and its saved progress go
  // on from one session to the next.
  m_tally = Tally{};
  m_tally.launches = 1;
  m_scene = engine().activeScene().name;
  // The balance to measure from; without it the session's first coin change would be taken against
  // an old value.
  m_coins = PrefKeys::InGameCoins.Get();
  WaitFor(5, [this] { return m_scene == "MainMenu"; });
  Seconds(2.5);
  if (Active(kWelcomeClaim)) Tap(kWelcomeClaim);
  // The number may be 0: the player then opens the game, claims the gift if there is one, and
  // leaves.
  const int levels = m_random.IntBetween(m_traits.minLevels, m_traits.maxLevels);
  for (int i = 0; i < levels && !m_session->quit(); ++i) {
    // A level already loaded by Next or Retry has to be played, so a car jump is considered, and
    // its chance drawn, only outside one.
    if (m_scene != "Zantorel" && m_random.Chance(m_traits.carJump)) {
      PlayCarJump();
    } else {
      // The last level of the session is told not to load another.
      PlayLevel(i + 1 < levels);
    }
  }
  if (m_scene == "Zantorel") {
    // Left from a level's outcome screen back to the garage first.
    if (!Tap(std::string(kLevelCompleted) + "/Menu")) Tap(std::string(kLevelFailed) + "/Menu");
    WaitFor(10, [this] { return m_scene == "MainMenu"; });
  }
  EndSession();
  // Taken after the exit, so that a reward from an exit video still belongs to this session.
  m_tally.rewards = m_rewards.Take();
  SettleCoins();
}

// What the device will show while the player is away: the game's own schedule, on the game's clock.
void Player::ReadNotifications() {
  m_notificationFires.clear();
  NotificationService* store = CloudServices::notifications;
  if (!store) return;
  const auto now = WallClock::Now();
  const auto day0 = WallClock::ToSystemTime(m_epochTicks);
  for (const ScheduledNotification& s : store->Scheduled()) {
    // Adds at most the next time of each notification, not its later repeats, as seconds from the
    // start of day 0. One with no time ahead is left out.
    if (const auto at = NextFireTime(s, now)) m_notificationFires.push_back(std::chrono::duration<double>(*at - day0).count());
  }
  // Run goes through the times in order, so the earliest one gets the first chance to bring the
  // player back.
  std::sort(m_notificationFires.begin(), m_notificationFires.end());
}

int Player::CarsOwned() {
  // Car 0 is counted without looking up a key, so the loop starts at 1.
  int owned = 1;
  for (int i = 1; i < CarTable::kMaxCars; ++i) owned += CarOwnedKey::Has(i);
  return owned;
}

// Mixes two sources: the tally for what happened in the session, and the saved values for the
// level reached, the balance and the cars owned. It therefore has to run before the next session
// changes either.
void Player::WriteSession(std::ostream& out, int day, int number, double start, bool fromNotification) {
  const Tally& t = m_tally;
  Json j;
  j["player"] = m_index;
  j["day"] = day;
  j["session"] = number;
  j["segment"] = m_traits.segment;
  j["start"] = std::round(start);
  j["fromNotification"] = fromNotification;
  j["launches"] = t.launches;
  j["levels"] = {{"started", t.levelsStarted},
                 {"completed", t.levelsCompleted},
                 {"failed", t.levelsFailed},
                 {"failCauses", t.failCauses},
                 {"completedLevels", t.completedLevels}};
  j["reached"] = PrefKeys::TotalUnlockedLevels.Get();
  j["carJumps"] = {{"count", t.carJumps}, {"distances", t.jumpDistances}};
  j["coins"] = {{"earned", t.earned}, {"spent", t.spent}, {"balance", PrefKeys::InGameCoins.Get()}};
  j["carsOwned"] = CarsOwned();
  j["interstitials"] = {{"byPage", t.interstitialByPage}, {"byNetwork", t.interstitialByNetwork}};
  j["rewarded"] = {{"byPage", t.rewardedByPage}, {"byNetwork", t.rewardedByNetwork}};
  j["fillFailures"] = t.fillFailures;
  j["rewardsPaid"] = t.rewards.paid;
  j["interstitialRewards"] = t.rewards.interstitialRewards;
  j["rewardsLost"] = t.rewards.lost;
  j["rewardsDoubled"] = t.rewards.doubled;
  j["events"] = t.events;
  j["notifications"] = {{"scheduled", t.notificationsScheduled}, {"opened", t.notificationsOpened}};
  j["returnRewards"] = t.returnRewards;
  j["exitPopUps"] = t.exitPopUps;
  j["end"] = m_end;
  j["refusedInputs"] = t.refusedInputs;
  // One line for each session, with the keys in the order they were set. Invalid UTF-8 is
  // replaced, where the default would throw.
  out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

void Player::Run(std::ostream& out) {
  m_shippedLevels = std::max(1, LevelTable::CountFiles(m_settings.host.contentDir));
  HostOptions host = m_settings.host;
  // A folder of this run's own: the game keeps a data folder's wall clock for the process's life.
  static int runs = 0;
  // For player 7 in the process's first run this is "player-7-1". The counter rises with each run,
  // so a repeated player gets a new path.
  host.dataDir = m_settings.workDir / ("player-" + std::to_string(m_index) + "-" + std::to_string(++runs));
  std::error_code ec;
  fs::remove_all(host.dataDir, ec);
  fs::create_directories(host.dataDir);
  // The added 1 keeps the game's seed apart from the one this player's traits are drawn with.
  host.seed = SimRandom::Mix(m_settings.seed, static_cast<uint64_t>(m_index) + 1);

  // Each day: the player may leave for good; else it plays its sessions at times spread over the day.
  bool first = true;
  int number = 0;
  int interstitials = 0, fails = 0;  // the day before's
  for (int day = 0; day < m_settings.days; ++day) {
    // With 0.02 a day, 0.01 for each of 3 interstitials and 0.02 for each of 2 fails, the chance
    // is 0.09. The sum can pass 1 and is capped in the next line. On day 0 nothing is drawn.
    const double churn = m_traits.churnPerDay + m_traits.churnPerInterstitial * interstitials + m_traits.churnPerFail * fails;
    if (day > 0 && m_random.Chance(std::min(1.0, churn))) break;
    // Cleared even if no session follows, so after a day away only the base chance counts.
    interstitials = fails = 0;
    int sessions = m_random.IntBetween(m_traits.minSessions, m_traits.maxSessions);
    bool fromNotification = false;
    double opened = 0;
    // Only a player who has launched the game before can be called back; until then there is no
    // schedule to read.
    if (!first && sessions == 0) {
      // A notification that fires while the player is away may bring it back today, when it fires.
      for (double due : m_notificationFires) {
        // Each notification due by the end of the day gets its own draw, including those from
        // earlier days away. One due at 20:00 yesterday is opened at 08:01 today, since the start
        // is never earlier than a minute past eight.
        if (due <= (day + 1) * kDay && m_random.Chance(m_traits.notificationOpen)) {
          sessions = 1;
          fromNotification = true;
          opened = std::max(due, day * kDay + 8 * 3600) + 60;
          break;
        }
      }
    }
    for (int k = 0; k < sessions; ++k) {
      // The sessions share the 14 hours from 08:00, each starting in the first half of its part.
      // Two sessions get 7 hours each and start between 08:00 and 11:30 and between 15:00 and
      // 18:30.
      const double span = 14 * 3600.0 / sessions;
      const double start = fromNotification ? opened : day * kDay + 8 * 3600 + k * span + m_random.Between(0, span * 0.5);
      if (first) {
        // This is set only for the first launch; later sessions move the running clock forward
        // instead.
        host.settings["clock-start"] = std::to_string(m_settings.calendarStart + static_cast<int64_t>(start));
        m_epochTicks = WallClock::kUnixEpochTicks + m_settings.calendarStart * WallClock::kTicksPerSecond;
        m_session.emplace(host, SessionOutput{nullptr, m_settings.trace, false}, [this](const TraceEvent& e) { Observe(e); });
        first = false;
      } else {
        // The clock reads the next session's time when the game comes back.
        const double wait = std::max(0.0, start - Clock());
        // Rounded up so that the clock is not short of the planned start: 90.2 seconds becomes 91.
        // If the session before ran past that start, the wait is 0 and the player comes back at
        // once.
        Do({"clock", "advance", std::to_string(static_cast<int64_t>(std::ceil(wait)))});
        Relaunch();
      }
      const double began = Clock();
      PlaySession();
      // Has to follow PlaySession, which starts with an empty tally.
      if (fromNotification) m_tally.notificationsOpened = 1;
      ReadNotifications();
      WriteSession(out, day, number++, began, fromNotification);
      for (const auto& [page, n] : m_tally.interstitialByPage) interstitials += n;
      fails += m_tally.levelsFailed;
      fromNotification = false;
    }
  }
  // The game is closed before its data folder is deleted, so it is not running on files that are
  // being removed.
  m_session.reset();
  fs::remove_all(host.dataDir, ec);
}

}  // namespace

PlayerSimulation::PlayerSimulation(const SimulationSettings& settings, const PlayerModel& model, int player)
    : m_settings(settings), m_model(model), m_player(player) {}

void PlayerSimulation::Run(std::ostream& out) {
  // Traits depend only on the seed and the player's number, so one player can be run alone and
  // come out the same as in a larger run.
  SimRandom random(SimRandom::Mix(m_settings.seed, static_cast<uint64_t>(m_player)));
  const PlayerTraits traits = m_model.Draw(random);
  // Starts empty, so drives are reused only within this player's own run.
  m_drives = DriveTable{};
  Player player(m_settings, traits, m_player, random.Next(), m_settings.reuseDrives ? &m_drives : nullptr);
  player.Run(out);
}

}  // namespace pc
