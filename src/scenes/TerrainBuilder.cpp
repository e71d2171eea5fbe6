/*
 * Turns the strips of a course into a grid of ground heights. Each strip is first put in a form
 * that can tell how far a point lies from it and how high its surface is there. One pass over the
 * strips gathers, for the grid points around each, a weighted shoulder height and the ceilings set
 * by road, chasm floor or water bed. A coarser grid then supplies height and distance for ground
 * further out. The last passes blend the two, apply the ceilings, raise the rim and lower the
 * ground under the level's own water, in that order.
 */
#include "scenes/TerrainBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pc {

namespace {

using Below = LevelRoadPiece::Below;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNear = 48;    // how far the road shapes the ground beside it
constexpr float kCoarse = 16;  // spacing of the grid the far ground's height and distance come from
constexpr double kFarWork = 2e7;  // strips seen from that grid's points at most: a huge course sees every few
constexpr size_t kMostPoints = 600000;

// 0 up to `lo` and 1 from `hi` on, level at both ends so that blends leave no crease. `lo` and
// `hi` must differ. A quarter of the way gives about 0.16.
float Smoothstep(float lo, float hi, float x) {
  const float t = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A strip of course seen from a point: how far beyond its edges, and the surface there.
struct StripView {
  float distance;  // 0 on the strip
  float lateral;   // across the line, right positive
  float over;      // past either end, along the line
  float line;      // the line's height there
  float edge;      // the surface's height at the point, or at the nearest edge beyond it
  bool inside;
};

struct Strip {
  // Points at the caller's strip, which must outlive this object.
  const GroundStrip* g;
  float ax, az, dx, dz, length2, rx, rz;
  float halfA, halfB, tanA, tanB;

  explicit Strip(const GroundStrip& s) : g(&s) {
    ax = s.a.centre.x, az = s.a.centre.z;
    dx = s.b.centre.x - ax, dz = s.b.centre.z - az;
    length2 = dx * dx + dz * dz;
    const float length = std::sqrt(length2);
    // A strip with no length stands across its heading.
    rx = length > 1e-4f ? dz / length : std::cos(s.a.heading);
    rz = length > 1e-4f ? -dx / length : -std::sin(s.a.heading);
    // Banking narrows the road as seen from above, so the half width shrinks by the cosine; the
    // tangent is the height lost per level metre to the right.
    halfA = s.a.halfWidth * std::cos(s.a.bank), halfB = s.b.halfWidth * std::cos(s.b.bank);
    tanA = std::tan(s.a.bank), tanB = std::tan(s.b.bank);
  }

  // Projects the point onto the centre line, clamps it to the strip's ends and measures what is
  // left over. A point 4 m beyond the edge and 3 m past the end is 5 m away.
  StripView See(float x, float z) const {
    const float px = x - ax, pz = z - az;
    const float u = length2 > 1e-8f ? (px * dx + pz * dz) / length2 : 0;
    const float uc = std::clamp(u, 0.0f, 1.0f);
    StripView v;
    v.over = std::fabs(u - uc) * std::sqrt(length2);
    v.lateral = px * rx + pz * rz;
    const float half = halfA + (halfB - halfA) * uc, slope = tanA + (tanB - tanA) * uc;
    v.line = g->a.centre.y + (g->b.centre.y - g->a.centre.y) * uc;
    const float excess = std::max(std::fabs(v.lateral) - half, 0.0f);
    v.distance = std::sqrt(excess * excess + v.over * v.over);
    // Comparing with 0 exactly works because both parts are clamped: inside the strip they are 0,
    // not merely small.
    v.inside = v.distance == 0;
    // Beyond the edge the height stays that of the edge. With the line at 20, a half width of 6
    // and a slope of 0.1, a point 9 m to the right gets 19.4.
    v.edge = v.line - std::clamp(v.lateral, -half, half) * slope;
    return v;
  }

  // The world box the strip's edges lie in, widened by `reach`.
  void Box(float reach, float& x0, float& z0, float& x1, float& z1) const {
    x0 = z0 = kInf, x1 = z1 = -kInf;
    for (const RoadSection* s : {&g->a, &g->b}) {
      for (float side : {-1.0f, 1.0f}) {
        const Vector3 e = s->Edge(side);
        x0 = std::min(x0, e.x), x1 = std::max(x1, e.x), z0 = std::min(z0, e.z), z1 = std::max(z1, e.z);
      }
    }
    x0 -= reach, z0 -= reach, x1 += reach, z1 += reach;
  }
};

float Lattice(int x, int z, uint32_t seed) {
  // Unsigned arithmetic wraps, so negative coordinates hash as well and the same point and seed
  // give the same value.
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(z) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // 24 bits are as many as a float holds exactly; the result runs from 0 to 1, both included.
  return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffffu);
}

// Smooth value noise, 0..1, with features about `wavelength` apart.
float Noise(float x, float z, float wavelength, uint32_t seed) {
  const float fx = x / wavelength, fz = z / wavelength;
  // A plain cast would round towards zero and spoil the cells at negative coordinates: -0.5
  // belongs to cell -1.
  const float ix = std::floor(fx), iz = std::floor(fz);
  const float u = Smoothstep(0, 1, fx - ix), v = Smoothstep(0, 1, fz - iz);
  const int i = static_cast<int>(ix), j = static_cast<int>(iz);
  const float a = Lattice(i, j, seed), b = Lattice(i + 1, j, seed), c = Lattice(i, j + 1, seed),
              d = Lattice(i + 1, j + 1, seed);
  return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
}

// The far ground: the course's height near it, blended between its parts, and the distance to it.
struct Far {
  float x0, z0, step = kCoarse;
  int columns, rows;
  std::vector<float> base, distance;

