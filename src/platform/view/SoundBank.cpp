#include "platform/view/SoundBank.h"
#include "platform/view/NameWords.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>

namespace pc {
namespace {

constexpr float kTau = 6.2831853f;

using view_names::Has;
using view_names::Lower;

// A small fixed noise source, so every run makes the same sounds.
struct Noise {
  // Must never be zero: the xor shifts would then yield zero forever, a constant -1 instead of
  // noise.
  uint32_t state = 0x9E3779B9u;
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Dividing by 2^31 maps the 32-bit state to 0..2, and the subtraction centres it on -1..1.
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

std::vector<float> Blank(float seconds) { return std::vector<float>(static_cast<size_t>(seconds * SoundBank::kRate)); }

float T(size_t i) { return static_cast<float>(i) / SoundBank::kRate; }

// A tone gliding from f0 to f1 with a fast attack and an exponential decay.
void Tone(std::vector<float>& out, float start, float length, float f0, float f1, float gain, float decay,
          float harmonics = 0) {
  // Times are in seconds. The loop below also stops at the buffer's end, so a note that runs past
  // it is cut off, not written out of bounds.
  size_t a = static_cast<size_t>(start * SoundBank::kRate);
  size_t n = static_cast<size_t>(length * SoundBank::kRate);
  float phase = 0;
  for (size_t i = 0; i < n && a + i < out.size(); ++i) {
    float t = T(i), k = t / length;
    float f = f0 + (f1 - f0) * k;
    // Phase is summed sample by sample because the frequency moves; sin(kTau * f * t) with a
    // changing f would glide too far.
    phase += kTau * f / SoundBank::kRate;
    // The rise takes 1/400 s, about 110 samples, so the note starts from silence without a click.
    float env = std::min(1.0f, t * 400) * std::exp(-decay * t);
    float v = std::sin(phase) + harmonics * 0.5f * std::sin(2 * phase) + harmonics * 0.25f * std::sin(3 * phase);
    out[a + i] += gain * env * v;
  }
}

void NoiseBurst(std::vector<float>& out, float start, float length, float gain, float decay, float smooth) {
  // Seeded afresh on each call, so two bursts share the same noise sequence and differ only in
  // their envelope and filter.
  Noise noise;
  size_t a = static_cast<size_t>(start * SoundBank::kRate);
  size_t n = static_cast<size_t>(length * SoundBank::kRate);
  float low = 0;
  for (size_t i = 0; i < n && a + i < out.size(); ++i) {
    float t = T(i);
    low += (noise.Next() - low) * smooth;  // one-pole low-pass: smaller is duller
    out[a + i] += gain * std::min(1.0f, t * 300) * std::exp(-decay * t) * low;
  }
}

// An engine's drone: the firing pulses of a low note and their harmonics with a slow wobble, every
// part a whole number of cycles in its one second, so the loop has no seam. The voice's pitch,
// which follows the car's revs, moves all of it up together.
std::vector<float> Engine() {
  const float f = 48;
  std::vector<float> out(static_cast<size_t>(SoundBank::kRate));
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = T(i);
    float v = 0;
    for (int k = 1; k <= 6; ++k) v += std::sin(kTau * f * static_cast<float>(k) * t + 0.7f * static_cast<float>(k)) / static_cast<float>(k);
    const float ph = std::fmod(t * f, 1.0f);
    const float saw = 2 * ph - 1;
    const float wobble = 0.85f + 0.15f * std::sin(kTau * 6 * t);
    out[i] = 0.3f * wobble * (0.7f * v + 0.3f * saw);
  }
  return out;
}

// Tyres scrubbing: a squeal of two close notes over hiss, both a whole number of cycles long;
// the hiss is one noise table played forward and back, so it meets itself at the seam.
std::vector<float> Squeal() {
  const size_t n = static_cast<size_t>(SoundBank::kRate / 2);
  std::vector<float> hiss(n / 2);
  Noise noise;
  float low = 0;
  for (float& h : hiss) h = low += (noise.Next() - low) * 0.6f;
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) {
    const float t = T(i);
    const float h = i < n / 2 ? hiss[i] : hiss[n - 1 - i];
    out[i] = 0.22f * std::sin(kTau * 1420 * t) + 0.16f * std::sin(kTau * 1496 * t + 1) + 0.35f * h;
  }
  return out;
}

// A loop of a tune, 8 beats a bar over four bars: a bass, an arpeggio and a light beat, in a key
// and a chord order picked from the name, so the level's tracks and the menu's differ.
std::vector<float> Music(const std::string& name) {
  struct Tune {
    float beat;
    float roots[4];  // one chord a bar
    bool minor[4];
  };
  const Tune tunes[] = {
      {0.25f, {261.6f, 220.0f, 174.6f, 196.0f}, {false, true, false, false}},  // I vi IV V
      {0.22f, {220.0f, 174.6f, 261.6f, 196.0f}, {true, false, false, false}},  // vi IV I V
      {0.24f, {293.7f, 233.1f, 174.6f, 261.6f}, {true, false, false, false}},
      {0.27f, {196.0f, 246.9f, 261.6f, 293.7f}, {false, true, false, false}},
  };
  size_t pick = 0;
  for (unsigned char ch : name) pick += ch;  // "bg", "bg1" and "bg2" each get a tune of their own
  const Tune& tune = tunes[pick % std::size(tunes)];
  const float bar = tune.beat * 8;
  std::vector<float> out = Blank(bar * 4);
  Noise noise;
  for (int b = 0; b < 4; ++b) {
    const float root = tune.roots[b];
    const float third = root * (tune.minor[b] ? 1.1892f : 1.2599f), fifth = root * 1.4983f;
    const float chord[4] = {root, third, fifth, root * 2};
    const float start = bar * static_cast<float>(b);
    Tone(out, start, bar * 0.98f, root / 2, root / 2, 0.14f, 0.8f, 0.9f);
    for (int i = 0; i < 8; ++i) {
      const float at = start + tune.beat * static_cast<float>(i);
      const float note = chord[(i % 2 == 0) ? (i / 2) % 4 : (3 - (i / 2) % 4)];
      Tone(out, at, tune.beat * 0.9f, note, note, 0.11f, 7, 0.35f);
      // The beat: a kick on one and five, a tick of noise on the others.
      if (i % 4 == 0) {
        Tone(out, at, 0.18f, 110, 45, 0.3f, 18);
      } else {
        const size_t a = static_cast<size_t>(at * SoundBank::kRate);
        for (size_t k = 0; k < static_cast<size_t>(0.03f * SoundBank::kRate) && a + k < out.size(); ++k) {
          out[a + k] += 0.05f * noise.Next() * std::exp(-120 * T(k));
        }
      }
    }
  }
  return out;
}

// Glass giving way: a bright crack, then shards ringing high and falling silent one by one.
std::vector<float> Shatter() {
  std::vector<float> out = Blank(0.9f);
  NoiseBurst(out, 0, 0.25f, 0.7f, 18, 0.95f);
  Noise pick;
  for (int i = 0; i < 14; ++i) {
    const float at = 0.02f + 0.05f * static_cast<float>(i) * (0.6f + 0.4f * std::abs(pick.Next()));
    const float f = 2600 + 2800 * std::abs(pick.Next());
    Tone(out, at, 0.3f, f, f * 0.98f, 0.12f, 16);
  }
  return out;
}

}  // namespace

