// The sound output on SDL's silent device: sources start, restart and stop
// voices; the level counts volume, listener, mixer dB, mute and distance; the
// listener's pause holds the mix; every clip name has a sound of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/view/AudioOutput.h"

namespace pc {
namespace {

// Checks the path from audio sources to mixed samples without a real sound device. Tests change
// sources, the listener or the mixer, then call Update, which brings the output's voices in line
// with them; Voices and Peak show the outcome. A change is therefore not visible in the output
// until the next Update. Level is checked on its own, straight from a source, and the synthesized
// clips are checked last with neither engine nor output.
struct AudioOutputTest : ::testing::Test {
  Engine engine;
  // Declared after the engine, so it is destroyed first, while the engine still exists.
  AudioOutput out;
  // Open reports failure as a text and success as an empty one. A fatal failure here keeps the
  // test's body from running.
  void SetUp() override { ASSERT_EQ(out.Open(), "") << "SDL's dummy audio driver should open"; }
  AudioSource* Source(const char* clip, Vector3 at = {}) {
    GameObject* go = GameObject::Create(clip);
    go->transform().setPosition(at);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = clip;
    return s;
  }
  // Mixes one float per frame and returns the largest magnitude, so swings below zero count too. A
  // result of exactly 0 means that every sample was silent.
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
  // Play alone adds no voice; this Update finds both sources playing and starts them.
  out.Update(engine, {});
  auto voices = out.Voices();
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_EQ(voices[0].clip, "CLICK");
  EXPECT_FLOAT_EQ(voices[0].gain, 0.5f);
  EXPECT_TRUE(voices[1].loop);
  EXPECT_GT(Peak(512), 0.05f);

  click->Play();
  out.Update(engine, {});
  EXPECT_EQ(out.Voices().size(), 2u) << "a second Play restarts the clip rather than stacking it";

  engineSound->setEnabled(false);  // how the sound table stops a name
  out.Update(engine, {});
  ASSERT_EQ(out.Voices().size(), 1u);
  EXPECT_EQ(out.Voices()[0].clip, "CLICK");

