#include "scenes/CarModels.h"

#include <algorithm>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/MeshBuilder.h"

namespace pc {

namespace {

// A style's heights above the ground (metres) and where its cabin stands along the car (fractions of
// its length from the middle, forward positive; the screens' runs as fractions of the length too).
struct Style {
  float sill, belt, roof, noseDrop;
  float cabinFront, cabinRear, screen, rearScreen;
  bool spoiler;
};

Style StyleOf(const std::string& name) {
  if (name == "coupe") return {0.28f, 0.82f, 1.30f, 0.14f, 0.05f, -0.30f, 0.15f, 0.17f, false};
  if (name == "estate") return {0.30f, 0.90f, 1.48f, 0.10f, 0.14f, -0.46f, 0.13f, 0.03f, false};
  if (name == "sport") return {0.26f, 0.80f, 1.28f, 0.14f, 0.12f, -0.28f, 0.16f, 0.12f, true};
  if (name == "suv") return {0.44f, 1.12f, 1.86f, 0.06f, 0.17f, -0.45f, 0.10f, 0.03f, false};
  if (name == "super") return {0.22f, 0.66f, 1.10f, 0.24f, 0.14f, -0.26f, 0.18f, 0.10f, true};
  return {0.30f, 0.88f, 1.42f, 0.12f, 0.14f, -0.30f, 0.13f, 0.10f, false};
}

constexpr Color kGlass{0.1f, 0.14f, 0.2f, 1};
constexpr Color kTrim{0.12f, 0.12f, 0.13f, 1};
constexpr Color kHeadlight{1.0f, 0.97f, 0.82f, 1};
constexpr Color kTaillight{0.85f, 0.05f, 0.05f, 1};
constexpr Color kTyre{0.07f, 0.07f, 0.08f, 1};
constexpr Color kRim{0.8f, 0.81f, 0.84f, 1};
constexpr Color kSpoke{0.3f, 0.31f, 0.33f, 1};

}  // namespace

float WheelOutset(const CarModel& car) {
  // The tyres stand out past the body's sides, so that the chase camera behind sees them.
  return std::max(0.0f, car.size.x / 2 + 0.06f - car.wheelWidth / 2 - car.halfTrack);
}

MeshFilter::Mesh CarWheelMesh(float radius, float width, float side, float outset) {
  MeshBuilder b;
  const float s = side < 0 ? -1.0f : 1.0f, x = s * outset;
  b.Cylinder({x, 0, 0}, radius, width, 0, 18, kTyre, kTyre);
  const float face = x + s * (width / 2 - 0.01f);
  b.Cylinder({face, 0, 0}, radius * 0.64f, 0.04f, 0, 18, kRim, kRim);
  b.Cylinder({face + s * 0.01f, 0, 0}, radius * 0.16f, 0.05f, 0, 10, kSpoke, kSpoke);
  // Five spokes across the rim show it turning.
  for (int i = 0; i < 5; ++i) {
    b.SetPose({face, 0, 0}, Quaternion::AngleAxis(72.0f * static_cast<float>(i), {1, 0, 0}));
    b.Box({s * 0.024f, radius * 0.36f, 0}, {0.012f, radius * 0.44f, radius * 0.13f}, kSpoke);
  }
  return b.Take();
}

MeshFilter::Mesh CarBodyMesh(const CarModel& car, bool wheels) {
  const Style st = StyleOf(car.style);
  // The body is a little narrower than the car's box, which the tyres fill to its sides.
  const float W = car.size.x - 0.08f, L = car.size.z, L2 = L / 2, g = car.groundY;
  const float sill = g + st.sill, belt = g + st.belt, roof = g + st.roof;
  const float noseTop = belt - st.noseDrop, bootTop = belt - 0.04f;
  const Color paint = car.paint;
  MeshBuilder b;

  // The lower body: bumpers' line, bonnet sloping to the nose, boot.
  const std::vector<Vector2> lower = {{-L2, sill + 0.08f},       {-L2 + 0.12f, sill}, {L2 - 0.12f, sill},
                                      {L2, sill + 0.1f},         {L2, noseTop},       {L2 - 0.35f, belt},
                                      {-L2 + 0.2f, belt},        {-L2, bootTop}};
  // The floor pan too is painted: a car seen from below, in the shade of its own body, still reads as itself.
  b.Prism(lower, -W / 2, W / 2, paint);

  // The cabin: windscreen, roof, rear window; its sides are the side windows.
  const float zf = st.cabinFront * L, zr = st.cabinRear * L;
  const float screenTop = zf - st.screen * L, rearTop = std::min(zr + st.rearScreen * L, screenTop - 0.3f);
  const float cabin = W * 0.43f;
  b.Prism({{zr, belt}, {zf, belt}, {screenTop, roof}, {rearTop, roof}}, -cabin, cabin, kGlass,
          {paint, kGlass, paint, kGlass});
  // Pillars framing the windows, a hair outside the glass.
  const float pillar = 0.07f;
  for (float side : {-1.0f, 1.0f}) {
    const float x0 = side * (cabin - 0.03f), x1 = side * (cabin + 0.012f);
    const float lo = std::min(x0, x1), hi = std::max(x0, x1);
    b.Prism({{zf, belt}, {zf - 0.09f, belt}, {screenTop - 0.09f, roof}, {screenTop, roof}}, lo, hi, paint);
    b.Prism({{zr, belt}, {zr + 0.1f, belt}, {rearTop + 0.1f, roof}, {rearTop, roof}}, lo, hi, paint);
    b.Box({side * cabin, (belt + roof) / 2, (screenTop + rearTop) / 2 - 0.05f}, {0.024f, roof - belt, pillar * 1.4f},
          paint);
    // The roof's edge and the window's sill.
    b.Box({side * cabin, roof - 0.03f, (screenTop + rearTop) / 2}, {0.024f, 0.06f, screenTop - rearTop}, paint);
    b.Box({side * (W / 2 + 0.06f), belt + 0.05f, zf - 0.08f}, {0.12f, 0.08f, 0.14f}, paint);  // mirror
  }

  // Bumpers, grille and lights.
  b.BevelBox({0, sill + 0.13f, L2 + 0.03f}, {W * 0.96f, 0.2f, 0.12f}, 0.03f, kTrim);
  b.BevelBox({0, sill + 0.13f, -L2 - 0.03f}, {W * 0.96f, 0.2f, 0.12f}, 0.03f, kTrim);
  b.Box({0, noseTop - 0.13f, L2 + 0.006f}, {W * 0.3f, 0.12f, 0.03f}, kTrim);
  for (float side : {-1.0f, 1.0f}) {
    b.Box({side * W * 0.33f, noseTop - 0.1f, L2 + 0.008f}, {W * 0.22f, 0.1f, 0.04f}, kHeadlight);
    b.Box({side * W * 0.35f, bootTop - 0.1f, -L2 - 0.008f}, {W * 0.2f, 0.1f, 0.04f}, kTaillight);
  }
  if (st.spoiler) {
    b.BevelBox({0, bootTop + 0.2f, -L2 + 0.2f}, {W * 0.9f, 0.05f, 0.32f}, 0.015f, paint);
    for (float side : {-1.0f, 1.0f}) b.Box({side * W * 0.3f, bootTop + 0.1f, -L2 + 0.22f}, {0.05f, 0.2f, 0.1f}, kTrim);
  }

  if (car.police) {
    // The doors' panel and a stripe along the sides, proud of the body by a centimetre.
    b.Box({0, (sill + belt) / 2 + 0.03f, (zf + zr) / 2}, {W + 0.02f, (belt - sill) * 0.62f, (zf - zr) * 0.92f},
          car.livery);
    b.Box({0, belt - 0.1f, 0}, {W + 0.03f, 0.06f, L * 0.9f}, car.stripe);
    // The livery's band across the boot, between the tail lights, as the chase camera sees the car.
    b.Box({0, bootTop - 0.1f, -L2 - 0.006f}, {W * 0.42f, 0.1f, 0.03f}, car.livery);
    b.Box({0, bootTop - 0.1f, -L2 - 0.01f}, {W * 0.42f, 0.03f, 0.03f}, car.stripe);
    // The light bar across the roof: red on the driver's side, blue on the other.
    const float barZ = (screenTop + rearTop) / 2;
    b.BevelBox({0, roof + 0.04f, barZ}, {W * 0.56f, 0.08f, 0.28f}, 0.02f, kTrim);
    b.BevelBox({-W * 0.14f, roof + 0.12f, barZ}, {W * 0.26f, 0.1f, 0.22f}, 0.03f, {0.95f, 0.08f, 0.08f, 1});
    b.BevelBox({W * 0.14f, roof + 0.12f, barZ}, {W * 0.26f, 0.1f, 0.22f}, 0.03f, {0.1f, 0.3f, 1.0f, 1});
  }

  if (wheels) {
    const float outset = WheelOutset(car);
    for (int i = 0; i < 4; ++i) {
      const float side = i % 2 == 0 ? -1.0f : 1.0f;
      const MeshFilter::Mesh wheel = CarWheelMesh(car.wheelRadius, car.wheelWidth, side, outset);
      b.Append(wheel, {side * car.halfTrack, g + car.wheelRadius, i < 2 ? car.frontZ : car.rearZ});
    }
  }
  return b.Take();
}

void DressCar(GameObject& car, const CarModel& model, bool wheels) {
  auto* mesh = car.AddComponent<MeshFilter>();
  mesh->lods.push_back(CarBodyMesh(model, wheels));
  auto* r = car.AddComponent<Renderer>();
  const float top = model.groundY + StyleOf(model.style).roof + 0.2f;
  r->localCenter = {0, (model.groundY + top) / 2, 0};
  r->localSize = {model.size.x + 0.3f, top - model.groundY, model.size.z + 0.1f};
}

GameObject* AddWheel(GameObject& car, const CarModel& model, int wheel, const char* name) {
  const float side = wheel % 2 == 0 ? -1.0f : 1.0f, outset = WheelOutset(model);
  GameObject* w = GameObject::Create(name, &car);
  w->transform().setLocalPosition(
      {side * model.halfTrack, model.groundY + model.wheelRadius, wheel < 2 ? model.frontZ : model.rearZ});
  w->AddComponent<MeshFilter>()->lods.push_back(CarWheelMesh(model.wheelRadius, model.wheelWidth, side, outset));
  auto* look = w->AddComponent<Renderer>();
  look->localCenter = {side * outset, 0, 0};
  look->localSize = {model.wheelWidth + 0.1f, 2 * model.wheelRadius, 2 * model.wheelRadius};
  return w;
}

}  // namespace pc
