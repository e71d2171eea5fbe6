// What the world view is given to draw: a shape for every visible collider,
// sized and placed by its object, none for hidden ones, marks for the zones a
// player is meant to see, a car's wheels and its render state; bodies drawn
// between their fixed-step poses.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Rendering.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/view/WorldCollector.h"
#include "platform/view/WorldView.h"

namespace pc {
namespace {

// Builds small scenes from game objects, runs CollectWorld over them and checks the shapes,
// particles, camera and render state it leaves in a WorldScene. Each test sets up its objects
// through the shared engine, steps frames of 1/60 s where physics or effects need time to act,
// then collects. `scene` is one object refilled by each collect, so values read from it belong to
// the latest collect and not to the latest engine step. A derived fixture adds a moving ball for
// the tests that compare drawn poses with the physics poses.
struct WorldCollectorTest : ::testing::Test {
  Engine engine;
  WorldScene scene;
  // The size goes on the collider and not on the transform's scale, so a test can set a scale of
  // its own and see both multiplied together.
  GameObject* Box(const char* name, Vector3 at, Vector3 size) {
    GameObject* go = GameObject::Create(name);
    go->transform().setPosition(at);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
  }
  // Returns a copy of the list, so a test may keep it across later collects, while the lights,
  // fog, camera and particles of the same collect are read from `scene` directly.
  std::vector<WorldShape> Shapes() {
    CollectWorld(engine, scene);
    return scene.shapes;
  }
};

// Column-major: the translation is elements 12..14, the x axis' length the first column's.
Vector3 Where(const WorldShape& s) { return {s.model[12], s.model[13], s.model[14]}; }
// The length of the whole column, not just its first element, so a rotated shape still gives its
// size. The tests expect the full width here: a box's size times its scale, a sphere's diameter
// and not its radius.
float Width(const WorldShape& s) { return std::sqrt(s.model[0] * s.model[0] + s.model[1] * s.model[1] + s.model[2] * s.model[2]); }

TEST_F(WorldCollectorTest, EachVisibleColliderBecomesAShapeWhereAndAsLargeAsItIs) {
  // Expected place and size: the centre's offset of 1 is scaled by 2, giving x = 0 + 1 * 2 = 2,
  // and the width is 10 * 2 = 20.
  GameObject* road = Box("Road", {0, 0, 40}, {10, 0.5f, 100});
  road->transform().setLocalScale({2, 1, 1});
  road->GetComponent<BoxCollider>()->center = {1, 0, 0};
  GameObject* ball = GameObject::Create("Ball");
  ball->transform().setPosition({5, 1, 0});
  ball->AddComponent<SphereCollider>()->radius = 2;

  auto shapes = Shapes();
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].kind, WorldShape::Kind::Box);
  EXPECT_NEAR(Where(shapes[0]).x, 2, 1e-4) << "the collider's centre counts with the object's scale";
  EXPECT_NEAR(Where(shapes[0]).z, 40, 1e-4);
  EXPECT_NEAR(Width(shapes[0]), 20, 1e-4);
  EXPECT_TRUE(shapes[0].pattern) << "a road has its stripes";
  EXPECT_EQ(shapes[1].kind, WorldShape::Kind::Sphere);
  EXPECT_NEAR(Width(shapes[1]), 4, 1e-4);
  EXPECT_NE(shapes[0].color, shapes[1].color);
}

