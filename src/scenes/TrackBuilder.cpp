#include "scenes/TrackBuilder.h"

#include <algorithm>
#include <cmath>

namespace pc {

namespace {

using Kind = LevelRoadPiece::Kind;
using Below = LevelRoadPiece::Below;

constexpr float kRadians = 0.0174532925f;

float Smooth(float t) { return t * t * (3 - 2 * t); }

Vector3 Flat(float heading) { return {std::sin(heading), 0, std::cos(heading)}; }
Vector3 FlatRight(float heading) { return {std::cos(heading), 0, -std::sin(heading)}; }

bool Turns(const LevelRoadPiece& p) { return p.kind == Kind::Left || p.kind == Kind::Right; }

float LengthOf(const LevelRoadPiece& p) { return Turns(p) ? p.radius * p.angle * kRadians : p.length; }

// How many steps a piece is laid in: short ones where it bends, climbs, tilts or
// narrows, so that its surface follows; a plain straight in a few long ones.
int Steps(const LevelRoadPiece& p, const RoadSection& from) {
  const float along = LengthOf(p);
  const bool changes = p.climb != 0 || std::fabs(p.bank * kRadians - from.bank) > 1e-4f ||
                       std::fabs(p.width / 2 - from.halfWidth) > 1e-3f;
  float steps = 1;
  switch (p.kind) {
    case Kind::Straight:
      steps = along / (changes ? 2.0f : 20.0f);
      break;
    case Kind::Left:
    case Kind::Right:
      steps = std::max(along / 2, p.angle / 3);
      break;
    case Kind::Ramp:
      steps = std::max(8.0f, along);
      break;
    case Kind::Gap:
      steps = along / (changes ? 2.0f : 10.0f);
      break;
  }
  return std::clamp(static_cast<int>(std::ceil(steps)), 1, 2000);
}

// Adds the triangle so that its face, as the world view and the physics see
// it, looks along `outward`; a triangle with no area is left out.
void Triangle(CourseMesh& m, int a, int b, int c, Vector3 outward) {
  const Vector3 n = Vector3::Cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
  if (Vector3::Dot(n, n) < 1e-10f) return;
  // The view's winding is left-handed: the face looks against the cross product.
  if (Vector3::Dot(n, outward) > 0) std::swap(b, c);
  m.triangles.insert(m.triangles.end(), {a, b, c});
}

// The quad a b d c, where a-b and c-d are opposite sides running the same way.
void Quad(CourseMesh& m, int a, int b, int c, int d, Vector3 outward) {
  Triangle(m, a, b, c, outward);
  Triangle(m, b, d, c, outward);
}

int Add(CourseMesh& m, Vector3 v) {
  m.vertices.push_back(v);
  return static_cast<int>(m.vertices.size()) - 1;
}

// A slab along the sections: its top on the surface, its sides and underside
// kDeckDepth below, closed at the ends the flags name.
CourseMesh Deck(const std::vector<RoadSection>& s, bool capStart, bool capEnd) {
  CourseMesh m;
  m.name = "Road";
  std::vector<int> first;
  for (size_t i = 0; i < s.size(); ++i) {
    const Vector3 down = s[i].up() * -TrackBuilder::kDeckDepth;
    const int l = Add(m, s[i].Edge(-1)), r = Add(m, s[i].Edge(1));
    Add(m, s[i].Edge(-1) + down);
    Add(m, s[i].Edge(1) + down);
    if (i == 0) continue;
    const int pl = l - 4, pr = r - 4, plb = l - 2, prb = r - 2, lb = l + 2, rb = r + 2;
    const Vector3 up = s[i].up(), across = s[i].across();
    Quad(m, pl, pr, l, r, up);
    Quad(m, plb, pl, lb, l, -across);
    Quad(m, pr, prb, r, rb, across);
    Quad(m, prb, plb, rb, lb, -up);
  }
  const int last = static_cast<int>(m.vertices.size()) - 4;
  if (capStart) Quad(m, 0, 1, 2, 3, -s.front().forward());
  if (capEnd) Quad(m, last, last + 1, last + 2, last + 3, s.back().forward());
  return m;
}

// A kicker on the road: its top rises from the road to `rise` at its lip, ever
// steeper, and drops straight back to the road there.
CourseMesh Kicker(const RoadStretch& st) {
  CourseMesh m;
  m.name = "Ramp";
  const size_t n = st.sections.size() - 1;
  for (size_t i = 0; i <= n; ++i) {
    const RoadSection& s = st.sections[i];
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const Vector3 lift = s.up() * (st.piece.rise * t * t);
    const int bl = Add(m, s.Edge(-1)), br = Add(m, s.Edge(1));
    Add(m, s.Edge(-1) + lift);
    Add(m, s.Edge(1) + lift);
    if (i == 0) continue;
    const int tl = bl + 2, tr = br + 2;
    Quad(m, tl - 4, tr - 4, tl, tr, s.up());
    Quad(m, bl - 4, tl - 4, bl, tl, -s.across());
    Quad(m, tr - 4, br - 4, tr, br, s.across());
  }
  const int lip = static_cast<int>(4 * n);
  Quad(m, lip + 2, lip + 3, lip, lip + 1, st.sections.back().forward());
  return m;
}

// A low wall standing on one edge of the sections, just outside the road.
CourseMesh Barrier(const std::vector<RoadSection>& s, float side) {
  CourseMesh m;
  m.name = "Barrier";
  const Vector3 below{0, -0.25f, 0}, above{0, 0.9f, 0};
  for (size_t i = 0; i < s.size(); ++i) {
    const Vector3 edge = s[i].Edge(side), out = FlatRight(s[i].heading) * (0.4f * side);
    const int ib = Add(m, edge + below), it = Add(m, edge + above);
    Add(m, edge + out + above);
    Add(m, edge + out + below);
    if (i == 0) continue;
    const int ot = it + 1, ob = it + 2;
    Quad(m, ib - 4, it - 4, ib, it, -out);
    Quad(m, it - 4, ot - 4, it, ot, {0, 1, 0});
    Quad(m, ot - 4, ob - 4, ot, ob, out);
  }
  const int last = static_cast<int>(m.vertices.size()) - 4;
  Quad(m, 0, 1, 3, 2, -s.front().forward());
  Quad(m, last, last + 1, last + 3, last + 2, s.back().forward());
  return m;
}

// The road's surface from one gap (or end) to the next, cut into meshes of about kChunkLength.
void Decks(const std::vector<RoadSection>& run, std::vector<CourseMesh>& out) {
  size_t from = 0;
  while (from + 1 < run.size()) {
    size_t to = from + 1;
    while (to + 1 < run.size() && run[to + 1].distance - run[from].distance <= TrackBuilder::kChunkLength) ++to;
    const std::vector<RoadSection> part(run.begin() + static_cast<std::ptrdiff_t>(from),
                                        run.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    out.push_back(Deck(part, from == 0, to + 1 == run.size()));
    from = to;
  }
}

float SpanOf(const RoadSection& a, const RoadSection& b) {
  return 2 * std::max(a.halfWidth, b.halfWidth) + 2 * TrackBuilder::kChasmReach;
}

// The zone between two sections of a piece over a chasm (its floor) or water.
LevelBox Zone(const RoadSection& a, const RoadSection& b, const LevelRoadPiece& p) {
  const Vector3 along = b.centre - a.centre;
  const float length = std::sqrt(along.x * along.x + along.z * along.z);
  const float line = std::min(a.centre.y, b.centre.y);
  LevelBox z;
  const Vector3 middle = (a.centre + b.centre) * 0.5f;
  z.rotation = {0, std::atan2(along.x, along.z) / kRadians, 0};
  if (p.below == Below::Water) {
    z.name = "water";
    z.position = {middle.x, line - p.depth - 1.5f, middle.z};
    z.size = {SpanOf(a, b), 3, length + 0.5f};
  } else {
    z.name = "FailVolume";
    z.position = {middle.x, line - p.depth + 1, middle.z};
    z.size = {SpanOf(a, b), 4, length + 0.5f};
  }
  return z;
}

}  // namespace

Vector3 RoadSection::forward() const { return Flat(heading); }

Vector3 RoadSection::across() const { return FlatRight(heading) * std::cos(bank) + Vector3{0, -std::sin(bank), 0}; }

Vector3 RoadSection::up() const { return FlatRight(heading) * std::sin(bank) + Vector3{0, std::cos(bank), 0}; }

RoadSection TrackBuilder::Along(const RoadSection& from, const LevelRoadPiece& p, float t) {
  RoadSection s = from;
  const float along = LengthOf(p);
  const float k = Smooth(t);
  s.distance = from.distance + along * t;
  s.centre.y = from.centre.y + p.climb * k;
  s.bank = from.bank + (p.bank * kRadians - from.bank) * k;
  s.halfWidth = from.halfWidth + (p.width / 2 - from.halfWidth) * k;
  if (Turns(p)) {
    const float side = p.kind == Kind::Right ? 1.0f : -1.0f;
    const Vector3 pivot = from.centre + FlatRight(from.heading) * (p.radius * side);
    s.heading = from.heading + side * p.angle * kRadians * t;
    const Vector3 at = pivot - FlatRight(s.heading) * (p.radius * side);
    s.centre.x = at.x;
    s.centre.z = at.z;
  } else {
    const Vector3 ahead = Flat(from.heading) * (along * t);
    s.centre.x = from.centre.x + ahead.x;
    s.centre.z = from.centre.z + ahead.z;
  }
  return s;
}

Track TrackBuilder::Lay(const LevelRoad& road) {
  Track track;
  RoadSection at;
  at.centre = road.start;
  at.heading = road.heading * kRadians;
  at.bank = road.bank * kRadians;
  at.halfWidth = road.width / 2;
  for (const LevelRoadPiece& p : road.pieces) {
    RoadStretch st;
    st.piece = p;
    const int n = Steps(p, at);
    for (int i = 0; i <= n; ++i) st.sections.push_back(Along(at, p, static_cast<float>(i) / static_cast<float>(n)));
    at = st.sections.back();
    track.stretches.push_back(std::move(st));
  }
  track.end = at;

  std::vector<RoadSection> run;
  for (const RoadStretch& st : track.stretches) {
    if (st.piece.kind == Kind::Gap) {
      Decks(run, track.meshes);
      run.clear();
      continue;
    }
    // A piece starts on the section the one before ended on.
    run.insert(run.end(), st.sections.begin() + (run.empty() ? 0 : 1), st.sections.end());
  }
  Decks(run, track.meshes);

  for (const RoadStretch& st : track.stretches) {
    if (st.piece.kind == Kind::Ramp) track.meshes.push_back(Kicker(st));
    if (st.piece.kind != Kind::Gap && st.piece.barrierLeft) track.meshes.push_back(Barrier(st.sections, -1));
    if (st.piece.kind != Kind::Gap && st.piece.barrierRight) track.meshes.push_back(Barrier(st.sections, 1));
    for (size_t i = 0; i + 1 < st.sections.size(); ++i) {
      const RoadSection &a = st.sections[i], &b = st.sections[i + 1];
      GroundStrip g{a, b, st.piece.kind != Kind::Gap, st.piece.below, st.piece.depth, 0};
      if (g.below != Below::Ground) {
        g.span = SpanOf(a, b);
        (g.below == Below::Water ? track.water : track.failVolumes).push_back(Zone(a, b, st.piece));
      }
      track.strips.push_back(g);
    }
  }
  return track;
}

float TrackBuilder::JumpSpeed(float length, float drop, float angle) {
  constexpr float kGravity = 9.81f, kFastest = 60;
  // Flying from the lip, the car has fallen `drop` where the landing is: x tan(a) - g x^2 / (2 v^2 cos^2 a) = -drop.
  const float c = std::cos(angle), rise = length * std::tan(angle) + drop;
  if (rise <= 0) return kFastest;
  return std::min(kFastest, std::sqrt(kGravity * length * length / (2 * c * c * rise)));
}

std::vector<DrivingPoint> TrackBuilder::DrivingLine(const Track& track, float step) {
  // Past the far edge the car needs its body length of landing, and a margin
  // for the speed the kicker's rise and the suspension take.
  constexpr float kLanding = 4, kMargin = 1.25f, kRunUp = 50;
  std::vector<DrivingPoint> line;
  for (size_t k = 0; k < track.stretches.size(); ++k) {
    const RoadStretch& st = track.stretches[k];
    const RoadSection& from = st.sections.front();
    const int n = std::max(1, static_cast<int>(std::ceil(LengthOf(st.piece) / step)));
    for (int i = line.empty() ? 0 : 1; i <= n; ++i) {
      line.push_back({Along(from, st.piece, static_cast<float>(i) / static_cast<float>(n)).centre, 0});
    }
    if (st.piece.kind != Kind::Gap) continue;
    float lift = 0, angle = 0;
    if (k > 0 && track.stretches[k - 1].piece.kind == Kind::Ramp) {
      const LevelRoadPiece& ramp = track.stretches[k - 1].piece;
      lift = ramp.rise;
      angle = std::atan(2 * ramp.rise / ramp.length);  // the slope of rise t^2 at its lip
    }
    const float need = kMargin * JumpSpeed(st.piece.length + kLanding, lift - st.piece.climb, angle);
    // The points from the run-up's start to the gap's far edge ask for it.
    float d = from.distance + LengthOf(st.piece);
    for (size_t i = line.size(); i-- > 0 && d >= from.distance - kRunUp;) {
      line[i].leastSpeed = std::max(line[i].leastSpeed, need);
      if (i > 0) d -= Vector3::Distance(line[i].at, line[i - 1].at);
    }
  }
  return line;
}

std::vector<GroundStrip> TrackBuilder::StripsOf(const std::vector<LevelPiece>& track) {
  std::vector<GroundStrip> strips;
  for (const LevelPiece& p : track) {
    if (p.kind != LevelPiece::Kind::Box) continue;
    const LevelBox& b = p.box;
    RoadSection s;
    s.heading = b.rotation.y * kRadians;
    s.halfWidth = b.size.x / 2;
    const Vector3 top{b.position.x, b.position.y + b.size.y / 2, b.position.z};
    const Vector3 half = Flat(s.heading) * (b.size.z / 2);
    GroundStrip g;
    g.a = g.b = s;
    g.a.centre = top - half;
    g.b.centre = top + half;
    g.b.distance = b.size.z;
    strips.push_back(g);
  }
  return strips;
}

}  // namespace pc
