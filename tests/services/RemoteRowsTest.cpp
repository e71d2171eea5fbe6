// Every remote key with values that apply, values that do not parse and values
// that the key's rule passes over, read into the field it tunes. A value that
// does not parse fails its own row: an error names it, its target keeps what
// it held, and the rows after it are still read.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/AdNetworks.h"
#include "ads/ZVKVideoAdButton.h"
#include "ads/ZVK_VideoAd_kx.h"
#include "engagement/ExitPopUp.h"
#include "engagement/ZVKContactUS.h"
#include "foundation/PoliceCar_Gameconfigs.h"
#include "platform/ads/AdsSimulation.h"
#include "platform/cloud/RemoteConfig.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "menus/CarSelection_Mini_kx.h"
#include "menus/Level_selection_UI.h"
#include "services/AwaitedFields.h"
#include "services/Firebase_Manager_kx.h"
#include "services/RemoteRows.h"

using namespace pc;

namespace {

// The remote's active values, as the reading sees them.
class HeldValues final : public RemoteConfigService {
 public:
  std::map<std::string, std::string, std::less<>> values;
  // The tests hand this object straight to ReadRemoteConfig, so the checking and fetching side is
  // a stub: no task is returned and the callbacks are not called.
  std::shared_ptr<const ServiceTask<DependencyStatus>> CheckAndFixDependenciesAsync(CheckCallback) override {
    return nullptr;
  }
  std::shared_ptr<const ServiceTask<FetchResult>> FetchAsync(std::chrono::seconds, FetchCallback) override {
    return nullptr;
  }
  bool Activate() override { return false; }
  // A missing key reads as an empty string, so the rows cannot tell it from a key set to nothing.
  // The cases with an empty value below therefore also describe what happens when the back end
  // leaves the key out.
  std::string GetValue(std::string_view key) const override {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  }
  std::map<std::string, std::string> ActiveValues() const override { return {values.begin(), values.end()}; }
  void Pump() override {}
};

// The comma goes before every element but the first, so {3, 7, 12} gives 3,7,12 and an empty list
// gives an empty text.
template <class T>
std::string Join(const std::vector<T>& v) {
  std::ostringstream out;
  for (size_t i = 0; i < v.size(); ++i) out << (i ? "," : "") << v[i];
  return out.str();
}

std::string Bool(bool b) { return b ? "true" : "false"; }

std::string Number(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", f);
  return buf;
}

class RemoteRowsTest : public ::testing::Test {
 protected:
  // The statics come first, since they outlive a test and the expected texts below rely on their
  // defaults. Then the networks are installed, the scene is booted and known values are put in
  // fields the rows tune. The log is cleared last, so what a test finds in it comes from after the
  // setup.
  RemoteRowsTest() {
    Log::Clear();
    Firebase_Manager_kx::ResetForLaunch();
    awaited::ResetForLaunch();
    ExitPopUp::ResetForLaunch();
    ZVKContactUS::ResetForLaunch();
    ZVK_VideoAd_kx::ResetForLaunch();
    ZVKVideoAdButton::VideoSizeFromYU = {0, 0};
    AdController::ResetForLaunch();
    AdManager::ResetPolicyForLaunch();
    PoliceCar_Gameconfigs::ResetForLaunch();
    sim = std::make_unique<AdsSimulation>(host, AdsProfile::Default());
    AdNetworks::Install(&sim->mediation(), &sim->second());
    engine.prefs().SetStringValue("IsGotWelcomeGift", "true");
    engine.SetBuildList({{"Boot",
                          [this] {
                            GameObject* session = GameObject::Create("AdManager");
                            manager = session->AddComponent<AdManager>();
                            manager->Loading = GameObject::Create("Loading", session);
                            controller = GameObject::Create("AdController")->AddComponent<AdController>();
                          }},
                         {"MainMenu", [] {}}});
    engine.Boot();
    engine.Step();
    // What the scene gives the session manager, so a reading that replaces it shows.
    manager->RatingPopInLevels = {1, 2};
    manager->SharingPopInLevels = {4};
    manager->RateDesc = "scene rate text";
    manager->ShareDesc = "scene share text";
    manager->ShareUrl = "https://scene.invalid/share";
    // Equal to minus the default delay of 90, which is what the reading writes when the delay is
    // kept. Another number here would make a passed or refused Addelay look like a change.
    manager->LastAdShownTime = -90;
    // A non-empty start value exposes the rows that do write an empty text: after an empty
    // ingexita or fexit the field must be empty, not old.
    Firebase_Manager_kx::needAdOnIngameExit = "old";
    Firebase_Manager_kx::fullyExitLink = "old";
    Firebase_Manager_kx::fullyExitLink2 = "old";
    Firebase_Manager_kx::exitmessage = "old";
    ZVK_VideoAd_kx::ZVKVideoAdClickLink = "old";
    // Started, so that an interstitial load the reading asks for reaches the network.
    controller->Start_Init();
    // An error during setup is reported as a failure of its own; the Clear that follows would
    // otherwise wipe it, and leaving it in the log would spoil the exact error counts of the
    // tests.
    for (const LogLine& l : Log::Lines()) {
      if (l.level == LogLevel::Error) ADD_FAILURE() << "setup: " << l.text;
    }
    Log::Clear();
  }
  // Runs before sim is destroyed with the members, so the installed pointers do not outlast the
  // networks they point to.
  ~RemoteRowsTest() override { AdNetworks::Uninstall(); }

