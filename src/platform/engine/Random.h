#pragma once
// The engine's seeded random numbers: the same seed gives the same run.

#include <cstdint>
#include <random>

namespace pc {

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed) : m_gen(seed) {}
  void Seed(uint64_t seed) { m_gen.seed(seed); }
  // [min, max) for integers; min when max <= min.
  int RangeInt(int min, int max);
  // [min, max] for floats.
  float RangeFloat(float min, float max);

 private:
  std::mt19937_64 m_gen;
};

struct Random {
  static int Range(int min, int max);
  static float Range(float min, float max);
  static float value();  // [0, 1]
  static void InitState(uint64_t seed);
};

}  // namespace pc
