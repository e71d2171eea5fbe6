// The named sound table: lookups by exact name, restart and stop, and the
// engine sound that only the ramp levels let through.
#include <gtest/gtest.h>

#include "FoundationTestSupport.h"
#include "foundation/SoundManager.h"
#include "platform/engine/Audio.h"

using namespace pc;
using namespace pc::testing;

namespace {

// Builds a one-scene engine with a table of four sounds, plays and stops them by name and reads
// the result from the audio sources, the trace and the log. Source may be used only after SetUp
// has booted and stepped the engine, when every entry has been given its source. Entries 0 and 2
// share a name and entry 3 differs from them only in case, which lets the tests tell a first match
// from a later one and an exact match from a loose one. The tests after the fixture cover the
// engine sound of a car and the menu's real table.
struct Table : ::testing::Test {
  Engine engine;
  SoundManager* table = nullptr;
  void SetUp() override {
    Log::Clear();
    // Built dormant, as a scene would, so the table is filled before Awake.
    engine.SetBuildList({{"S", [this] {
                            GameObject* holder = GameObject::Create("SoundManager");
                            table = holder->AddComponent<SoundManager>();
                            table->Master = "Master";
                            // The values in a row are name, spatial blend, clip, volume, pitch,
                            // loop and source. The source is left empty here and filled in by the
                            // table.
                            table->sounds = {
                                {"CLICK", 0, "click.wav", 0.8f, 1.1f, false, {}},
                                {"bg", 0.5f, "tune.ogg", 0.4f, 1, true, {}},
                                {"CLICK", 1, "other.wav", 1, 1, false, {}},
                                {"Click", 0, "lower.wav", 1, 1, false, {}},
                            };
                          }}});
    engine.Boot();
    engine.Step();
  }
  AudioSource& Source(size_t i) { return *table->sounds[i].source; }
};

TEST_F(Table, EachEntryGetsItsOwnSourceSetUpFromTheEntry) {
  ASSERT_EQ(SoundManager::_instance.get(), table);
  std::vector<AudioSource*> sources = table->gameObject()->GetComponents<AudioSource>();
  ASSERT_EQ(sources.size(), 4u);
  for (size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(table->sounds[i].source.get(), sources[i]) << "in table order";
  }
  EXPECT_EQ(Source(0).clip, "click.wav");
  EXPECT_FLOAT_EQ(Source(0).volume, 0.8f);
  EXPECT_FLOAT_EQ(Source(0).pitch, 1.1f);
  EXPECT_FALSE(Source(0).loop);
  EXPECT_TRUE(Source(1).loop);
  EXPECT_FLOAT_EQ(Source(1).spatialBlend, 0.5f);
  for (AudioSource* s : sources) EXPECT_EQ(s->outputGroup, "Master");
  // Setting a source up must not start it, even after a frame has run.
  EXPECT_FALSE(Source(0).isPlaying());
}

TEST_F(Table, PlayingTwiceRestartsAndStopDisablesUntilTheNextPlay) {
  table->play("CLICK");
  table->play("CLICK");
  EXPECT_EQ(Source(0).playCount(), 2);
  EXPECT_TRUE(Source(0).isPlaying());
  table->Stop("CLICK");
  // Stop disables the source as well as silencing it, so play has to enable it again before
  // starting it.
  EXPECT_FALSE(Source(0).enabled());
  EXPECT_FALSE(Source(0).isPlaying());
  table->play("CLICK");
  EXPECT_TRUE(Source(0).enabled());
  EXPECT_TRUE(Source(0).isPlaying());
  EXPECT_EQ(Source(0).playCount(), 3);
  int traced = 0;
  for (const TraceEvent& ev : EventsOf(engine, "sound")) traced += ev.FieldText("clip") == "click.wav";
  // Three plays give three events; the Stop between them adds none.
  EXPECT_EQ(traced, 3);
}

TEST_F(Table, OnlyTheFirstEntryOfANameIsEverUsedAndNamesAreExact) {
  table->play("CLICK");
  table->Stop("CLICK");
  table->play("CLICK");
  // Entry 2 has the same name but is never reached: no play started it, and the Stop left it
  // enabled.
  EXPECT_EQ(Source(2).playCount(), 0);
  EXPECT_TRUE(Source(2).enabled());
  table->play("Click");
  EXPECT_EQ(Source(3).playCount(), 1);
  EXPECT_EQ(Source(0).playCount(), 2);
  EXPECT_EQ(Log::Count(LogLevel::Warning), 0);
}

TEST_F(Table, AnUnknownNameWarnsOnPlayAndIsIgnoredOnStop) {
  // Lower case matches neither "CLICK" nor "Click", so this warns just like a name that is not in
  // the table at all.
  table->play("click");
  table->play("Cheer");
  EXPECT_EQ(LogCount("check the sound"), 2);
  table->Stop("Cheer");
  // Still the two lines from the plays, so Stop logged nothing.
  EXPECT_EQ(Log::Lines().size(), 2u);
  for (size_t i = 0; i < table->sounds.size(); ++i) EXPECT_EQ(Source(i).playCount(), 0);
}

TEST(SoundInGame3d, TheEngineSoundRunsInTheRampLevelsOnly) {
  Engine engine;
  auto car = [] {
    GameObject* go = GameObject::Create("Car");
    go->AddComponent<AudioSource>()->clip = "engine.wav";
    go->AddComponent<soundInGame3d>();
  };
  engine.SetBuildList({{"Boot", [] {}}, {"Zantorel", car}, {"Zantorel_carJump", car}});
  engine.Boot();
  engine.Step();
  // The level without the engine sound comes before and after the one with it, so a setting
  // carried over from the scene before would be noticed.
  for (const char* scene : {"Zantorel_carJump", "Zantorel", "Zantorel_carJump"}) {
    ASSERT_TRUE(LoadAndWait(engine, scene));
    GameObject* go = engine.FindPath("Car");
    ASSERT_NE(go, nullptr);
    auto* audio = go->GetComponent<AudioSource>();
    bool ramp = std::string(scene) == "Zantorel";
    EXPECT_EQ(audio->enabled(), ramp) << scene;
    EXPECT_EQ(go->GetComponent<soundInGame3d>()->Car3d_audio.get(), audio);
    // Playing a disabled source does not start it, which is what keeps the engine silent outside
    // the ramp level.
    audio->Play();
    EXPECT_EQ(audio->isPlaying(), ramp) << scene;
  }

  // A car placed at run time, re-enabled later, follows the same rule.
  ASSERT_TRUE(LoadAndWait(engine, "Zantorel"));
  Prefab prefab("Car", [](GameObject& root) {
    root.AddComponent<AudioSource>();
    root.AddComponent<soundInGame3d>();
  });
  GameObject* placed = Instantiate(prefab);
  EXPECT_TRUE(placed->GetComponent<AudioSource>()->enabled());
  placed->GetComponent<AudioSource>()->setEnabled(false);
  // Switching the whole object off and on makes the component apply its rule again, which undoes
  // the disabling on the line above. A rule applied only once, at creation, would leave the source
  // off.
  placed->SetActive(false);
  placed->SetActive(true);
  EXPECT_TRUE(placed->GetComponent<AudioSource>()->enabled());
}

TEST(SoundTables, TheMenuTableHoldsEveryNameTheMenusPlay) {
  Log::Clear();
  auto e = LaunchGame();
  ASSERT_TRUE(StepUntilScene(*e, "MainMenu"));
  ASSERT_TRUE(SoundManager::_instance);
  // The launch may have traced sounds already, so only the difference is checked: six names, six
  // more events.
  const size_t before = EventsOf(*e, "sound").size();
  for (const char* name : {"CLICK", "BACK", "Click2", "BUY", "Swish_for_Car", "EngineStart"}) {
    SoundManager::_instance->play(name);
  }
  EXPECT_EQ(LogCount("check the sound"), 0);
  EXPECT_EQ(EventsOf(*e, "sound").size(), before + 6);
  // Keeps a handle of its own, because _instance may point to another table after the change. A
  // Ref turns false once its object is destroyed, which a plain pointer could not show.
  Ref<SoundManager> menuTable = SoundManager::_instance;
  ASSERT_TRUE(LoadAndWait(*e, "Zantorel"));
  e->Step();
  EXPECT_FALSE(menuTable) << "the table dies with its scene";
}

}  // namespace