TEST_F(WorldCollectorTest, HiddenThingsAreNotDrawnAndZonesShowAsMarks) {
  Box("Rock", {0, 0, 0}, {1, 1, 1})->SetActive(false);
  Box("Crate", {0, 0, 0}, {1, 1, 1})->AddComponent<Renderer>()->setEnabled(false);
  // A trigger like the stop zone below, and neither is given a renderer by the test, yet this one
  // must yield no shape while the stop zone yields its mark.
  Box("FailVolume", {0, 0, 0}, {5, 5, 5})->GetComponent<BoxCollider>()->isTrigger = true;
  GameObject* stop = Box("StopZone", {0, 2, 50}, {10, 4, 6});
  stop->GetComponent<BoxCollider>()->isTrigger = true;
  auto* water = Box("Water", {0, 0, 100}, {60, 2, 40})->AddComponent<Renderer>();
  water->gameObject()->GetComponent<BoxCollider>()->isTrigger = true;
  water->textureOffset = {0, 0.25f};

  auto shapes = Shapes();
  // Five boxes go in and two shapes come out. It must be an ASSERT, as the lines below index both
  // entries, which are expected in the order the objects were created.
  ASSERT_EQ(shapes.size(), 2u) << "only the stop zone's mark and the water's surface";
  // The stop zone's floor is at 2 - 4 / 2 = 0 and the water's top at 0 + 2 / 2 = 1; both are drawn
  // 0.02 higher than that face.
  EXPECT_NEAR(Where(shapes[0]).y, 0.02f, 1e-4) << "a zone is marked on its floor";
  EXPECT_NEAR(Where(shapes[1]).y, 1.02f, 1e-4) << "water shows its surface";
  EXPECT_FLOAT_EQ(shapes[1].textureOffset, 0.25f) << "the game's texture offset moves the water";
}

TEST_F(WorldCollectorTest, ACarGetsItsWheelsAndTheRenderStateComesAlong) {
  GameObject* car = Box("PoliceCar", {0, 1, 0}, {1.9f, 1.4f, 4.6f});
  car->AddComponent<Rigidbody>();
  car->AddComponent<VehicleController>();
  GameObject* sun = GameObject::Create("Sun");
  sun->transform().setEulerAngles({50, 0, 0});
  sun->AddComponent<Light>()->shadows = LightShadows::Hard;
  engine.render().fog = true;
  engine.render().fogDensity = 0.02f;

  // One frame of 0.0167 s is shorter than a physics step of 0.02 s, so a single frame could pass
  // with no physics step at all; three frames span 0.05 s.
  for (int i = 0; i < 3; ++i) engine.Step(1.0 / 60);  // the physics steps build the vehicle's wheels
  // Collects anew on each call, so it can run before and after the driving is switched off.
  // Heights are compared with the car's position at that moment, since no ground is made here to
  // hold it at its starting height.
  auto wheelsBelow = [&] {
    std::vector<float> heights;
    for (const WorldShape& s : Shapes()) {
      if (s.kind == WorldShape::Kind::Cylinder) heights.push_back(Where(s).y);
    }
    EXPECT_EQ(heights.size(), static_cast<size_t>(VehicleController::kWheels));
    for (float y : heights) EXPECT_LT(y, car->transform().position().y - 0.2f) << "a wheel is not under the body";
  };
  wheelsBelow();
  // The car jump's launch switches the driving off; the car flies on its wheels.
  car->GetComponent<VehicleController>()->setEnabled(false);
  engine.Step(1.0 / 60);
  wheelsBelow();
  // These read what the second wheelsBelow() collected, the last refill of `scene`.
  EXPECT_EQ(scene.shadows, LightShadows::Hard);
  EXPECT_LT(scene.sunDirection.y, 0) << "the sun shines down along its object's forward";
  EXPECT_TRUE(scene.fog);
  EXPECT_FLOAT_EQ(scene.fogDensity, 0.02f);
}

