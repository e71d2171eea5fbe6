// The physics layer: the engine's drag rule, the four force modes, triggers
// and collisions (once per pair, by shape, with the other object's name and
// tag), the pair rule and the layer matrix, continuous detection of fast
// bodies, kinematic bodies following their transform, and callbacks skipped
// for objects switched off earlier in the same step; triangle meshes and ground
// grids carrying bodies and rays.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/PhysicsTestSupport.h"
#include "platform/engine/Log.h"

using namespace pc;
using namespace pc::testing;

namespace {

struct DragCase {
  float drag;
  int steps;
};

// Each step multiplies velocity by 1 / (1 + drag * 0.02). With drag 3 that is 1 / 1.06, and after
// 25 steps 10 m/s has become about 2.33. Exponential decay would give about 2.23, far outside the
// tolerance, so the two rules cannot be confused. Drag 0 gives a factor of 1 and must leave the
// speed alone.
TEST(PhysicsTest, DragScalesVelocityByTheEngineRuleEveryStep) {
  for (DragCase c : {DragCase{0, 10}, DragCase{0.5f, 10}, DragCase{3, 25}}) {
    Engine e;
    Rigidbody* rb = Ball("ball", {0, 10, 0});
    rb->drag = c.drag;
    rb->angularDrag = c.drag;
    rb->setVelocity({0, 0, 10});
    rb->setAngularVelocity({0, 2, 0});
    Steps(e, c.steps);
    float k = std::pow(1.0f / (1.0f + c.drag * 0.02f), static_cast<float>(c.steps));
    EXPECT_NEAR(rb->velocity().z, 10 * k, 1e-3f) << "drag " << c.drag;
    EXPECT_NEAR(rb->angularVelocity().y, 2 * k, 1e-3f) << "drag " << c.drag;
    EXPECT_NEAR(rb->transform().position().y, 10, 1e-4f) << "no gravity, no fall";
  }
}

// Applies its force from FixedUpdate in the first fixed step and then stays quiet, so a test can
// run more steps and still measure a single push.
class Pusher : public Behaviour {
 public:
  Pusher(Rigidbody* body, ForceMode mode) : m_body(body), m_mode(mode) {}
  void FixedUpdate() override {
    if (!m_done) m_body->AddForce({0, 0, 4}, m_mode);
    m_done = true;
  }