  // Adds each comparison as 0 or 1. The count covers the whole life of sim, so the share of one
  // reading is the difference between two counts.
  int InterstitialLoads() const {
    int n = 0;
    for (const AdsCall& c : sim->calls()) n += c.operation == "LoadInterstitial";
    return n;
  }

  // The state of the field (or fields, or action) a key tunes, as text.
  std::string Target(std::string_view key) const {
    const AdManager& a = *manager;
    // Each probe reads its field when called, so Target can be used both before and after a
    // reading. Rows that change two things show both, as in 45/-45 for the delay and the last ad
    // time.
    const std::map<std::string_view, std::function<std::string()>> probes = {
        {"rinlevels", [&] { return Join(a.RatingPopInLevels); }},
        {"tinlevels", [] { return Join(ZVKContactUS::ThanksInLevels); }},
        {"vExitBtn", [] { return Bool(ExitPopUp::needNoVideo); }},
        {"fixedFrameUpdate",
         [] {
           return Number(PoliceCar_Gameconfigs::myfixedDeltaTime) + "/" +
                  std::to_string(PoliceCar_Gameconfigs::mytargetFrameRate);
         }},
        {"sinlevels", [&] { return Join(a.SharingPopInLevels); }},
        {"rcoins", [&] { return std::to_string(a.RateCoins); }},
        {"scoins", [&] { return std::to_string(a.ShareCoins); }},
        {"RotationType", [&] { return Join(a.NormalAdsRotationType); }},
        {"RotationRewardType", [&] { return Join(a.RewardedVRotationType); }},
        {"rtdehtml", [&] { return a.RateDesc; }},
        {"shde", [&] { return a.ShareDesc; }},
        {"Addelay", [&] { return std::to_string(a.AdDelay) + "/" + Number(a.LastAdShownTime); }},
        {"urlFB", [&] { return a.ShareUrl; }},
        {"Ainpages", [&] { return Join(a.AdInPages); }},
        {"exita", [this] { return std::to_string(InterstitialLoads() - loadsBefore); }},
        {"ingexita", [] { return Firebase_Manager_kx::needAdOnIngameExit; }},
        {"linkto", [] { return ZVK_VideoAd_kx::ZVKVideoAdClickLink; }},
        {"YURect",
         [] {
           Vector2 v = ZVKVideoAdButton::VideoSizeFromYU;
           return Number(v.x) + "x" + Number(v.y);
         }},
        {"fexit", [] { return Firebase_Manager_kx::fullyExitLink; }},
        {"fexit2", [] { return Firebase_Manager_kx::fullyExitLink2; }},
        {"exitmessage", [] { return Firebase_Manager_kx::exitmessage; }},
        {"fexitAd", [] { return Bool(Firebase_Manager_kx::fullyExitAd); }},
        {"onEPageShownAd", [] { return Bool(Firebase_Manager_kx::onExitpageShownAd); }},
        {"needUpgradeCarWatchVideo", [] { return Bool(Firebase_Manager_kx::needUpgradeCarWatch); }},
        {"needtoWaitRate", [] { return Bool(Firebase_Manager_kx::NeedtoWaitRate); }},
        {"ZvkVInThisPage", [] { return Join(Firebase_Manager_kx::zvkVinThisLevels); }},
        {"xmlServerLink", [] { return awaited::AiCars_Manager_kx::xmlServerLink; }},
        {"VForNextLevel", [] { return std::to_string(awaited::PreLevelFail::requiredVideosToLC); }},
        {"showLockLvs", [] { return Bool(Level_selection_UI::needToShowLockedFirst); }},
        {"showLockCars", [] { return Bool(CarSelection_Mini_kx::showLockedCarsFirst); }},
    };
    // An unknown key yields a text instead of failing, so the table test can report which row
    // lacks a probe.
    auto it = probes.find(key);
    return it == probes.end() ? "(no probe for " + std::string(key) + ")" : it->second();
  }

