// The vehicle layer: the player-vehicle registry, driving by the held
// controls, braking, the controller switch, the wheel-effects switch and the
// chase camera, and the car's sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "physics/PhysicsTestSupport.h"
#include "platform/engine/Prefab.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/DriveButton.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleSound.h"

using namespace pc;
using namespace pc::testing;

namespace {

// The root gets a body, a box and the controller, with no wheel models; a test that needs those
// adds them itself. The centre of mass lies 0.35 below the root, which makes the car less prone to
// roll over in the hard turns some tests drive.
Prefab CarPrefab() {
  return Prefab("car", [](GameObject& root) {
    root.setTag("Player");
    auto* rb = root.AddComponent<Rigidbody>();
    rb->setMass(1500);
    rb->setCenterOfMass({0, -0.35f, 0.1f});
    auto* body = root.AddComponent<BoxCollider>();
    body->size = {1.9f, 1.2f, 4.6f};
    body->center = {0, 0.2f, 0};
    root.AddComponent<VehicleController>();
  });
}

struct Road {
  Engine engine;
  // In 100 m pieces, as the levels lay their roads: a wheel's ray on one box a kilometre long
  // meets it at a wobbling height, and the car never settles on its springs.
  Road() {
    for (int i = 0; i < 12; ++i) Box("ground", {0, -0.5f, -50 + 100 * static_cast<float>(i)}, {100, 1, 100});
  }
  VehicleController* Place(Vector3 at = {0, 1, 0}) {
    return Instantiate(CarPrefab(), at, Quaternion::identity())->GetComponent<VehicleController>();
  }
  void Seconds(float s) {
    for (int i = 0; i < static_cast<int>(s * 50); ++i) engine.Step(0.02);
  }
  void Hold(Control c, bool on) { engine.input().SetHeld(c, on); }
};

TEST(VehicleTest, TheCarPlacedLastIsThePlayerVehicle) {
  Road road;
  EXPECT_EQ(VehicleController::Player(), nullptr) << "no player vehicle yet";
  VehicleController* first = road.Place();
  EXPECT_EQ(VehicleController::Player(), first);
  VehicleController* second = road.Place({10, 1, 0});
  EXPECT_EQ(VehicleController::Player(), second);
  Destroy(second->gameObject());
  road.Seconds(0.1f);
  // The first car still exists, but losing the current player vehicle does not bring back the one
  // before it.
  EXPECT_EQ(VehicleController::Player(), nullptr);
}

TEST(VehicleTest, GasDrivesForwardAndReleasingItWithFullBrakeStopsTheCar) {
  Road road;
  VehicleController* car = road.Place();
  // The car is placed above the road, so it needs this time to drop onto its wheels before its
  // speed means anything.
  road.Seconds(1);
  EXPECT_TRUE(car->WheelGrounded(0) && car->WheelGrounded(3));
  EXPECT_NEAR(car->speed(), 0, 0.05f) << "settled on its wheels";
  road.Hold(Control::Gas, true);
  road.Seconds(5);
  float fast = car->speed();
  EXPECT_GT(fast, 15);
  EXPECT_GT(car->transform().position().z, 30);
  EXPECT_NEAR(car->transform().position().x, 0, 0.5f) << "straight ahead";
  EXPECT_EQ(car->gasInput, 1);
  road.Hold(Control::Gas, false);
  road.Seconds(0.5f);
  EXPECT_NEAR(car->speed(), fast, 3) << "coasting without a brake";
  // Full brake (game code writes a large value after the controls are read).
  int steps = 0;
  // Brake input is written again after every step because reading the controls replaces it. The
  // loop may run for 300 steps, longer than the 250 allowed below, so a car that brakes too slowly
  // fails the check and cannot hang the test.
  for (; steps < 300 && car->speed() > 0.2f; ++steps) {
    road.engine.Step(0.02);
    car->brakeInput = 10;
  }
  EXPECT_LT(car->speed(), 0.2f);
  EXPECT_LT(steps, 5 * 50) << "at least 6 m/s2 from " << fast << " m/s";
  EXPECT_GT(car->transform().position().y, 0.3f) << "still on its wheels";
}

// A car at rest stays at rest: braked on a slope its brakes hold it (the
// wheels' friction alone lags gravity a step and lets it slip), and a car let
// roll on the flat slows to rest and stays there. Gas then drives it on.
TEST(VehicleTest, ACarAtRestStaysThereBrakedOnASlopeOrLeftOnTheFlat) {
  Road road;
  // A 6 degree slope rising towards +z, clear of the road.
  GameObject* slope = Box("slope", {100, -0.5f, 0}, {20, 1, 200});
  slope->transform().setRotation(Quaternion::Euler({-6, 0, 0}));
  VehicleController* car = road.Place({100, 1.5f, 0});
  road.Hold(Control::Brake, true);
  road.Seconds(2);
  ASSERT_TRUE(car->WheelGrounded(0) && car->WheelGrounded(3));
  const Vector3 braked = car->transform().position();
  road.Seconds(40);
  EXPECT_LT(Vector3::Distance(car->transform().position(), braked), 0.05f) << "slipped down the slope";
  road.Hold(Control::Brake, false);
  road.Seconds(2);
  EXPECT_LT(car->speed(), -0.5f) << "let go, it rolls down";

  car = road.Place();
  road.Hold(Control::Gas, true);
  road.Seconds(2);
  road.Hold(Control::Gas, false);
  EXPECT_GT(car->speed(), 6);
  road.Seconds(40);
  EXPECT_NEAR(car->speed(), 0, 0.05f) << "never came to rest";
  const Vector3 rolled = car->transform().position();
  road.Seconds(40);
  EXPECT_LT(Vector3::Distance(car->transform().position(), rolled), 0.05f);
  road.Hold(Control::Gas, true);
  road.Seconds(2);
  EXPECT_GT(car->speed(), 5);
}

// With a reverse gear the brake pressed while the car stands drives it backwards, at most at the
// gear's speed, until it is let go or the gas pressed; a brake held on through coming to rest
// keeps the car there, and a car without the gear only stands braked.
TEST(VehicleTest, TheBrakePressedAtRestReversesACarWithAReverseGear) {
  Road road;
  VehicleController* car = road.Place({0, 1, 300});  // room on the road behind it
  car->setup.reverseSpeed = 8;
  road.Seconds(1);
  const float placed = car->transform().position().z;
  road.Hold(Control::Brake, true);
  road.Seconds(4);
  EXPECT_TRUE(car->reversing());
  EXPECT_LT(car->speed(), -6);
  EXPECT_GT(car->speed(), -8.5f) << "faster than the gear goes";
  EXPECT_LT(car->transform().position().z, placed - 15);
  EXPECT_NEAR(car->transform().position().x, 0, 0.5f) << "straight back";
  road.Hold(Control::Brake, false);
  road.Hold(Control::Gas, true);
  road.Seconds(3);
  EXPECT_FALSE(car->reversing());
  EXPECT_GT(car->speed(), 3) << "the gas drives it forward again";
  road.Hold(Control::Gas, false);
  road.Hold(Control::Brake, true);
  road.Seconds(4);  // pressed while it rolls forward: brought to rest
  EXPECT_FALSE(car->reversing());
  EXPECT_NEAR(car->speed(), 0, 0.05f);
  const Vector3 braked = car->transform().position();
  road.Seconds(5);
  EXPECT_LT(Vector3::Distance(car->transform().position(), braked), 0.05f) << "held braked, it stays";
  road.Hold(Control::Brake, false);
  road.Seconds(0.1f);
  road.Hold(Control::Brake, true);
  road.Seconds(2);
  EXPECT_LT(car->speed(), -3) << "pressed again at rest, it backs";
  road.Hold(Control::Brake, false);
  road.Seconds(25);
  EXPECT_NEAR(car->speed(), 0, 0.05f) << "let go, it rolls to rest";

  VehicleController* plain = road.Place({20, 1, 0});
  road.Seconds(1);
  const Vector3 still = plain->transform().position();
  road.Hold(Control::Brake, true);
  road.Seconds(3);
  EXPECT_FALSE(plain->reversing());
  EXPECT_LT(Vector3::Distance(plain->transform().position(), still), 0.05f) << "no reverse gear";
}

TEST(VehicleTest, BeforeTheFirstStepTheWheelsHangWhereTheFirstStepPutsThem) {
  Road road;
  // In the air and turned, so the wheels hang at their rest length off the car's own axes.
  VehicleController* car = Instantiate(CarPrefab(), {3, 6, 2}, Quaternion::Euler({0, 90, 0}))->GetComponent<VehicleController>();
  Vector3 before[VehicleController::kWheels];
  for (int i = 0; i < VehicleController::kWheels; ++i) {
    before[i] = car->WheelPosition(i);
    // Poses that had not been set up yet would lie close to the car's own position.
    EXPECT_GT(Vector3::Distance(before[i], car->transform().position()), 1) << "wheel " << i << " at the car's centre";
  }
  EXPECT_GT(before[0].x, before[2].x + 2) << "the front wheels lead along the car's forward (+x when turned)";
  EXPECT_GT(before[0].z, before[1].z + 1) << "the left wheels on the car's left (+z when turned)";
  road.engine.Step(0.02);
  for (int i = 0; i < VehicleController::kWheels; ++i) {
    // Free fall during one step of 0.02 s is about 4 mm, so the 2 cm limit allows for that but not
    // for wheels jumping to a new place.
    EXPECT_LT(Vector3::Distance(car->WheelPosition(i), before[i]), 0.02f) << "wheel " << i;
  }
}

TEST(VehicleTest, SteeringTurnsAndAControllerSwitchedOffTakesNoInput) {
  Road road;
  VehicleController* car = road.Place();
  road.Seconds(0.5f);
  road.Hold(Control::Gas, true);
  road.Hold(Control::Right, true);
  road.Seconds(3);
  EXPECT_GT(car->transform().position().x, 1) << "turned right";
  road.Hold(Control::Right, false);
  float before = car->speed();
  // Gas is still held here, so the drop in speed shows that the disabled controller ignores it.
  // For the same reason the car picks up again once enabled, with no new press.
  car->setEnabled(false);
  road.Seconds(2);
  EXPECT_LT(car->speed(), before) << "no engine force while off";
  EXPECT_TRUE(car->WheelGrounded(2)) << "the wheels still carry the car";
  car->setEnabled(true);
  road.Seconds(2);
  EXPECT_GT(car->speed(), before);
}

// The wheel models (children of the car) stand where the vehicle's own wheel
// poses are, steered and spun, on a car driving a curve.
TEST(VehicleTest, WheelModelsFollowTheVehiclesWheelsSteeredAndSpun) {
  Road road;
  VehicleController* car = road.Place();
  for (int i = 0; i < VehicleController::kWheels; ++i) {
    car->wheelModels[static_cast<size_t>(i)] = &GameObject::Create("Wheel" + std::to_string(i), car->gameObject())->transform();
  }
  road.Seconds(0.5f);
  road.Hold(Control::Gas, true);
  road.Hold(Control::Left, true);
  for (int round = 0; round < 4; ++round) {
    road.Seconds(0.7f);
    SCOPED_TRACE(round);
    for (int i = 0; i < VehicleController::kWheels; ++i) {
      const Transform& model = *car->wheelModels[static_cast<size_t>(i)];
      const Vector3 at = car->WheelPosition(i);
      EXPECT_LT(Vector3::Distance(model.position(), at), 1e-3f) << "wheel " << i;
      const Quaternion a = model.rotation(), b = car->WheelRotation(i);
      EXPECT_GT(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1 - 1e-5f) << "wheel " << i;
    }
  }
  EXPECT_GT(car->speed(), 5) << "the wheels spun";
  const Quaternion front = car->wheelModels[0]->localRotation(), rear = car->wheelModels[2]->localRotation();
  EXPECT_GT(std::fabs(front.y), 0.01f) << "the front wheels are steered";
  EXPECT_LT(std::fabs(rear.y), 1e-6f) << "the rear ones are not";
}

// The window asks for the wheels' poses between steps to draw them; Bullet forgets then whether a
// wheel touches the ground, and the car must drive, brake and hold as if nobody had looked.
TEST(VehicleTest, DrawingTheWheelsBetweenStepsChangesNothingOfTheDriving) {
  Vector3 ends[2];
  for (int drawn = 0; drawn < 2; ++drawn) {
    Road road;
    VehicleController* car = road.Place();
    auto frame = [&] {
      road.engine.Step(0.02);
      if (drawn) {
        for (int i = 0; i < VehicleController::kWheels; ++i) car->WheelPosition(i);
      }
    };
    for (int i = 0; i < 50; ++i) frame();
    road.Hold(Control::Gas, true);
    for (int i = 0; i < 150; ++i) frame();
    EXPECT_GT(car->speed(), 10) << (drawn ? "drawn" : "not drawn");
    EXPECT_TRUE(car->WheelGrounded(0) && car->WheelGrounded(3));
    road.Hold(Control::Gas, false);
    road.Hold(Control::Brake, true);
    for (int i = 0; i < 250; ++i) frame();
    EXPECT_NEAR(car->speed(), 0, 0.05f);
    ends[drawn] = car->transform().position();
  }
  EXPECT_LT(Vector3::Distance(ends[0], ends[1]), 1e-3f);
}

TEST(VehicleTest, WheelEffectsRunOnlyWhileTheirSwitchIsOn) {
  for (bool on : {true, false}) {
    bool effects = on;
    // The switch is handed over by address, and this variable lives for one round of the loop. It
    // has to be declared before the car runs and detached after the loop, or later tests would
    // read a dead variable.
    VehicleController::SetWheelEffectsSwitch(&effects);
    Road road;
    VehicleController* car = road.Place();
    road.Seconds(0.5f);
    road.Hold(Control::Gas, true);
    road.Seconds(4);
    road.Hold(Control::Gas, false);
    road.Hold(Control::Brake, true);
    // A hard turn while braking slides the wheels.
    road.Hold(Control::Left, true);
    // Four seconds of gas have built up speed, so braking and turning together make the tyres
    // slide. The same drive with the switch off must leave no marks and no sound.
    road.Seconds(2);
    if (on) {
      EXPECT_GT(car->skidMarks(), 0);
    } else {
      EXPECT_EQ(car->skidMarks(), 0);
      EXPECT_EQ(car->wheelSoundVolume(), 0);
    }
  }
  VehicleController::SetWheelEffectsSwitch(nullptr);
}

// A car with its sounds, as the game builds the player's.
struct SoundingCar {
  VehicleController* car;
  VehicleSound* sound;
  AudioSource* Source(const char* clip) const {
    for (AudioSource* s : car->gameObject()->GetComponents<AudioSource>()) {
      if (s->clip == clip) return s;
    }
    return nullptr;
  }
};
SoundingCar PlaceSounding(Road& road, Vector3 at = {0, 1, 0}) {
  VehicleController* car = road.Place(at);
  auto* sound = car->gameObject()->AddComponent<VehicleSound>();
  for (const char* clip : {"engine", "skid", "landing", "crash"}) {
    auto* s = car->gameObject()->AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = std::string(clip) == "engine" || std::string(clip) == "skid";
  }
  SoundingCar c{car, sound};
  sound->engine = c.Source("engine");
  sound->skid = c.Source("skid");
  sound->landing = c.Source("landing");
  sound->impact = c.Source("crash");
  return c;
}

// The engine's note climbs with the car's speed, and is louder under gas.
TEST(VehicleSoundTest, TheEnginesPitchRisesWithTheSpeed) {
  Road road;
  SoundingCar c = PlaceSounding(road);
  road.Seconds(1);
  AudioSource* engine = c.Source("engine");
  EXPECT_TRUE(engine->isPlaying());
  EXPECT_NEAR(engine->pitch, c.sound->idlePitch, 0.01f) << "at rest it idles";
  const float idleVolume = engine->volume;
  road.Hold(Control::Gas, true);
  float last = engine->pitch;
  for (int second = 1; second <= 5; ++second) {
    road.Seconds(1);
    SCOPED_TRACE("second " + std::to_string(second) + ", " + std::to_string(c.car->speed()) + " m/s");
    EXPECT_GT(engine->pitch, last + 0.02f);
    last = engine->pitch;
  }
  EXPECT_GT(engine->volume, idleVolume + 0.3f);
  EXPECT_NEAR(c.sound->EnginePitch(c.car->setup.maxSpeed * 2, c.car->setup.maxSpeed, 0), c.sound->topPitch, 1e-5f)
      << "no higher than at the top speed";
  EXPECT_EQ(engine->playCount(), 1) << "the loop runs on; only its pitch and level follow";
}

// The tyres squeal while the wheels slide and stop when they grip; a car coming down on its
// wheels from a flight thumps, one that settles on them does not; a hit at speed crashes, a
// touch does not.
TEST(VehicleSoundTest, SlidesLandingsAndHitsEachSoundTheirOwnClip) {
  Road road;
  SoundingCar c = PlaceSounding(road);
  road.Seconds(1);
  AudioSource* skid = c.Source("skid");
  EXPECT_EQ(c.Source("landing")->playCount(), 0) << "settling on the springs is no landing";
  EXPECT_FALSE(skid->isPlaying());
  road.Hold(Control::Gas, true);
  road.Seconds(4);
  road.Hold(Control::Gas, false);
  road.Hold(Control::Brake, true);
  road.Hold(Control::Left, true);
  bool squealed = false;
  for (int i = 0; i < 100 && !squealed; ++i) {
    road.engine.Step(0.02);
    squealed = skid->isPlaying();
  }
  EXPECT_TRUE(squealed) << "no squeal in a braked hard turn";
  road.Hold(Control::Left, false);
  road.Seconds(6);
  EXPECT_FALSE(skid->isPlaying()) << "still squealing at rest";
  road.Hold(Control::Brake, false);

  SoundingCar dropped = PlaceSounding(road, {40, 6, 0});
  road.Seconds(3);
  EXPECT_EQ(dropped.Source("landing")->playCount(), 1) << "a fall of 5 m comes down once";

  struct Hit {
    const char* what;
    float speed;
    int crashes;
  };
  for (Hit h : {Hit{"a touch", 1.5f, 0}, Hit{"a hit at speed", 15, 1}}) {
    SCOPED_TRACE(h.what);
    // Far down the road from the others.
    Box("wall", {0, 1.5f, 305}, {6, 3, 1});
    SoundingCar hitter = PlaceSounding(road, {0, 1, 300});
    road.Seconds(1);
    hitter.car->setEnabled(false);
    hitter.car->GetComponent<Rigidbody>()->setVelocity({0, 0, h.speed});
    road.Seconds(2.5f);
    EXPECT_GT(hitter.car->transform().position().z, 302) << "it never reached the wall";
    EXPECT_EQ(hitter.Source("crash")->playCount(), h.crashes);
    Destroy(hitter.car->gameObject());
    Destroy(GameObject::Find("wall"));
    road.Seconds(0.1f);
  }
}

// A bystander that resets its pose every few steps, as the levels' traffic
// does: its body (or, without one, its collider) is switched off and on
// again, which frees what Bullet had of it.
class Resetting : public Behaviour {
 public:
  int every = 3;
  void FixedUpdate() override {
    if (++m_steps % every != 0) return;
    Behaviour* part = GetComponent<Rigidbody>();
    if (!part) part = GetComponent<BoxCollider>();
    part->setEnabled(false);
    transform().setPosition(m_home);
    part->setEnabled(true);
  }
  void Start() override { m_home = transform().position(); }