 private:
  Rigidbody* m_body;
  ForceMode m_mode;
  bool m_done = false;
};

TEST(PhysicsTest, ForceModesTakeMassAndStepAsTheirNamesSay) {
  struct Case {
    ForceMode mode;
    float velocity;  // after one step, mass 2, step 0.02
  };
  // A push of 4 on mass 2 gives 0.04 as Force, 0.08 as Acceleration, 2 as Impulse and 4 as
  // VelocityChange: the first two are scaled by the step, and Force and Impulse are divided by the
  // mass.
  for (Case c : {Case{ForceMode::Force, 4 / 2.0f * 0.02f}, Case{ForceMode::Acceleration, 4 * 0.02f},
                 Case{ForceMode::Impulse, 4 / 2.0f}, Case{ForceMode::VelocityChange, 4}}) {
    Engine e;
    Rigidbody* rb = Ball("ball", {0, 0, 0});
    rb->setMass(2);
    rb->gameObject()->AddComponent<Pusher>(rb, c.mode);
    // The push happens in the first step; the two further steps would raise the speed if a force
    // stayed on the body after its step.
    Steps(e, 3);
    EXPECT_NEAR(rb->velocity().z, c.velocity, 1e-4f) << static_cast<int>(c.mode);
  }
}

TEST(PhysicsTest, GravityFallsUnlessSwitchedOff) {
  Engine e;
  Rigidbody* falls = Ball("falls", {0, 0, 0}, 0.5f, true);
  Rigidbody* floats = Ball("floats", {5, 0, 0}, 0.5f, false);
  // Fifty steps of 0.02 s make one second, so the speed is one times gravity. The ideal fall is
  // 4.905 m, and the bound of 4.5 leaves room for the way the steps are integrated.
  Steps(e, 50);
  EXPECT_NEAR(falls->velocity().y, -9.81f, 0.05f);
  EXPECT_LT(falls->transform().position().y, -4.5f);
  EXPECT_EQ(floats->transform().position().y, 0);
}

TEST(PhysicsTest, BadValuesAreRefusedByNameAndTheOldOnesKept) {
  Engine e;
  Log::Clear();
  Rigidbody* rb = Ball("ball", {0, 0, 0});
  rb->setMass(3);
  // NaN makes every ordered comparison false, so a plain test for mass <= 0 would let it through;
  // it is tried separately from the negative value.
  rb->setMass(std::nanf(""));
  rb->setMass(-1);
  // A NaN that got into the velocity would spread to each later position, so the whole push has to
  // be dropped.
  rb->AddForce({std::nanf(""), 0, 0}, ForceMode::VelocityChange);
  GameObject* flat = Box("flat", {0, -5, 0}, {1, 0, 1});
  Steps(e, 2);
  EXPECT_EQ(rb->mass(), 3);
  EXPECT_TRUE(std::isfinite(rb->velocity().x));
  EXPECT_TRUE(Log::Contains("Rigidbody on \"ball\": mass must be a positive number"));
  EXPECT_TRUE(Log::Contains("BoxCollider on \"flat\": size.y must be a positive number"));
  (void)flat;
}

TEST(PhysicsTest, TriggerEnterAndExitOncePerPairWhileABodyPassesThrough) {
  Engine e;
  std::vector<std::string> zone, ball;
  GameObject* z = Box("zone", {0, 0, 5}, {4, 4, 2}, true);
  z->AddComponent<ContactLog>(zone);
  Rigidbody* rb = Ball("ball", {0, 0, 0});
  rb->gameObject()->AddComponent<ContactLog>(ball);
  // With its radius of 0.5 the ball touches the zone while its centre is between z 3.5 and 6.5.
  // The 150 steps take it to z 15, well clear, so the exit must have been reported by then.
  rb->setVelocity({0, 0, 5});  // 0.1 m a step: about 60 steps inside
  Steps(e, 150);
  EXPECT_EQ(zone, (std::vector<std::string>{"enter:ball", "exit:ball"}));
  EXPECT_EQ(ball, (std::vector<std::string>{"enter:zone", "exit:zone"}));
}

TEST(PhysicsTest, TriggersOverlapByShapeNotByBoundingBox) {
  Engine e;
  std::vector<std::string> log;
  // A sphere zone of radius 2; the ball sits in its bounding box's corner.
  GameObject* z = GameObject::Create("sphereZone");
  auto* s = z->AddComponent<SphereCollider>();
  s->radius = 2;
  s->isTrigger = true;
  z->AddComponent<ContactLog>(log);
  // The centre is about 2.47 from the origin, and less the ball's radius that leaves 2.17, outside
  // the sphere of radius 2. On each axis alone 1.75 is within 2, so a bounding-box test would
  // report a hit.
  Ball("corner", {1.75f, 1.75f, 0}, 0.3f);
  Steps(e, 5);
  EXPECT_TRUE(log.empty());
  Ball("inside", {0.5f, 0, 0}, 0.3f);
  Steps(e, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"enter:inside"}));
}

TEST(PhysicsTest, PairsNeedABodyAndLayersThatMeet) {
  Engine e;
  std::vector<std::string> log;
  Box("zone", {0, 0, 0}, {4, 4, 4}, true)->AddComponent<ContactLog>(log);
  Box("staticCrate", {0, 0, 0}, {1, 1, 1});  // static scenery in a static zone: never
  Rigidbody* ghost = Ball("ghost", {0.5f, 0, 0});
  ghost->gameObject()->setLayer(9);
  // The zone is on the default layer 0 and the ghost on 9. The query further down swaps the two
  // numbers, because the rule has to hold in either order.
  PhysicsWorld::Get().IgnoreLayerCollision(0, 9);
  Steps(e, 3);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 0));
  PhysicsWorld::Get().IgnoreLayerCollision(0, 9, false);
  // The ghost's layer meets the zone's again by now, so it may enter too. The checks below
  // therefore count entries by name instead of comparing the whole log.
  Ball("ball", {-0.5f, 0, 0});
  Steps(e, 3);
  EXPECT_EQ(CountOf(log, "enter:ball"), 1);
  EXPECT_EQ(CountOf(log, "enter:staticCrate"), 0);
}

TEST(PhysicsTest, AFastBodyCannotSkipAThinZoneOrPassAThinWall) {
  Engine e;
  std::vector<std::string> log;
  Box("thinZone", {0, 0, 20}, {6, 6, 0.1f}, true)->AddComponent<ContactLog>(log);
  Box("thinWall", {0, 0, 60}, {6, 6, 0.2f});
  Rigidbody* rb = Ball("car", {0, 0, 0}, 0.5f);
  // The ball moves five times its own diameter between steps, so checking only where each step
  // ends would not be dependable. Unblocked it would reach z 150 in 30 steps; staying below 60
  // shows that the wall held it.
  rb->setVelocity({0, 0, 250});  // 5 m a step
  Steps(e, 30);
  EXPECT_EQ(CountOf(log, "enter:car"), 1);
  EXPECT_LT(rb->transform().position().z, 60);
}

