// The coin counter: counting frame by frame, shaking, busy labels, bad
// requests, and its lists living on across scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/CoinCounterManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

using namespace pc;

namespace {

// The engine is the first member, so it exists before the pointers below are filled and is
// destroyed last. Those pointers are borrowed from the scene and are not freed here.
struct CoinCounterTest : ::testing::Test {
  Engine engine;
  CoinCounterManager* manager = nullptr;
  AudioSource* coins = nullptr;
  AudioSource* cash = nullptr;

  void SetUp() override {
    Log::Clear();
    // The counter's lists are static and would carry entries over from the test before. Tests that
    // look at index 0 depend on this reset.
    CoinCounterManager::ResetForLaunch();
    // Both sounds are assigned inside the builder, so the manager has them before its first frame.
    // Swapping the two would break the test that expects a coin label and a cash label to play
    // different sources.
    GameObject* go = Instantiate(Prefab{"CoinCounter", [&](GameObject& root) {
                                          manager = root.AddComponent<CoinCounterManager>();
                                          coins = root.AddComponent<AudioSource>();
                                          cash = root.AddComponent<AudioSource>();
                                          manager->soundCoins = coins;
                                          manager->soundCash = cash;
                                        }});
    ASSERT_NE(go, nullptr);
  }
  Text* Label(const std::string& name, const std::string& shown, int font = 30) {
    Text* t = GameObject::Create(name)->AddComponent<Text>();
    t->text = shown;
    t->fontSize = font;
    return t;
  }
  // The label's text after each of n frames.
  static std::vector<std::string> Texts(Engine& engine, Text* label, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      // Counts advance by frames, so one call is one step of the count and the fixed frame time
      // has no effect on the expected texts.
      engine.Step(1.0 / 60);
      out.push_back(label->text);
    }
    return out;
  }
};

// One table row: the request and the text after each frame. The expected list is at least one
// entry longer than the frame count, because the run is closed on the frame after its last step.
struct CountCase {
  const char* what;
  const char* label;
  const char* shown;
  float coins;
  int frames;
  std::vector<std::string> expected;  // after each frame
};

std::vector<std::string> Repeat(const std::string& s, int n) { return std::vector<std::string>(static_cast<size_t>(n), s); }
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Leaves out the starting figure: Counting(100, 10, 30) gives "110" up to "400", which is what the
// label shows after frames 1 to 30.
std::vector<std::string> Counting(int from, int step, int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(std::to_string(from + step * i));
  return out;
}

class CoinCounts : public CoinCounterTest, public ::testing::WithParamInterface<CountCase> {};

// Runs exactly as many frames as the row lists, then requires the entry to be idle and the font
// back at 30. Index 0 is this label's entry, since the lists were emptied in SetUp.
TEST_P(CoinCounts, ShowsEachFrameThenTheExactTotal) {
  const CountCase& c = GetParam();
  Text* label = Label(c.label, c.shown);
  CoinCounterManager::showCounterTextAt(label, c.coins, c.frames);
  EXPECT_EQ(Texts(engine, label, static_cast<int>(c.expected.size())), c.expected);
  EXPECT_EQ(CoinCounterManager::currentFrame[0], CoinCounterManager::kIdle);
  EXPECT_EQ(label->fontSize, 30);
}

// The step is the amount divided by the frames: cash moves 1.25 / 5 = 0.25 and keeps two decimals,
// and the falling row moves -200 / 4 = -50. In the small_step row 100.333 is shown as 100 again on
// each frame, so only the closing frame brings the label to 110. The row names become test names,
// so they must stay unique and use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoinCounts,
    ::testing::Values(
        // A step of 0.333 is lost to rounding every frame.
        CountCase{"small_step", "CoinsTxt", "100", 10, 30, Then(Repeat("100", 30), {"110", "110"})},
        CountCase{"ten_a_frame", "CoinsTxt", "100", 300, 30, Then(Counting(100, 10, 30), {"400", "400"})},
        CountCase{"cash", "CashLabel", "2.50", 1.25f, 5, {"2.75", "3.00", "3.25", "3.50", "3.75", "3.75"}},
        CountCase{"down", "Coins", "500", -200, 4, {"450", "400", "350", "300", "300"}},
        CountCase{"one_frame", "Coins", "7", 3, 1, {"10", "10"}}),
    [](const ::testing::TestParamInfo<CountCase>& p) { return std::string(p.param.what); });

