// The mesh builder's solids are closed, look outward as the view lights them
// (along -(b - a) x (c - a)) and hold the volume they should, however they are
// posed (a mirroring scale too), and each corner carries its colour.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/MeshBuilder.h"

namespace pc {
namespace {

// Here k counts entries of the index list, not vertices, so callers pass the start of a triangle
// plus 0, 1 or 2 and keep it below triangles.size().
Vector3 Corner(const MeshFilter::Mesh& m, size_t k) {
  return m.vertices[static_cast<size_t>(m.triangles[k])];
}

// By the divergence theorem over faces that look along -(b - a) x (c - a).
double Volume(const MeshFilter::Mesh& m) {
  double v = 0;
  for (size_t k = 0; k + 2 < m.triangles.size(); k += 3) {
    const Vector3 a = Corner(m, k), b = Corner(m, k + 1), c = Corner(m, k + 2);
    // Each face and the origin span a tetrahedron of signed volume a . (b x c) / 6. It is
    // subtracted because outward is against the cross product, so a solid turned inside out sums
    // to a negative volume. The sum is independent of where the solid stands only if the mesh is
    // closed.
    v -= Vector3::Dot(a, Vector3::Cross(b, c)) / 6.0;
  }
  return v;
}

// Closed and consistently wound: with corners welded by position, every edge is met once each way.
bool Watertight(const MeshFilter::Mesh& m, std::string& why) {
  auto key = [](Vector3 p) {
    // Rounding to a grid of 1e-4 lets corners that share a place but not an index, as where two
    // colours meet, count as one.
    return std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
  };
  std::map<std::pair<decltype(key({})), decltype(key({}))>, int> edges;
  for (size_t k = 0; k + 2 < m.triangles.size(); k += 3) {
    for (int e = 0; e < 3; ++e) {
      const auto a = key(Corner(m, k + static_cast<size_t>(e))), b = key(Corner(m, k + static_cast<size_t>((e + 1) % 3)));
      // An edge whose ends weld together is skipped. A triangle collapsed to a line still adds its
      // two other edges, one each way.
      if (a != b) ++edges[{a, b}];
    }
  }
  for (const auto& [edge, count] : edges) {
    auto back = edges.find({edge.second, edge.first});
    // A hole leaves an edge with no way back, while a single flipped face runs along its
    // neighbour's edge in the same direction, giving 2 one way and 0 the other.
    if (count != 1 || back == edges.end() || back->second != 1) {
      why = "an edge met " + std::to_string(count) + " times one way and " +
            std::to_string(back == edges.end() ? 0 : back->second) + " the other";
      return false;
    }
  }
  return true;
}

TEST(MeshBuilder, SolidsAreClosedLookOutwardAndHoldTheirVolume) {
  const Color red{1, 0, 0, 1};
  // Six triangles of 0.5 * sin(60 degrees) give about 2.598. The cylinders below have six sides,
  // so their volume follows from this and not from pi.
  const float hexagon = 6 * 0.5f * std::sin(6.2831853f / 6);  // a unit hexagon's area
  struct Case {
    const char* name;
    std::function<void(MeshBuilder&)> build;
    double volume;  // < 0: only that it is positive
  };
  // The bevel takes a triangle of 0.2 * 0.2 / 2 = 0.02 off four edges of length 2, leaving 7.84.
  // The five-sided outline is a 2 by 1 rectangle plus a tip of 0.5, so 2.5 over a depth of 2.
  const std::vector<Case> cases = {
      {"box", [&](MeshBuilder& b) { b.Box({1, 2, 3}, {2, 1, 4}, red); }, 8},
      {"bevelled box", [&](MeshBuilder& b) { b.BevelBox({0, 0, 0}, {2, 1, 4}, 0.2f, red); }, 8 - 4 * 0.02 * 2},
      {"prism, outline either way round",
       [&](MeshBuilder& b) { b.Prism({{0, 0}, {0, 1}, {2, 1}, {3, 0.5f}, {2, 0}}, -1, 1, red); }, 2 * 2.5},
      {"cylinder along x", [&](MeshBuilder& b) { b.Cylinder({0, 1, 0}, 1, 2, 0, 6, red, red); }, hexagon * 2},
      {"cylinder along y", [&](MeshBuilder& b) { b.Cylinder({0, 0, 5}, 1, 3, 1, 6, red, red); }, hexagon * 3},
      {"cylinder along z", [&](MeshBuilder& b) { b.Cylinder({2, 0, 0}, 1, 1, 2, 6, red, red); }, hexagon},
      {"lathe closed at both ends",
       [&](MeshBuilder& b) { b.Lathe({0, 0, 0}, {{0, 0}, {1, 0}, {1, 1}, {0.5f, 1.5f}, {0, 1.5f}}, 6, red); }, -1},
      {"posed and turned",
       [&](MeshBuilder& b) {
         b.SetPose({5, 0, 0}, Quaternion::Euler({30, 60, 10}), {2, 1, 1});
         b.Box({0, 0, 0}, {1, 1, 1}, red);
       },
       2},
      {"mirrored by its pose",
       [&](MeshBuilder& b) {
         // A scale with one negative factor reverses the winding, so unless the builder turns the
         // triangles back the volume comes out as -1.
         b.SetPose({0, 0, 0}, {}, {-1, 1, 1});
         b.Prism({{0, 0}, {2, 0}, {1, 1}}, 0, 1, red);
       },
       1},
      {"a mesh appended mirrored",
       [&](MeshBuilder& b) {
         MeshBuilder part;
         part.Cylinder({0.5f, 0, 0}, 1, 1, 0, 6, red, red);
         b.Append(part.mesh(), {0, 0, 0}, {}, {-1, 1, 1});
         // This copy stands well apart from the mirrored one, because edges shared by both would
         // be counted twice and fail the watertight check.
         b.Append(part.mesh(), {4, 0, 0}, Quaternion::Euler({0, 90, 0}));
       },
       2 * hexagon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshBuilder b;
    c.build(b);
    const MeshFilter::Mesh m = b.Take();
    // An empty mesh has no edges and would pass as watertight.
    ASSERT_FALSE(m.triangles.empty());
    EXPECT_EQ(m.colors.size(), m.vertices.size());
    std::string why;
    EXPECT_TRUE(Watertight(m, why)) << why;
    if (c.volume > 0) {
      EXPECT_NEAR(Volume(m), c.volume, 1e-3 * c.volume) << "faces looking inward, or missing";
    } else {
      EXPECT_GT(Volume(m), 0.1) << "faces looking inward";
    }
  }
}

TEST(MeshBuilder, EachPartKeepsItsColourAndACardIsSeenFromBothSides) {
  MeshBuilder b;
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  b.Prism({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0, 1, red, {blue});
  const MeshFilter::Mesh prism = b.Take();
  int blueFaces = 0;
  for (size_t k = 0; k + 2 < prism.triangles.size(); k += 3) {
    // The colour of a triangle's first corner stands for the whole face.
    const Color c = prism.colors[static_cast<size_t>(prism.triangles[k])];
    if (c == blue) {
      ++blueFaces;
      // Edge 0 runs along the bottom, y = 0: its faces look down.
      const Vector3 a = Corner(prism, k), p = Corner(prism, k + 1), q = Corner(prism, k + 2);
      EXPECT_LT(-Vector3::Cross(p - a, q - a).y, 0);
    }
  }
  EXPECT_EQ(blueFaces, 2) << "the bottom edge's two triangles, and nothing else";
  EXPECT_TRUE(b.mesh().vertices.empty()) << "Take leaves the builder empty";

  b.Card({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, red);
  const MeshFilter::Mesh card = b.Take();
  // Twelve indices are four triangles, two for each side of the quad.
  ASSERT_EQ(card.triangles.size(), 12u);
  float towards = 0, away = 0;
  for (size_t k = 0; k < card.triangles.size(); k += 3) {
    // The card lies in the plane z = 0, so the sign of z alone tells which side a face looks to.
    const float z = -Vector3::Cross(Corner(card, k + 1) - Corner(card, k), Corner(card, k + 2) - Corner(card, k)).z;
    (z > 0 ? towards : away) += 1;
  }
  EXPECT_EQ(towards, 2);
  EXPECT_EQ(away, 2);
}

}  // namespace
}  // namespace pc
