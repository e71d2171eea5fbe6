/*
 * Models the obstacles, flying props, people and gates from simple solids in code, without model
 * files. Each builder fills a MeshBuilder with coloured shapes, mostly placed as fractions of the
 * requested size, and hands the finished mesh back; Dress then puts it on an object and fits the
 * renderer's bounds. The origin matters, since an object moves and turns about it: some meshes are
 * centred on it, others hang below it. A pose set on the builder applies to the shapes after it,
 * so it is reset before shapes in the model's own frame follow.
 */
#include "scenes/PropModels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/MeshBuilder.h"

namespace pc::props {

namespace {

// A full turn in radians; the factor 57.29578 used further down converts radians to the degrees
// that Quaternion::Euler takes.
constexpr float kTau = 6.2831853f;
constexpr Color kSteel{0.55f, 0.57f, 0.6f, 1};
constexpr Color kDark{0.14f, 0.14f, 0.16f, 1};
constexpr Color kWarning{0.98f, 0.78f, 0.1f, 1};
constexpr Color kRed{0.85f, 0.12f, 0.1f, 1};
constexpr Color kWhite{0.95f, 0.95f, 0.95f, 1};
constexpr Color kCanopy{0.25f, 0.45f, 0.6f, 1};

// A flat plate whose outline (x, z) lies in the horizontal plane, `thickness` through y at height y.
void Plate(MeshBuilder& b, const std::vector<Vector2>& planform, float y, float thickness, Color color) {
  // The prism's outline is (z, y) across x: a quarter turn about z lays x along y and y along -x.
  std::vector<Vector2> outline;
  // The point x 2, z 5 goes in as (5, -2); the quarter turn then carries the -2 along y back to 2
  // along x, and the prism's depth becomes the plate's thickness.
  for (const Vector2& p : planform) outline.push_back({p.y, -p.x});
  b.SetPose({0, y, 0}, Quaternion::Euler({0, 0, 90}));
  b.Prism(outline, -thickness / 2, thickness / 2, color);
  b.ResetPose();
}

// Alternating bands of two colours round a box's sides, between heights y0 and y1.
void Bands(MeshBuilder& b, Vector3 size, float y0, float y1, int count, Color a, Color c) {
  for (int k = 0; k < count; ++k) {
    // The band's centre as a fraction of the side, from the middle: with 8 bands it runs from
    // -0.4375 to 0.4375 in steps of 0.125.
    const float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(count) - 0.5f;
    const Color color = k % 2 == 0 ? a : c;
    // Each band is a pair of bars right through the body, one showing on the z sides and one on
    // the x sides. They stand out by 0.01 and 0.015, so their faces do not lie in the plane of a
    // body of the same size and flicker.
    b.Box({t * size.x, (y0 + y1) / 2, 0}, {size.x / static_cast<float>(count), y1 - y0, size.z + 0.02f}, color);
    b.Box({0, (y0 + y1) / 2, t * size.z}, {size.x + 0.03f, y1 - y0, size.z / static_cast<float>(count)}, color);
  }
}

}  // namespace

// The origin is the axle, so turning the object swings the hammer. The head spans -0.5 to -0.28 of
// the height and the handle reaches down to -0.46, well inside it.
MeshFilter::Mesh Pendulum(Vector3 s) {
  MeshBuilder b;
  // A hammer on its axle: the handle from the hub down to a heavy head, a counterweight above.
  b.Box({0, -s.y * 0.1f, 0}, {s.x * 0.22f, s.y * 0.72f, s.z * 0.22f}, kSteel);
  b.BevelBox({0, -s.y * 0.39f, 0}, {s.x, s.y * 0.22f, s.z}, 0.08f, kRed);
  b.Box({0, -s.y * 0.39f, 0}, {s.x + 0.02f, s.y * 0.05f, s.z + 0.02f}, kWarning);
  b.Cylinder({0, s.y * 0.38f, 0}, s.x * 0.35f, s.z * 0.6f, 2, 12, kDark, kSteel);
  b.Cylinder({0, 0, 0}, s.x * 0.28f, s.z * 1.2f, 2, 12, kSteel, kDark);
  return b.Take();
}

MeshFilter::Mesh PendulumFrame(Vector3 s, float height) {
  MeshBuilder b;
  // The pendulum's axle ends at 0.6 of its depth, so legs 0.22 thick centred 0.25 further out
  // clear it. The feet go half a unit deeper than the height, which keeps them sunk in the ground.
  const float z = s.z * 0.6f + 0.25f, foot = -height - 0.5f;
  for (float side : {-1.0f, 1.0f}) {
    for (float lean : {-1.0f, 1.0f}) {
      // An A-frame each side, its legs apart at the ground.
      const float spread = std::max(height * 0.35f, 1.0f);
      const Vector3 top{0, 0.2f, side * z}, bottom{lean * spread, foot, side * z};
      const Vector3 mid = (top + bottom) * 0.5f;
      const float len = std::sqrt((top.x - bottom.x) * (top.x - bottom.x) + (top.y - bottom.y) * (top.y - bottom.y));
      // The lean from the vertical, in degrees; the box is built upright at the leg's middle and
      // turned by it. For height 4 the foot is 1.4 out and 4.7 down, about 16.6 degrees. The sign
      // follows the lean, so the two legs open apart.
      const float angle = std::atan2(bottom.x - top.x, top.y - bottom.y) * 57.29578f;
      b.SetPose(mid, Quaternion::Euler({0, 0, angle}));
      b.Box({0, 0, 0}, {0.22f, len, 0.22f}, kDark);
      b.ResetPose();
    }
  }
  // The bar passes the centre of each leg by 0.15 and so shows 0.04 beyond its outer face.
  b.Cylinder({0, 0, 0}, 0.12f, 2 * z + 0.3f, 2, 10, kSteel, kSteel);
  return b.Take();
}

MeshFilter::Mesh Rammer(Vector3 s) {
  MeshBuilder b;
  // The body is 2% smaller than asked, so the warning bands, built from the full size, stand out
  // from it.
  b.BevelBox({0, 0, 0}, s * 0.98f, std::min(s.y, s.z) * 0.12f, kSteel);
  Bands(b, s, s.y * 0.1f, s.y * 0.42f, 8, kWarning, kDark);
  return b.Take();
}

MeshFilter::Mesh SpringPlatform(Vector3 s) {
  MeshBuilder b;
  b.BevelBox({0, 0, 0}, s, std::min(s.y, s.z) * 0.2f, {0.95f, 0.55f, 0.1f, 1});
  Bands(b, s, -s.y * 0.15f, s.y * 0.15f, 10, kWarning, kDark);
  // The coil under the plate, rising out of the ground as the plate springs up.
  const float r = std::min(s.x, s.z) * 0.3f, pitch = 0.28f;
  // The core runs from the plate's underside to 2.4 below it, just past the coil's lowest piece at
  // about 2.34.
  b.Cylinder({0, -s.y / 2 - 1.2f, 0}, r * 0.35f, 2.4f, 1, 10, kDark, kDark);
  for (int level = 0; level < 8; ++level) {
    const float y = -s.y / 2 - 0.12f - pitch * static_cast<float>(level);
    for (int k = 0; k < 12; ++k) {
      const float a = kTau * (static_cast<float>(k) + 0.5f * static_cast<float>(level % 2)) / 12;
      // Each piece sits a twelfth of the pitch lower than the one before, so a turn ends close to
      // the height where the next begins. The turn by -a lays the box's long z side along the
      // circle.
      b.SetPose({std::cos(a) * r, y - pitch * static_cast<float>(k) / 12, std::sin(a) * r},
                Quaternion::Euler({0, -a * 57.29578f, 0}));
      // As long as its share of the circle plus 0.03, so neighbouring pieces overlap instead of
      // leaving gaps at the bends.
      b.Box({0, 0, 0}, {0.1f, 0.09f, kTau * r / 12 + 0.03f}, kSteel);
    }
  }
  b.ResetPose();
  return b.Take();
}

MeshFilter::Mesh SpinningBar(Vector3 s) {
  MeshBuilder b;
  // An odd count gives both ends the same red; with 7 pieces and a length of 7 the centres run
  // from -3 to 3.
  const int n = 7;
  for (int k = 0; k < n; ++k) {
    const float x = ((static_cast<float>(k) + 0.5f) / n - 0.5f) * s.x;
    b.BevelBox({x, 0, 0}, {s.x / n, s.y * 0.6f, s.z * 0.6f}, s.y * 0.12f, k % 2 == 0 ? kRed : kWhite);
  }
  b.Cylinder({0, 0, 0}, std::max(s.y, s.z) * 0.55f, s.y, 1, 14, kDark, kSteel);
  return b.Take();
}

// The origin is the post's top, and the post hangs from it, half a unit longer than the height so
// that its foot is buried.
MeshFilter::Mesh Post(float height, float radius) {
  MeshBuilder b;
  b.Cylinder({0, -(height + 0.5f) / 2, 0}, radius, height + 0.5f, 1, 10, kDark, kDark);
  return b.Take();
}

MeshFilter::Mesh Saucer(Vector3 s) {
  MeshBuilder b;
  // The smaller of the two widths gives the radius, so the round hull fits within both.
  const float R = std::min(s.x, s.z) / 2, h = s.y;
  // Each point is a radius and a height. The profile starts and ends at radius 0, which closes the
  // hull without separate caps.
  b.Lathe({0, 0, 0}, {{0, -0.5f * h}, {0.45f * R, -0.5f * h}, {R, -0.08f * h}, {R, 0.02f * h}, {0.5f * R, 0.22f * h}, {0, 0.22f * h}},
          24, {0.7f, 0.72f, 0.78f, 1});
  // The dome starts at 0.2 of the height, just under the hull's top at 0.22, so no gap shows; it
  // ends at 0.5, which makes the whole exactly as high as asked.
  b.Lathe({0, 0, 0}, {{0, 0.2f * h}, {0.42f * R, 0.2f * h}, {0.36f * R, 0.38f * h}, {0.2f * R, 0.48f * h}, {0, 0.5f * h}},
          16, {0.45f, 0.95f, 0.8f, 1});
  for (int k = 0; k < 12; ++k) {
    const float a = kTau * static_cast<float>(k) / 12;
    b.Box({std::cos(a) * R * 0.93f, -0.05f * h, std::sin(a) * R * 0.93f}, {0.22f, 0.12f, 0.22f}, {1, 0.85f, 0.2f, 1});
  }
  // Centred on the underside, the disc shows half its 0.04 thickness below the hull.
  b.Cylinder({0, -0.5f * h, 0}, 0.3f * R, 0.04f, 1, 16, {0.55f, 1, 0.6f, 1}, {0.55f, 1, 0.6f, 1});
  return b.Take();
}

// The nose points along +z. The cabin spans -0.09 to 0.33 of the length and the tail boom -0.51 to
// -0.09, so they meet exactly; changing the length or place of one means changing the other.
MeshFilter::Mesh Helicopter(Vector3 s) {
  MeshBuilder b;
  const Color body{0.12f, 0.2f, 0.45f, 1};
  b.BevelBox({0, 0, s.z * 0.12f}, {s.x * 0.7f, s.y * 0.72f, s.z * 0.42f}, s.y * 0.2f, body);
  // Slightly wider than the cabin, the stripe shows on both sides, while its shorter length keeps
  // its ends inside the body.
  b.Box({0, -s.y * 0.05f, s.z * 0.12f}, {s.x * 0.71f, s.y * 0.1f, s.z * 0.36f}, kWhite);
  // The glass nose.
  b.Prism({{s.z * 0.33f, -s.y * 0.3f}, {s.z * 0.46f, -s.y * 0.15f}, {s.z * 0.42f, s.y * 0.18f}, {s.z * 0.3f, s.y * 0.33f}},
          -s.x * 0.33f, s.x * 0.33f, kCanopy);
  b.Box({0, s.y * 0.1f, -s.z * 0.3f}, {s.x * 0.14f, s.y * 0.16f, s.z * 0.42f}, body);
  b.Prism({{-s.z * 0.5f, s.y * 0.05f}, {-s.z * 0.42f, s.y * 0.05f}, {-s.z * 0.47f, s.y * 0.5f}, {-s.z * 0.52f, s.y * 0.5f}},
          -0.04f, 0.04f, body);
  // Two thin bars crossed in the plane of y and z make the tail rotor, set to one side of the fin.
  b.Box({s.x * 0.1f, s.y * 0.3f, -s.z * 0.48f}, {0.03f, s.y * 0.45f, 0.08f}, kDark);
  b.Box({s.x * 0.1f, s.y * 0.3f, -s.z * 0.48f}, {0.03f, 0.08f, s.y * 0.45f}, kDark);
  for (float side : {-1.0f, 1.0f}) {
    b.Box({side * s.x * 0.36f, -s.y * 0.47f, s.z * 0.1f}, {0.08f, 0.07f, s.z * 0.55f}, kDark);
    for (float along : {-0.12f, 0.3f}) {
      // The struts span -0.48 to -0.28 of the height, from the skids up into the cabin, whose
      // underside is at -0.36.
      b.Box({side * s.x * 0.32f, -s.y * 0.38f, s.z * along}, {0.06f, s.y * 0.2f, 0.06f}, kDark);
    }
  }
  // The mast starts at 0.32 of the height, inside the cabin that ends at 0.36. The blades are not
  // part of this mesh; Rotor builds them as one that can turn by itself.
  b.Cylinder({0, s.y * 0.42f, s.z * 0.12f}, 0.1f, s.y * 0.2f, 1, 8, kSteel, kSteel);
  return b.Take();
}

MeshFilter::Mesh Rotor(float span) {
  MeshBuilder b;
  // Two bars cross at the hub, each a full span from tip to tip, so the swept radius is half the
  // span.
  b.Box({0, 0.05f, 0}, {0.32f, 0.04f, span}, kDark);
  b.Box({0, 0.05f, 0}, {span, 0.04f, 0.32f}, kDark);
  b.Cylinder({0, 0.05f, 0}, 0.22f, 0.16f, 1, 10, kSteel, kSteel);
  return b.Take();
}

MeshFilter::Mesh Jet(Vector3 s) {
  MeshBuilder b;
  const Color hull{0.6f, 0.63f, 0.68f, 1};
  // The fuselage along z, turned from the lathe's y axis.
  b.SetPose({0, 0, 0}, Quaternion::Euler({90, 0, 0}));
  const float r = 0.3f * s.y;
  // The turn carries the lathe's height onto z, so the last point is the nose at +0.5 of the
  // length and the first the flat tail at -0.5.
  b.Lathe({0, 0, 0}, {{0, -0.5f * s.z}, {0.75f * r, -0.5f * s.z}, {r, -0.35f * s.z}, {r, 0.2f * s.z}, {0.55f * r, 0.38f * s.z}, {0, 0.5f * s.z}},
          12, hull);
  b.ResetPose();
  b.BevelBox({0, 0.7f * r, 0.22f * s.z}, {1.1f * r, 0.8f * r, 0.22f * s.z}, 0.3f * r, kCanopy);
  Plate(b, {{-0.5f * s.x, -0.3f * s.z}, {-0.5f * s.x, -0.2f * s.z}, {0, 0.15f * s.z}, {0.5f * s.x, -0.2f * s.z}, {0.5f * s.x, -0.3f * s.z}},
        -0.1f * r, 0.12f, hull);
  Plate(b, {{-0.22f * s.x, -0.5f * s.z}, {-0.22f * s.x, -0.43f * s.z}, {0, -0.3f * s.z}, {0.22f * s.x, -0.43f * s.z}, {0.22f * s.x, -0.5f * s.z}},
        0.2f * r, 0.08f, hull);
  // The fin's foot is at half the fuselage radius, inside the hull, so no gap opens where the tail
  // narrows to 0.75 of that radius.
  b.Prism({{-0.5f * s.z, 0.5f * r}, {-0.28f * s.z, 0.5f * r}, {-0.44f * s.z, 0.5f * s.y}, {-0.5f * s.z, 0.5f * s.y}}, -0.05f,
          0.05f, hull);
  for (float side : {-1.0f, 1.0f}) {
    b.Box({side * 0.33f * s.x, -0.1f * r, -0.22f * s.z}, {0.05f, 0.1f, 0.1f * s.z}, kRed);  // wing-tip lights
  }
  // The glowing exhaust is a little narrower than the tail and centred on its end, so half its
  // thickness sticks out.
  b.Cylinder({0, 0, -0.5f * s.z}, 0.7f * r, 0.05f, 2, 12, {1, 0.55f, 0.15f, 1}, {1, 0.55f, 0.15f, 1});
  return b.Take();
}

MeshFilter::Mesh Propeller(Vector3 s) {
  MeshBuilder b;
  const Color blade{0.82f, 0.82f, 0.85f, 1};
  // The hub grows with the blade's depth but never falls below a radius of 0.3, so thin blades
  // still get a visible centre.
  const float hub = std::max(s.z * 0.6f, 0.3f);
  for (float side : {-1.0f, 1.0f}) {
    std::vector<Vector2> planform = {{side * hub * 0.8f, -0.5f * s.z}, {side * 0.5f * s.x, -0.22f * s.z},
                                     {side * 0.5f * s.x, 0.18f * s.z}, {side * hub * 0.8f, 0.5f * s.z}};
    Plate(b, planform, 0, s.y * 0.5f, blade);
    // The red tip covers 0.42 to 0.5 of the width and is a little thicker than the blade, so its
    // colour lies on top.
    b.Box({side * 0.46f * s.x, 0, 0}, {0.08f * s.x, s.y * 0.55f, 0.42f * s.z}, kRed);
  }
  b.Cylinder({0, 0, 0}, hub, s.y, 1, 14, kDark, kDark);
  b.Lathe({0, s.y / 2, 0}, {{0, 0}, {hub * 0.8f, 0}, {hub * 0.5f, hub * 0.5f}, {0, hub * 0.8f}}, 12, kRed);
  return b.Take();
}

// Legs, torso and head are separate meshes, each around its own origin with its own size; give all
// three the same look to get one matching person.
MeshFilter::Mesh Person(PersonPart part, Vector3 s, int look) {
  static constexpr Color kShirts[] = {{0.85f, 0.2f, 0.2f, 1},  {0.2f, 0.5f, 0.85f, 1}, {0.95f, 0.75f, 0.2f, 1},
                                      {0.3f, 0.65f, 0.3f, 1},  {0.92f, 0.92f, 0.9f, 1}, {0.6f, 0.3f, 0.7f, 1}};
  static constexpr Color kTrousers[] = {{0.15f, 0.2f, 0.4f, 1}, {0.32f, 0.26f, 0.2f, 1}, {0.2f, 0.2f, 0.22f, 1}};
  static constexpr Color kSkins[] = {{0.95f, 0.78f, 0.62f, 1}, {0.76f, 0.56f, 0.4f, 1}, {0.45f, 0.32f, 0.22f, 1}};
  static constexpr Color kHair[] = {{0.15f, 0.1f, 0.05f, 1}, {0.55f, 0.35f, 0.15f, 1}, {0.08f, 0.08f, 0.08f, 1},
                                    {0.85f, 0.75f, 0.45f, 1}};
  // A negative look counts as 0, and a large one wraps round. The lists advance at different
  // rates: look 7 takes shirt 1, trousers 1, skin 0 and hair 2, and the whole combination repeats
  // after 12.
  const size_t k = static_cast<size_t>(std::max(look, 0));
  const Color shirt = kShirts[k % std::size(kShirts)], trousers = kTrousers[k % std::size(kTrousers)];
  const Color skin = kSkins[(k / 2) % std::size(kSkins)], hair = kHair[(k / 3) % std::size(kHair)];
  MeshBuilder b;
  switch (part) {
    case PersonPart::Legs:
      for (float side : {-1.0f, 1.0f}) {
        // The trousers end at -0.4 of the height, just where the shoes begin. The shoes are
        // shifted towards +z, the way the person faces.
        b.Box({side * s.x * 0.24f, s.y * 0.05f, 0}, {s.x * 0.42f, s.y * 0.9f, s.z * 0.72f}, trousers);
        b.Box({side * s.x * 0.24f, -s.y * 0.45f, s.z * 0.12f}, {s.x * 0.44f, s.y * 0.1f, s.z * 0.95f}, kDark);
      }
      break;
    case PersonPart::Torso:
      b.BevelBox({0, 0, 0}, {s.x * 0.84f, s.y, s.z * 0.86f}, s.z * 0.15f, shirt);
      for (float side : {-1.0f, 1.0f}) {
        b.Box({side * s.x * 0.56f, -s.y * 0.02f, 0}, {s.x * 0.24f, s.y * 0.85f, s.z * 0.46f}, shirt);
        b.Box({side * s.x * 0.56f, -s.y * 0.5f, 0}, {s.x * 0.2f, s.y * 0.16f, s.z * 0.36f}, skin);
      }
      // The neck starts inside the torso and rises to 0.6 of its height, past the torso's own top
      // at 0.5, to bridge to a head placed above.
      b.Box({0, s.y * 0.54f, 0}, {s.x * 0.24f, s.y * 0.12f, s.z * 0.4f}, skin);
      break;
    case PersonPart::Head: {
      // The head is sized by its height alone; the other two sizes are not used.
      const float r = s.y / 2;
      b.Lathe({0, 0, 0}, {{0, -r}, {0.7f * r, -0.88f * r}, {r, -0.15f * r}, {0.95f * r, 0.4f * r}, {0.62f * r, 0.88f * r}, {0, r}},
              12, skin);
      // The hair covers the skull from 0.44 of the radius upwards and is shifted back, which
      // leaves the face and the eyes below it free.
      b.Box({0, 0.72f * r, -0.1f * r}, {1.9f * r, 0.56f * r, 1.8f * r}, hair);
      for (float side : {-1.0f, 1.0f}) b.Box({side * 0.36f * r, 0.15f * r, 0.92f * r}, {0.22f * r, 0.22f * r, 0.12f * r}, kDark);
      break;
    }
  }
  return b.Take();
}

MeshFilter::Mesh GlassFrame(int columns, int rows) {
  MeshBuilder b;
  // The panes are one unit square, with the lowest row centred on y 0, so the glass spans -0.5 to
  // the row count less 0.5. For 4 columns and 3 rows the top is 2.5 and the posts' inner faces
  // stand at -2 and 2.
  const float w = static_cast<float>(columns), top = static_cast<float>(rows) - 0.5f;
  // The posts run from 3 units below the origin up to the glass's top, so the frame stands on
  // legs.
  for (float side : {-1.0f, 1.0f}) b.Box({side * (w / 2 + 0.1f), (top - 3.0f) / 2, 0}, {0.2f, top + 3.0f, 0.25f}, kSteel);
  b.Box({0, top + 0.08f, 0}, {w + 0.4f, 0.16f, 0.25f}, kSteel);
  b.Box({0, -0.58f, 0}, {w + 0.4f, 0.16f, 0.25f}, kSteel);
  return b.Take();
}

MeshFilter::Mesh FinishGate(Vector3 s) {
  MeshBuilder b;
  // The posts stand half a unit outside the asked width, which leaves the full passage free
  // between them.
  const float half = s.x / 2 + 0.5f, top = s.y + 0.5f;
  for (float side : {-1.0f, 1.0f}) {
    b.Box({side * half, (top - 1.0f) / 2, 0}, {0.45f, top + 1.0f, 0.45f}, kWhite);
    b.Box({side * half, 0.6f, 0}, {0.5f, 1.2f, 0.5f}, kRed);
  }
  // The chequered banner across the top.
  const float square = 0.5f;
  // Rounded up, so the banner never ends short of the posts' centres: a width of 9.2 gives 10.2 /
  // 0.5, hence 21 squares starting at -5.25.
  const int count = static_cast<int>(std::ceil(2 * half / square));
  const float start = -static_cast<float>(count) * square / 2;
  for (int row = 0; row < 2; ++row) {
    for (int k = 0; k < count; ++k) {
      // Adding the row shifts the second row's colours by one square, which makes a chequer rather
      // than stripes.
      const Color c = (k + row) % 2 == 0 ? kDark : kWhite;
      b.Box({start + (static_cast<float>(k) + 0.5f) * square, top - 0.25f - square * static_cast<float>(row), 0},
            {square, square, 0.2f}, c);
    }
  }
  return b.Take();
}

// Takes over the mesh and adds a MeshFilter on every call, but reuses a Renderer the object
// already has. The bounds are measured first, because the mesh is moved away afterwards.
void Dress(GameObject& go, MeshFilter::Mesh mesh) {
  Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const Vector3& v : mesh.vertices) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  go.AddComponent<MeshFilter>()->lods.push_back(std::move(mesh));
  auto* r = go.GetComponent<Renderer>();
  if (!r) r = go.AddComponent<Renderer>();
  r->material.clear();  // the model's own colours
  // An empty mesh leaves lo above hi; the renderer then keeps its bounds instead of getting a huge
  // negative size.
  if (lo.x <= hi.x) {
    r->localCenter = (lo + hi) * 0.5f;
    r->localSize = hi - lo;
  }
}

}  // namespace pc::props