  // Blends the four grid points around the place; places off the grid take the value at its
  // border. The cell index stops one short of the last point so that its neighbour exists, which
  // needs at least two columns and two rows.
  float Sample(const std::vector<float>& f, float x, float z) const {
    const float fx = std::clamp((x - x0) / step, 0.0f, static_cast<float>(columns - 1));
    const float fz = std::clamp((z - z0) / step, 0.0f, static_cast<float>(rows - 1));
    const int i = std::min(static_cast<int>(fx), columns - 2), j = std::min(static_cast<int>(fz), rows - 2);
    const float u = fx - static_cast<float>(i), v = fz - static_cast<float>(j);
    auto at = [&](int a, int b) {
      return f[static_cast<size_t>(b) * static_cast<size_t>(columns) + static_cast<size_t>(a)];
    };
    const float lo = at(i, j) + (at(i + 1, j) - at(i, j)) * u,
                hi = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * u;
    return lo + (hi - lo) * v;
  }
};

Far FarGround(const std::vector<Strip>& strips, float x0, float z0, float x1, float z1) {
  Far f;
  f.x0 = x0, f.z0 = z0;
  while ((x1 - x0) * (z1 - z0) / (f.step * f.step) > 20000) f.step *= 2;
  f.columns = std::max(2, static_cast<int>(std::ceil((x1 - x0) / f.step)) + 1);
  f.rows = std::max(2, static_cast<int>(std::ceil((z1 - z0) / f.step)) + 1);
  f.base.assign(static_cast<size_t>(f.columns) * static_cast<size_t>(f.rows), 0);
  f.distance.assign(f.base.size(), kInf);
  const double work = static_cast<double>(f.base.size()) * static_cast<double>(strips.size());
  // 20000 points and 5000 strips make 1e8 views, so every fifth strip is looked at. Distances may
  // then come out too long, but Build takes those close to the course from all the strips.
  const size_t stride = std::max<size_t>(1, static_cast<size_t>(work / kFarWork));
  for (int j = 0; j < f.rows; ++j) {
    for (int i = 0; i < f.columns; ++i) {
      const size_t k = static_cast<size_t>(j) * static_cast<size_t>(f.columns) + static_cast<size_t>(i);
      double sum = 0, weights = 0;
      for (size_t n = 0; n < strips.size(); n += stride) {
        const Strip& s = strips[n];
        const StripView v = s.See(x0 + static_cast<float>(i) * f.step, z0 + static_cast<float>(j) * f.step);
        // The 400 softens the weight near a strip: one at 0 m counts twice as much as one at 20 m.
        // With lines at 10 and 40 the height becomes 20.
        const double w = 1.0 / (static_cast<double>(v.distance) * v.distance + 400.0);
        sum += w * v.line;
        weights += w;
        f.distance[k] = std::min(f.distance[k], v.distance);
      }
      f.base[k] = weights > 0 ? static_cast<float>(sum / weights) : 0;
    }
  }
  return f;
}

}  // namespace