// The font gains one point a frame for 15 frames and then loses one a frame: 31 after the first,
// 45 after the fifteenth, 44 after the sixteenth, and 30 again after the thirtieth. The 31st step
// is the closing frame, which must leave the size alone.
TEST_F(CoinCounterTest, TheFontSwellsForTheFirstHalfAndShrinksBack) {
  Text* label = Label("CoinsTxt", "100", 30);
  CoinCounterManager::showCounterTextAt(label, 300, 30);
  std::vector<int> sizes;
  for (int i = 0; i < 31; ++i) {
    engine.Step(1.0 / 60);
    sizes.push_back(label->fontSize);
  }
  for (int f = 0; f < 15; ++f) EXPECT_EQ(sizes[static_cast<size_t>(f)], 31 + f) << f;
  for (int f = 15; f < 30; ++f) EXPECT_EQ(sizes[static_cast<size_t>(f)], 44 - (f - 15)) << f;
  EXPECT_EQ(sizes[30], 30);
}

// Two counts overlap here, each with its own length. The coin count of 3 frames is closed by the
// fourth step while the cash count of 6 still runs; three more steps make seven, which closes that
// one too.
TEST_F(CoinCounterTest, ACountPlaysTheSoundOfItsKindUntilItEnds) {
  Text* coinLabel = Label("Coins", "1");
  Text* cashLabel = Label("TotalCASH", "1.00");
  CoinCounterManager::showCounterTextAt(coinLabel, 5, 3);
  EXPECT_TRUE(coins->isPlaying());
  EXPECT_FALSE(cash->isPlaying());
  CoinCounterManager::showCounterTextAt(cashLabel, 1, 6);
  EXPECT_TRUE(cash->isPlaying());
  for (int i = 0; i < 4; ++i) engine.Step(1.0 / 60);
  EXPECT_FALSE(coins->isPlaying());
  EXPECT_TRUE(cash->isPlaying());
  for (int i = 0; i < 3; ++i) engine.Step(1.0 / 60);
  EXPECT_FALSE(cash->isPlaying());
  EXPECT_EQ(cashLabel->text, "2.00");
}

// An amount of zero asks for a shake instead of a count, and a frame count of 0 is accepted with
// it. The label strays at most 1.5 to either side of x = 100 and keeps its y and z; the eleventh
// frame restores the position.
TEST_F(CoinCounterTest, ZeroCoinsShakesTheLabelForTenFramesAndPutsItBack) {
  Text* label = Label("CoinsTxt", "250");
  label->transform().setPosition({100, 40, 2});
  CoinCounterManager::showCounterTextAt(label, 0, 0);
  bool moved = false;
  for (int i = 0; i < 10; ++i) {
    engine.Step(1.0 / 60);
    Vector3 p = label->transform().position();
    EXPECT_GE(p.x, 98.5f);
    EXPECT_LE(p.x, 101.5f);
    EXPECT_EQ(p.y, 40);
    EXPECT_EQ(p.z, 2);
    // A single frame's offset may happen to be zero, so one displaced frame out of ten is enough.
    moved |= p.x != 100;
  }
  EXPECT_TRUE(moved);
  engine.Step(1.0 / 60);
  EXPECT_EQ(label->transform().position(), (Vector3{100, 40, 2}));
  EXPECT_EQ(label->text, "250");
  EXPECT_EQ(CoinCounterManager::currentFrame[0], CoinCounterManager::kIdle);
}

