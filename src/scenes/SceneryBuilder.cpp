/*
 * Chooses where decoration stands along a course, then turns the result into merged meshes. Place
 * takes the theme's rows, steps along the strips on both sides, and drops candidates that come too
 * close to a strip, stand in water, or sit too far below or above the road. Its random choices are
 * hashes of seed, step, row and side, with no running state, so refusing one item leaves the
 * others as they were. Build makes a near and a far model for the kinds and variants in use and
 * gathers copies of them by ground square.
 */
#include "scenes/SceneryBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "platform/engine/GameObject.h"
#include "platform/engine/MeshBuilder.h"
#include "platform/engine/Rendering.h"
#include "scenes/PropModels.h"

namespace pc {

namespace {

using Kind = SceneryItem::Kind;

// What a theme puts beside its road: each kind with its spacing along the road and how far
// out from the edge it stands (a row of lamps close by, trees and buildings further off).
struct Row {
  Kind kind;
  // Metres. Where farthest is less than 1 beyond nearest, Place treats the row as a line, without
  // random gaps, shifts or scaling. Lamps at 1.5 to 2 are a line; cones at 1 to 2 differ by
  // exactly 1, so they scatter.
  float spacing, nearest, farthest;
};

// A row's position in its list is part of its salt in Place, so reordering rows, or inserting one
// ahead of others, changes the scenery of the rows that move. A theme that matches no name gets
// the last list.
std::vector<Row> RowsOf(const std::string& theme) {
  if (theme == "forest") return {{Kind::Pine, 9, 6, 60}, {Kind::Pine, 14, 20, 90}, {Kind::Tree, 25, 8, 70}};
  if (theme == "city" || theme == "night") {
    return {{Kind::Lamp, 30, 1.5f, 2}, {Kind::Building, 22, 14, 26}, {Kind::Building, 30, 34, 60},
            {Kind::Tree, 40, 6, 10}};
  }
  if (theme == "docks" || theme == "harbour") {
    return {{Kind::Lamp, 36, 1.5f, 2}, {Kind::Container, 12, 10, 40}, {Kind::Cone, 18, 1, 2},
            {Kind::Building, 60, 45, 70}};
  }
  if (theme == "desert") return {{Kind::Cactus, 20, 6, 60}, {Kind::Rock, 26, 8, 80}, {Kind::Cone, 60, 1, 2}};
  if (theme == "canyon") return {{Kind::Rock, 14, 6, 70}, {Kind::Cactus, 40, 10, 50}};
  return {{Kind::Tree, 16, 8, 70}, {Kind::Fence, 6, 3.5f, 3.5f}, {Kind::Building, 120, 30, 60}, {Kind::Pine, 30, 20, 80}};
}

// A number in 0..1 from the place, the seed and a salt: the same course always the same scenery.
float Pick(unsigned seed, int a, int b, int salt) {
  // Going through uint32_t first keeps a negative step from being sign-extended over the bits of
  // the other inputs.
  uint64_t x = (static_cast<uint64_t>(seed) + 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 21) ^
               (static_cast<uint64_t>(static_cast<uint32_t>(b)) << 42) ^ static_cast<uint64_t>(salt);
  // Mixes the bits so that neighbouring steps and salts give unrelated numbers.
  x ^= x >> 30, x *= 0xBF58476D1CE4E5B9ull, x ^= x >> 27, x *= 0x94D049BB133111EBull, x ^= x >> 31;
  // The top 24 bits fit a float exactly, so the result runs from 0 to just under 1 and never
  // reaches 1. Place relies on that when it scales a pick to a whole number.
  return static_cast<float>(x >> 40) / static_cast<float>(1ull << 24);
}

// The strips near a point, from a grid of 32 m cells over the course.
class StripIndex {
 public:
  // Enters each strip in every cell that its padded bounding box touches, so Near has to look in
  // one cell only. The vector is held by reference and must outlive the index.
  explicit StripIndex(const std::vector<GroundStrip>& strips) : m_strips(strips) {
    for (size_t k = 0; k < strips.size(); ++k) {
      const GroundStrip& s = strips[k];
      // Half the span counts as width too, matching the half width Near uses; a smaller reach here
      // would make Near miss strips in neighbouring cells.
      const float reach = std::max({s.a.halfWidth, s.b.halfWidth, s.span / 2}) + kPad;
      const float x0 = std::min(s.a.centre.x, s.b.centre.x) - reach, x1 = std::max(s.a.centre.x, s.b.centre.x) + reach;
      const float z0 = std::min(s.a.centre.z, s.b.centre.z) - reach, z1 = std::max(s.a.centre.z, s.b.centre.z) + reach;
      for (int i = Cell(x0); i <= Cell(x1); ++i) {
        for (int j = Cell(z0); j <= Cell(z1); ++j) m_cells[Key(i, j)].push_back(k);
      }
    }
  }
  // Whether the point is within `clear` metres of a strip's edge (or on it).
  bool Near(Vector3 p, float clear) const {
    auto it = m_cells.find(Key(Cell(p.x), Cell(p.z)));
    if (it == m_cells.end()) return false;
    for (size_t k : it->second) {
      const GroundStrip& s = m_strips[k];
      const float ax = s.a.centre.x, az = s.a.centre.z, dx = s.b.centre.x - ax, dz = s.b.centre.z - az;
      const float len = dx * dx + dz * dz;
      // How far along the centre line the nearest point lies, held to 0..1 so that the ends are
      // rounded off. A strip of no length is treated as its starting point.
      const float t = len > 0 ? std::clamp(((p.x - ax) * dx + (p.z - az) * dz) / len, 0.0f, 1.0f) : 0;
      const float ex = ax + dx * t - p.x, ez = az + dz * t - p.z;
      const float half = std::max(s.a.halfWidth + (s.b.halfWidth - s.a.halfWidth) * t, s.span / 2);
      // Compares squares to spare a root. With a half width of 5 and a clearance of 4, a point 8 m
      // from the centre line is near (64 < 81) and one 9 m away is not.
      if (ex * ex + ez * ez < (half + clear) * (half + clear)) return true;
    }
    return false;
  }