 private:
  int m_steps = 0;
  Vector3 m_home;
};

TEST(VehicleTest, BystandersResettingUnderTheWheelsLeaveTheCarNothingFreedToRead) {
  Engine engine;
  // A floor of small platforms, half of them on kinematic bodies, every one resetting.
  int n = 0;
  for (int x = -3; x <= 3; ++x) {
    for (int z = -4; z <= 40; ++z, ++n) {
      GameObject* tile = Box("bystander", {static_cast<float>(x), -0.5f, static_cast<float>(z)}, {1, 1, 1});
      if (n % 2 == 0) tile->AddComponent<Rigidbody>()->setIsKinematic(true);
      tile->AddComponent<Resetting>()->every = 2 + n % 4;
    }
  }
  VehicleController* car =
      Instantiate(CarPrefab(), {0, 1, 0}, Quaternion::identity())->GetComponent<VehicleController>();
  Steps(engine, 25);
  engine.input().SetHeld(Control::Gas, true);
  Steps(engine, 150);
  const Vector3 at = car->transform().position();
  EXPECT_GT(at.z, 3) << "the car drove over them";
  EXPECT_GT(at.y, -0.5f) << "the car stayed on them";
}

TEST(VehicleTest, OnScreenButtonsHoldTheirControlUntilLifted) {
  Road road;
  GameObject* pedal = GameObject::Create("GasButton");
  // The button is used as created, with no control assigned, so the checks also fix gas as its
  // default.
  auto* button = pedal->AddComponent<DriveButton>();
  button->OnPointerDown({});
  EXPECT_TRUE(road.engine.input().Held(Control::Gas));
  button->OnPointerUp({});
  EXPECT_FALSE(road.engine.input().Held(Control::Gas));
  button->OnPointerDown({});
  // No pointer-up follows when a pressed button is hidden, so the release has to come from
  // switching it off; otherwise the car would keep accelerating.
  pedal->SetActive(false);
  EXPECT_FALSE(road.engine.input().Held(Control::Gas)) << "a hidden button lets go";
  EXPECT_EQ(DrivingControlForKey(KeyCode::W), Control::Gas);
  EXPECT_EQ(DrivingControlForKey(KeyCode::LeftArrow), Control::Left);
  EXPECT_EQ(DrivingControlForKey(KeyCode::Q), std::nullopt);
}

TEST(VehicleTest, ChaseCameraFollowsFromBehindAtItsHeightAndDistance) {
  Road road;
  VehicleController* car = road.Place();
  GameObject* camObject = GameObject::Create("TPS");
  auto* cam = camObject->AddComponent<ChaseCamera>();
  cam->height = 4;
  cam->distance = 10;
  // Damping this strong leaves hardly any lag, so after three seconds the camera can be compared
  // with the set height and distance rather than with a position it is still moving towards.
  cam->rotationDamping = 100;
  cam->heightDamping = 100;
  EXPECT_EQ(ChaseCamera::instance(), cam);
  road.Hold(Control::Gas, true);
  road.Seconds(3);
  Vector3 carAt = car->transform().position();
  Vector3 camAt = camObject->transform().position();
  EXPECT_NEAR(camAt.y, carAt.y + 4, 0.3f);
  EXPECT_LT(camAt.z, carAt.z - 8);
  // Looking at the car from 4 up and 10 back tilts the view down, which gives about 0.93 here; 0.8
  // allows for that tilt but rules out a camera facing sideways or back.
  EXPECT_GT(Vector3::Dot(camObject->transform().forward(), Vector3::forward()), 0.8f);
}

}  // namespace
