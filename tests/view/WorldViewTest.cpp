// The world view's screen rectangles, worked out without a window: where a
// shape is seen and where its shadow can fall on a surface. A surface samples
// the sun's map only inside them, so they must hold every pixel a shadow
// darkens (else it is cut off) and little more (else the map is read for
// nothing).

#include <gtest/gtest.h>

#include <algorithm>

#include <glm/glm.hpp>

#include "platform/view/WorldView.h"

namespace pc {
namespace {

constexpr int kWidth = 1280, kHeight = 720;
using PixelRect = WorldView::PixelRect;

// A chase camera's view: 2 m up, looking along +z and a little down.
glm::mat4 ChaseView() {
  WorldScene scene;
  scene.camera.position = {0, 2, 0};
  scene.camera.rotation = Quaternion::Euler({10, 0, 0});
  return WorldView::ViewProjection(scene, kWidth, kHeight);
}

// Where a point lands on the window, or false behind the near plane.
bool Pixel(const glm::mat4& viewProj, glm::vec3 p, glm::vec2& out) {
  const glm::vec4 clip = viewProj * glm::vec4(p, 1);
  if (clip.w < 0.3f) return false;
  out = {(clip.x / clip.w * 0.5f + 0.5f) * kWidth, (clip.y / clip.w * 0.5f + 0.5f) * kHeight};
  return true;
}

// Inside the rectangle, or off the window where the rectangle reaches its edge.
bool Holds(const PixelRect& r, glm::vec2 p) {
  return (p.x >= r.x0 || r.x0 == 0) && (p.x <= r.x1 || r.x1 == kWidth) && (p.y >= r.y0 || r.y0 == 0) &&
         (p.y <= r.y1 || r.y1 == kHeight);
}

glm::vec3 Lerp3(const float box[6], float u, float v, float w) {
  return {box[0] + (box[3] - box[0]) * u, box[1] + (box[4] - box[1]) * v, box[2] + (box[5] - box[2]) * w};
}

TEST(WorldViewRectsTest, AShapeReachingBackPastTheEyeCountsOnlyWhatLiesInFront) {
  const glm::mat4 vp = ChaseView();
  // A road deck under the camera, from 20 m behind it to 40 m ahead.
  const float road[6] = {-4, -0.2f, -20, 4, 0, 40};
  glm::vec3 corners[8];
  for (int c = 0; c < 8; ++c) corners[c] = Lerp3(road, c & 1 ? 1.0f : 0.0f, c & 2 ? 1.0f : 0.0f, c & 4 ? 1.0f : 0.0f);
  const PixelRect r = WorldView::RectOf(vp, corners, 8, kWidth, kHeight);
  ASSERT_FALSE(r.empty());
  // It lies below the horizon (the middle of a level view): the window above it is not the road's.
  EXPECT_LT(r.y1, kHeight * 0.62) << "the whole window, as if the part behind the eye were seen";
  int seen = 0;
  for (float u = 0; u <= 1; u += 0.05f) {
    for (float w = 0; w <= 1; w += 0.02f) {
      for (float v : {0.0f, 1.0f}) {
        glm::vec2 p;
        if (!Pixel(vp, Lerp3(road, u, v, w), p)) continue;
        ++seen;
        EXPECT_TRUE(Holds(r, p)) << "a seen point of the road at (" << p.x << ", " << p.y << ") lies outside";
      }
    }
  }
  EXPECT_GT(seen, 100);
  // Wholly behind the eye, nothing of it is drawn.
  for (glm::vec3& c : corners) c.z = std::min(c.z, -1.0f);
  EXPECT_TRUE(WorldView::RectOf(vp, corners, 8, kWidth, kHeight).empty());
}

TEST(WorldViewRectsTest, AShadowOnASurfaceHoldsEveryShadedPointAndLittleMore) {
  const glm::mat4 vp = ChaseView();
  const glm::vec3 sun = glm::normalize(glm::vec3(-0.4f, -1.0f, 0.3f));
  // A car 10 m ahead on a road deck whose top is at 0; under it all, a hillside going 30 m down.
  const float car[6] = {-1, 0, 10, 1, 1.5f, 14.5f};
  const float road[6] = {-5, -0.2f, 0, 5, 0, 60};
  const PixelRect r = WorldView::ShadowOn(car, road, sun, vp, kWidth, kHeight);
  ASSERT_FALSE(r.empty());
  // Every point of the car throws its shadow onto the deck's top: each one must lie inside.
  for (float u = 0; u <= 1; u += 0.1f) {
    for (float v = 0; v <= 1; v += 0.1f) {
      for (float w = 0; w <= 1; w += 0.1f) {
        const glm::vec3 p = Lerp3(car, u, v, w);
        const glm::vec3 onDeck = p + sun * (p.y / -sun.y);
        glm::vec2 at;
        ASSERT_TRUE(Pixel(vp, onDeck, at));
        EXPECT_TRUE(Holds(r, at)) << "the shadow at (" << at.x << ", " << at.y << ") is cut off";
      }
    }
  }
  // And no more than the car and its shadow over the deck's depth: not swept down to the hillside's foot.
  const float shift = (1.5f + 0.2f) / -sun.y;
  const float expected[6] = {car[0] + sun.x * shift, road[1], car[2], car[3], car[4], car[5] + sun.z * shift};
  glm::vec3 corners[8];
  for (int c = 0; c < 8; ++c) {
    corners[c] = Lerp3(expected, c & 1 ? 1.0f : 0.0f, c & 2 ? 1.0f : 0.0f, c & 4 ? 1.0f : 0.0f);
  }
  const PixelRect bound = WorldView::RectOf(vp, corners, 8, kWidth, kHeight);
  EXPECT_GE(r.x0, bound.x0 - 1);
  EXPECT_GE(r.y0, bound.y0 - 1);
  EXPECT_LE(r.x1, bound.x1 + 1);
  EXPECT_LE(r.y1, bound.y1 + 1);
}

TEST(WorldViewRectsTest, OnASquareOfGroundTheShadowCountsOnlyTheHeightsUnderIt) {
  const glm::mat4 vp = ChaseView();
  const glm::vec3 sun = glm::normalize(glm::vec3(-0.4f, -1.0f, 0.3f));
  const float car[6] = {-1, 0, 10, 1, 1.5f, 14.5f};
  // A square of ground from a hill 6 m up to a chasm 30 m down on its far side, flat around the car.
  WorldView::Heights ground;
  ground.x0 = -32, ground.z0 = 0, ground.x1 = 32, ground.z1 = 64;
  constexpr int n = WorldView::Heights::kCells;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const bool hillside = i == n - 1;
      ground.low[j * n + i] = hillside ? -30.0f : -0.15f;
      ground.high[j * n + i] = hillside ? 6.0f : -0.15f;
    }
  }
  // Placed 1 m down, and 8 m along z: its box in the world, and the flat part at -1.15.
  const glm::vec3 offset(0, -1, 8);
  const float square[6] = {-32, -31, 8, 32, 5, 72};
  float moved[6];
  std::copy(std::begin(car), std::end(car), moved);
  moved[1] -= 1, moved[4] -= 1;
  const PixelRect wide = WorldView::ShadowOn(moved, square, sun, vp, kWidth, kHeight);
  const PixelRect r = WorldView::ShadowOn(moved, square, sun, vp, kWidth, kHeight, &ground, offset);
  ASSERT_FALSE(r.empty());
  const float floorY = -1.15f;
  for (float u = 0; u <= 1; u += 0.1f) {
    for (float v = 0; v <= 1; v += 0.1f) {
      for (float w = 0; w <= 1; w += 0.1f) {
        const glm::vec3 p = Lerp3(moved, u, v, w);
        glm::vec2 at;
        if (!Pixel(vp, p + sun * ((p.y - floorY) / -sun.y), at)) continue;
        EXPECT_TRUE(Holds(r, at)) << "the shadow at (" << at.x << ", " << at.y << ") is cut off";
      }
    }
  }
  // Only the flat ground's few centimetres are swept, not the square's 36 m from chasm to hilltop.
  const long area = static_cast<long>(r.x1 - r.x0) * (r.y1 - r.y0);
  EXPECT_LT(area, static_cast<long>(wide.x1 - wide.x0) * (wide.y1 - wide.y0) / 3);
}

TEST(WorldViewRectsTest, NoShadowFallsWhereTheLightCannotCarryIt) {
  const glm::mat4 vp = ChaseView();
  const glm::vec3 sun = glm::normalize(glm::vec3(-0.4f, -1.0f, 0.3f));
  const float car[6] = {-1, 0, 10, 1, 1.5f, 14.5f};
  struct Case {
    const char* what;
    float surface[6];
  } cases[] = {
      {"a roof above the car", {-5, 3, 0, 5, 3.2f, 60}},
      {"ground on the sunny side, beyond the car's right", {4, -0.2f, 0, 20, 0, 60}},
      {"ground behind it, away from the light", {-5, -0.2f, 0, 5, 0, 9}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(WorldView::ShadowOn(car, c.surface, sun, vp, kWidth, kHeight).empty()) << c.what;
  }
}

}  // namespace
}  // namespace pc
