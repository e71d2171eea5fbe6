#pragma once
// The vehicle controller: four raycast wheels on the Rigidbody of its object
// (Bullet's raycast vehicle), driven by gas, brake and steer inputs.
//
// - The car placed last is the player vehicle (Player()); until one is placed
//   Player() is null. The player vehicle reads the driver's controls (held
//   controls of the engine's input: keyboard, on-screen buttons, scenarios,
//   the autopilot) into its inputs every Update; game code may write the
//   inputs after that (in LateUpdate) and they hold for the next fixed steps.
// - Switching the component off (setEnabled(false)) stops the driving: no
//   engine force, no brake, no steering from the inputs; the wheels still
//   carry the car. Deactivating or destroying the object takes the wheels out.
// - Without gas the wheels' rolling resistance slows the car to rest; a
//   braked car at rest stays there, on a slope too, as far as its brakes hold.
// - Every fixed step each wheel takes the grip and the rolling resistance of
//   the surface it touches (a Collider's friction and rollingResistance): the
//   drive and the brakes pass on no more than the tyres grip, and at speed
//   the steering turns no sharper than they can follow.
// - With a reverse gear (setup.reverseSpeed above 0), the brake pressed while
//   the car stands drives it backwards, up to that speed, until the brake is
//   let go or the gas pressed; a brake held on through coming to rest keeps
//   the car there.
// - Each wheel counts skid marks and sets its sound level, unless
//   wheelEffects() is false; the game points that switch at its own setting.
//
// Units: metres, seconds, newtons; the car faces +z, y up; inputs: gas 0..1,
// brake 0..1 (larger values brake fully), steer -1 (left) .. 1 (right).

#include <array>
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Input.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/physics/Physics.h"

class btRaycastVehicle;
class btRigidBody;

namespace pc {

class Rigidbody;
class Transform;

struct VehicleSetup {
  // Wheels, in the car's local frame.
  float wheelRadius = 0.36f;
  float wheelWidth = 0.25f;
  float frontZ = 1.35f;
  float rearZ = -1.35f;
  float halfTrack = 0.82f;
  float connectionY = -0.2f;
  // Suspension (Bullet's raycast-vehicle tuning; stiffness and damping are per kg of car).
  float restLength = 0.35f;
  float stiffness = 28.0f;
  float damping = 2.3f;
  float compression = 4.4f;
  float maxTravelCm = 40.0f;
  float frictionSlip = 2.0f;
  // Drive: torque at the rear wheels (Nm), top speed (m/s), brake force per wheel at full brake (N).
  float torque = 3200;
  float maxSpeed = 55;
  float brake = 4000;
  // How fast a car rolling on the flat with neither gas nor brake slows down (m/s2).
  float rollingResistance = 0.4f;
  // Backwards with the brake pressed at rest, up to this speed (m/s); 0: no reverse gear.
  float reverseSpeed = 0;
  // Steering: largest wheel angle (radians) and how fast the wheels turn (radians per second).
  float maxSteerAngle = 0.5f;
  float steerSpeed = 2.5f;
};

class VehicleController final : public Behaviour, public PhysicsStepListener {
 public:
  static constexpr int kWheels = 4;  // front left, front right, rear left, rear right
  // Of the grip a tyre has along the road, what the brakes may take; and of the grip across it,
  // what the steering asks for at speed.
  static constexpr float kBrakeGrip = 0.5f;
  static constexpr float kCorneringGrip = 0.6f;
  // Slower than this (m/s, either way) the car stands, for the reverse gear.
  static constexpr float kAtRest = 0.5f;

  VehicleController();
  ~VehicleController() override;
  const char* typeName() const override { return "VehicleController"; }

  // The active player vehicle; null when none has been placed (or it was destroyed).
  static VehicleController* Player();
  // Whether the wheels update grip, skid marks and sounds; true when unset.
  static void SetWheelEffectsSwitch(const bool* on);
  static bool wheelEffects();

  VehicleSetup setup;  // read when the wheels are built (the first step after activation)
  float gasInput = 0;
  float brakeInput = 0;
  float steerInput = 0;
  // Objects drawn as the wheels; each takes its wheel's pose after every step.
  std::array<Ref<Transform>, kWheels> wheelModels;

  // Forward speed, m/s (negative when rolling backwards).
  float speed() const;
  // In reverse: the brake was pressed at rest and is still held.
  bool reversing() const { return m_reversing; }
  bool WheelGrounded(int wheel) const;
  // The grip of the surface under a wheel at the last step (a Collider's friction: the road's 1, the
  // grass's less); 1 for a wheel off the ground.
  float WheelGrip(int wheel) const;
  // Where a wheel is drawn; before the wheels are built, where they hang at rest.
  Vector3 WheelPosition(int wheel) const;
  Quaternion WheelRotation(int wheel) const;
  float steerAngle() const { return m_steer; }
  // Skid marks laid since the car was placed, and the loudest wheel's sound now (0..1).
  int skidMarks() const { return m_skidMarks; }
  float wheelSoundVolume() const { return m_wheelSound; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  void BeforeStep(float dt) override;
  void AfterStep(float dt) override;

 private:
  void Build();
  void TakeOut();
  void WheelEffects();
  void HoldOnSlope(float dt);
  float SteerLimit(float speed) const;


  struct Impl;
  std::unique_ptr<Impl> m_impl;
  Rigidbody* m_body = nullptr;
  btRigidBody* m_chassis = nullptr;  // the Bullet body the wheels were built on
  bool m_listening = false;
  float m_steer = 0;
  int m_skidMarks = 0;
  float m_wheelSound = 0;
  std::array<bool, kWheels> m_skidding{};
  bool m_reversing = false;
  bool m_braking = false;  // the brake was on at the last step
  struct SteerTurn {
    float steering = 0, sin = 0, cos = 1;
  };
  std::array<SteerTurn, kWheels> m_steerTurn{};
};

// Keyboard driving: arrows and WASD name the controls they hold.
std::optional<Control> DrivingControlForKey(KeyCode key);

}  // namespace pc
