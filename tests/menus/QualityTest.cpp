// Graphics quality: the step before a level loads, the in-level settings and
// their drop-down, and the frame-rate meter with its warning.
#include <gtest/gtest.h>

#include <cmath>

#include "MenuTestSupport.h"
#include "foundation/PoliceCar_Gameconfigs.h"
#include "foundation/PrefKeys.h"
#include "menus/HUDFPS.h"
#include "menus/UI_manager.h"
#include "menus/inGameQualityChecker.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/ui/Widgets.h"

using namespace pc;

namespace {

// The log, the game config, the checker and the meter hold static state that outlives an Engine,
// so it is put back to launch values before each test. Tests that build several engines in a loop
// repeat the resets their rows depend on.
struct QualityTest : ::testing::Test {
  void SetUp() override {
    Log::Clear();
    PoliceCar_Gameconfigs::ResetForLaunch();
    inGameQualityChecker::ResetForLaunch();
    HUDFPS::ResetForLaunch();
  }
};

// The first three fields set up the case and the rest are expected after the call. In storedAfter,
// -1 means the key is still absent, so a missing quality must not be written back as 0.
struct PreLevelRow {
  int stored;  // -1: missing
  int graphicsMB, systemMB;
  int level, storedAfter, frameRate;
  bool skidMarks;
};

TEST_F(QualityTest, BeforeALevelTheSavedQualityMapsToEngineSettingsAndSmallDevicesFallBackToMedium) {
  // Stored 2 and 3 end as medium whatever the memory. Higher values fall back to medium when
  // memory is short: 4 does so with 560 MB of graphics memory or 999 MB of system memory, while 5
  // on 1024/1000 keeps level 4. Stored 0 and 1 give level 1 even on 256/512. Out of range, 7 on a
  // small device still becomes medium, but -5 changes nothing.
  const PreLevelRow rows[] = {
      {-1, 4096, 8192, 1, -1, 60, true},  // missing reads 0: low
      {0, 4096, 8192, 1, 0, 60, true},   {1, 256, 512, 1, 1, 60, true},
      {4, 4096, 8192, 4, 4, 60, true},   {5, 1024, 1000, 4, 5, 60, true},
      {2, 4096, 8192, 2, 2, 50, false},  {3, 4096, 8192, 2, 2, 50, false},
      {4, 560, 8192, 2, 2, 50, false},   {4, 4096, 999, 2, 2, 50, false},
      {2, 512, 512, 2, 2, 50, false},    {6, 4096, 8192, 3, 6, 60, true},  // beyond the table: nothing
      {7, 256, 512, 2, 2, 50, false},    {-5, 256, 512, 3, -5, 60, true},
  };
  for (const PreLevelRow& r : rows) {
    EngineOptions o;
    o.device.graphicsMemoryMB = r.graphicsMB;
    o.device.systemMemoryMB = r.systemMB;
    Engine engine(std::move(o));
    // A medium row turns skid marks off in static state, and a later row such as stored 6 expects
    // them on again.
    PoliceCar_Gameconfigs::ResetForLaunch();
    Application::setTargetFrameRate(60);
    // None of the stored qualities in the table leads to level 3, so a row that reads 3 afterwards
    // shows that the call left the engine level alone.
    QualitySettings::SetQualityLevel(3);
    if (r.stored != -1) PrefKeys::QualityNew.Set(r.stored);
    // Dropped here so that the message check below sees what this call logs and not a line from an
    // earlier row.
    Log::Clear();
    UI_manager::PreLevelQuality();
    const std::string row = "stored " + std::to_string(r.stored) + " on " + std::to_string(r.graphicsMB) + "/" +
                            std::to_string(r.systemMB) + " MB";
    EXPECT_EQ(QualitySettings::GetQualityLevel(), r.level) << row;
    EXPECT_EQ(PrefKeys::QualityNew.Has() ? PrefKeys::QualityNew.Get() : -1, r.storedAfter) << row;
    EXPECT_EQ(Application::targetFrameRate(), r.frameRate) << row;
    EXPECT_EQ(PoliceCar_Gameconfigs::requireSkidMarks, r.skidMarks) << row;
    EXPECT_EQ(Log::Contains("outside 0..5"), r.stored > 5 || r.stored < -1) << row;
    // In this table a rate of 50 marks the medium rows, which must also lengthen the physics step
    // and record quality 2 as the current one.
    if (r.frameRate == 50) {
      EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.03f) << row;
      EXPECT_EQ(inGameQualityChecker::currentQuality, 2) << row;
    }
  }
}

struct ApplyRow {
  int option, engineLevel, frameRate;
  float step;
  ShadowResolution resolution;
  LightShadows shadows;
  bool skidMarks, fog;
  int quality;
};

