// What the menu's settings need of the engine: quality levels by name, the
// mixer in decibels, whole-number sliders, silent drop-down sets, opacity
// fades on game time and finding every component of a type.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Rendering.h"
#include "platform/ui/Widgets.h"

using namespace pc;

namespace {

// Checks the engine services and widgets behind a settings menu, mostly by feeding in values at
// and beyond the limits and reading back what was kept. Each test builds its own Engine first and
// then works through static services or components on a fresh object. Fades need Step to advance,
// whereas levels, volumes and widget values take effect in the call itself.
TEST(QualityLevels, SixNamedLevelsAndAnOutOfRangeLevelIsClampedWithAWarning) {
  Engine engine;
  EXPECT_EQ(QualitySettings::names(),
            (std::vector<std::string>{"Very Low", "Low", "Medium", "High", "very High", "Ultra"}));
  struct Row {
    int asked, level;
    bool warned;
  };
  for (Row r : {Row{0, 0, false}, Row{5, 5, false}, Row{4, 4, false}, Row{6, 5, true}, Row{-1, 0, true}}) {
    // Warnings add up in the log, so it is cleared for each row to count that row's alone.
    Log::Clear();
    QualitySettings::SetQualityLevel(r.asked);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), r.level) << r.asked;
    EXPECT_EQ(Log::Count(LogLevel::Warning), r.warned ? 1 : 0) << r.asked;
  }
  GraphicsSettings::setRenderPipeline(RenderPipelineAsset{"PIPELINE_HIGH"});
  EXPECT_EQ(GraphicsSettings::renderPipeline(), "PIPELINE_HIGH");
}

TEST(MixerDecibels, LevelsAreClampedSilenceIsMinus80AndNaNIsRefused) {
  Engine engine;
  struct Row {
    float linear, db;
  };
  // Decibels are 20 * log10(linear): 0.1 gives -20, and 1e-9 would give -180 but stops at -80.
  // Zero and negative values have no usable logarithm and take the same floor.
  for (Row r : {Row{1, 0}, Row{0.1f, -20}, Row{0, -80}, Row{-1, -80}, Row{1e-9f, -80}}) {
    EXPECT_NEAR(AudioMixer::LinearToDecibels(r.linear), r.db, 1e-4) << r.linear;
  }
  EXPECT_EQ(AudioMixer::Gain("MusicVol"), 1.0f);  // never set
  ASSERT_TRUE(AudioMixer::SetFloat("MusicVol", -20));
  EXPECT_NEAR(AudioMixer::Gain("MusicVol"), 0.1f, 1e-6);
  // A value out of range is accepted and clamped, so SetFloat still returns true; NaN below is
  // refused and leaves the stored -80 alone.
  ASSERT_TRUE(AudioMixer::SetFloat("MusicVol", -1000));
  float db = 0;
  ASSERT_TRUE(AudioMixer::GetFloat("MusicVol", db));
  EXPECT_EQ(db, -80);
  // The formula would give 0.0001 at -80 dB, but the floor counts as full silence, hence the exact
  // zero.
  EXPECT_EQ(AudioMixer::Gain("MusicVol"), 0.0f);
  EXPECT_FALSE(AudioMixer::SetFloat("MusicVol", std::nanf("")));
  ASSERT_TRUE(AudioMixer::GetFloat("MusicVol", db));
  EXPECT_EQ(db, -80);
}

TEST(SettingsWidgets, WholeNumberSlidersRoundAndSilentSetsNotifyNobody) {
  Engine engine;
  GameObject* go = GameObject::Create("Settings");
  auto* slider = go->AddComponent<Slider>();
  slider->maxValue = 2;
  slider->wholeNumbers = true;
  std::vector<float> heard;
  slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
  // 1.4 rounds to 1 and 1.6 to 2; -3 stops at the minimum 0, where the NaN then changes nothing.
  for (float v : {1.4f, 1.6f, 7.0f, -3.0f, std::nanf("")}) slider->setValue(v);
  EXPECT_EQ(heard, (std::vector<float>{1, 2, 0}));  // 7 -> 2 is no change; NaN reads as the minimum

  auto* drop = go->AddComponent<Dropdown>();
  drop->options = {"Low", "Medium", "High"};
  int notified = 0;
  drop->onValueChanged.AddListener([&](int) { ++notified; });
  drop->SetValueWithoutNotify(2);
  // 9 is past the last index, 2, and the value stays at 2.
  drop->SetValueWithoutNotify(9);
  EXPECT_EQ(drop->value(), 2);
  EXPECT_EQ(notified, 0);
  drop->setValue(1);
  EXPECT_EQ(notified, 1);
}

TEST(OpacityFades, RunOnGameTimeAndALaterFadeOrSetReplacesThem) {
  Engine engine;
  GameObject* go = GameObject::Create("Black");
  auto* image = go->AddComponent<Image>();
  image->SetAlpha(1);
  image->CrossFadeAlpha(0, 1);
  // Two quarter seconds of a one-second fade from 1 to 0 leave 0.5.
  for (int i = 0; i < 2; ++i) engine.Step(0.25);
  EXPECT_NEAR(image->fadeAlpha(), 0.5f, 1e-5);
  Time::setTimeScale(0);
  engine.Step(0.25);
  EXPECT_NEAR(image->fadeAlpha(), 0.5f, 1e-5);  // paused: held
  Time::setTimeScale(1);
  // Three more quarters overshoot the end by a quarter second; the fade must stop at exactly 0 and
  // not go below.
  for (int i = 0; i < 3; ++i) engine.Step(0.25);
  EXPECT_EQ(image->fadeAlpha(), 0);
  image->color.a = 0.5f;
  image->CrossFadeAlpha(1, 0.5f);
  engine.Step(0.25);
  image->SetAlpha(0.2f);  // a set ends the fade
  engine.Step(0.25);
  EXPECT_FLOAT_EQ(image->fadeAlpha(), 0.2f);
  // The drawn opacity is the colour's own alpha times the fade: 0.5 * 0.2 = 0.1.
  EXPECT_FLOAT_EQ(image->drawnAlpha(), 0.1f);
  // A fade of zero length applies at once, without a Step.
  image->CrossFadeAlpha(0.8f, 0);
  EXPECT_FLOAT_EQ(image->fadeAlpha(), 0.8f);
  Destroy(go);
  // The image is still usable here because Destroy takes effect at the end of the frame.
  image->CrossFadeAlpha(0, 1);
  engine.Step(0.25);
  engine.Step(0.25);  // the fade of a destroyed image is dropped, not followed
  EXPECT_EQ(engine.System<GraphicFades>().count(), 0u);
}

TEST(FindObjects, EveryComponentOfATypeOnActiveObjectsUnlessAskedForAll) {
  Engine engine;
  GameObject* root = GameObject::Create("Root");
  GameObject* a = GameObject::Create("A", root);
  GameObject* b = GameObject::Create("B", root);
  GameObject* other = GameObject::Create("Other");
  a->AddComponent<Slider>();
  b->AddComponent<Slider>();
  other->AddComponent<Slider>();
  other->AddComponent<Dropdown>();
  EXPECT_EQ(FindObjectsOfType<Slider>().size(), 3u);
  b->SetActive(false);
  EXPECT_EQ(FindObjectsOfType<Slider>().size(), 2u);
  // Passing true includes components on inactive objects, so B's slider counts again.
  EXPECT_EQ(FindObjectsOfType<Slider>(true).size(), 3u);
  EXPECT_EQ(FindObjectsOfType<Dropdown>().front()->gameObject(), other);
}

}  // namespace