// The refused request must change nothing: the stored amount stays 300, the sound is not started
// again, and the label still ends on 100 + 300 = 400 rather than anything near 5100.
TEST_F(CoinCounterTest, ABusyLabelIsRefusedWithItsNameAndTheRunGoesOn) {
  Text* label = Label("CoinsTxt", "100");
  CoinCounterManager::showCounterTextAt(label, 300, 30);
  engine.Step(1.0 / 60);
  CoinCounterManager::showCounterTextAt(label, 5000, 2);
  EXPECT_TRUE(Log::Contains("Previous Coins Still Animating..!! CoinsTxt"));
  EXPECT_EQ(coins->playCount(), 1);
  EXPECT_EQ(CoinCounterManager::CoinsToAdd[0], 300);
  for (int i = 0; i < 31; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(label->text, "400");
  // Idle again: the entry is reused.
  CoinCounterManager::showCounterTextAt(label, 10, 1);
  for (int i = 0; i < 2; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(label->text, "410");
  // Entries are kept per label, so a second run on the same label must not make the list grow.
  EXPECT_EQ(CoinCounterManager::currentTxt.size(), 1u);
}

struct BadCase {
  const char* what;
  const char* shown;
  float coins;
  int frames;
  const char* log;
};

class CoinCounterBadInput : public CoinCounterTest, public ::testing::WithParamInterface<BadCase> {};

// Twelve frames outlast a whole shake of ten and its restoring frame, so a request that slipped
// through would have shown by now. The empty list and the play count of 0 prove that the refusal
// comes before an entry is made or a sound starts.
TEST_P(CoinCounterBadInput, IsLoggedAndLeavesTheLabelAsItWas) {
  const BadCase& c = GetParam();
  Text* label = Label("CoinsTxt", c.shown, 30);
  label->transform().setPosition({5, 6, 7});
  CoinCounterManager::showCounterTextAt(label, c.coins, c.frames);
  for (int i = 0; i < 12; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(Log::Count(LogLevel::Error), 1);
  EXPECT_TRUE(Log::Contains(c.log)) << Log::Lines().back().text;
  EXPECT_EQ(label->text, c.shown);
  EXPECT_EQ(label->fontSize, 30);
  EXPECT_EQ(label->transform().position(), (Vector3{5, 6, 7}));
  EXPECT_TRUE(CoinCounterManager::currentTxt.empty());
  EXPECT_EQ(coins->playCount(), 0);
}

// The "trailing" row asks for a shake, so the check for a number covers shakes as well as counts.
// The "idle_marker_frames" row shows that a positive frame count can be refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoinCounterBadInput,
    ::testing::Values(BadCase{"words", "Buy now", 10, 5, "does not show a number: \"Buy now\""},
                      BadCase{"empty", "", 10, 5, "does not show a number"},
                      BadCase{"trailing", "100 coins", 0, 0, "does not show a number"},
                      BadCase{"zero_frames", "100", 10, 0, "over 0 frames"},
                      BadCase{"negative_frames", "100", -10, -3, "over -3 frames"},
                      BadCase{"idle_marker_frames", "100", 10, 999, "over 999 frames"}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.what); });

TEST_F(CoinCounterTest, WithoutAManagerRequestsAreIgnored) {
  Destroy(manager->gameObject());
  // The destroyed manager has cleared its static pointer by the end of this frame; the request
  // below then finds none and is dropped without an error.
  engine.Step(1.0 / 60);
  ASSERT_EQ(CoinCounterManager::mee, nullptr);
  Text* label = Label("CoinsTxt", "100");
  CoinCounterManager::showCounterTextAt(label, 10, 2);
  engine.Step(1.0 / 60);
  EXPECT_TRUE(CoinCounterManager::currentTxt.empty());
  EXPECT_EQ(label->text, "100");
  EXPECT_EQ(Log::Count(LogLevel::Error), 0);
}

// Each scene builds its own manager and label, while the static lists carry on. The first label
// dies in the middle of its count, and its entry stays at index 0. The second manager has to step
// past that dead entry and still finish the new one: 100 + 50 = 150 after 5 frames and the closing
// one.
TEST(CoinCounterScenes, TheListsOutliveTheSceneAndTheNextManagerStepsThem) {
  Engine engine;
  CoinCounterManager::ResetForLaunch();
  Ref<Text> menuLabel;
  Ref<Text> levelLabel;
  auto scene = [](const char* name, Ref<Text>& label) {
    return SceneDef{name, [name, &label] {
                      GameObject::Create("CoinCounter")->AddComponent<CoinCounterManager>();
                      Text* t = GameObject::Create(std::string(name) + "Coins")->AddComponent<Text>();
                      t->text = "100";
                      label = t;
                    }};
  };
  engine.SetBuildList({scene("boot", menuLabel), scene("MainMenu", levelLabel)});
  engine.Boot();
  engine.Step(1.0 / 60);
  CoinCounterManager::showCounterTextAt(menuLabel.get(), 300, 30);
  engine.Step(1.0 / 60);
  engine.LoadScene(1);
  // The old scene may need a frame or two to go. The Ref turns null once its Text is destroyed,
  // which ends the loop early.
  for (int i = 0; i < 2 && menuLabel; ++i) engine.Step(1.0 / 60);
  ASSERT_EQ(menuLabel, nullptr);
  ASSERT_EQ(CoinCounterManager::currentTxt.size(), 1u);
  CoinCounterManager::showCounterTextAt(levelLabel.get(), 50, 5);
  for (int i = 0; i < 6; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(levelLabel->text, "150");
  EXPECT_EQ(CoinCounterManager::currentTxt.size(), 2u);
}

}  // namespace

namespace {

// A new balance on a coin label: counted from the figure shown, retargeted
// while it counts, written at once while it shakes or past what a float counts exactly.
TEST_F(CoinCounterTest, ANewBalanceIsCountedToFromTheFigureShown) {
  Text* label = Label("CoinsText", "500");
  // From 500 down to 200 in 30 frames is -10 a frame: 490 after the first, 500 - 15 * 10 = 350
  // after the fifteenth, and 200 at the end.
  CoinCounterManager::CountTo(label, 200, 30);
  EXPECT_EQ(label->text, "500") << "written before the count";
  std::vector<std::string> shown = Texts(engine, label, 31);
  EXPECT_EQ(shown[0], "490");
  EXPECT_EQ(shown[14], "350");
  EXPECT_EQ(shown.back(), "200");

  CoinCounterManager::CountTo(label, 300, 30);
  Texts(engine, label, 10);
  CoinCounterManager::CountTo(label, 1000, 30);  // a second payment while the first counts
  // Ten frames of the first count have run, so 20 are left, plus the closing one. Reaching 1000 in
  // these 21 shows that a new target keeps the remaining frames instead of starting 30 afresh.
  shown = Texts(engine, label, 21);
  EXPECT_EQ(shown.back(), "1000");
  EXPECT_FALSE(Log::Contains("Previous Coins Still Animating"));

  CoinCounterManager::showCounterTextAt(label, 0, 1);
  CoinCounterManager::CountTo(label, 900, 30);
  EXPECT_EQ(label->text, "900") << "a shaking label takes the balance at once";
  // Eleven frames let the shake run out, which must not bring the old figure back.
  Texts(engine, label, 11);
  EXPECT_EQ(label->text, "900");

  // Near 2^31 neighbouring floats lie 128 apart, so the difference of 50 would vanish in a float
  // count. The balance is therefore written directly, before a frame has run.
  Text* big = Label("BigCoins", "2147483597");
  CoinCounterManager::CountTo(big, 2147483647, 30);
  EXPECT_EQ(big->text, "2147483647");
}

}  // namespace
