#pragma once
// Repeatable randomness for the generated art and data. The standard
// library's distributions differ between implementations, so everything is
// derived from these integer hashes.

#include <cmath>
#include <cstdint>

namespace demo {

// SplitMix64: small, fast, same sequence everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // [0, 1)
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // [lo, hi]
  int Int(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }

 private:
  std::uint64_t state_;
};

// Hash of a lattice point to [0, 1).
inline double Hash01(int x, int y, std::uint32_t seed) {
  std::uint64_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343ULL ^
                    static_cast<std::uint32_t>(y) * 0xD8163841ULL ^ seed * 0xCB1AB31FULL;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 32;
  return static_cast<double>(h & 0xFFFFFF) / 16777216.0;
}

// Smooth value noise in [0, 1).
inline double ValueNoise(double x, double y, std::uint32_t seed) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const double tx = x - fx;
  const double ty = y - fy;
  const double sx = tx * tx * (3 - 2 * tx);
  const double sy = ty * ty * (3 - 2 * ty);
  const double a = Hash01(ix, iy, seed);
  const double b = Hash01(ix + 1, iy, seed);
  const double c = Hash01(ix, iy + 1, seed);
  const double d = Hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Fractal sum of value noise, normalised to [0, 1).
inline double Fbm(double x, double y, int octaves, std::uint32_t seed) {
  double sum = 0;
  double amplitude = 1;
  double total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * ValueNoise(x, y, seed + 101 * static_cast<std::uint32_t>(i));
    total += amplitude;
    amplitude *= 0.5;
    x *= 2;
    y *= 2;
  }
  return sum / total;
}

}  // namespace demo
