#pragma once
// The daily spin's prize wheel: a spin draws a prize with the game's seeded
// random numbers by the weights of content/spin/wheel.json and stores it
// before the wheel turns; the wheel eases out onto that prize, which is then
// paid through the coin rewards' payment (a car: the first one not owned,
// else the fallback coins) and the stored draw cleared in the same frame. A
// draw left stored (the game ended while the wheel turned) is shown and paid
// when the wheel's scene starts again, so every spin pays once.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

struct SpinPrizes {
  std::vector<int> coins;    // by segment, clockwise from the top
  std::vector<int> weights;  // by segment, 0 or more
  int carSegment = -1;       // the segment that unlocks a car, or -1
  int carFallbackCoins = 0;  // paid by the car's segment once every car is owned

  // content/spin/wheel.json; a file that is missing or wrong is logged and gives the built-in wheel.
  static SpinPrizes Load(const std::filesystem::path& contentDir);
  static SpinPrizes Default();
  int segments() const { return static_cast<int>(coins.size()); }
  // The segment a draw over [0, total weight) falls in.
  int SegmentOf(int draw) const;
  int totalWeight() const;
};

class SpinWheel : public Behaviour {
 public:
  const char* typeName() const override { return "SpinWheel"; }

  static constexpr float kSpinSeconds = 4;
  static constexpr int kTurns = 5;

  SpinPrizes prizes = SpinPrizes::Default();
  Ref<GameObject> page;               // the wheel's page, shown while it turns and after
  Ref<GameObject> wheel;              // turned about its middle; the prize labels ride on it
  std::vector<Ref<Text>> labels;      // one a segment
  Ref<Text> resultText;
  Ref<GameObject> collectButton;      // closes the page once the prize is paid
  float radius = 150;                 // of the labels, in the wheel's units

  void Start() override;

  // Draws and stores a prize and turns the wheel onto it; nothing while it turns.
  void Spin();
  void Close();
  bool spinning() const { return m_spinning; }
  float angle() const { return m_angle; }
  // The wheel's turn (degrees, clockwise) at which segment `k` stands under the pointer.
  float RestAngleOf(int k) const;
  void SetAngle(float degrees);

 private:
  void LandStored();
  void Land(const std::string& prize);
  void Pay(const std::string& prize);
  int SegmentOf(const std::string& prize) const;
  std::string PrizeOf(int segment) const;
  bool m_spinning = false;
  float m_angle = 0;
};

}  // namespace pc
