// The sound output on SDL's silent device: sources start, restart and stop
// voices; the level counts volume, listener, mixer dB, mute and distance; the
// listener's pause holds the mix; every clip name has a sound of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/view/AudioOutput.h"

namespace pc {
namespace {

// Each test builds sources in a live Engine, changes them, and calls Update before reading the
// output, since that is the step that brings the voices in line with the sources. Voices() then
// shows the bookkeeping, and Peak() shows what reaches the mixed samples. The level test skips
// voices and asks the static Level directly, while the sound bank test needs neither engine nor
// device.
struct AudioOutputTest : ::testing::Test {
  Engine engine;
  AudioOutput out;
  void SetUp() override { ASSERT_EQ(out.Open(), "") << "SDL's dummy audio driver should open"; }
  AudioSource* Source(const char* clip, Vector3 at = {}) {
    GameObject* go = GameObject::Create(clip);
    go->transform().setPosition(at);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = clip;
    return s;
  }
  // The buffer has one float per frame, so the mix is mono here. The absolute value makes negative
  // swings count too.
  float Peak(int frames) {
    std::vector<float> buf(static_cast<size_t>(frames));
    out.Mix(buf.data(), frames);
    float peak = 0;
    for (float v : buf) peak = std::max(peak, std::abs(v));
    return peak;
  }
};

TEST_F(AudioOutputTest, PlayStartsAVoiceAPlayAgainRestartsItAndStoppingEndsIt) {
  AudioSource* click = Source("CLICK");
  AudioSource* engineSound = Source("EngineStart");
  engineSound->loop = true;
  out.Update(engine, {});
  EXPECT_TRUE(out.Voices().empty()) << "nothing played yet";

  click->volume = 0.5f;
  click->Play();
  engineSound->Play();
  out.Update(engine, {});
  auto voices = out.Voices();
  // Fatal, because the lines below index both voices.
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_EQ(voices[0].clip, "CLICK");
  EXPECT_FLOAT_EQ(voices[0].gain, 0.5f);
  EXPECT_TRUE(voices[1].loop);
  EXPECT_GT(Peak(512), 0.05f);

  click->Play();
  out.Update(engine, {});
  EXPECT_EQ(out.Voices().size(), 2u) << "a second Play restarts the clip rather than stacking it";

  // This source loops, so its voice cannot have run out by itself; CLICK has had only 512 frames
  // mixed and must remain.
  engineSound->setEnabled(false);  // how the sound table stops a name
  out.Update(engine, {});
  ASSERT_EQ(out.Voices().size(), 1u);
  EXPECT_EQ(out.Voices()[0].clip, "CLICK");

  engine.Destroy(click->gameObject());
  // A frame runs between Destroy and Update, so the voice need not vanish within the frame that
  // destroys its source.
  engine.Step(0.02);
  out.Update(engine, {});
  EXPECT_TRUE(out.Voices().empty()) << "a destroyed source keeps no voice";
}

TEST_F(AudioOutputTest, TheLevelCountsVolumeListenerMixerMuteAndDistance) {
  struct Case {
    const char* what;
    float volume, listener, mixerDb, blend;
    bool mute;
    float distance, expected;
  };
  // Decibels become a factor of 10^(dB/20): -20 gives 0.1 and -6 gives 0.50119. At -80 the formula
  // would give 0.0001, which the 1e-5 tolerance rejects, so the bottom must be a true zero. Blend
  // weighs flat against distance: 0.5 * 1 + 0.5 * 0.1 = 0.55 at 50 m.
  const Case cases[] = {
      {"plain", 0.5f, 1, 0, 0, false, 0, 0.5f},
      {"listener volume", 0.5f, 0.5f, 0, 0, false, 0, 0.25f},
      {"mixer at -20 dB", 1, 1, -20, 0, false, 0, 0.1f},
      {"mixer at -80 dB (the slider's bottom) is silence", 1, 1, -80, 0, false, 0, 0},
      {"mixer at -6 dB", 1, 1, -6, 0, false, 0, 0.50119f},
      {"muted", 1, 1, 0, 0, true, 0, 0},
      {"3D, near", 1, 1, 0, 1, false, 3, 1},
      {"3D, 50 m", 1, 1, 0, 1, false, 50, 0.1f},
      {"half 3D, 50 m", 1, 1, 0, 0.5f, false, 50, 0.55f},
      {"3D, beyond hearing", 1, 1, 0, 1, false, 600, 0},
      {"2D ignores distance", 1, 1, 0, 0, false, 600, 1},
  };
  for (const Case& c : cases) {
    AudioSource* s = Source("CLICK", {0, 0, c.distance});
    s->volume = c.volume;
    s->spatialBlend = c.blend;
    s->mute = c.mute;
    // Listener and mixer values are shared by the cases, so every round sets both; a leftover -80
    // dB would silence the next case.
    engine.audio().volume = c.listener;
    AudioMixer::SetFloat("MusicVol", c.mixerDb);
    EXPECT_NEAR(AudioOutput::Level(*s, engine, {0, 0, 0}), c.expected, 1e-5f) << c.what;
  }
}

TEST_F(AudioOutputTest, TheListenersPauseHoldsEveryVoice) {
  AudioSource* music = Source("BG_music");
  music->loop = true;
  music->Play();
  AudioListener::setPause(true);
  out.Update(engine, {});
  EXPECT_TRUE(out.paused());
  EXPECT_EQ(Peak(2048), 0.0f);
  // The pause is static state. The checks above are non-fatal, so this reset is reached even when
  // they fail.
  AudioListener::setPause(false);
  out.Update(engine, {});
  EXPECT_GT(Peak(2048), 0.01f);
}

TEST(SoundBankTest, EveryNameTheGamePlaysHasASoundAndKindsSoundApart) {
  const char* names[] = {"CLICK", "BACK", "Click2", "BUY", "Swish_for_Car", "EngineStart", "LevelComplete",
                         "LevelFailed", "GlassBreak", "Boost", "WaterSplash", "SomethingNobodyNamed"};
  for (const char* name : names) {
    SoundClip c = SoundBank::Synthesize(name);
    ASSERT_FALSE(c.samples.empty()) << name;
    // At kRate samples a second, the limit is five seconds.
    EXPECT_LE(c.samples.size(), static_cast<size_t>(SoundBank::kRate * 5)) << name << " is not short";
    float peak = 0;
    for (float v : c.samples) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.05f) << name << " is silent";
    EXPECT_LE(peak, 1.0f) << name;
  }
  EXPECT_TRUE(SoundBank::Synthesize("EngineStart").loopable);
  EXPECT_NE(SoundBank::Synthesize("CLICK").samples, SoundBank::Synthesize("BACK").samples);
  // Neither name is in the list above, so a single shared fallback tone would fail here.
  EXPECT_NE(SoundBank::Synthesize("SomethingNew").samples, SoundBank::Synthesize("SomethingElse").samples)
      << "unknown names get tones of their own";
}

}  // namespace
}  // namespace pc