// A row of thin zones along the way, as the car jump's stop zones lie, with a long one over them all:
// the fast body, which never stands in one at a step's end, enters each once.
TEST(PhysicsTest, AFastBodyEntersEveryThinZoneOfARowOnce) {
  Engine e;
  constexpr int kZones = 12;
  std::vector<std::vector<std::string>> logs(kZones + 1);
  for (int i = 0; i < kZones; ++i) {
    Box("zone" + std::to_string(i), {0, 0, 10.0f * (i + 1) + 2.5f}, {6, 6, 0.1f}, true)
        ->AddComponent<ContactLog>(logs[i]);
  }
  Box("long", {0, 20, 65}, {6, 6, 130}, true)->AddComponent<ContactLog>(logs[kZones]);
  Rigidbody* rb = Ball("car", {0, 0, 0}, 0.5f);
  rb->setVelocity({0, 0, 250});  // 5 m a step
  Steps(e, 30);
  for (int i = 0; i < kZones; ++i) EXPECT_EQ(CountOf(logs[i], "enter:car"), 1) << "zone " << i;
  EXPECT_EQ(CountOf(logs[kZones], "enter:car"), 0) << "the long zone stands above the way";
  EXPECT_GT(rb->transform().position().z, 10.0f * kZones);
}

// A zone carried by a kinematic body counts where the body has taken it, not where it was made.
TEST(PhysicsTest, AFastBodyMeetsAThinZoneWhereItsCarrierMovedIt) {
  Engine e;
  std::vector<std::string> log;
  GameObject* carrier = GameObject::Create("carrier");
  auto* kinematic = carrier->AddComponent<Rigidbody>();
  kinematic->setIsKinematic(true);
  kinematic->setUseGravity(false);
  GameObject* zone = GameObject::Create("thinZone", carrier);
  zone->transform().setLocalPosition({0, 0, -40});
  auto* shape = zone->AddComponent<BoxCollider>();
  shape->size = {6, 6, 0.1f};
  shape->isTrigger = true;
  zone->AddComponent<ContactLog>(log);
  Rigidbody* rb = Ball("car", {0, 0, -100}, 0.5f);
  rb->setVelocity({0, 0, 250});  // 5 m a step
  Steps(e, 2);
  carrier->transform().setPosition({0, 0, 62.5f});  // the zone now stands at z = 22.5, between two steps' ends
  Steps(e, 30);
  EXPECT_EQ(CountOf(log, "enter:car"), 1);
  EXPECT_GT(rb->transform().position().z, 22.5f) << "the car never reached the zone";
}

TEST(PhysicsTest, CollisionEnterNamesTheOtherObjectAndItsTagOnBothSides) {
  Engine e;
  std::vector<std::string> ball, rock;
  GameObject* r = Box("rock", {0, 0, 3}, {2, 2, 2});
  r->setTag("Cube");
  r->AddComponent<ContactLog>(rock);
  Rigidbody* rb = Ball("ball", {0, 0, 0});
  rb->gameObject()->AddComponent<ContactLog>(ball);
  rb->setVelocity({0, 0, 10});
  Steps(e, 40);
  // One entry is expected although the steps go on after the impact, so contact that lasts or is
  // resolved over several steps must not be reported again.
  EXPECT_EQ(ball, (std::vector<std::string>{"hit:rock/Cube"}));
  EXPECT_EQ(rock, (std::vector<std::string>{"hit:ball/Untagged"}));
}

TEST(PhysicsTest, CollidersBelowABodyMoveWithItAndReportToItsObject) {
  Engine e;
  std::vector<std::string> car;
  std::vector<std::string> zone;
  GameObject* root = GameObject::Create("car");
  auto* rb = root->AddComponent<Rigidbody>();
  rb->setUseGravity(false);
  root->AddComponent<ContactLog>(car);
  // The bumper has a collider but no body of its own, so it belongs to the body on the root. The
  // root's log hears the zone, while the zone is told the name of the object that carries the
  // collider.
  GameObject* bumper = GameObject::Create("bumper", root);
  bumper->transform().setLocalPosition({0, 0, 2});
  bumper->AddComponent<BoxCollider>()->size = {1, 1, 1};
  Box("zone", {0, 0, 6}, {4, 4, 1}, true)->AddComponent<ContactLog>(zone);
  rb->setVelocity({0, 0, 5});
  Steps(e, 40);  // the bumper (2 m ahead) is in the zone by now
  EXPECT_EQ(car, (std::vector<std::string>{"enter:zone"}));
  EXPECT_EQ(zone, (std::vector<std::string>{"enter:bumper"}));
  EXPECT_NEAR(bumper->transform().position().z, root->transform().position().z + 2, 1e-4f);
}