 private:
  // Near gives right answers only for a clearance up to this; raise it before asking for more.
  static constexpr float kPad = 12;  // past the widest clearance asked
  // Rounds down, not towards zero, so cells keep one size across the origin: -5 falls in cell -1
  // and 5 in cell 0.
  static int Cell(float v) { return static_cast<int>(std::floor(v / 32)); }
  // The unsigned cast keeps a negative j from spreading its sign into the half that holds i.
  static int64_t Key(int i, int j) { return (static_cast<int64_t>(i) << 32) ^ static_cast<uint32_t>(j); }
  const std::vector<GroundStrip>& m_strips;
  std::unordered_map<int64_t, std::vector<size_t>> m_cells;
};

// Tests in plan only, against each box as an axis-aligned rectangle grown by 3 m on every side;
// heights are ignored.
bool InWater(Vector3 p, const std::vector<LevelBox>& water) {
  for (const LevelBox& w : water) {
    if (std::abs(p.x - w.position.x) < w.size.x / 2 + 3 && std::abs(p.z - w.position.z) < w.size.z / 2 + 3) return true;
  }
  return false;
}

constexpr Color kTrunk{0.42f, 0.3f, 0.2f, 1};

// The coarse version, seen from far off: the shape's mass in a few faces, the small things none.
MeshFilter::Mesh FarModel(Kind kind, int variant) {
  MeshBuilder b;
  const int v = variant;
  switch (kind) {
    case Kind::Tree:
      b.Box({0, 1.2f, 0}, {0.4f, 2.4f, 0.4f}, kTrunk);
      b.Lathe({0, 1.8f, 0}, {{0, 0}, {2.0f, 1.4f}, {0, 3.9f}}, 4, {0.24f, 0.5f, 0.2f, 1});
      break;
    case Kind::Pine: b.Lathe({0, 0.8f, 0}, {{0, 0}, {2.0f, 0.4f}, {0, 5.6f}}, 4, {0.12f, 0.38f, 0.2f, 1}); break;
    case Kind::Building: {
      // The same size formulas as in Model, and they must stay so, or a building would change
      // shape when its chunk turns coarse. Variant 7 gives 12 wide, 10 deep and 12.8 high in both.
      const float w = 8 + 4 * static_cast<float>(v % 3), d = 8 + 2 * static_cast<float>(v % 2);
      const float h = 3.2f * static_cast<float>(2 + v % 5);
      b.Box({0, h / 2, 0}, {w, h, d}, {0.72f, 0.68f, 0.62f, 1});
      break;
    }
    case Kind::Container: {
      // The stack must match Model's as well: variant 2 is three containers, drawn here as one box
      // 7.8 high.
      const int stack = 1 + v % 3;
      b.Box({0, 1.3f * static_cast<float>(stack), 0}, {2.4f, 2.6f * static_cast<float>(stack), 6}, {0.6f, 0.35f, 0.25f, 1});
      break;
    }
    case Kind::Cactus: b.Box({0, 1.5f, 0}, {0.55f, 3, 0.55f}, {0.3f, 0.55f, 0.28f, 1}); break;
    case Kind::Rock: b.Box({0, 0.8f, 0}, {2.4f, 1.7f, 1.9f}, {0.62f, 0.5f, 0.38f, 1}); break;
    // These add no faces, so they vanish as soon as their chunk turns coarse.
    case Kind::Fence:
    case Kind::Lamp:
    case Kind::Cone: break;
  }
  return b.Take();
}

// The full version, standing on y = 0 about its foot so that Build can set it straight on the
// ground. The variant must not be negative, as its remainders index the colour tables.
MeshFilter::Mesh Model(Kind kind, int variant) {
  MeshBuilder b;
  const int v = variant;
  switch (kind) {
    case Kind::Tree: {
      static constexpr Color kLeaves[] = {{0.22f, 0.5f, 0.2f, 1}, {0.3f, 0.58f, 0.22f, 1}, {0.18f, 0.42f, 0.2f, 1}};
      b.Cylinder({0, 1.2f, 0}, 0.22f, 2.4f, 1, 6, kTrunk, kTrunk);
      b.Lathe({0, 1.8f, 0}, {{0, 0}, {1.6f, 0.6f}, {2.0f, 1.8f}, {1.5f, 3.0f}, {0.6f, 3.7f}, {0, 3.9f}}, 7,
              kLeaves[v % 3]);
      break;
    }
    case Kind::Pine:
      b.Cylinder({0, 0.9f, 0}, 0.2f, 1.8f, 1, 6, kTrunk, kTrunk);
      for (int k = 0; k < 3; ++k) {
        // Each tier is narrower and starts 1.6 higher, while a tier is 2.6 tall, so it covers the
        // tip of the one below.
        const float y = 1.4f + 1.6f * static_cast<float>(k), r = 2.0f - 0.5f * static_cast<float>(k);
        b.Lathe({0, y, 0}, {{0, 0}, {r, 0.3f}, {0, 2.6f}}, 7, {0.12f, 0.36f + 0.04f * static_cast<float>(v % 3), 0.2f, 1});
      }
      break;
    case Kind::Building: {
      static constexpr Color kWalls[] = {{0.78f, 0.72f, 0.62f, 1}, {0.62f, 0.64f, 0.7f, 1}, {0.75f, 0.5f, 0.4f, 1},
                                         {0.85f, 0.85f, 0.82f, 1}};
      const float w = 8 + 4 * static_cast<float>(v % 3), d = 8 + 2 * static_cast<float>(v % 2);
      const int floors = 2 + v % 5;
      const float h = 3.2f * static_cast<float>(floors);
      b.Box({0, h / 2, 0}, {w, h, d}, kWalls[v % 4]);
      b.Box({0, h + 0.2f, 0}, {w + 0.3f, 0.4f, d + 0.3f}, {0.3f, 0.3f, 0.32f, 1});
      const Color glass = v % 2 == 0 ? Color{0.25f, 0.35f, 0.5f, 1} : Color{0.95f, 0.85f, 0.45f, 1};
      // Rows of windows on its four sides.
      for (int f = 0; f < floors; ++f) {
        const float y = 1.7f + 3.2f * static_cast<float>(f);
        for (float side : {-1.0f, 1.0f}) {
          // The panes sit slightly proud of the wall, so the two surfaces don't share a plane and
          // flicker.
          b.Box({0, y, side * (d / 2 + 0.02f)}, {w * 0.85f, 1.2f, 0.05f}, glass);
          b.Box({side * (w / 2 + 0.02f), y, 0}, {0.05f, 1.2f, d * 0.85f}, glass);
        }
      }
      break;
    }
    case Kind::Fence:
      // One post only, at the left end: the panels are 6 long and their row's spacing is 6, so the
      // next panel brings the other post.
      b.Box({-2.9f, 0.55f, 0}, {0.14f, 1.1f, 0.14f}, {0.55f, 0.4f, 0.25f, 1});
      for (float y : {0.45f, 0.9f}) b.Box({0, y, 0}, {6, 0.1f, 0.06f}, {0.7f, 0.55f, 0.35f, 1});
      break;
    case Kind::Lamp:
      b.Cylinder({0, 3.5f, 0}, 0.09f, 7, 1, 6, {0.3f, 0.32f, 0.35f, 1}, {0.3f, 0.32f, 0.35f, 1});
      // The arm reaches out along +x; the heading set in Place turns that side to the road.
      b.Box({0.7f, 6.95f, 0}, {1.5f, 0.1f, 0.1f}, {0.3f, 0.32f, 0.35f, 1});
      b.Box({1.3f, 6.82f, 0}, {0.5f, 0.14f, 0.28f}, {1, 0.92f, 0.6f, 1});
      break;
    case Kind::Cone:
      b.Box({0, 0.03f, 0}, {0.5f, 0.06f, 0.5f}, {0.15f, 0.15f, 0.15f, 1});
      b.Lathe({0, 0.06f, 0}, {{0, 0}, {0.2f, 0}, {0.05f, 0.7f}, {0, 0.72f}}, 8, {1, 0.45f, 0.05f, 1});
      b.Cylinder({0, 0.38f, 0}, 0.13f, 0.1f, 1, 8, {0.95f, 0.95f, 0.95f, 1}, {0.95f, 0.95f, 0.95f, 1});
      break;
    case Kind::Container: {
      static constexpr Color kPaints[] = {{0.75f, 0.15f, 0.12f, 1}, {0.15f, 0.35f, 0.7f, 1}, {0.2f, 0.55f, 0.3f, 1},
                                          {0.85f, 0.55f, 0.12f, 1}, {0.6f, 0.6f, 0.62f, 1}};
      const int stack = 1 + v % 3;
      for (int k = 0; k < stack; ++k) {
        // Steps of two through five paints keep the colours within a stack different: variant 2
        // uses paints 2, 4 and 1.
        const Color c = kPaints[(static_cast<size_t>(v) + static_cast<size_t>(k) * 2) % std::size(kPaints)];
        const float y = 1.3f + 2.6f * static_cast<float>(k);
        // Slightly lower than the 2.6 step between levels, which leaves a thin gap between stacked
        // containers.
        b.Box({0, y, 0}, {2.4f, 2.55f, 6}, c);
        for (int r = 0; r < 7; ++r) {
          b.Box({1.21f, y, -2.5f + 0.83f * static_cast<float>(r)}, {0.04f, 2.3f, 0.12f}, {c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, 1});
          b.Box({-1.21f, y, -2.5f + 0.83f * static_cast<float>(r)}, {0.04f, 2.3f, 0.12f}, {c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, 1});
        }
      }
      break;
    }
    case Kind::Cactus: {
      const Color green{0.3f, 0.55f, 0.28f, 1};
      b.Cylinder({0, 1.5f, 0}, 0.3f, 3, 1, 8, green, green);
      b.Cylinder({0.55f, 1.4f, 0}, 0.18f, 0.9f, 0, 6, green, green);
      b.Cylinder({0.9f, 1.9f, 0}, 0.18f, 1.0f, 1, 6, green, green);
      if (v % 2 == 0) {
        b.Cylinder({-0.5f, 1.1f, 0}, 0.16f, 0.8f, 0, 6, green, green);
        b.Cylinder({-0.82f, 1.5f, 0}, 0.16f, 0.9f, 1, 6, green, green);
      }
      break;
    }
    case Kind::Rock: {
      static constexpr Color kStones[] = {{0.62f, 0.5f, 0.38f, 1}, {0.55f, 0.45f, 0.36f, 1}, {0.7f, 0.58f, 0.42f, 1}};
      // The tilt and turn come from the variant and apply to both stones, so they move as one.
      // Variant 11 tilts by 16 degrees and turns by 47.
      b.SetPose({0, 0, 0}, Quaternion::Euler({static_cast<float>(v % 7) * 4, static_cast<float>(v * 37 % 360), 0}));
      b.BevelBox({0, 0.8f, 0}, {2.6f, 1.9f, 2.0f}, 0.55f, kStones[v % 3]);
      b.BevelBox({0.9f, 0.5f, 0.6f}, {1.3f, 1.1f, 1.2f}, 0.3f, kStones[(v + 1) % 3]);
      b.ResetPose();
      break;
    }
  }
  return b.Take();
}

}  // namespace

float SceneryBuilder::GroundAt(const TerrainGrid& g, float x, float z) {
  // A grid without a whole cell has no surface to read, so its height counts as 0.
  if (g.columns < 2 || g.rows < 2) return 0;
  // Stopping just short of the last grid line keeps i + 1 and j + 1 inside the grid; points beyond
  // the edge take the height at the edge.
  const float fx = std::clamp((x - g.x0) / g.spacing, 0.0f, static_cast<float>(g.columns - 1) - 1e-3f);
  const float fz = std::clamp((z - g.z0) / g.spacing, 0.0f, static_cast<float>(g.rows - 1) - 1e-3f);
  const int i = static_cast<int>(fx), j = static_cast<int>(fz);
  const float u = fx - static_cast<float>(i), w = fz - static_cast<float>(j);
  // The lower of the two triangles the physics cuts a cell into: a foot never floats over a dip.
  const float a = g.At(i, j), b = g.At(i + 1, j), c = g.At(i, j + 1), d = g.At(i + 1, j + 1);
  // Both planes are worked out at the point, whichever triangle it is in. With a = d = 0, b = c =
  // 1 and u = w = 0.25 they give 0.5 and 1.5, so the result is 0.5.
  return std::min(a + (b - a) * u + (c - a) * w, d + (c - d) * (1 - u) + (b - d) * (1 - w));
}

std::vector<SceneryItem> SceneryBuilder::Place(const std::vector<GroundStrip>& strips, const std::vector<LevelBox>& water,
                                               const TerrainGrid& ground, const std::string& theme, unsigned seed) {
  std::vector<SceneryItem> items;
  // Holds all strips, including those skipped below, so scenery beside one stretch also keeps off
  // the others.
  const StripIndex index(strips);
  const std::vector<Row> rows = RowsOf(theme);
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    for (size_t k = 0; k < strips.size(); ++k) {
      const GroundStrip& s = strips[k];
      if (!s.road && s.below != LevelRoadPiece::Below::Ground) continue;
      const float from = s.a.distance, to = s.b.distance;
      // Steps are counted from the start of the course, not of the strip, so spacing carries on
      // over the joins. With spacing 9, a strip from 20 to 40 gets 27 and 36. The end is left out,
      // since a place exactly on a join belongs to the next strip.
      for (int n = static_cast<int>(std::ceil(from / row.spacing)); static_cast<float>(n) * row.spacing < to; ++n) {
        const float along = static_cast<float>(n) * row.spacing;
        const float t = to > from ? (along - from) / (to - from) : 0;
        for (int side : {-1, 1}) {
          // Different for each row and side, so the two sides of the road don't mirror each other.
          const int salt = static_cast<int>(r) * 7 + (side + 1);
          // A row of close things keeps its line; far things scatter, some places left empty.
          const bool line = row.farthest - row.nearest < 1;
          if (!line && Pick(seed, n, salt, 1) < 0.3f) continue;
          const float out = row.nearest + (row.farthest - row.nearest) * Pick(seed, n, salt, 2);
          const Vector3 centre = Vector3::Lerp(s.a.centre, s.b.centre, t);
          const float half = s.a.halfWidth + (s.b.halfWidth - s.a.halfWidth) * t;
          const float heading = s.a.heading + (s.b.heading - s.a.heading) * t;
          const Vector3 across{std::cos(heading), 0, -std::sin(heading)};
          // At most 0.3 of the spacing either way, so neighbours in a row keep their order: 2.7 m
          // for a spacing of 9.
          const float shift = line ? 0 : (Pick(seed, n, salt, 3) - 0.5f) * row.spacing * 0.6f;
          const Vector3 forward{std::sin(heading), 0, std::cos(heading)};
          Vector3 at = centre + across * (static_cast<float>(side) * (half + out)) + forward * shift;
          const float clear = row.kind == Kind::Lamp || row.kind == Kind::Cone || row.kind == Kind::Fence ? 0.8f : kClearance;
          // The cap just below `out` keeps an item that stands close by design from being refused
          // by its own strip.
          if (index.Near(at, std::min(clear, out - 0.2f))) continue;
          if (InWater(at, water)) continue;
          // The height so far was the road's; the ground beside it can differ, so it is read only
          // once x and z are final.
          at.y = GroundAt(ground, at.x, at.z);
          // Not down in a chasm, nor up the ground's rim.
          if (at.y < centre.y - 3 || at.y > centre.y + 25) continue;
          SceneryItem item;
          item.kind = row.kind;
          item.position = at;
          const bool faces = row.kind == Kind::Fence || row.kind == Kind::Lamp || row.kind == Kind::Building ||
                             row.kind == Kind::Container;
          // Headings are in radians up to here and in degrees from here on. Things with a front
          // turn half round on the far side of `across`, so both rows face the road; the rest turn
          // at random.
          item.heading = heading * 57.29578f + (faces ? (side > 0 ? 180.0f : 0.0f) : 360 * Pick(seed, n, salt, 4));
          // A fence panel is long in x, which would otherwise point across the road.
          if (row.kind == Kind::Fence) item.heading += 90;
          item.scale = line ? 1 : 0.8f + 0.45f * Pick(seed, n, salt, 5);
          item.variant = static_cast<int>(Pick(seed, n, salt, 6) * 60);
          items.push_back(item);
        }
      }
    }
  }
  return items;
}

