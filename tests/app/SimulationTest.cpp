// The live-ops simulator's parts: the player model file, the reward ledger
// over the trace, and a player driven through the real game.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <vector>

#include "app/PlayerModel.h"
#include "app/PlayerSimulation.h"
#include "app/RewardLedger.h"
#include "support/TempDir.h"

namespace pc {
namespace {

using ::testing::HasSubstr;

// One segment that never errs, plays one level a session and one session a day, and never leaves.
constexpr const char* kSteadyPlayer = R"({"segments": [{"name": "steady", "share": 1,
  "skill": {"speedFactor": [1, 1], "mistakeRate": [0, 0]},
  "patience": {"levelsPerSession": [1, 1], "sessionsPerDay": [1, 1], "churnPerDay": 0},
  "watchRewarded": 0, "unexpectedLeave": 0, "carJump": 0}]})";

// Each row is sound up to the one thing it tests, so the message can be tied to that field: a
// share of 1.5 comes with a valid name, and 0.5 + 0.2 gives the 0.7 in the text. A field inside
// "skill" is named without its group, as segments[0].speedFactor. The source name passed to Parse
// must be in the message too.
TEST(PlayerModelTest, RefusesAFileThatDoesNotFitNamingTheField) {
  struct Case {
    const char* json;
    const char* says;
  } cases[] = {
      {"[]", "segments must be a list"},
      {R"({"segments": []})", "segments must be a list of at least one segment"},
      {R"({"segments": [{"share": 1}]})", "segments[0].name must be a text"},
      {R"({"segments": [{"name": "a", "share": 1.5}]})", "segments[0].share must be a number from 0 to 1"},
      {R"({"segments": [{"name": "a", "share": 1, "skill": {"speedFactor": [2, 1]}}]})", "segments[0].speedFactor must be [low, high]"},
      {R"({"segments": [{"name": "a", "share": 0.5}, {"name": "b", "share": 0.2}]})", "shares add up to 0.7, not 1"},
      {R"({"segments": [{"name": "a", "share": 1, "patience": 3}]})", "segments[0].patience must be an object"},
  };
  for (const Case& c : cases) {
    try {
      PlayerModel::Parse(c.json, "players.json");
      // Reached only when Parse did not throw. It records a failure without leaving the loop, so
      // the remaining rows are still tried.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const PlayerModelError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.says)) << c.json;
      EXPECT_THAT(e.what(), HasSubstr("players.json")) << c.json;
    }
  }
}

// The two speed ranges do not overlap, so a value drawn from the other segment's range falls
// outside the bounds checked for this one.
TEST(PlayerModelTest, DrawsSegmentsByShareAndValuesInsideTheirRanges) {
  PlayerModel model = PlayerModel::Parse(R"({"segments": [
    {"name": "a", "share": 0.8, "skill": {"speedFactor": [0.5, 0.6]}},
    {"name": "b", "share": 0.2, "skill": {"speedFactor": [1.5, 1.6]}}]})", "m");
  int a = 0;
  SimRandom random(7);
  for (int i = 0; i < 2000; ++i) {
    PlayerTraits t = model.Draw(random);
    const bool isA = t.segment == "a";
    a += isA;
    EXPECT_GE(t.speedFactor, isA ? 0.5 : 1.5);
    EXPECT_LE(t.speedFactor, isA ? 0.6 : 1.6);
  }
  // Of 2000 draws about 1600 should be "a", and 1520 to 1680 are accepted. That is more than four
  // standard deviations (about 0.009 each) either way, and the fixed seed keeps the draws the same
  // from run to run.
  EXPECT_NEAR(a / 2000.0, 0.8, 0.04);
}

// Reads the file in the source tree itself, so an edit that makes it unloadable fails here.
TEST(PlayerModelTest, TheShippedSegmentsLoad) {
  PlayerModel model = PlayerModel::Load(std::filesystem::path(PC_SOURCE_DIR) / "content" / "players" / "segments.json");
  EXPECT_GE(model.segments().size(), 2u);
}

// An ad event of the trace, as the ads installer and the ad controller record them.
struct AdEvent {
  std::vector<TraceField> fields;
  // The first two values are the same for every event, so rows differ only in their fields and
  // their order.
  TraceEvent Event() const { return TraceEvent{0, 0, "ad", fields}; }
};

AdEvent Show(const char* type) { return {{{"action", "show"}, {"type", type}}}; }
AdEvent Deliver(bool rewarded) { return {{{"action", "deliver"}, {"rewarded", rewarded}}}; }
AdEvent Network(const char* name, const char* placement, const char* text) {
  return {{{"event", name}, {"placement", placement}, {"text", text}}};
}

