/*
 * Draws a weighted prize, turns the wheel to it and pays it as coins or a car. The prize is
 * settled before anything moves: Spin draws a segment, stores its prize text under SpinPrize and
 * animates to the angle computed for that segment. Land pays and then deletes the key, so a set
 * key means a prize is still owed. Start looks for one and leaves it to LandStored, and Spin
 * refuses to draw while one exists.
 */
#include "engagement/SpinWheel.h"

#include <cmath>
#include <numeric>

#include "ads/AdManager.h"
#include "ads/CallbacksController.h"
#include "foundation/PrefKeys.h"
#include "menus/UI_manager.h"
#include "platform/engine/ContentJson.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Trace.h"
#include "platform/tween/Tween.h"

namespace pc {
namespace {

constexpr const char* kCar = "car";
constexpr const char* kCoins = "coins:";

}  // namespace

SpinPrizes SpinPrizes::Default() {
  SpinPrizes p;
  // The weights add up to 100, so each reads as a percentage: 24 for 100 coins, 1 for the car. The
  // car segment's 0 coins are not used, since PrizeOf names the car instead.
  p.coins = {100, 500, 150, 1000, 200, 750, 250, 0};
  p.weights = {24, 10, 22, 3, 18, 5, 17, 1};
  p.carSegment = 7;
  p.carFallbackCoins = 1500;
  return p;
}

SpinPrizes SpinPrizes::Load(const std::filesystem::path& contentDir) {
  const std::filesystem::path file = contentDir / "spin" / "wheel.json";
  std::string error;
  // One bad value rejects the whole file, so a wheel never mixes file values with built-in ones.
  auto refuse = [&](const std::string& why) {
    Debug::LogError("spin wheel: " + file.string() + ": " + why + "; the built-in wheel turns instead");
    return Default();
  };
  auto doc = ContentJson::ReadFile(file, error);
  if (!doc) return refuse(error);
  const auto count = doc->number("segments", error);
  if (!count) return refuse(error);
  if (*count < 2 || *count > 16 || *count != std::floor(*count)) return refuse("segments must be a whole number 2 to 16");
  const auto n = static_cast<size_t>(*count);
  const auto coins = doc->numbers("coins", n, error);
  if (!coins) return refuse(error);
  const auto weights = doc->numbers("weights", n, error);
  if (!weights) return refuse(error);
  SpinPrizes p;
  for (size_t i = 0; i < n; ++i) {
    // The upper limit also keeps the sum of weights within int: 16 segments of 1000000 make
    // 16000000. Fractions are cut off below, so a weight of 0.5 becomes 0.
    if ((*coins)[i] < 0 || (*coins)[i] > 1e6 || (*weights)[i] < 0 || (*weights)[i] > 1e6) {
      return refuse("coins and weights must lie between 0 and 1000000");
    }
    p.coins.push_back(static_cast<int>((*coins)[i]));
    p.weights.push_back(static_cast<int>((*weights)[i]));
  }
  if (doc->has("carSegment")) {
    const auto car = doc->number("carSegment", error);
    if (!car || *car < 0 || *car >= *count) return refuse("carSegment must name a segment");
    p.carSegment = static_cast<int>(*car);
    const auto fallback = doc->number("carFallbackCoins", error);
    if (!fallback || *fallback < 0 || *fallback > 1e6) return refuse("carFallbackCoins must lie between 0 and 1000000");
    p.carFallbackCoins = static_cast<int>(*fallback);
  }
  // Tested after the cut to whole numbers, because weights that all became 0 would leave nothing
  // to draw from.
  if (p.totalWeight() <= 0) return refuse("no segment has a weight");
  return p;
}

int SpinPrizes::totalWeight() const { return std::accumulate(weights.begin(), weights.end(), 0); }

// Takes each weight off the draw until the rest fits: with the default weights, 30 less 24 leaves
// 6, which is below 10, so segment 1. A weight of 0 is passed over, except that a draw at or
// beyond the total falls to the last segment.
int SpinPrizes::SegmentOf(int draw) const {
  for (int i = 0; i < segments(); ++i) {
    if (draw < weights[static_cast<size_t>(i)]) return i;
    draw -= weights[static_cast<size_t>(i)];
  }
  return segments() - 1;
}

std::string SpinWheel::PrizeOf(int segment) const {
  if (segment == prizes.carSegment) return kCar;
  return kCoins + std::to_string(prizes.coins[static_cast<size_t>(segment)]);
}

// Segments with equal coins share one text and the first is returned; the payment is unaffected
// because it is read from the text. -1 means this wheel has no such prize.
int SpinWheel::SegmentOf(const std::string& prize) const {
  for (int i = 0; i < prizes.segments(); ++i) {
    if (PrizeOf(i) == prize) return i;
  }
  return -1;
}

float SpinWheel::RestAngleOf(int k) const {
  const float segment = 360.0f / static_cast<float>(prizes.segments());
  // Brings the middle of segment k to the top. With 8 segments of 45 degrees, segment 0 rests at
  // 697.5 - 360 = 337.5 and segment 7 at 22.5; starting from 720 keeps the value positive.
  return std::fmod(720.0f - (static_cast<float>(k) + 0.5f) * segment, 360.0f);
}

void SpinWheel::SetAngle(float degrees) {
  // Kept even without a wheel object, since the next Spin starts from it.
  m_angle = degrees;
  if (!wheel) return;
  wheel->transform().setLocalEulerAngles({0, 0, std::fmod(degrees, 360.0f)});
  // Each label rides in the middle of its segment, upright.
  const float segment = 360.0f / static_cast<float>(prizes.segments());
  for (size_t i = 0; i < labels.size(); ++i) {
    Text* label = labels[i].get();
    if (!label) continue;
    // The angle is measured from the top, hence sine for x and cosine for y: segment 0 with the
    // wheel at 337.5 gives 360 degrees, which is (0, radius).
    const float a = (degrees + (static_cast<float>(i) + 0.5f) * segment) * 3.14159265f / 180.0f;
    if (auto* rt = label->gameObject()->GetComponent<RectTransform>()) {
      rt->setAnchoredPosition({radius * std::sin(a), radius * std::cos(a)});
    }
  }
}

void SpinWheel::Start() {
  SetAngle(0);
  if (resultText) resultText->text = "";
  if (collectButton) collectButton->SetActive(false);
  // A draw the last run stored and did not pay: the wheel stands on it and pays
  // it once the garage has taken its first frame.
  if (PrefKeys::SpinPrize.Has()) Invoke("LandStored", 0.1f, &SpinWheel::LandStored);
}

void SpinWheel::LandStored() {
  if (m_spinning || !PrefKeys::SpinPrize.Has()) return;
  const std::string prize = PrefKeys::SpinPrize.Get();
  const int k = SegmentOf(prize);
  if (page) page->SetActive(true);
  // A stored prize that this wheel lacks still goes to Land; only the turning is left out.
  if (k >= 0) SetAngle(RestAngleOf(k));
  Land(prize);
}

void SpinWheel::Spin() {
  if (m_spinning || PrefKeys::SpinPrize.Has()) return;
  const int k = prizes.SegmentOf(Random::Range(0, prizes.totalWeight()));
  const std::string prize = PrizeOf(k);
  PrefKeys::SpinPrize.Set(prize);  // stored in the frame of the spin, with its time
  Trace::Record("spin", {{"stage", "drawn"}, {"prize", prize}, {"segment", k}});
  m_spinning = true;
  if (page) page->SetActive(true);
  if (resultText) resultText->text = "";
  if (collectButton) collectButton->SetActive(false);
  const float from = std::fmod(m_angle, 360.0f);
  float to = RestAngleOf(k);
  // The angle must grow for the wheel to keep its direction: from 337.5 to 22.5 becomes 382.5.
  // Drawing the same segment again adds a full turn.
  if (to <= from) to += 360;
  to += 360.0f * kTurns;
  Ref<SpinWheel> self = this;
  (void)Tween::Value(gameObject(), from, to)
      .time(kSpinSeconds)
      .ease(Ease::easeOutCubic)
      .onUpdate([self](float v) {
        if (self) self->SetAngle(v);
      })
      .onComplete([self, prize] {
        // If the wheel has gone by now, nothing is paid here and SpinPrize stays set for the next
        // Start.
        if (!self) return;
        self->m_spinning = false;
        self->Land(prize);
      })
      .Start();
}

void SpinWheel::Land(const std::string& prize) {
  Pay(prize);
  // Deleted even when Pay rejects the text, or an unknown prize would return at each start and
  // keep Spin blocked.
  PrefKeys::SpinPrize.Delete();
  if (collectButton) collectButton->SetActive(true);
}

void SpinWheel::Pay(const std::string& prize) {
  int coins = 0;
  if (prize == kCar) {
    UI_manager* garage = UI_manager::_instance.get();
    const int cars = garage ? static_cast<int>(garage->cars.size()) : 0;
    // Car 0 is passed over and the first unowned car is given. Without a garage the count is 0, so
    // the prize turns into carFallbackCoins.
    for (int i = 1; i < cars; ++i) {
      if (CarOwnedKey::Has(i)) continue;
      CarOwnedKey::Mark(i);
      Trace::Record("spin", {{"stage", "paid"}, {"prize", prize}, {"car", i}});
      if (resultText) resultText->text = "You won a new car!";
      AdManager::ShowToast("Unlocked New Car " + std::to_string(i + 1));
      garage->onCarOwned.Invoke(i);
      garage->CheckPriceAndLock_kx();
      return;
    }
    coins = prizes.carFallbackCoins;  // every car is owned already
  } else if (prize.rfind(kCoins, 0) == 0) {
    // Reads the number after the prefix: "coins:500" pays 500.
    coins = std::atoi(prize.c_str() + std::char_traits<char>::length(kCoins));
  } else {
    Debug::LogError("SpinWheel: the stored prize \"" + prize + "\" is none of the wheel's; nothing is paid");
    return;
  }
  Trace::Record("spin", {{"stage", "paid"}, {"prize", prize}, {"coins", coins}});
  if (resultText) resultText->text = "You won " + std::to_string(coins) + " Coins!";
  if (CallbacksController* rewards = CallbacksController::instance.get()) {
    rewards->AddCoins(coins, AdManager::RewardDescType::Other, AdManager::RewardType::Coins);
  } else {
    Debug::LogError("SpinWheel: no reward controller; the coins go straight to the balance");
    PrefKeys::InGameCoins.Add(coins);
  }
}

void SpinWheel::Close() {
  // The page stays open during a turn, so the landing and its result are seen.
  if (m_spinning) return;
  if (page) page->SetActive(false);
}

}  // namespace pc
