/*
 * Builds mono sample buffers from plain arithmetic. Get looks a name up in the cache and on a miss
 * has Synthesize pick a recipe by the words in it. A recipe starts from a silent buffer and mixes
 * Tone and NoiseBurst layers into it by addition, so layers may overlap; the engine and music
 * loops come from their own builders. Synthesize limits the finished mix at the end, since the
 * layers themselves don't.
 */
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

// An engine's drone: a low sawtooth with a slow wobble, a whole number of cycles long.
std::vector<float> Engine() {
  const float f = 55;
  // 55 cycles at 55 Hz last 1 s, or 44100 samples. The 110 Hz sine and the 5 Hz wobble also
  // complete whole cycles in that time, so the end meets the start; a new pitch or length must
  // keep this true.
  const int cycles = 55;  // one second
  std::vector<float> out(static_cast<size_t>(cycles / f * SoundBank::kRate));
  for (size_t i = 0; i < out.size(); ++i) {
    float ph = std::fmod(T(i) * f, 1.0f);
    float saw = 2 * ph - 1;
    float wobble = 0.8f + 0.2f * std::sin(kTau * 5 * T(i));
    out[i] = 0.35f * wobble * (0.6f * saw + 0.4f * std::sin(kTau * 2 * f * T(i)));
  }
  return out;
}

// A cheerful four-bar loop of a simple arpeggio over a bass.
std::vector<float> Music() {
  const float beat = 0.25f;
  const float notes[16] = {261.6f, 329.6f, 392.0f, 523.3f, 220.0f, 261.6f, 329.6f, 440.0f,
                           174.6f, 220.0f, 261.6f, 349.2f, 196.0f, 246.9f, 293.7f, 392.0f};
  std::vector<float> out = Blank(beat * 16);
  for (int i = 0; i < 16; ++i) {
    Tone(out, beat * i, beat * 0.95f, notes[i], notes[i], 0.18f, 6, 0.4f);
    // Every fourth note starts a bar and adds a bass an octave lower. It lasts 0.975 s of the 1 s
    // bar, so even the last one, begun at 3 s, ends inside the 4 s loop.
    if (i % 4 == 0) Tone(out, beat * i, beat * 3.9f, notes[i] / 2, notes[i] / 2, 0.16f, 1.2f, 0.8f);
  }
  return out;
}

}  // namespace

// The first matching branch wins, so the order is part of the behaviour: a name matching both
// "back" and "button" gets the falling back tone, not the click.
SoundClip SoundBank::Synthesize(std::string_view rawName) {
  const std::string name = Lower(rawName);
  SoundClip c;
  if (Has(name, {"engine", "motor", "idle", "drive"})) {
    c.samples = Engine();
    c.loopable = true;
  } else if (Has(name, {"bg", "music", "tune", "theme", "menu"})) {
    c.samples = Music();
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
    // Enters 0.04 s before the first note ends, and 0.08 + 0.37 fills the 0.45 s buffer exactly.
    Tone(c.samples, 0.08f, 0.37f, 1319, 1319, 0.4f, 7, 0.2f);
  } else if (Has(name, {"swish", "whoosh", "woosh", "swipe", "slide"})) {
    c.samples = Blank(0.4f);
    NoiseBurst(c.samples, 0, 0.4f, 0.6f, 7, 0.08f);
  } else if (Has(name, {"crash", "hit", "glass", "break", "smash", "rock", "bump"})) {
    c.samples = Blank(0.5f);
    NoiseBurst(c.samples, 0, 0.5f, 0.9f, 10, 0.5f);
    Tone(c.samples, 0, 0.3f, 120, 50, 0.5f, 12);
  } else if (Has(name, {"win", "complete", "success", "finish", "star", "unlock"})) {
    c.samples = Blank(0.9f);
    const float up[4] = {523.3f, 659.3f, 784.0f, 1046.5f};
    // Each note starts 0.12 s after the one before and rings to the end, so the four build up into
    // a chord.
    for (int i = 0; i < 4; ++i) Tone(c.samples, 0.12f * i, 0.9f - 0.12f * i, up[i], up[i], 0.3f, 4, 0.3f);
  } else if (Has(name, {"fail", "lose", "over", "timeout", "wrong"})) {
    c.samples = Blank(0.9f);
    const float down[3] = {392.0f, 329.6f, 261.6f};
    // Each note sags by 3%, such as 392 to about 380 Hz. The last would end at 0.94 s and is cut
    // at 0.9.
    for (int i = 0; i < 3; ++i) Tone(c.samples, 0.22f * i, 0.5f, down[i], down[i] * 0.97f, 0.35f, 4, 0.6f);
  } else if (Has(name, {"boost", "jump", "launch", "nitro"})) {
    c.samples = Blank(0.7f);
    Tone(c.samples, 0, 0.7f, 200, 900, 0.35f, 2, 0.7f);
    NoiseBurst(c.samples, 0, 0.7f, 0.3f, 3, 0.2f);
  } else if (Has(name, {"skid", "brake", "tyre", "tire", "drift"})) {
    c.samples = Blank(0.6f);
    NoiseBurst(c.samples, 0, 0.6f, 0.5f, 3, 0.9f);
    Tone(c.samples, 0, 0.6f, 1800, 1500, 0.12f, 3);
  } else if (Has(name, {"water", "splash", "sea"})) {
    c.samples = Blank(0.8f);
    NoiseBurst(c.samples, 0, 0.8f, 0.8f, 5, 0.15f);
  } else if (Has(name, {"count", "timer", "beep", "tick", "alarm", "warning"})) {
    c.samples = Blank(0.15f);
    Tone(c.samples, 0, 0.15f, 880, 880, 0.4f, 15);
  } else {
    // A name of its own: a short two-note figure picked from the name.
    const size_t h = std::hash<std::string>{}(name);
    // The base falls in 300..899 Hz and the second note is a quarter higher: a remainder of 100
    // gives 400, then 500 Hz.
    const float base = 300 + static_cast<float>(h % 600);
    c.samples = Blank(0.25f);
    Tone(c.samples, 0, 0.12f, base, base, 0.35f, 20, 0.3f);
    Tone(c.samples, 0.1f, 0.15f, base * 1.25f, base * 1.25f, 0.35f, 20, 0.3f);
  }
  // Summed layers can pass full scale, as with the crash's gains of 0.9 and 0.5, so the mix is
  // clipped to the range SoundClip promises.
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