  Engine engine;
  EngineAdsHost host;
  std::unique_ptr<AdsSimulation> sim;
  // Both belong to the scene; the builder only notes them here while it runs.
  AdManager* manager = nullptr;
  AdController* controller = nullptr;
  HeldValues remote;
  // Interstitial loads counted just before the reading; the exita probe subtracts it.
  int loadsBefore = 0;
};

// The probe is keyed by the names the back end uses; the table must cover every key.
TEST_F(RemoteRowsTest, ReadsTheThirtyKeysInTheirOrder) {
  std::vector<std::string> keys;
  for (const RemoteRow& row : RemoteRowTable()) {
    keys.emplace_back(row.key);
    // rfind from position 0 tests the prefix alone: npos means the text does not start with the
    // missing-probe marker.
    EXPECT_EQ(Target(row.key).rfind("(no probe", 0), std::string::npos) << row.key;
  }
  // The comparison is exact, so adding, removing or moving a row means changing this list, and a
  // new row also needs a probe in Target.
  EXPECT_EQ(keys, (std::vector<std::string>{"rinlevels",
                                            "tinlevels",
                                            "vExitBtn",
                                            "fixedFrameUpdate",
                                            "sinlevels",
                                            "rcoins",
                                            "scoins",
                                            "RotationType",
                                            "RotationRewardType",
                                            "rtdehtml",
                                            "shde",
                                            "Addelay",
                                            "urlFB",
                                            "Ainpages",
                                            "exita",
                                            "ingexita",
                                            "linkto",
                                            "YURect",
                                            "fexit",
                                            "fexit2",
                                            "exitmessage",
                                            "fexitAd",
                                            "onEPageShownAd",
                                            "needUpgradeCarWatchVideo",
                                            "needtoWaitRate",
                                            "ZvkVInThisPage",
                                            "xmlServerLink",
                                            "VForNextLevel",
                                            "showLockLvs",
                                            "showLockCars"}));
}

// Applied writes the target. Passed leaves it alone without an error, because the value does not
// meet the key's rule. Refused leaves it alone and logs one error, because the value does not
// parse.
enum class Outcome { Applied, Passed, Refused };

struct RowCase {
  const char* key;
  const char* value;
  Outcome outcome;
  // The target after the reading; for Passed and Refused it is also what it held before.
  const char* expected;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.key << " = \"" << c.value << '"'; }

class RemoteRow_ : public RemoteRowsTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RemoteRow_, WritesItsTargetOrKeepsItAndTheRowsAfterAreRead) {
  const RowCase& c = GetParam();
  remote.values[c.key] = c.value;
  // A row after every other one, to see that the reading went on.
  const char* sentinel = std::string_view(c.key) == "showLockCars" ? "showLockLvs" : "showLockCars";
  // showLockCars is the last row of the table; when it is the key under test, showLockLvs just
  // before it takes over. Both count even 0 or false as a reason to turn on.
  remote.values[sentinel] = "on";
  // loadsBefore is still 0 here, so for exita this counts every load since sim was made: a passed
  // case also needs the setup to have asked for none.
  std::string before = Target(c.key);
  loadsBefore = InterstitialLoads();