// Through still scenery too, which it neither pushes nor reports: a collision needs a body
// the physics moves (the ball it shoves).
TEST(PhysicsTest, KinematicBodiesFollowTheirTransformAndTouchZones) {
  Engine e;
  std::vector<std::string> log, own;
  Box("zone", {10, 0, 0}, {2, 2, 2}, true)->AddComponent<ContactLog>(log);
  Box("crate", {5, 0, 0}, {1, 1, 1});
  Rigidbody* ball = Ball("ball", {12, 0, 0});
  GameObject* lift = Box("lift", {0, 0, 0}, {1, 1, 1});
  lift->AddComponent<ContactLog>(own);
  auto* rb = lift->AddComponent<Rigidbody>();
  rb->setIsKinematic(true);
  for (int i = 0; i < 60; ++i) {
    lift->transform().setPosition({i * 0.25f, 0, 0});
    Steps(e, 1);
  }
  EXPECT_EQ(CountOf(log, "enter:lift"), 1);
  EXPECT_EQ(CountOf(log, "exit:lift"), 1);
  EXPECT_EQ(CountOf(own, "hit:crate/Untagged"), 0);
  EXPECT_EQ(CountOf(own, "hit:ball/Untagged"), 1);
  EXPECT_GT(ball->transform().position().x, 13) << "the lift did not shove the ball";
  EXPECT_NEAR(lift->transform().position().x, 59 * 0.25f, 1e-5f);
}

TEST(PhysicsTest, MovingADynamicBodysTransformTeleportsIt) {
  Engine e;
  Rigidbody* rb = Ball("ball", {0, 0, 0});
  rb->setVelocity({1, 0, 0});
  Steps(e, 5);
  // The velocity survives the move: one more step at 1 m/s adds 0.02 to the new x. The centre of
  // mass is checked as well, to show that the physics body moved and not just the transform.
  rb->transform().setPosition({100, 5, 0});
  Steps(e, 1);
  EXPECT_NEAR(rb->transform().position().x, 100.02f, 1e-3f);
  EXPECT_NEAR(rb->worldCenterOfMass().y, 5, 1e-4f);
}

TEST(PhysicsTest, NoCallbackForAnObjectSwitchedOffEarlierInTheStep) {
  Engine e;
  std::vector<std::string> first, second;
  GameObject* a = Box("zoneA", {0, 0, 0}, {2, 2, 2}, true);
  GameObject* b = Box("zoneB", {0, 0, 0}, {2, 2, 2}, true);
  auto* logA = a->AddComponent<ContactLog>(first);
  b->AddComponent<ContactLog>(second);
  // Whichever zone hears first switches the other off.
  logA->onEnter = [&](Collider&) { b->SetActive(false); };
  Rigidbody* rb = Ball("ball", {0, 0, 0});
  std::vector<std::string> ball;
  auto* logBall = rb->gameObject()->AddComponent<ContactLog>(ball);
  // The ball switches zoneB off too, so it does not matter whether the zone or the ball hears of
  // the first pair earlier. The expectations do rest on zoneA's pair being handled before zoneB's,
  // both being entered in the same step.
  logBall->onEnter = [&](Collider& other) {
    if (other.gameObject() == a) b->SetActive(false);
  };
  Steps(e, 3);
  EXPECT_EQ(first, (std::vector<std::string>{"enter:ball"}));
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(CountOf(ball, "enter:zoneB"), 0);
}

TEST(PhysicsTest, DestroyedThisStepHearsNothingAndLeavesNoPair) {
  Engine e;
  std::vector<std::string> log;
  GameObject* z = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
  z->AddComponent<ContactLog>(log);
  Rigidbody* rb = Ball("ball", {5, 0, 0});
  Steps(e, 2);
  rb->transform().setPosition({0, 0, 0});
  // The ball is moved into the zone and destroyed before the next step, so the overlap would be
  // found if the body outlived the call. A pair left behind would refer to an object that is gone.
  Destroy(rb->gameObject());
  Steps(e, 3);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(PhysicsWorld::Get().pairCount(), 0u);
}