TEST_F(WorldCollectorTest, AMeshIsKnownByItsColliderNotByWhereTheColliderLived) {
  // The view keeps each mesh's buffers by this key: a collider made after another
  // was destroyed (often at the same address) must not get the old one's mesh.
  auto meshKey = [this](const char* name) {
    GameObject* go = GameObject::Create(name);
    auto* mesh = go->AddComponent<MeshCollider>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh->triangles = {0, 1, 2};
    auto shapes = Shapes();
    // An EXPECT and not an ASSERT, because the lambda returns a value and a fatal assertion can
    // only return from a void function. The next line therefore guards the empty list itself, and
    // a key of 0 then fails the check at the end.
    EXPECT_EQ(shapes.size(), 1u);
    const uintptr_t key = shapes.empty() ? 0 : shapes[0].meshKey;
    engine.Destroy(go);
    // The step lets the destruction take effect before the next collider is made. Were the first
    // object still there, the second call would collect two shapes instead of one.
    engine.Step(1.0 / 60);
    return key;
  };
  const uintptr_t first = meshKey("RampA");
  const uintptr_t second = meshKey("RampB");
  EXPECT_NE(first, 0u);
  EXPECT_NE(first, second);
}

TEST_F(WorldCollectorTest, TheGroundIsDrawnFromItsPatchesCoarserFarAwayInPlaceOfThePlane) {
  // Collected while the scene is still empty, to show that the plane is there before the terrain
  // takes its place.
  CollectWorld(engine, scene);
  EXPECT_TRUE(scene.ground) << "a scene with no ground of its own has the plane under everything";
  GameObject* ground = GameObject::Create("Terrain");
  auto* grid = ground->AddComponent<TerrainCollider>();
  grid->columns = grid->rows = 2;
  grid->heights = {0, 0, 0, 0};
  // Patches near the camera (no scene camera: the view from the front right of the middle),
  // 200 m and 500 m away; each with three versions, drawn from 150 and 350 m on.
  std::vector<MeshFilter*> models;
  // The three depths fall one in each distance band: 0 is under 150, 200 lies between 150 and 350,
  // and 500 is past 350. Patch i must therefore be drawn with version i, which the loop below
  // relies on when it uses one index for both.
  for (float z : {0.0f, 200.0f, 500.0f}) {
    GameObject* patch = GameObject::Create("Patch", ground);
    patch->transform().setLocalPosition({0, 0, z});
    auto* model = patch->AddComponent<MeshFilter>();
    for (int version = 0; version < 3; ++version) model->lods.push_back({{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}, {}});
    model->lodDistances = {150, 350};
    auto* r = patch->AddComponent<Renderer>();
    r->material = "terrain #336699";
    r->castShadows = false;
    r->localCenter = {0.5f, 0, 0.5f};
    models.push_back(model);
  }
  auto shapes = Shapes();
  EXPECT_FALSE(scene.ground) << "the plane is drawn over the ground";
  ASSERT_EQ(shapes.size(), 3u) << "the grid itself is drawn only as its patches";
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE("patch " + std::to_string(i));
    EXPECT_EQ(shapes[i].kind, WorldShape::Kind::Mesh);
    // Compares addresses, not contents: all versions hold the same triangle, so equal contents
    // would not tell which one was picked. It also means the shape points into the model's own
    // arrays.
    EXPECT_EQ(shapes[i].vertices, &models[i]->lods[i].vertices) << "the version for its distance";
    EXPECT_EQ(shapes[i].triangles, &models[i]->lods[i].triangles);
    EXPECT_FALSE(shapes[i].castsShadow);
    EXPECT_TRUE(shapes[i].oneSided);
    EXPECT_EQ(shapes[i].grid, i == 0) << "the grid and the shadows on the nearest version only";
    EXPECT_EQ(shapes[i].receivesShadows, i == 0);
    EXPECT_FALSE(shapes[i].pattern);
    EXPECT_EQ(shapes[i].color, Color(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1)) << "the level's own colour";
    EXPECT_NEAR(Where(shapes[i]).z, i == 0 ? 0 : i == 1 ? 200 : 500, 1e-3);
    for (size_t k = 0; k < i; ++k) EXPECT_NE(shapes[i].meshKey, shapes[k].meshKey);
  }
}