SoundClip SoundBank::Synthesize(std::string_view rawName) {
  const std::string name = Lower(rawName);
  SoundClip c;
  if (Has(name, {"engine", "motor", "idle", "drive"}) || name == "car") {
    c.samples = Engine();
    c.loopable = true;
  } else if (Has(name, {"bg", "music", "tune", "theme", "menu"})) {
    c.samples = Music(name);
    c.loopable = true;
  } else if (Has(name, {"back"})) {
    c.samples = Blank(0.12f);
    Tone(c.samples, 0, 0.12f, 900, 450, 0.5f, 25);
  } else if (Has(name, {"click", "tap", "button", "select"})) {
    c.samples = Blank(0.06f);
    Tone(c.samples, 0, 0.06f, 1400, 1100, 0.5f, 60, 0.3f);
  } else if (Has(name, {"buy", "coin", "cash", "reward", "gift", "purchase"})) {
    c.samples = Blank(0.45f);
    Tone(c.samples, 0, 0.12f, 988, 988, 0.4f, 12, 0.2f);
    Tone(c.samples, 0.08f, 0.37f, 1319, 1319, 0.4f, 7, 0.2f);
  } else if (Has(name, {"swish", "whoosh", "woosh", "swipe", "slide"})) {
    c.samples = Blank(0.4f);
    NoiseBurst(c.samples, 0, 0.4f, 0.6f, 7, 0.08f);
  } else if (Has(name, {"glass", "shatter", "window"})) {
    c.samples = Shatter();
  } else if (Has(name, {"land", "thud", "touchdown"})) {
    // The car's weight coming down on its springs: a low blow and a short rumble.
    c.samples = Blank(0.45f);
    Tone(c.samples, 0, 0.45f, 85, 38, 0.7f, 9);
    NoiseBurst(c.samples, 0, 0.25f, 0.35f, 16, 0.08f);
  } else if (Has(name, {"crash", "hit", "break", "smash", "rock", "bump"})) {
    c.samples = Blank(0.5f);
    NoiseBurst(c.samples, 0, 0.5f, 0.9f, 10, 0.5f);
    Tone(c.samples, 0, 0.3f, 120, 50, 0.5f, 12);
  } else if (Has(name, {"boost", "jump", "launch", "nitro"})) {
    // Before the jingles: "Boost_start" holds "star".
    c.samples = Blank(0.7f);
    Tone(c.samples, 0, 0.7f, 200, 900, 0.35f, 2, 0.7f);
    NoiseBurst(c.samples, 0, 0.7f, 0.3f, 3, 0.2f);
  } else if (Has(name, {"boom"})) {
    // The intro shots' deep hit.
    c.samples = Blank(1.2f);
    Tone(c.samples, 0, 1.2f, 70, 28, 0.75f, 3.5f, 0.5f);
    NoiseBurst(c.samples, 0, 0.6f, 0.3f, 6, 0.05f);
  } else if (Has(name, {"win", "complete", "success", "finish", "star", "unlock"})) {
    c.samples = Blank(0.9f);
    const float up[4] = {523.3f, 659.3f, 784.0f, 1046.5f};
    for (int i = 0; i < 4; ++i) Tone(c.samples, 0.12f * i, 0.9f - 0.12f * i, up[i], up[i], 0.3f, 4, 0.3f);
  } else if (Has(name, {"fail", "lose", "over", "timeout", "wrong"})) {
    c.samples = Blank(0.9f);
    const float down[3] = {392.0f, 329.6f, 261.6f};
    for (int i = 0; i < 3; ++i) Tone(c.samples, 0.22f * i, 0.5f, down[i], down[i] * 0.97f, 0.35f, 4, 0.6f);
  } else if (Has(name, {"skid", "brake", "tyre", "tire", "drift"})) {
    c.samples = Squeal();
    c.loopable = true;
  } else if (Has(name, {"water", "splash", "sea"})) {
    c.samples = Blank(0.8f);
    NoiseBurst(c.samples, 0, 0.8f, 0.8f, 5, 0.15f);
  } else if (Has(name, {"count", "timer", "beep", "tick", "alarm", "warning"})) {
    // A clear beep with a short tail: one a second as the time runs out.
    c.samples = Blank(0.2f);
    Tone(c.samples, 0, 0.12f, 1046.5f, 1046.5f, 0.45f, 8, 0.25f);
    Tone(c.samples, 0, 0.2f, 2093, 2093, 0.08f, 25);
  } else if (Has(name, {"cheer", "crowd", "applause"})) {
    // A crowd's swell: noise rising and falling over a bright chord.
    c.samples = Blank(1.2f);
    Noise noise;
    float low = 0;
    for (size_t i = 0; i < c.samples.size(); ++i) {
      const float t = T(i);
      low += (noise.Next() - low) * 0.35f;
      c.samples[i] += 0.5f * std::sin(kTau * 0.42f * t) * low;
    }
    const float chord[3] = {523.3f, 659.3f, 784.0f};
    for (float f : chord) Tone(c.samples, 0.05f, 1.1f, f, f, 0.08f, 2.5f, 0.3f);
  } else {
    // A name of its own: a short two-note figure picked from the name.
    const size_t h = std::hash<std::string>{}(name);
    const float base = 300 + static_cast<float>(h % 600);
    c.samples = Blank(0.25f);
    Tone(c.samples, 0, 0.12f, base, base, 0.35f, 20, 0.3f);
    Tone(c.samples, 0.1f, 0.15f, base * 1.25f, base * 1.25f, 0.35f, 20, 0.3f);
  }
  for (float& s : c.samples) s = std::clamp(s, -1.0f, 1.0f);
  return c;
}

// The returned reference stays valid as more clips are added, because a std::map doesn't move its
// elements. The key is the name exactly as given, so each spelling has its own entry.
const SoundClip& SoundBank::Get(std::string_view name) {
  auto it = m_clips.find(name);
  if (it == m_clips.end()) it = m_clips.emplace(std::string(name), Synthesize(name)).first;
  return it->second;
}

}  // namespace pc