void SceneryBuilder::Build(GameObject& parent, const std::vector<SceneryItem>& items) {
  // By kind and variant, built once: the near and the far version.
  std::map<std::pair<int, int>, std::pair<MeshFilter::Mesh, MeshFilter::Mesh>> models;
  std::map<std::pair<int, int>, std::pair<MeshBuilder, MeshBuilder>> chunks;
  for (const SceneryItem& item : items) {
    // Folds the 60 variants to 12, so at most 12 model pairs are built for each kind: variant 37
    // shares the models of variant 1.
    auto key = std::make_pair(static_cast<int>(item.kind), item.variant % 12);
    auto it = models.find(key);
    if (it == models.end()) {
      it = models.emplace(key, std::make_pair(Model(item.kind, key.second), FarModel(item.kind, key.second))).first;
    }
    // Buildings and containers keep their modelled size whatever scale the item carries.
    const float s = item.kind == Kind::Building || item.kind == Kind::Container ? 1 : item.scale;
    const Quaternion turn = Quaternion::Euler({0, item.heading, 0});
    // An item belongs wholly to the square its foot is in, even where it sticks out over the
    // border. Rounding down puts x = -10 in square -1.
    const auto square = std::make_pair(static_cast<int>(std::floor(item.position.x / kChunkLength)),
                                       static_cast<int>(std::floor(item.position.z / kChunkLength)));
    auto& [near, far] = chunks[square];
    near.Append(it->second.first, item.position, turn, {s, s, s});
    far.Append(it->second.second, item.position, turn, {s, s, s});
  }
  for (auto& [chunk, builders] : chunks) {
    GameObject* go = GameObject::Create("Scenery", &parent);
    // Must come before the lookups below, which use the MeshFilter and Renderer without checking
    // for null.
    props::Dress(*go, builders.first.Take());
    // Far off, the coarse version; past the farthest, nothing (the view's triangles are its cost).
    auto* versions = go->GetComponent<MeshFilter>();
    versions->lods.push_back(builders.second.Take());
    // The order matters: the coarse mesh pairs with kNearDistance, and this empty one with
    // kFarDistance.
    versions->lods.emplace_back();
    versions->lodDistances = {kNearDistance, kFarDistance};
    // Spread over its square of ground, a chunk's shadow would reach over most of the view: the
    // sun's map then is sampled by all the ground under it, for a few specks of tree shadow.
    go->GetComponent<Renderer>()->castShadows = false;
  }
}

}  // namespace pc