TEST(PhysicsTest, RaycastHitsSolidShapesAndSkipsTriggers) {
  Engine e;
  Box("zone", {0, 0, 5}, {4, 4, 1}, true);
  Box("wall", {0, 0, 10}, {4, 4, 1});
  RaycastHit hit;
  // The zone's face at z 4.5 is nearer, but the ray must go on to the wall, whose near face is at
  // 10 - 0.5 = 9.5.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100));
  EXPECT_EQ(hit.collider->gameObject()->name(), "wall");
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit, 100));
}

TEST(PhysicsTest, ABodyRestsOnATriangleMeshRamp) {
  Engine e;
  GameObject* ramp = GameObject::Create("ramp");
  auto* mesh = ramp->AddComponent<MeshCollider>();
  mesh->convex = false;
  mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  // Both triangles are wound so that the cross product of their edges from the first vertex points
  // up, towards the falling ball. Together they form a level 10 by 10 square at y 0, so a ball of
  // radius 0.5 comes to rest with its centre at 0.5.
  mesh->triangles = {0, 2, 1, 0, 3, 2};
  Rigidbody* rb = Ball("ball", {0, 2, 0}, 0.5f, true);
  Steps(e, 150);
  EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.05f);
}

// A small uneven grid whose cells lean different ways, so that a height taken
// on the wrong one of a cell's two triangles, or from a shape not moved back
// from the middle where Bullet centres it, lands off the surface.
GameObject* Ground(Vector3 at) {
  GameObject* go = GameObject::Create("ground");
  go->transform().setPosition(at);
  auto* t = go->AddComponent<TerrainCollider>();
  t->columns = 4;
  t->rows = 3;
  t->spacing = 2;
  t->heights = {0, 1, 0, 3,  //
                2, 0, 4, 1,  //
                1, 3, 0, 2};
  return go;
}

TEST(PhysicsTest, GroundOfHeightsCarriesRaysAndBodiesOnItsOwnTriangles) {
  Engine e;
  const Vector3 at{10, -1, 20};
  auto* ground = Ground(at)->GetComponent<TerrainCollider>();
  struct Probe {
    float x, z, height;  // local, and the height of the triangle there worked out by hand
  };
  // Cell (0, 0) has the heights 0 (0, 0), 1 (2, 0), 2 (0, 2) and 0 (2, 2); of its two triangles the
  // first holds u + v <= 1 (u, v: the point's place in the cell). Cell (2, 1): 4, 1, 0 and 2.
  for (const Probe& p : {Probe{0.5f, 0.5f, 0.25f * 1 + 0.25f * 2}, Probe{1.5f, 0.9f, 0 + 0.25f * 2 + 0.55f * 1},
                         Probe{5.0f, 2.6f, 4 + 0.5f * (1 - 4) + 0.3f * (0 - 4)},
                         Probe{5.9f, 3.9f, 2 + 0.05f * (0 - 2) + 0.05f * (1 - 2)}}) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.z));
    EXPECT_NEAR(ground->HeightAt(p.x, p.z), p.height, 1e-5f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(at + Vector3{p.x, 10, p.z}, {0, -1, 0}, hit, 50));
    EXPECT_EQ(hit.collider, ground);
    EXPECT_NEAR(hit.point.y, at.y + p.height, 1e-3f);
  }
  EXPECT_TRUE(std::isnan(ground->HeightAt(-0.5f, 1)));
  EXPECT_TRUE(std::isnan(ground->HeightAt(1, 4.5f)));

  // Dropped on a ridge: where its fall stops, it sits on the surface.
  Rigidbody* ball = Ball("ball", at + Vector3{3, 6, 3}, 0.25f, true);
  for (int i = 0; i < 200 && !(ball->velocity().y > -0.5f && ball->transform().position().y < at.y + 5); ++i)
    Steps(e, 1);
  const Vector3 rest = ball->transform().position() - at;
  EXPECT_NEAR(rest.y, ground->HeightAt(rest.x, rest.z) + 0.25f, 0.15f);
}

TEST(PhysicsTest, GroundThatDoesNotFitItsFieldsIsLeftOutByName) {
  Engine e;
  Log::Clear();
  GameObject* go = Ground({0, 0, 0});
  go->GetComponent<TerrainCollider>()->heights.pop_back();
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({1, 10, 1}, {0, -1, 0}, hit, 50));
  EXPECT_TRUE(Log::Contains("TerrainCollider on \"ground\": needs at least 2 x 2 points"));
}

}  // namespace