  // The step lets the destroy take effect before the output looks again. The click pointer must
  // not be used after this.
  engine.Destroy(click->gameObject());
  engine.Step(0.02);
  out.Update(engine, {});
  EXPECT_TRUE(out.Voices().empty()) << "a destroyed source keeps no voice";
}

TEST_F(AudioOutputTest, TheLevelCountsVolumeListenerMixerMuteAndDistance) {
  // One row sets up a source, the listener and a single mixer parameter; expected is the gain that
  // Level should return.
  struct Case {
    const char* what;
    const char* group;
    float volume, listener;
    std::string_view level;  // the mixer's parameter set, to mixerDb
    float mixerDb, blend;
    bool mute;
    float distance, expected;
  };
  const std::string_view music = AudioMixer::kMusicLevel, sound = AudioMixer::kSoundLevel,
                         master = AudioMixer::kMasterLevel;
  // Decibels turn into gain as 10^(dB / 20): -20 gives 0.1 and -6 gives 0.50119. The blend weighs
  // the level with distance against the level without it, so half 3D at 50 m is 0.5 x 1 + 0.5 x
  // 0.1 = 0.55.
  const Case cases[] = {
      {"plain", "Master", 0.5f, 1, sound, 0, 0, false, 0, 0.5f},
      {"listener volume", "Master", 0.5f, 0.5f, sound, 0, 0, false, 0, 0.25f},
      {"effects at -20 dB", "Master", 1, 1, sound, -20, 0, false, 0, 0.1f},
      {"effects at -80 dB (the slider's bottom) is silence", "", 1, 1, sound, -80, 0, false, 0, 0},
      {"the music's level leaves the effects alone", "Master", 1, 1, music, -80, 0, false, 0, 1},
      {"music at -6 dB", "Music", 1, 1, music, -6, 0, false, 0, 0.50119f},
      {"music at the slider's bottom is silence", "Music", 1, 1, music, -80, 0, false, 0, 0},
      {"the effects' level leaves the music alone", "Music", 1, 1, sound, -80, 0, false, 0, 1},
      {"the master level counts for the music", "Music", 1, 1, master, -20, 0, false, 0, 0.1f},
      {"and for the effects", "Master", 1, 1, master, -20, 0, false, 0, 0.1f},
      {"muted", "Master", 1, 1, sound, 0, 0, true, 0, 0},
      {"3D, near", "Master", 1, 1, sound, 0, 1, false, 3, 1},
      {"3D, 50 m", "Master", 1, 1, sound, 0, 1, false, 50, 0.1f},
      {"half 3D, 50 m", "Master", 1, 1, sound, 0, 0.5f, false, 50, 0.55f},
      {"3D, beyond hearing", "Master", 1, 1, sound, 0, 1, false, 600, 0},
      {"2D ignores distance", "Master", 1, 1, sound, 0, 0, false, 600, 1},
  };
  for (const Case& c : cases) {
    AudioSource* s = Source("CLICK", {0, 0, c.distance});
    s->outputGroup = c.group;
    s->volume = c.volume;
    s->spatialBlend = c.blend;
    s->mute = c.mute;
    engine.audio().volume = c.listener;
    // Empties the mixer so that a level set by one row, such as -80 dB, does not carry over into
    // the next.
    engine.audio().mixer.clear();
    AudioMixer::SetFloat(c.level, c.mixerDb);
    // The tolerance is tight enough to demand real silence at the slider's bottom: -80 dB by the
    // plain formula is 0.0001, ten times more than 1e-5 allows.
    EXPECT_NEAR(AudioOutput::Level(*s, engine, {0, 0, 0}), c.expected, 1e-5f) << c.what;
  }
}

// What the player hears: with the music's slider at 0 the mixed samples of the music are
// silence while the effects still sound, and the other way round with the effects' slider.
TEST_F(AudioOutputTest, EachSliderAtZeroSilencesItsOwnSoundsInTheMix) {
  AudioSource* music = Source("MenuMusic");
  music->outputGroup = std::string(AudioMixer::kMusicGroup);
  music->loop = true;
  AudioSource* click = Source("CLICK");
  click->outputGroup = "Master";
  // Plays one source alone and returns its peak. The Update at the start drops the voice that the
  // previous call stopped, so a peak never includes the other source.
  auto peakOf = [&](AudioSource* only) {
    out.Update(engine, {});  // stops what played before
    only->Play();
    out.Update(engine, {});
    const float peak = Peak(2048);
    only->Stop();
    return peak;
  };
  EXPECT_GT(peakOf(music), 0.05f);
  EXPECT_GT(peakOf(click), 0.05f);
  AudioMixer::SetFloat(AudioMixer::kMusicLevel, AudioMixer::LinearToDecibels(0));
  EXPECT_EQ(peakOf(music), 0.0f) << "the music still sounds with its slider at 0";
  EXPECT_GT(peakOf(click), 0.05f) << "the music's slider silenced the effects";
  // Back to 0 dB, so that the second half tests the effects' slider alone.
  AudioMixer::SetFloat(AudioMixer::kMusicLevel, 0);
  AudioMixer::SetFloat(AudioMixer::kSoundLevel, AudioMixer::LinearToDecibels(0));
  EXPECT_EQ(peakOf(click), 0.0f);
  EXPECT_GT(peakOf(music), 0.05f);
}

// Many loud voices at once stay inside full scale without being cut flat there.
TEST_F(AudioOutputTest, ALoudMixBendsUnderFullScaleInsteadOfClipping) {
  for (int i = 0; i < 8; ++i) {
    AudioSource* s = Source(i % 2 ? "crash" : "engine");
    // Looping keeps the crashes sounding along with the engines for the whole buffer.
    s->loop = true;
    s->Play();
  }
  out.Update(engine, {});
  std::vector<float> buf(4096);
  out.Mix(buf.data(), static_cast<int>(buf.size()));
  float peak = 0;
  int atFullScale = 0;
  for (float v : buf) {
    peak = std::max(peak, std::abs(v));
    // The comparison adds 1 for each sample at or next to full scale, where a hard limit would
    // leave a run of them.
    atFullScale += std::abs(v) >= 0.9999f;
  }
  // Guards the test itself: a quiet mix would stay under full scale without any bending.
  EXPECT_GT(peak, 0.8f) << "not loud enough to test";
  EXPECT_LT(peak, 1.0f);
  EXPECT_EQ(atFullScale, 0) << "samples cut flat at full scale";
}

// A sounding voice takes its source's pitch every frame, so an engine's note follows its revs.
TEST_F(AudioOutputTest, AVoiceFollowsItsSourcesPitchWhileItSounds) {
  AudioSource* drone = Source("engine");
  drone->loop = true;
  drone->Play();
  out.Update(engine, {});
  ASSERT_EQ(out.Voices().size(), 1u);
  EXPECT_FLOAT_EQ(out.Voices()[0].pitch, 1);
  // Changed without another Play, so only Update can carry the new pitch to the voice.
  drone->pitch = 1.8f;
  out.Update(engine, {});
  ASSERT_EQ(out.Voices().size(), 1u) << "a pitch change restarted the clip";
  EXPECT_FLOAT_EQ(out.Voices()[0].pitch, 1.8f);
}

TEST_F(AudioOutputTest, TheListenersPauseHoldsEveryVoice) {
  AudioSource* music = Source("BG_music");
  music->loop = true;
  music->Play();
  // The pause belongs to the listener, not to a source: the music is still set to play, and the
  // output has to hold it.
  AudioListener::setPause(true);
  out.Update(engine, {});
  EXPECT_TRUE(out.paused());
  EXPECT_EQ(Peak(2048), 0.0f);
  AudioListener::setPause(false);
  out.Update(engine, {});
  // The music sounds again without another Play, so the pause kept its voice instead of ending it.
  EXPECT_GT(Peak(2048), 0.01f);
}

// Needs no fixture, since a clip is made from its name alone.
TEST(SoundBankTest, EveryNameTheGamePlaysHasASoundAndKindsSoundApart) {
  const char* names[] = {"CLICK", "BACK", "Click2", "BUY", "Swish_for_Car", "EngineStart", "LevelComplete",
                         "LevelFailed", "GlassBreak", "Boost", "WaterSplash", "SomethingNobodyNamed", "engine",
                         "skid", "landing", "crash", "MenuMusic", "bg", "bg1", "bg2", "Cheer", "warningbeep",
                         "Boost_start", "dhoom", "car"};
  for (const char* name : names) {
    SoundClip c = SoundBank::Synthesize(name);
    ASSERT_FALSE(c.samples.empty()) << name;
    // A tune's loop runs a few bars; every other sound is short.
    EXPECT_LE(c.samples.size(), static_cast<size_t>(SoundBank::kRate * (c.loopable ? 10 : 5))) << name << " is not short";
    float peak = 0;
    for (float v : c.samples) peak = std::max(peak, std::abs(v));
    // The lower bound catches a clip that has samples but cannot be heard, the upper one a clip
    // that leaves full scale.
    EXPECT_GT(peak, 0.05f) << name << " is silent";
    EXPECT_LE(peak, 1.0f) << name;
  }
  for (const char* loop : {"EngineStart", "engine", "skid", "MenuMusic", "bg"}) {
    const SoundClip c = SoundBank::Synthesize(loop);
    EXPECT_TRUE(c.loopable) << loop;
    // Its end runs on into its start: no step where it repeats is larger than one inside it.
    float inside = 0;
    // Finds the largest step between neighbouring samples, the measure for the jump from the last
    // sample back to the first.
    for (size_t i = 1; i < c.samples.size(); ++i) inside = std::max(inside, std::abs(c.samples[i] - c.samples[i - 1]));
    // Leaves 5 percent and 0.001 of room: with a largest inner step of 0.1, the seam may be up to
    // 0.106.
    EXPECT_LE(std::abs(c.samples.front() - c.samples.back()), inside * 1.05f + 1e-3f) << loop;
  }
  // Compares whole sample vectors, so these checks prove that two clips are not identical, not how
  // different they sound.
  EXPECT_NE(SoundBank::Synthesize("Boost_start").samples, SoundBank::Synthesize("starsound").samples)
      << "the launch's boost sounds like the star jingle";
  EXPECT_NE(SoundBank::Synthesize("GlassBreak").samples, SoundBank::Synthesize("crash").samples);
  EXPECT_NE(SoundBank::Synthesize("landing").samples, SoundBank::Synthesize("crash").samples);
  EXPECT_NE(SoundBank::Synthesize("bg").samples, SoundBank::Synthesize("bg1").samples) << "one tune for every track";
  EXPECT_NE(SoundBank::Synthesize("bg").samples, SoundBank::Synthesize("MenuMusic").samples);
  EXPECT_NE(SoundBank::Synthesize("CLICK").samples, SoundBank::Synthesize("BACK").samples);
  EXPECT_NE(SoundBank::Synthesize("SomethingNew").samples, SoundBank::Synthesize("SomethingElse").samples)
      << "unknown names get tones of their own";
}

}  // namespace
}  // namespace pc