TEST_F(QualityTest, TheDropDownSetsTheEngineLevelThenAppliesItsQuality) {
  // The saved quality is twice the option index, so option 1 stores 2, and here the engine level
  // has the same number.
  const ApplyRow rows[] = {
      {0, 0, 30, 0.04f, ShadowResolution::Low, LightShadows::Hard, false, false, 0},
      {1, 2, 50, 0.03f, ShadowResolution::Low, LightShadows::Hard, true, true, 2},  // medium leaves fog as it was
      {2, 4, 60, 0.02f, ShadowResolution::Medium, LightShadows::Soft, true, false, 4},
  };
  for (const ApplyRow& r : rows) {
    Engine engine;
    GameObject* go = GameObject::Create("QualityDropDown");
    auto* drop = go->AddComponent<Dropdown>();
    drop->options = {"Low", "Medium", "High"};
    auto* light = GameObject::Create("Sun")->AddComponent<Light>();
    auto* checker = go->AddComponent<inGameQualityChecker>();
    checker->QualityDropDown = drop;
    checker->directionalLight = light;
    // Without this listener setValue would move the drop-down but not reach the checker.
    drop->onValueChanged.AddListener([checker](int) { checker->OnChangeDropDownMenu(); });
    PrefKeys::QualityNew.Set(r.option == 0 ? 4 : 0);  // start from another quality
    engine.Step(0.02);
    // Fog goes on after the first step because that step applies the saved quality, and low
    // quality turns fog off. Option 1 starts from saved quality 0, so fog set any earlier would
    // not show that medium leaves it alone.
    RenderSettings::setFog(true);
    drop->setValue(r.option);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), r.engineLevel) << r.option;
    EXPECT_EQ(Application::targetFrameRate(), r.frameRate) << r.option;
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), r.step) << r.option;
    EXPECT_EQ(light->shadowResolution, r.resolution) << r.option;
    EXPECT_EQ(light->shadows, r.shadows) << r.option;
    EXPECT_EQ(PoliceCar_Gameconfigs::requireSkidMarks, r.skidMarks) << r.option;
    EXPECT_EQ(RenderSettings::fog(), r.fog) << r.option;
    EXPECT_EQ(inGameQualityChecker::currentQuality, r.quality) << r.option;
    EXPECT_EQ(PrefKeys::QualityNew.Get(), r.quality) << r.option;
    EXPECT_EQ(drop->value(), r.option) << r.option;
  }
}

TEST_F(QualityTest, ASavedQualityOutsideTheTableLeavesTheSceneAsBuilt) {
  Engine engine;
  PrefKeys::QualityNew.Set(9);
  // 45 is not a rate that the other tests see a quality set, so reading it back shows that the
  // frame rate was not touched.
  Application::setTargetFrameRate(45);
  GameObject::Create("Checker")->AddComponent<inGameQualityChecker>();
  engine.Step(0.02);
  EXPECT_EQ(Application::targetFrameRate(), 45);
  EXPECT_EQ(PrefKeys::QualityNew.Get(), 9);
  EXPECT_TRUE(Log::Contains("QualityNew 9 is outside 0..5"));
}

// Members initialise in declaration order, so the engine has to stay first: the objects below are
// created in it. The saved quality and the checker's references are set before the first step,
// since that step runs Start.
struct Meter {
  Engine engine;
  GameObject* border = GameObject::Create("WarningBorder");
  inGameQualityChecker* checker = GameObject::Create("Checker")->AddComponent<inGameQualityChecker>();
  HUDFPS* hud = GameObject::Create("HUDFPS")->AddComponent<HUDFPS>();
  explicit Meter(int quality) {
    PrefKeys::QualityNew.Set(quality);
    checker->WarningBorder = border;
    border->SetActive(false);
    hud->changeQualtiyWarning = checker;
    engine.Step(0.02);  // Start: the checker applies the saved quality
    HUDFPS::startCheckingQualityNow = true;
  }
  // Feeds the meter `seconds` of frames at `rate` per second, numbered on from `frame`.
  int frame = 1;
  // The frame count is truncated: 22 a second for 10 seconds is 220 calls. Frame numbers carry on
  // across calls to Run, so a second run looks like a continuation of the first.
  void Run(float rate, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * rate); ++i) hud->Measure(1 / rate, 1, frame++);
  }
};