// A ball gliding at 10 m/s (no gravity, no drag) on 50 Hz physics, drawn at 60 frames a second.
struct GlidingBall : WorldCollectorTest {
  static constexpr float kSpeed = 10;
  Rigidbody* body = nullptr;
  void SetUp() override {
    GameObject* ball = GameObject::Create("Ball");
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    body = ball->AddComponent<Rigidbody>();
    body->setUseGravity(false);
    body->setVelocity({0, 0, kSpeed});
    // One frame is run before any measuring, so Run's first recorded frame is not the body's
    // first.
    engine.Step(1.0 / 60);
  }
  // The ball's drawn z after each of `frames` frames, and its transform's.
  void Run(int frames, std::vector<float>& drawn, std::vector<float>& raw) {
    for (int i = 0; i < frames; ++i) {
      engine.Step(1.0 / 60);
      auto shapes = Shapes();
      // A fatal assertion needs a void function, which is why Run hands its results out through
      // the two vectors.
      ASSERT_EQ(shapes.size(), 1u);
      drawn.push_back(Where(shapes[0]).z);
      raw.push_back(body->transform().position().z);
    }
  }
};

TEST_F(GlidingBall, FramesAtAnotherRateThanThePhysicsMoveItEvenly) {
  std::vector<float> drawn, raw;
  Run(30, drawn, raw);
  bool rawJudders = false;
  for (size_t i = 1; i < drawn.size(); ++i) {
    // An even frame moves the ball 10 / 60 = 0.167 m, while its transform moves 10 * 0.02 = 0.2 m
    // per physics step or not at all. The 30 frames last 0.5 s, about 25 steps, so some frames
    // have none.
    EXPECT_NEAR(drawn[i] - drawn[i - 1], kSpeed / 60, 1e-3f) << "frame " << i;
    // Its transform moves by whole steps: some frames none, others one.
    rawJudders = rawJudders || std::abs(raw[i] - raw[i - 1]) < 1e-5f;
    EXPECT_LE(drawn[i], raw[i] + 1e-4f) << "drawn between the last two steps, never ahead of the last";
    EXPECT_GE(drawn[i], raw[i] - kSpeed * 0.02f - 1e-4f);
  }
  EXPECT_TRUE(rawJudders) << "the fixture must show steps that do not match the frames";
}

TEST_F(GlidingBall, GameCodeMovingTheBodyIsDrawnWhereItWasPut) {
  std::vector<float> drawn, raw;
  Run(3, drawn, raw);
  body->transform().setPosition({0, 0, -50});  // a respawn
  // Collected with no engine step since the move, so the new position must show at once and not be
  // blended with the pose from before it.
  auto shapes = Shapes();
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_FLOAT_EQ(Where(shapes[0]).z, -50);
  // Halfway between steps is where a blend with the old pose would show most plainly, as a z of
  // about -25 instead of -50.
  const DrawnPose pose = DrawnPoseOf(*body, 0.5f);
  EXPECT_FLOAT_EQ(pose.position.z, -50);
}

TEST_F(GlidingBall, TheChasingCameraMovesWithTheDrawnBody) {
  GameObject* camera = GameObject::Create("Main Camera");
  camera->setTag("MainCamera");
  camera->AddComponent<Camera>();
  camera->AddComponent<ChaseCamera>()->target = &body->transform();
  std::vector<float> drawn, raw;
  Run(12, drawn, raw);
  // The camera is placed behind the ball's transform; drawn, it keeps the same gap to the drawn ball.
  const float gap = body->transform().position().z - camera->transform().position().z;
  // `scene` still holds the collect of Run's last frame, the one that gave drawn.back(), so both
  // sides belong to the same moment. A camera left at its undrawn place could be off by up to a
  // step's 0.2 m, far beyond the tolerance.
  EXPECT_NEAR(drawn.back() - scene.camera.position.z, gap, 1e-3f);
}