  Firebase_Manager_kx::ReadRemoteConfig(remote);

  EXPECT_EQ(Target(c.key), c.expected);
  if (c.outcome != Outcome::Applied) {
    EXPECT_EQ(before, Target(c.key)) << "the target changed";
  }
  bool errorLogged = Log::Contains(std::string("Remote value ") + c.key + " = \"" + c.value + "\" does not parse");
  EXPECT_EQ(errorLogged, c.outcome == Outcome::Refused);
  // All keys but two are missing and read as empty, so the exact count also shows that an empty
  // value raises no error in the other rows.
  EXPECT_EQ(Log::Count(LogLevel::Error), c.outcome == Outcome::Refused ? 1 : 0);
  EXPECT_EQ(Target(sentinel), "true");
}

constexpr Outcome A = Outcome::Applied;
constexpr Outcome P = Outcome::Passed;
constexpr Outcome R = Outcome::Refused;

// Lists are taken whole or not at all: 3_7_ has an empty last part and 0_1_x_4 a bad third one, so
// both keep the old list. Some rows look at the value before parsing it: Addelay 5 is a number but
// is passed over, while 4x gets as far as the parse and is refused; YURect treats 6_4 and 640_x in
// the same way. In 25O the last character is the letter O. fixedFrameUpdate needs two positive
// parts and ignores a third, so 0.02_30_9 gives 0.02/30.
INSTANTIATE_TEST_SUITE_P(
    Keys, RemoteRow_,
    ::testing::Values(
        RowCase{"rinlevels", "3_7_12", A, "3,7,12"}, RowCase{"rinlevels", "3_x_12", R, "1,2"},
        RowCase{"rinlevels", "3_7_", R, "1,2"}, RowCase{"rinlevels", "", P, "1,2"},
        RowCase{"tinlevels", "5_15", A, "5,15"}, RowCase{"tinlevels", "5__15", R, ""},
        RowCase{"vExitBtn", "abc", A, "true"}, RowCase{"vExitBtn", "ab", P, "false"},
        RowCase{"fixedFrameUpdate", "0.0166_60", A, "0.0166/60"},
        RowCase{"fixedFrameUpdate", "0.02_30_9", A, "0.02/30"}, RowCase{"fixedFrameUpdate", "0.03", R, "0.02/60"},
        RowCase{"fixedFrameUpdate", "x_30", R, "0.02/60"}, RowCase{"fixedFrameUpdate", "0_30", R, "0.02/60"},
        RowCase{"fixedFrameUpdate", "0.02_0", R, "0.02/60"}, RowCase{"sinlevels", "2_6", A, "2,6"},
        RowCase{"sinlevels", "2_six", R, "4"}, RowCase{"rcoins", "250", A, "250"}, RowCase{"rcoins", "25O", R, "100"},
        RowCase{"scoins", "300", A, "300"}, RowCase{"scoins", "1.5", R, "100"},
        RowCase{"RotationType", "3_1", A, "3,1"}, RowCase{"RotationType", "3_", R, "1,2,3"},
        RowCase{"RotationRewardType", "3", A, "3"}, RowCase{"RotationRewardType", "x", R, "1,3"},
        RowCase{"rtdehtml", "Rate us <b>now</b>", A, "Rate us <b>now</b>"},
        RowCase{"rtdehtml", "", P, "scene rate text"}, RowCase{"shde", "Share!", A, "Share!"},
        RowCase{"shde", "", P, "scene share text"}, RowCase{"Addelay", "45", A, "45/-45"},
        RowCase{"Addelay", "5", P, "90/-90"}, RowCase{"Addelay", "4x", R, "90/-90"},
        RowCase{"urlFB", "https://s.invalid/", A, "https://s.invalid/"},
        RowCase{"urlFB", "", P, "https://scene.invalid/share"}, RowCase{"Ainpages", "0_2_3_4_5_6", A, "0,2,3,4,5,6"},
        RowCase{"Ainpages", "0_1_1", A, "0,1,1"}, RowCase{"Ainpages", "0_1_x_4", R, "0,0,0,4,0,6"},
        RowCase{"exita", "interstitial", A, "1"}, RowCase{"exita", "rewarded", P, "0"}, RowCase{"exita", "i", P, "0"},
        RowCase{"ingexita", "yes", A, "yes"}, RowCase{"ingexita", "", A, ""},
        RowCase{"linkto", "https://h.invalid/", A, "https://h.invalid/"}, RowCase{"linkto", "", A, ""},
        RowCase{"YURect", "640_360", A, "640x360"}, RowCase{"YURect", "640_x", R, "0x0"},
        RowCase{"YURect", "6400", R, "0x0"}, RowCase{"YURect", "6_4", P, "0x0"},
        RowCase{"fexit", "https://a.invalid/", A, "https://a.invalid/"}, RowCase{"fexit", "", A, ""},
        RowCase{"fexit2", "https://b.invalid/", A, "https://b.invalid/"}, RowCase{"fexit2", "", A, ""},
        RowCase{"exitmessage", "Welcome back", A, "Welcome back"}, RowCase{"exitmessage", "", A, ""},
        RowCase{"fexitAd", "true", A, "true"}, RowCase{"fexitAd", "yes", P, "false"},
        RowCase{"onEPageShownAd", "TRUE", A, "true"}, RowCase{"onEPageShownAd", "off", P, "false"},
        RowCase{"needUpgradeCarWatchVideo", "1111", A, "true"}, RowCase{"needUpgradeCarWatchVideo", "abc", P, "false"},
        RowCase{"needtoWaitRate", "No", A, "false"}, RowCase{"needtoWaitRate", "FALSE", A, "false"},
        RowCase{"needtoWaitRate", "not now", A, "false"}, RowCase{"needtoWaitRate", "yes", P, "true"},
        RowCase{"needtoWaitRate", "", P, "true"}, RowCase{"ZvkVInThisPage", "4_12", A, "4,12"},
        RowCase{"ZvkVInThisPage", "4", P, ""}, RowCase{"xmlServerLink", "https://r.invalid/", A, "https://r.invalid/"},
        RowCase{"xmlServerLink", "", P, "https://content.policecar.invalid/replays/"},
        RowCase{"VForNextLevel", "3", A, "3"}, RowCase{"VForNextLevel", "three", R, "5"},
        RowCase{"showLockLvs", "0", A, "true"}, RowCase{"showLockLvs", "", P, "false"},
        RowCase{"showLockCars", "false", A, "true"}, RowCase{"showLockCars", "", P, "false"}));

