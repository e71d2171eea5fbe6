/*
 * Runs number counts and shakes on labels, one step a frame, from static lists that share an
 * index. CountTo takes a target figure and either adjusts a running count or hands the difference
 * to showCounterTextAt, which checks the request and fills the label's entry. Update passes each
 * active entry to Step, and Finish marks it idle so that the label can be used again. The label's
 * own text is the running figure, read back at every step.
 */
#include "menus/CoinCounterManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Utils_kx.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Trace.h"

namespace pc {
namespace {

// Invariant form: optional sign, digits, optional decimal point and exponent.
std::optional<float> ParseNumber(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // std::from_chars does not accept a leading plus sign.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  float v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be a finite number: "12 coins" and "1,000" are refused, and so are "inf"
  // and "nan", which from_chars would read.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Asked every frame of a count: compares in place rather than lower-casing a copy of the name.
bool IsCash(const Text& label) {
  // The object's name decides, not the text, and case is ignored: "TotalCash" is a cash label.
  constexpr std::string_view kCash = "cash";
  const std::string& name = label.gameObject()->name();
  auto it = std::search(name.begin(), name.end(), kCash.begin(), kCash.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
  return it != name.end();
}

std::string TwoDecimals(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

// Nearest integer, halves to the even neighbour.
long long Rounded(float v) { return std::llrint(static_cast<double>(v)); }

AudioSource* SoundFor(const Text& label) {
  CoinCounterManager* m = CoinCounterManager::mee.get();
  if (!m) return nullptr;
  return IsCash(label) ? m->soundCash.get() : m->soundCoins.get();
}

}  // namespace

void CoinCounterManager::Awake() { mee = this; }

// All seven lists are emptied together, since an index must mean the same label in each.
void CoinCounterManager::ResetForLaunch() {
  currentTxt.clear();
  CoinsToAdd.clear();
  counterCoins.clear();
  fontSize.clear();
  currentFrame.clear();
  currentTotalFrames.clear();
  BeforeCoins.clear();
}

void CoinCounterManager::CountTo(Text* label, int total, int frames) {
  if (!label) return;
  for (size_t k = 0; k < currentTxt.size(); ++k) {
    if (currentTxt[k] != label || currentFrame[k] == kIdle) continue;
    if (CoinsToAdd[k] != 0) {
      // Only the amount changes, not the step. A count from 100 by 50 over 10 frames, retargeted
      // to 200, goes on in steps of 5 and its last frame writes 100 + 100.
      CoinsToAdd[k] = static_cast<float>(total) - BeforeCoins[k];
    } else {
      label->text = std::to_string(total);  // a shake moves the label only
    }
    return;
  }
  // Past 2^24 a float no longer holds every whole number: such a figure is not counted.
  constexpr float kExact = 16777216;
  const std::optional<float> shown = ParseNumber(label->text);
  if (!mee || !shown || frames < 1 || frames >= kIdle || std::abs(*shown) > kExact ||
      std::abs(static_cast<float>(total)) > kExact) {
    label->text = std::to_string(total);
    return;
  }
  // Equal figures need nothing, and passing on a difference of 0 would start a shake.
  if (*shown != static_cast<float>(total)) showCounterTextAt(label, static_cast<float>(total) - *shown, frames);
}

void CoinCounterManager::showCounterTextAt(Text* toAnimate, float coins, int framesToAnimate) {
  if (!mee || !toAnimate) return;
  size_t k = currentTxt.size();
  for (size_t i = 0; i < currentTxt.size(); ++i) {
    if (currentTxt[i] == toAnimate) {
      k = i;
      break;
    }
  }
  const std::string& name = toAnimate->gameObject()->name();
  if (k < currentTxt.size() && currentFrame[k] != kIdle) {
    Debug::LogError("Previous Coins Still Animating..!! " + name);
    return;
  }
  // Checked before anything is written, so a refused request leaves no half entry.
  std::optional<float> shown = ParseNumber(toAnimate->text);
  if (!shown) {
    Debug::LogError("CoinCounterManager: the label " + name + " does not show a number: \"" + toAnimate->text + "\"");
    return;
  }
  // The upper limit keeps a running frame number from ever reaching kIdle. A shake ignores this
  // argument and uses kShakeFrames.
  if (coins != 0 && (framesToAnimate < 1 || framesToAnimate >= kIdle)) {
    Debug::LogError("CoinCounterManager: cannot count " + DefaultNumberText(coins) + " on " + name + " over " +
                    std::to_string(framesToAnimate) + " frames (1 to " + std::to_string(kIdle - 1) + ")");
    return;
  }
  // A label seen for the first time gets a slot in every list, idle until the values below are
  // set; a known label reuses its slot.
  if (k == currentTxt.size()) {
    currentTxt.emplace_back(toAnimate);
    CoinsToAdd.push_back(0);
    counterCoins.push_back(0);
    fontSize.push_back(0);
    currentFrame.push_back(kIdle);
    currentTotalFrames.push_back(0);
    BeforeCoins.push_back(0);
  }
  CoinsToAdd[k] = coins;
  if (coins != 0) {
    counterCoins[k] = coins / static_cast<float>(framesToAnimate);
    currentTotalFrames[k] = framesToAnimate;
  } else {
    currentTotalFrames[k] = kShakeFrames;
    // In a shake this field holds the x position to shake around, not a step.
    counterCoins[k] = toAnimate->transform().position().x;
  }
  fontSize[k] = toAnimate->fontSize;
  currentFrame[k] = 0;
  BeforeCoins[k] = *shown;
  Trace::Record("counter", {{"label", toAnimate->gameObject()->path()},
                            {"from", static_cast<double>(*shown)},
                            {"add", static_cast<double>(coins)},
                            {"frames", currentTotalFrames[k]}});
  if (AudioSource* s = SoundFor(*toAnimate)) s->Play();
}

void CoinCounterManager::Update() {
  // The lists are shared by all managers, so only the current one steps them; a second would
  // advance every count twice a frame.
  if (mee != this) return;
  for (size_t k = 0; k < currentTxt.size(); ++k) {
    // Idle entries drop out here, because 999 is above any accepted frame total. Entries whose
    // label is gone are skipped but keep their index.
    if (currentFrame[k] > currentTotalFrames[k] || !currentTxt[k]) continue;
    Step(k);
  }
}

void CoinCounterManager::Step(size_t k) {
  Text& label = *currentTxt[k];
  const bool cash = IsCash(label);
  if (CoinsToAdd[k] != 0) {
    std::optional<float> shown = ParseNumber(label.text);
    if (!shown) {
      // Someone else wrote the label meanwhile: give up, leaving their text.
      Debug::LogError("CoinCounterManager: the label " + label.gameObject()->name() +
                      " stopped showing a number: \"" + label.text + "\"");
      label.fontSize = fontSize[k];
      Finish(k);
      return;
    }
    // The step is added to the figure as shown, already rounded, so the frames between are
    // approximate and the last one does not rely on them.
    float v = *shown + counterCoins[k];
    label.text = cash ? TwoDecimals(v) : std::to_string(Rounded(v));
    // Over 10 frames the size grows for frames 0 to 4 and shrinks for frames 5 to 10, one time
    // more than it grew; the saved size is put back at the end.
    label.fontSize += currentFrame[k] < currentTotalFrames[k] / 2 ? 1 : -1;
    if (currentFrame[k] != currentTotalFrames[k]) {
      currentFrame[k] += 1;
      return;
    }
    label.fontSize = fontSize[k];
    // Frames run from 0 to the total inclusive, one step more than the amount was divided into.
    // From 100 by 50 over 10 frames, the eleventh step writes 155, replaced here by 150 in the
    // same call.
    float total = BeforeCoins[k] + CoinsToAdd[k];
    label.text = cash ? TwoDecimals(total) : Utils_kx::toStringFast(static_cast<int>(Rounded(total)));
  } else {
    Vector3 p = label.transform().position();
    // Each jolt starts from the saved x, not the last one, so the label stays within 1.5 units of
    // its place.
    label.transform().setPosition({counterCoins[k] + Random::Range(-1.5f, 1.5f), p.y, p.z});
    if (currentFrame[k] != currentTotalFrames[k]) {
      currentFrame[k] += 1;
      return;
    }
    p = label.transform().position();
    // Puts the label back on its exact x after the last jolt.
    label.transform().setPosition({counterCoins[k], p.y, p.z});
  }
  Finish(k);
}

void CoinCounterManager::Finish(size_t k) {
  currentFrame[k] = kIdle;
  if (AudioSource* s = SoundFor(*currentTxt[k])) s->Stop();
}

}  // namespace pc