TerrainGrid TerrainBuilder::Build(const std::vector<GroundStrip>& ground, const std::vector<LevelBox>& water,
                                  const LevelTerrain& options, unsigned seed) {
  std::vector<Strip> strips;
  for (const GroundStrip& g : ground) strips.emplace_back(g);
  float bx0 = kInf, bz0 = kInf, bx1 = -kInf, bz1 = -kInf;
  for (const Strip& s : strips) {
    float x0, z0, x1, z1;
    s.Box(0, x0, z0, x1, z1);
    bx0 = std::min(bx0, x0), bz0 = std::min(bz0, z0), bx1 = std::max(bx1, x1), bz1 = std::max(bz1, z1);
  }
  if (strips.empty()) bx0 = bz0 = bx1 = bz1 = 0;
  bx0 -= options.margin, bz0 -= options.margin, bx1 += options.margin, bz1 += options.margin;

  TerrainGrid grid;
  grid.spacing = kSpacing;
  // The spacing grows by a metre until the area fits: 2000 by 2000 m would take a million points
  // at 2 m, but about 444000 at 3 m.
  const float area = (bx1 - bx0) * (bz1 - bz0);
  while (area / (grid.spacing * grid.spacing) > static_cast<float>(kMostPoints)) grid.spacing += 1;
  // Rounding down to a multiple of the spacing only widens the margin.
  grid.x0 = std::floor(bx0 / grid.spacing) * grid.spacing;
  grid.z0 = std::floor(bz0 / grid.spacing) * grid.spacing;
  grid.columns = static_cast<int>(std::ceil((bx1 - grid.x0) / grid.spacing)) + 1;
  grid.rows = static_cast<int>(std::ceil((bz1 - grid.z0) / grid.spacing)) + 1;
  const size_t points = static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows);

  // What the strips nearby say of each point.
  std::vector<float> weights(points, 0), beside(points, 0), nearest(points, kInf), under(points, kInf),
      floor(points, kInf);
  // Distances and ceilings start at infinity, so a point that no strip reaches is not held down by
  // the minimums taken later.
  for (const Strip& s : strips) {
    const GroundStrip& g = *s.g;
    float x0, z0, x1, z1;
    // Wide enough for both tests below: the shoulder band and half the chasm's or water's width.
    s.Box(std::max(kNear, g.span / 2) + grid.spacing, x0, z0, x1, z1);
    const int i0 = std::max(0, static_cast<int>(std::floor((x0 - grid.x0) / grid.spacing)));
    const int i1 = std::min(grid.columns - 1, static_cast<int>(std::ceil((x1 - grid.x0) / grid.spacing)));
    const int j0 = std::max(0, static_cast<int>(std::floor((z0 - grid.z0) / grid.spacing)));
    const int j1 = std::min(grid.rows - 1, static_cast<int>(std::ceil((z1 - grid.z0) / grid.spacing)));
    for (int j = j0; j <= j1; ++j) {
      for (int i = i0; i <= i1; ++i) {
        const size_t k = static_cast<size_t>(j) * static_cast<size_t>(grid.columns) + static_cast<size_t>(i);
        const StripView v =
            s.See(grid.x0 + static_cast<float>(i) * grid.spacing, grid.z0 + static_cast<float>(j) * grid.spacing);
        // Where strips overlap the lowest surface wins, so the ground stays under each road that
        // crosses there.
        if (g.road && v.inside) under[k] = std::min(under[k], v.edge - kUnderRoad);
        if (v.distance <= kNear) {
          // Falls off steeply, 1 on the strip, 1/4 at 1 m and 1/100 at 3 m, so the closest strip
          // decides the shoulder's height.
          const float w = 1.0f / ((v.distance * v.distance + 1) * (v.distance * v.distance + 1));
          weights[k] += w;
          beside[k] += w * (v.edge - kShoulderDrop);
          nearest[k] = std::min(nearest[k], v.distance);
        }
        if (g.below != Below::Ground && v.over == 0 && std::fabs(v.lateral) <= g.span / 2) {
          // A chasm's floor; under water, the bed below its surface.
          floor[k] = std::min(floor[k], v.line - g.depth - (g.below == Below::Water ? 2.2f : 0.0f));
        }
      }
    }
  }

  const Far far = FarGround(strips, grid.x0, grid.z0, grid.xEnd(), grid.zEnd());
  grid.heights.resize(points);
  const float hills = options.hills;
  for (int j = 0; j < grid.rows; ++j) {
    for (int i = 0; i < grid.columns; ++i) {
      const size_t k = static_cast<size_t>(j) * static_cast<size_t>(grid.columns) + static_cast<size_t>(i);
      const float x = grid.x0 + static_cast<float>(i) * grid.spacing,
                  z = grid.z0 + static_cast<float>(j) * grid.spacing;
      // With no strip within kNear, the coarse distance is kept from claiming one.
      const float d = nearest[k] < kInf ? nearest[k] : std::max(far.Sample(far.distance, x, z), kNear);
      const float rolling = 0.7f * Noise(x, z, 60, seed) + 0.3f * Noise(x, z, 23, seed + 1);
      // The rolling hills reach full height 40 m out; the valley sides climb from 55 to 120 m, by
      // six times `hills` in all.
      const float natural =
          far.Sample(far.base, x, z) + hills * rolling * Smoothstep(6, 40, d) + 6 * hills * Smoothstep(55, 120, d);
      float h = natural;
      if (weights[k] > 0) {
        const float road = beside[k] / weights[k];
        // Pure shoulder up to 4 m, half and half at 22 m, pure natural ground from 40 m. That is
        // short of kNear, so no step shows where the weights end.
        h = road + (natural - road) * Smoothstep(4, 40, nearest[k]);
      }
      // Must follow the blend, which could otherwise lift ground through the road or fill a chasm.
      h = std::min({h, under[k], floor[k]});
      const float border = static_cast<float>(std::min({i, grid.columns - 1 - i, j, grid.rows - 1 - j})) * grid.spacing;
      // Adds 30 m at the edge, 15 m at 8 m in and nothing from 16 m. It comes after the ceilings,
      // so the margin has to be at least kRimWidth to keep the rim off the road.
      if (border < kRimWidth) h += kRimHeight * Smoothstep(0, 1, 1 - border / kRimWidth);
      grid.heights[k] = h;
    }
  }

  // The level's own water: the ground lies under its surface.
  for (const LevelBox& w : water) {
    const float yaw = w.rotation.y * 0.0174532925f, c = std::cos(yaw), s = std::sin(yaw);
    // Half the diagonal covers the zone at any yaw: 25 m for one of 30 by 40.
    const float reach = std::sqrt(w.size.x * w.size.x + w.size.z * w.size.z) / 2;
    const float top = w.position.y + w.size.y / 2;
    const int i0 = std::max(0, static_cast<int>(std::floor((w.position.x - reach - grid.x0) / grid.spacing)));
    const int i1 =
        std::min(grid.columns - 1, static_cast<int>(std::ceil((w.position.x + reach - grid.x0) / grid.spacing)));
    const int j0 = std::max(0, static_cast<int>(std::floor((w.position.z - reach - grid.z0) / grid.spacing)));
    const int j1 =
        std::min(grid.rows - 1, static_cast<int>(std::ceil((w.position.z + reach - grid.z0) / grid.spacing)));
    for (int j = j0; j <= j1; ++j) {
      for (int i = i0; i <= i1; ++i) {
        const float px = grid.x0 + static_cast<float>(i) * grid.spacing - w.position.x;
        const float pz = grid.z0 + static_cast<float>(j) * grid.spacing - w.position.z;
        // Into the zone's own frame (turned by its yaw).
        const float lx = px * c - pz * s, lz = px * s + pz * c;
        if (std::fabs(lx) > w.size.x / 2 || std::fabs(lz) > w.size.z / 2) continue;
        float& h = grid.heights[static_cast<size_t>(j) * static_cast<size_t>(grid.columns) + static_cast<size_t>(i)];
        // Only ever lowers, so a deeper bed stays as it is.
        h = std::min(h, top - kUnderWater);
      }
    }
  }
  // Taken last, so that the rim and the water count.
  grid.lowest = *std::min_element(grid.heights.begin(), grid.heights.end());
  grid.highest = *std::max_element(grid.heights.begin(), grid.heights.end());
  return grid;
}

}  // namespace pc