// The four counts are, in order: owed and delivered, owed but not delivered, delivered with
// nothing owed, and an interstitial's default reward. In the last row the first video has ended
// and is owed; the next show closes it as undelivered, and the reward that follows belongs to the
// interstitial, giving {0, 1, 0, 1}.
TEST(RewardLedgerTest, CountsWhatEachAdOwedAgainstWhatItDelivered) {
  const AdEvent ended = Network("RewardedVideoAdEnded", "rewarded", "mediation rewarded video ended");
  const AdEvent secondFinished = Network("OnAmbraAdsDidFinish", "rewarded", "second network finished rewardedVideo (finished)");
  // Differs from the finished one only in its text, so the ledger has to read the text to know
  // that nothing is owed.
  const AdEvent secondSkipped = Network("OnAmbraAdsDidFinish", "rewarded", "second network finished rewardedVideo (skipped)");
  struct Case {
    const char* what;
    std::vector<AdEvent> events;
    RewardCounts counts;
  } cases[] = {
      {"watched and paid", {Show("IRV"), ended, Deliver(true)}, {1, 0, 0, 0}},
      {"watched, never paid", {Show("IRV"), ended, Deliver(false)}, {0, 1, 0, 0}},
      {"watched, paid twice", {Show("IRV"), ended, Deliver(true), Deliver(true)}, {1, 0, 1, 0}},
      {"the second network's video watched and paid", {Show("ARV"), secondFinished, Deliver(true)}, {1, 0, 0, 0}},
      {"skipped: nothing owed", {Show("ARV"), secondSkipped, Deliver(false)}, {0, 0, 0, 0}},
      {"a reward with no ad before it", {Deliver(true)}, {0, 0, 1, 0}},
      {"the interstitial's default reward", {Show("ANA"), Deliver(true)}, {0, 0, 0, 1}},
      {"a second show settles the first", {Show("IRV"), ended, Show("INA"), Deliver(true)}, {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    // A new ledger for each row, so an ad left open in one cannot settle in the next.
    RewardLedger ledger;
    for (const AdEvent& e : c.events) ledger.Observe(e.Event());
    EXPECT_EQ(ledger.Take(), c.counts) << c.what;
  }
}

// Plays one player to the end and parses its output, one JSON object a line for each session. A
// line that is not JSON throws and fails the test. The raw text is handed out for callers that
// compare runs byte for byte.
std::vector<nlohmann::json> Play(const SimulationSettings& settings, const PlayerModel& model, int player,
                                 std::string* text = nullptr) {
  std::ostringstream out;
  PlayerSimulation(settings, model, player).Run(out);
  if (text) *text = out.str();
  std::vector<nlohmann::json> sessions;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) sessions.push_back(nlohmann::json::parse(line));
  return sessions;
}

SimulationSettings Settings(const std::filesystem::path& work, int days) {
  SimulationSettings s;
  s.host.contentDir = std::filesystem::path(PC_SOURCE_DIR) / "content";
  s.workDir = work;
  s.days = days;
  return s;
}

TEST(PlayerSimulationTest, ASteadyPlayersFirstSessionIsTheGamesFirstLaunch) {
  testing::TempDir work;
  const SimulationSettings settings = Settings(work.path(), 2);
  const PlayerModel model = PlayerModel::Parse(kSteadyPlayer, "steady");
  const auto sessions = Play(settings, model, 0);
  // Two days with one session each and no chance of leaving make exactly two. The ASSERT protects
  // the indexing below.
  ASSERT_EQ(sessions.size(), 2u);
  const nlohmann::json& first = sessions[0];
  EXPECT_EQ(first["segment"], "steady");
  EXPECT_EQ(first["day"], 0);
  EXPECT_EQ(first["levels"]["completedLevels"], nlohmann::json::array({1}));
  EXPECT_EQ(first["coins"]["earned"]["welcomeGift"], 500);
  EXPECT_EQ(first["coins"]["earned"]["level"], 1000);
  // The 500 of the welcome gift and the 1000 of level 1, with nothing spent.
  EXPECT_EQ(first["coins"]["balance"], 1500);
  EXPECT_EQ(first["reached"], 2);
  EXPECT_EQ(first["end"], "quit");
  EXPECT_EQ(first["exitPopUps"], 1);
  EXPECT_EQ(first["refusedInputs"], 0);
  // The next day goes on from the stored progress: level 2, no second welcome gift.
  const nlohmann::json& second = sessions[1];
  EXPECT_EQ(second["day"], 1);
  EXPECT_EQ(second["levels"]["started"], 1);
  EXPECT_FALSE(second["coins"]["earned"].contains("welcomeGift"));
  // Start times are in seconds. The hour of a session may differ from day to day, so only half a
  // day, 43,200 s, is asked for between them.
  EXPECT_GE(second["start"].get<double>() - first["start"].get<double>(), 12 * 3600);
  for (const auto& s : sessions) {
    EXPECT_EQ(s["rewardsLost"], 0);
    EXPECT_EQ(s["rewardsDoubled"], 0);
  }
}

// All three runs share one work folder, so player 3 must depend neither on what player 4 left
// there nor on its own earlier run.
TEST(PlayerSimulationTest, APlayerPlaysTheSameWhateverThePlayerBeforeIt) {
  testing::TempDir work;
  const SimulationSettings settings = Settings(work.path(), 2);
  const PlayerModel model = PlayerModel::Load(settings.host.contentDir / "players" / "segments.json");
  std::string alone, after;
  Play(settings, model, 3, &alone);
  Play(settings, model, 4);
  Play(settings, model, 3, &after);
  // Two empty outputs would be equal too.
  EXPECT_FALSE(alone.empty());
  EXPECT_EQ(alone, after);
}

// The trace's outcomes (frame, game time, result, cause, coins, balance) and level unlocks, as JSON lines.
std::string Outcomes(const std::string& trace) {
  std::string kept;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    // A plain text search, so it depends on the trace writing no space after the colon. Whole
    // lines are kept, so a result that comes one frame later counts as a difference.
    if (line.find(R"("kind":"outcome")") != std::string::npos ||
        line.find(R"("key":"TotalUnlockedLevels")") != std::string::npos) {
      kept += line + '\n';
    }
  }
  return kept;
}

