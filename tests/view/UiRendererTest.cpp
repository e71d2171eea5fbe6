// The screens' triangles are drawn in runs that read the font atlas or do not:
// a triangle reads no texture only when all its corners sit on the white
// texel, and the runs keep the draw order, so what is drawn later stays on top.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/view/UiRenderer.h"

namespace pc {
namespace {

constexpr float kWhiteU = 0.25f, kWhiteV = 0.75f;

struct Corner {
  float u, v;
};
constexpr Corner kWhite{kWhiteU, kWhiteV};
constexpr Corner kGlyph{0.5f, 0.125f};
constexpr Corner kNearWhite{kWhiteU, kWhiteV + 1e-6f};

using Runs = std::vector<UiRenderer::Run>;

Runs Split(const std::vector<Corner>& corners, const std::vector<uint16_t>& indices) {
  Runs runs{{99, 99, true}};  // left over from a command before
  UiRenderer::SplitRuns(&corners[0].u, sizeof(Corner), indices.data(), static_cast<uint32_t>(indices.size()), kWhiteU,
                        kWhiteV, runs);
  return runs;
}

}  // namespace

void PrintTo(const UiRenderer::Run& r, std::ostream* os) {
  *os << "{" << r.first << ", " << r.count << (r.textured ? ", textured}" : ", flat}");
}

namespace {

TEST(UiRendererTest, TrianglesGoInRunsThatReadTheTextureOnlyWhereACornerIsOffTheWhiteTexel) {
  // Vertices 0-3 a panel, 4-7 a glyph's quad, 8 a corner just off the white texel.
  const std::vector<Corner> corners = {kWhite, kWhite, kWhite, kWhite, kGlyph, kGlyph,
                                       kGlyph, kGlyph, kNearWhite};
  struct Case {
    const char* what;
    std::vector<uint16_t> indices;
    Runs runs;
  };
  const Case cases[] = {
      {"nothing to draw", {}, {}},
      {"a panel alone", {0, 1, 2, 0, 2, 3}, {{0, 6, false}}},
      {"a glyph alone", {4, 5, 6, 4, 6, 7}, {{0, 6, true}}},
      {"a panel, a glyph over it, a panel over that",
       {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 0, 1, 2},
       {{0, 6, false}, {6, 6, true}, {12, 3, false}}},
      {"one corner of three off the white texel", {0, 1, 4, 0, 1, 2}, {{0, 3, true}, {3, 3, false}}},
      {"a corner a hair off the white texel", {0, 1, 8}, {{0, 3, true}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(corners, c.indices), c.runs) << c.what;
}

}  // namespace
}  // namespace pc