// The physics step is written before the rate is parsed, so a bad rate keeps the rate only.
TEST_F(RemoteRowsTest, ABadFrameRateKeepsTheRateButTheStepIsWritten) {
  // The part before the underscore, 0.03, is parsed and written; x then fails, which ends the row
  // with an error and leaves the rate at 60. The table shows the other case: 0.03 with no second
  // part is refused with the step still at 0.02.
  remote.values["fixedFrameUpdate"] = "0.03_x";
  Firebase_Manager_kx::ReadRemoteConfig(remote);
  EXPECT_FLOAT_EQ(PoliceCar_Gameconfigs::myfixedDeltaTime, 0.03f);
  EXPECT_EQ(PoliceCar_Gameconfigs::mytargetFrameRate, 60);
  EXPECT_TRUE(Log::Contains("Remote value fixedFrameUpdate = \"0.03_x\" does not parse"));
}

// Whatever becomes of the key, the last ad counts as shown one delay ago, so the first ad may show at once.
TEST_F(RemoteRowsTest, TheLastAdTimeFollowsTheDelayWhetherOrNotTheKeyApplied) {
  // Empty, passed over, refused and applied, in that order. The first three keep the delay of 60
  // and give 0 - 60 = -60; 30 replaces the delay first and gives -30.
  for (const char* value : {"", "5", "4x", "30"}) {
    // Both are put back on each round, because a reading can overwrite them. No outcome leaves 12,
    // so it shows that the time is written even when the key is passed over.
    manager->AdDelay = 60;
    manager->LastAdShownTime = 12;
    remote.values["Addelay"] = value;
    Firebase_Manager_kx::ReadRemoteConfig(remote);
    float expected = std::string_view(value) == "30" ? -30.0f : -60.0f;
    EXPECT_EQ(manager->LastAdShownTime, expected) << '"' << value << '"';
  }
}

