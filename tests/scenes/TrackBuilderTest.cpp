// A road laid out from its pieces: each piece starts where the last ended, a
// change to one moves everything after it, climbs, banks and widths reach their
// end values, kickers rise to their lip, gaps leave no road and put a chasm or
// water under them, and the meshes face the way the view and physics read them.
#include "scenes/TrackBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pc {
namespace {

using Kind = LevelRoadPiece::Kind;
using Below = LevelRoadPiece::Below;

constexpr float kDeg = 0.0174532925f;

LevelRoadPiece Piece(Kind kind, float amount, float width = 10, float radius = 0) {
  LevelRoadPiece p;
  p.kind = kind;
  (kind == Kind::Left || kind == Kind::Right ? p.angle : p.length) = amount;
  p.radius = radius;
  p.width = width;
  return p;
}

LevelRoad Road(std::vector<LevelRoadPiece> pieces) {
  LevelRoad r;
  r.width = 10;
  r.pieces = std::move(pieces);
  return r;
}

void ExpectAt(const RoadSection& s, Vector3 at, float headingDegrees) {
  EXPECT_NEAR(s.centre.x, at.x, 1e-3f);
  EXPECT_NEAR(s.centre.y, at.y, 1e-3f);
  EXPECT_NEAR(s.centre.z, at.z, 1e-3f);
  EXPECT_NEAR(s.heading, headingDegrees * kDeg, 1e-5f);
}

TEST(TrackBuilderTest, EachPieceStartsWhereTheLastEnded) {
  const Track t = TrackBuilder::Lay(Road({Piece(Kind::Straight, 50), Piece(Kind::Right, 90, 10, 20),
                                          Piece(Kind::Straight, 30), Piece(Kind::Left, 90, 10, 20)}));
  ASSERT_EQ(t.stretches.size(), 4u);
  ExpectAt(t.stretches[0].sections.back(), {0, 0, 50}, 0);
  // A right turn swings towards +x about a centre 20 m to the right.
  ExpectAt(t.stretches[1].sections.back(), {20, 0, 70}, 90);
  ExpectAt(t.stretches[2].sections.back(), {50, 0, 70}, 90);
  ExpectAt(t.stretches[3].sections.back(), {70, 0, 90}, 0);
  ExpectAt(t.end, {70, 0, 90}, 0);
  for (size_t i = 1; i < t.stretches.size(); ++i) {
    const RoadSection &a = t.stretches[i - 1].sections.back(), &b = t.stretches[i].sections.front();
    EXPECT_EQ(a.centre, b.centre);
    EXPECT_EQ(a.heading, b.heading);
  }
  // Halfway round, the centre line is the turn's radius from its centre.
  const RoadSection& mid = t.stretches[1].sections[t.stretches[1].sections.size() / 2];
  EXPECT_NEAR(std::hypot(mid.centre.x - 20, mid.centre.z - 50), 20, 1e-3f);
  EXPECT_NEAR(t.end.distance, 50 + 30 + 2 * 20 * 90 * kDeg, 1e-2f);
}

TEST(TrackBuilderTest, ALongerFirstPieceMovesEverythingAfterIt) {
  std::vector<LevelRoadPiece> pieces{Piece(Kind::Straight, 50), Piece(Kind::Right, 45, 10, 30),
                                     Piece(Kind::Straight, 40)};
  pieces[2].climb = 3;
  const Track a = TrackBuilder::Lay(Road(pieces));
  pieces[0].length = 60;
  const Track b = TrackBuilder::Lay(Road(pieces));
  for (size_t i = 1; i < pieces.size(); ++i) {
    ASSERT_EQ(a.stretches[i].sections.size(), b.stretches[i].sections.size());
    for (size_t k = 0; k < a.stretches[i].sections.size(); ++k) {
      const Vector3 moved = b.stretches[i].sections[k].centre - a.stretches[i].sections[k].centre;
      EXPECT_NEAR(moved.x, 0, 1e-3f);
      EXPECT_NEAR(moved.y, 0, 1e-4f);
      EXPECT_NEAR(moved.z, 10, 1e-3f);
      EXPECT_EQ(a.stretches[i].sections[k].heading, b.stretches[i].sections[k].heading);
    }
  }
}

TEST(TrackBuilderTest, ClimbBankAndWidthChangeSmoothlyToTheirEndValues) {
  LevelRoadPiece up = Piece(Kind::Straight, 40, 6);
  up.climb = 4;
  up.bank = 10;
  const Track t = TrackBuilder::Lay(Road({up, Piece(Kind::Straight, 20, 6)}));
  const auto& s = t.stretches[0].sections;
  ASSERT_GE(s.size(), 10u);
  EXPECT_NEAR(s.front().centre.y, 0, 1e-5f);
  EXPECT_NEAR(s.back().centre.y, 4, 1e-4f);
  EXPECT_NEAR(s[s.size() / 2].centre.y, 2, 0.05f);
  EXPECT_NEAR(s.back().bank, 10 * kDeg, 1e-5f);
  EXPECT_NEAR(s.back().halfWidth, 3, 1e-4f);
  EXPECT_NEAR(s.front().halfWidth, 5, 1e-4f);
  // No kink where it meets the flat: the first and last steps climb far less than the middle ones.
  const float first = s[1].centre.y - s[0].centre.y, middle = s[s.size() / 2 + 1].centre.y - s[s.size() / 2].centre.y;
  EXPECT_LT(first, middle * 0.2f);
  // Banked to the right: the right edge lies lower, the road as wide across its surface.
  const RoadSection& end = s.back();
  EXPECT_LT(end.Edge(1).y, end.Edge(-1).y - 0.9f);
  EXPECT_NEAR(Vector3::Distance(end.Edge(1), end.Edge(-1)), 6, 1e-3f);
  // The next piece keeps the height it was handed.
  EXPECT_NEAR(t.end.centre.y, 4, 1e-4f);
}

bool IsRoad(const CourseMesh& m) { return m.name == "Road"; }

TEST(TrackBuilderTest, AKickerRisesToItsLipAndAGapLeavesNoRoadOverItsChasm) {
  LevelRoadPiece kicker = Piece(Kind::Ramp, 10);
  kicker.rise = 2;
  LevelRoadPiece gap = Piece(Kind::Gap, 15);
  gap.below = Below::Chasm;
  gap.depth = 12;
  const Track t = TrackBuilder::Lay(Road({Piece(Kind::Straight, 20), kicker, gap, Piece(Kind::Straight, 20)}));
  float lip = -1, lipZ = 0;
  int roads = 0;
  for (const CourseMesh& m : t.meshes) {
    for (const Vector3& v : m.vertices) {
      if (m.name == "Ramp" && v.y > lip) lip = v.y, lipZ = v.z;
      if (IsRoad(m)) {
        EXPECT_FALSE(v.z > 30.01f && v.z < 44.99f) << "road over the gap at z " << v.z;
      }
    }
    roads += IsRoad(m);
  }
  EXPECT_NEAR(lip, 2, 1e-4f);
  EXPECT_NEAR(lipZ, 30, 1e-4f);
  EXPECT_EQ(roads, 2) << "one deck before the gap, one after";
  // Under the gap: a strip with no road and a fail zone on the chasm's floor, 12 m down.
  int open = 0;
  for (const GroundStrip& g : t.strips) open += !g.road && g.below == Below::Chasm;
  EXPECT_GE(open, 1);
  ASSERT_FALSE(t.failVolumes.empty());
  for (const LevelBox& f : t.failVolumes) {
    EXPECT_GE(f.position.z, 30);
    EXPECT_LE(f.position.z, 45);
    EXPECT_LT(f.position.y - f.size.y / 2, -12);
    EXPECT_GT(f.position.y + f.size.y / 2, -12);
    EXPECT_GE(f.size.x, 10 + 2 * TrackBuilder::kChasmReach);
  }
  EXPECT_TRUE(t.water.empty());
}

TEST(TrackBuilderTest, ABridgeOverWaterHasItsWaterUnderIt) {
  LevelRoadPiece bridge = Piece(Kind::Straight, 30, 5);
  bridge.below = Below::Water;
  bridge.depth = 2;
  bridge.barrierLeft = bridge.barrierRight = true;
  const Track t = TrackBuilder::Lay(Road({Piece(Kind::Straight, 10, 5), bridge}));
  ASSERT_FALSE(t.water.empty());
  for (const LevelBox& w : t.water) {
    EXPECT_EQ(w.name, "water");
    EXPECT_NEAR(w.position.y + w.size.y / 2, -2, 1e-4f) << "the surface lies the piece's depth below the road";
  }
  int barriers = 0;
  for (const CourseMesh& m : t.meshes) barriers += m.name == "Barrier";
  EXPECT_EQ(barriers, 2);
}

TEST(TrackBuilderTest, LongRoadsComeInMeshesOfAChunkEachFacingOutward) {
  const Track t = TrackBuilder::Lay(Road({Piece(Kind::Straight, 200)}));
  float covered = 0;
  for (const CourseMesh& m : t.meshes) {
    ASSERT_TRUE(IsRoad(m));
    float lo = 1e9f, hi = -1e9f;
    for (const Vector3& v : m.vertices) lo = std::min(lo, v.z), hi = std::max(hi, v.z);
    EXPECT_LE(hi - lo, TrackBuilder::kChunkLength + 1e-3f);
    covered += hi - lo;
    // The view lights the face its triangle's corners wind left-handed around: the top faces up.
    for (size_t i = 0; i < m.triangles.size(); i += 3) {
      const Vector3 a = m.vertices[m.triangles[i]], b = m.vertices[m.triangles[i + 1]],
                    c = m.vertices[m.triangles[i + 2]];
      if (a.y == 0 && b.y == 0 && c.y == 0) {
        EXPECT_LT(Vector3::Cross(b - a, c - a).y, 0);
      }
    }
  }
  EXPECT_NEAR(covered, 200, 1e-3f);
  EXPECT_GE(t.meshes.size(), 4u);
}

TEST(TrackBuilderTest, TheSameRoadGivesTheSameGeometry) {
  LevelRoadPiece bend = Piece(Kind::Left, 75, 8, 33);
  bend.bank = -8;
  bend.climb = 5;
  LevelRoadPiece kicker = Piece(Kind::Ramp, 8);
  kicker.rise = 1;
  const LevelRoad road = Road({Piece(Kind::Straight, 30), bend, kicker});
  const Track a = TrackBuilder::Lay(road), b = TrackBuilder::Lay(road);
  ASSERT_EQ(a.meshes.size(), b.meshes.size());
  for (size_t i = 0; i < a.meshes.size(); ++i) {
    EXPECT_EQ(a.meshes[i].vertices, b.meshes[i].vertices);
    EXPECT_EQ(a.meshes[i].triangles, b.meshes[i].triangles);
  }
}

// The driving line runs along the road's middle, a point every couple of
// metres through a turn as on a straight, and asks for speed only on the
// run-up to a gap and over it: more for a longer gap, less off a steeper kicker.
TEST(TrackBuilderTest, TheDrivingLineFollowsTheMiddleAndAsksForAGapsSpeed) {
  LevelRoadPiece ramp = Piece(Kind::Ramp, 10);
  ramp.rise = 1.5f;
  const LevelRoad road = Road({Piece(Kind::Straight, 100), Piece(Kind::Right, 90, 10, 40), Piece(Kind::Straight, 60),
                               ramp, Piece(Kind::Gap, 14), Piece(Kind::Straight, 60)});
  const Track laid = TrackBuilder::Lay(road);
  const std::vector<DrivingPoint> line = TrackBuilder::DrivingLine(laid);
  ASSERT_GT(line.size(), 100u);
  ExpectAt(laid.stretches.front().sections.front(), line.front().at, 0);
  EXPECT_NEAR(Vector3::Distance(line.back().at, laid.end.centre), 0, 1e-3f);
  // The turn's centre lies 40 m right of where it starts, at (40, 0, 100).
  float farthest = 0, onTurn = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (i > 0) farthest = std::max(farthest, Vector3::Distance(line[i].at, line[i - 1].at));
    const Vector3& at = line[i].at;
    if (at.z > 100.5f && at.x < 39.5f) {
      onTurn += 1;
      EXPECT_NEAR(std::hypot(at.x - 40, at.z - 100), 40, 1e-2f) << "off the middle of the turn";
    }
  }
  EXPECT_LE(farthest, 2.01f);
  EXPECT_GT(onTurn, 25);
  // The lip is 100 + 62.8 + 60 + 10 m along: speed asked from 50 m before it to the far edge.
  const float lip = 100 + 40 * 90 * kDeg + 60 + 10;
  float along = 0, asked = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (i > 0) along += Vector3::Distance(line[i].at, line[i - 1].at);
    const bool runUp = along >= lip - 49 && along <= lip + 13;
    if (runUp) {
      asked = line[i].leastSpeed;
      EXPECT_GT(line[i].leastSpeed, 10) << along << " m along";
    } else if (along < lip - 52 || along > lip + 16) {
      EXPECT_EQ(line[i].leastSpeed, 0) << along << " m along";
    }
  }
  EXPECT_LT(asked, 25) << "a 14 m gap off a 1.5 m kicker needs no racing speed";
  EXPECT_GT(TrackBuilder::JumpSpeed(24, 1.5f, 0.3f), TrackBuilder::JumpSpeed(14, 1.5f, 0.3f));
  EXPECT_LT(TrackBuilder::JumpSpeed(14, 1.5f, 0.4f), TrackBuilder::JumpSpeed(14, 1.5f, 0.2f));
  // Level with no kicker and no drop, no speed clears it: the fastest the line asks for.
  EXPECT_EQ(TrackBuilder::JumpSpeed(14, 0, 0), 60);
}

TEST(TrackBuilderTest, BoxTracksBecomeStripsAlongEachBoxTop) {
  LevelPiece box;
  box.box.position = {3, -0.5f, 50};
  box.box.size = {14, 1, 100};
  box.box.rotation = {0, 90, 0};
  LevelPiece ramp = box;
  ramp.kind = LevelPiece::Kind::Ramp;
  const auto strips = TrackBuilder::StripsOf({box, ramp});
  ASSERT_EQ(strips.size(), 1u) << "a ramp rides on a box and adds no strip";
  EXPECT_NEAR(strips[0].a.centre.x, 3 - 50, 1e-3f);
  EXPECT_NEAR(strips[0].b.centre.x, 3 + 50, 1e-3f);
  EXPECT_NEAR(strips[0].a.centre.y, 0, 1e-5f);
  EXPECT_FLOAT_EQ(strips[0].a.halfWidth, 7);
}

}  // namespace
}  // namespace pc