// A player of each kind over a few days, taking the ends of drives the same
// as one it drove before, and then driving every level: the same sessions and
// the same outcomes at the same frames, while some drives were taken.
TEST(PlayerSimulationTest, AReusedDriveEndsAsTheDrivenOne) {
  const struct {
    const char* what;
    const char* skill;
    const char* levels;
  } cases[] = {
      {"finished one after another", R"({"speedFactor": [1, 1], "mistakeRate": [0, 0]})", "[2, 2]"},
      {"too slow for the clock", R"({"speedFactor": [0.4, 0.4], "mistakeRate": [0, 0]})", "[1, 1]"},
      {"off the line, failed and retried", R"({"speedFactor": [0.8, 0.8], "mistakeRate": [1, 1]})", "[2, 2]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One segment with a share of 1 makes player 0 this kind for certain. Rewarded videos are left
    // to chance at 0.5, so the passes agree only if taking a drive leaves the later choices
    // unchanged.
    const std::string json = std::string(R"({"segments": [{"name": "one", "share": 1, "skill": )") + c.skill +
                             R"(, "patience": {"levelsPerSession": )" + c.levels +
                             R"(, "sessionsPerDay": [1, 1], "churnPerDay": 0}, "watchRewarded": 0.5,
                             "unexpectedLeave": 0, "carJump": 0}]})";
    const PlayerModel model = PlayerModel::Parse(json, "one");
    std::string sessions[2], outcomes[2];
    int64_t reused[2] = {0, 0};
    // Pass 0 may reuse drives and pass 1 drives everything; the number is also the index into the
    // results.
    for (int full = 0; full < 2; ++full) {
      // A folder for each pass, so the second does not go on from the first one's stored progress.
      testing::TempDir work;
      SimulationSettings settings = Settings(work.path(), 4);
      std::ostringstream trace, out;
      settings.trace = &trace;
      settings.reuseDrives = !full;
      PlayerSimulation player(settings, model, 0);
      player.Run(out);
      sessions[full] = out.str();
      outcomes[full] = Outcomes(trace.str());
      reused[full] = player.drivesReused();
    }
    // Without a reused drive the comparisons below would set two fully driven runs side by side
    // and prove nothing.
    EXPECT_GT(reused[0], 0) << "no drive was taken from an earlier one";
    EXPECT_EQ(reused[1], 0);
    // Guards the filter: if it matched no line, both outcome texts would be empty and equal.
    EXPECT_NE(outcomes[1].find("outcome"), std::string::npos);
    EXPECT_EQ(sessions[0], sessions[1]);
    EXPECT_EQ(outcomes[0], outcomes[1]);
  }
}

}  // namespace
}  // namespace pc