TEST_F(RemoteRowsTest, ASwitchIsNeverSetBackToFalse) {
  Firebase_Manager_kx::fullyExitAd = true;
  ExitPopUp::needNoVideo = true;
  // None of these values meets its row's rule, so the flags keep what they hold. The first two
  // rows write true and needtoWaitRate writes false, so a later reading with such values does not
  // undo an earlier one.
  remote.values = {{"fexitAd", "no"}, {"vExitBtn", "x"}, {"needtoWaitRate", "yes"}};
  Firebase_Manager_kx::NeedtoWaitRate = false;
  Firebase_Manager_kx::ReadRemoteConfig(remote);
  EXPECT_TRUE(Firebase_Manager_kx::fullyExitAd);
  EXPECT_TRUE(ExitPopUp::needNoVideo);
  EXPECT_FALSE(Firebase_Manager_kx::NeedtoWaitRate);
}

TEST_F(RemoteRowsTest, EveryBadRowFailsAloneAndTheGoodOnesAroundThemApply) {
  // Four values do not parse: 9_x, lots, 1_ and 2.5, the last because the target is a whole
  // number. unknownKey has no row and is ignored without an error, so the log holds exactly four.
  remote.values = {{"rinlevels", "9_x"},     {"tinlevels", "6"},    {"rcoins", "lots"},
                   {"scoins", "40"},         {"Ainpages", "1_"},    {"urlFB", "u"},
                   {"VForNextLevel", "2.5"}, {"showLockCars", "y"}, {"unknownKey", "1"}};
  Firebase_Manager_kx::ReadRemoteConfig(remote);
  EXPECT_EQ(Target("rinlevels"), "1,2");
  EXPECT_EQ(Target("tinlevels"), "6");
  EXPECT_EQ(Target("rcoins"), "100");
  EXPECT_EQ(Target("scoins"), "40");
  EXPECT_EQ(Target("Ainpages"), "0,0,0,4,0,6");
  EXPECT_EQ(Target("urlFB"), "u");
  EXPECT_EQ(Target("VForNextLevel"), "5");
  EXPECT_EQ(Target("showLockCars"), "true");
  EXPECT_EQ(Log::Count(LogLevel::Error), 4);
}

TEST_F(RemoteRowsTest, WithoutTheSessionManagerItsRowsFailAndTheOthersApply) {
  Engine::current().Destroy(manager->gameObject());
  // The frame lets the destruction take effect, after which instance is null.
  engine.Step();
  ASSERT_EQ(AdManager::instance, nullptr);
  // The first two keys tune fields of AdManager and fail without it; VForNextLevel tunes a static
  // and comes later in the table, so it also shows that the reading went on.
  remote.values = {{"rinlevels", "3"}, {"Addelay", "45"}, {"VForNextLevel", "2"}};
  Firebase_Manager_kx::ReadRemoteConfig(remote);
  // These messages differ from the one for a value that does not parse, since 3 and 45 are both
  // well formed; Addelay logs two of them.
  EXPECT_TRUE(Log::Contains("Remote value rinlevels not applied to AdManager.RatingPopInLevels"));
  EXPECT_TRUE(Log::Contains("Remote value Addelay not applied to AdManager.AdDelay"));
  EXPECT_TRUE(Log::Contains("Remote value Addelay: AdManager.AdDelay not updated"));
  EXPECT_EQ(Target("VForNextLevel"), "2");
}

}  // namespace