TEST_F(QualityTest, TheMeterWarnsOnTheThirdLowReadingAgainstTheCurrentQualitysThreshold) {
  struct Row {
    int quality;
    float rate;
    bool warns;
  };
  // 22 frames a second is too low for quality 4 but acceptable for quality 2, which does warn at
  // 15. Quality 0 gives no warning even at 5.
  for (Row r : {Row{4, 22, true}, Row{2, 22, false}, Row{2, 15, true}, Row{0, 5, false}, Row{4, 30, false}}) {
    Meter m(r.quality);
    m.Run(r.rate, 10);
    EXPECT_EQ(m.hud->warningCounter >= 3, r.warns) << r.quality << " at " << r.rate;
    EXPECT_EQ(m.border->activeSelf(), r.warns) << r.quality << " at " << r.rate;
    EXPECT_NEAR(m.hud->fps, r.rate, 0.01f) << r.quality << " at " << r.rate;
  }
}

TEST_F(QualityTest, TheWarningBlinksForThreeSecondsThenCheckingResumesAboveLowQuality) {
  for (int quality : {2, 0}) {
    Meter m(quality);
    m.checker->ShowQualityChecker();
    EXPECT_TRUE(m.border->activeSelf());
    EXPECT_FALSE(HUDFPS::startCheckingQualityNow);
    int flips = 0;
    bool was = true;
    // This stops just short of the three seconds, so the border is still blinking. 25 flips in 2.9
    // s means a change about every 0.12 s on average.
    for (int i = 0; i < 145; ++i) {  // 2.9 s in frames of 0.02 s
      m.engine.Step(0.02);
      flips += m.border->activeSelf() != was;
      was = m.border->activeSelf();
    }
    EXPECT_GE(flips, 25) << quality;
    // These two steps bring the total to 3.02 s, just past the end of the warning.
    m.engine.Step(0.1);
    m.engine.Step(0.02);
    EXPECT_FALSE(m.border->activeSelf()) << quality;
    EXPECT_EQ(HUDFPS::startCheckingQualityNow, quality != 0) << quality;
    // Another 0.4 s spans several blink intervals, so a blink that was still scheduled would show
    // up.
    for (int i = 0; i < 20; ++i) m.engine.Step(0.02);
    EXPECT_FALSE(m.border->activeSelf()) << "the blinking stopped";
  }
}

TEST_F(QualityTest, PausedFramesAndBadThresholdsNeitherBreakTheMeterNorGoUnreported) {
  Meter m(4);
  m.Run(40, 1);
  const float before = m.hud->fps;
  // A paused frame has zero duration, which would break a rate computed as one over the delta. The
  // exact comparison below also shows that such frames are not averaged in.
  for (int i = 0; i < 100; ++i) m.hud->Measure(0, 0, m.frame++);  // paused
  EXPECT_TRUE(std::isfinite(m.hud->fps));
  EXPECT_EQ(m.hud->fps, before);
  PoliceCar_Gameconfigs::FrameRateFor_MED = 0;
  m.Run(22, 10);  // the default 25 still counts 22 as low
  EXPECT_TRUE(m.border->activeSelf());
  // 220 frames are measured with the bad threshold, yet it is reported once and not on each
  // reading.
  EXPECT_EQ(Log::Count(LogLevel::Error), 1);
  EXPECT_TRUE(Log::Contains("frame-rate thresholds 20/0 must be above 0"));
}

TEST_F(QualityTest, ALevelSceneOnASlowDeviceAppliesTheSavedQualityAndWarnsOnce) {
  for (const char* scene : {"Zantorel", "Zantorel_carJump"}) {
    DeviceProfile slow;
    // At 15 frames a second the device is below what quality 2 accepts, so the warning comes from
    // real frames and not from calls to Measure.
    slow.maxFrameRate = 15;
    pc::testing::MenuLaunch m(slow, [] { PrefKeys::QualityNew.Set(2); });
    SceneManager::LoadScene(scene);
    m.Seconds(0.1);
    ASSERT_EQ(m.engine->activeScene().name, scene);
    EXPECT_EQ(Application::targetFrameRate(), 50) << scene;
    EXPECT_EQ(m.At("QualityCanvas/QualityDropDown").GetComponent<Dropdown>()->value(), 1) << scene;
    // The launch and the scene load may have shown toasts already, so the check is on the
    // difference.
    const int toastsBefore = m.Count("toast");
    HUDFPS::startCheckingQualityNow = true;
    bool warned = false;
    // About nine seconds of frames, long enough for three low readings and the three seconds of
    // blinking to finish.
    for (int i = 0; i < 15 * 9; ++i) {
      m.engine->Step();
      // The border blinks, so a single look could catch it off; sightings are collected over all
      // the frames.
      warned |= m.Active("QualityCanvas/WarningBorder");
    }
    EXPECT_TRUE(warned) << scene;
    EXPECT_FALSE(m.Active("QualityCanvas/WarningBorder")) << scene;
    EXPECT_EQ(m.Count("toast"), toastsBefore + 1) << scene;
    EXPECT_EQ(m.LastToast(), "FPS running Low..!, Reduce Quality") << scene;
  }
}

}  // namespace