TEST_F(WorldCollectorTest, ParticlesComeFromTheEffectsLookAndTheTimeSinceItPlayed) {
  GameObject* burstObject = GameObject::Create("Burst");
  burstObject->transform().setPosition({0, 2, 10});
  auto* burst = burstObject->AddComponent<ParticleSystem>();  // plays as it wakes
  burst->burstCount = 20;
  burst->startSpeed = 4;
  burst->startLifetime = 1;
  GameObject* flameObject = GameObject::Create("Flame");
  auto* flame = flameObject->AddComponent<ParticleSystem>();
  flame->playOnAwake = false;
  flame->loop = true;
  flame->shape = ParticleShape::Cone;
  flame->burstCount = 0;
  flame->rateOverTime = 50;
  flame->startLifetime = 0.4f;
  flame->Play();
  auto frames = [this](int n) {
    for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
    CollectWorld(engine, scene);
  };

  frames(12);  // 0.2 s
  int spread = 0, behind = 0;
  for (const WorldParticle& p : scene.particles) {
    const float d = (p.position - Vector3{0, 2, 10}).magnitude();
    // After 0.2 s at speed 4 a particle is at most 0.8 m out, and at half speed 0.4 m. The flame
    // at the origin is some 10 m from the burst, which keeps its particles out of this count.
    spread += d > 0.2f * 4 * 0.5f - 1e-3f && d < 0.2f * 4 + 1e-3f;  // between half and full speed out
    behind += p.position.z < -0.1f;
    EXPECT_GT(p.color.a, 0) << "a live particle is not yet faded out";
  }
  EXPECT_EQ(spread, 20) << "every burst particle, as far out as its speed took it";
  EXPECT_EQ(behind, 0) << "the flame's cone points along its object's forward";
  const size_t both = scene.particles.size();
  // 0.2 s at 50 a second makes 10; asking for 8 leaves room for where the emission starts and
  // ends.
  EXPECT_GE(both, 20u + 8u) << "the flame has emitted for 0.2 s at 50 a second";

  frames(60);  // 1.2 s: the burst has lived out its particles, the flame keeps about rate x lifetime
  // The product is 17, so 13 to 21 particles pass; a burst still alive would add its 20 and fail.
  EXPECT_NEAR(static_cast<double>(scene.particles.size()), 50 * 0.4 * 0.85, 4);
  flame->Stop();
  // No step is run after Stop(), so the flame's live particles must vanish with the very next
  // collect.
  CollectWorld(engine, scene);
  EXPECT_TRUE(scene.particles.empty()) << "a stopped flame and a finished burst draw nothing";
}

TEST_F(WorldCollectorTest, SpeedLinesRushAtTheCamera) {
  GameObject* camera = GameObject::Create("Main Camera");
  camera->setTag("MainCamera");
  camera->AddComponent<Camera>();
  camera->transform().setPosition({0, 5, 0});
  GameObject* rays = GameObject::Create("Rays");
  auto* lines = rays->AddComponent<ParticleSystem>();
  lines->shape = ParticleShape::Streaks;
  lines->loop = true;
  lines->burstCount = 0;
  lines->rateOverTime = 60;
  lines->startSpeed = 50;
  lines->startLifetime = 0.3f;
  // 20 frames are 0.33 s, longer than the 0.3 s lifetime, so the lines are checked once the
  // earliest have run their course.
  for (int i = 0; i < 20; ++i) engine.Step(1.0 / 60);
  CollectWorld(engine, scene);
  ASSERT_FALSE(scene.particles.empty());
  for (const WorldParticle& p : scene.particles) {
    EXPECT_LT(p.position.z, 18.01f) << "ahead of the camera, no farther than they start";
    EXPECT_GT(p.stretch.z, 0) << "a streak along the view";
    // The lines keep outside an ellipse about the camera's height of 5, 2 m to the side but only 2
    // * 0.6 = 1.2 m up or down. A point at y = 6.2 straight above the axis gives 1.2 / 0.6 = 2 and
    // passes.
    EXPECT_GT((Vector3{p.position.x, (p.position.y - 5) / 0.6f, 0}).magnitude(), 1.99f) << "round the view's axis, not on it";
  }
}

}  // namespace
}  // namespace pc
