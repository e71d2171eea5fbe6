#pragma once
// A bystander beside the track: it turns to watch the player car, falls like
// a rag doll when something hits it, and comes back later at the next free
// placement point.

#include <vector>

#include "platform/engine/Audio.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace pc {

class RagDollAndCharacter_kx : public Behaviour {
 public:
  const char* typeName() const override { return "RagDollAndCharacter_kx"; }

  bool ragDollIsReady = false;
  bool isTriggered = false;
  bool allreayDie = false;
  int rand = 7;

  static constexpr float kReadyAfter = 1;
  static constexpr float kLyingFor = 5;
  static constexpr float kHiddenFor = 10;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;

  void delayReady();
  void resetMyPoses();

 private:
  void RagDoll(bool on);

  Ref<Animator> m_animator;
  Ref<CapsuleCollider> m_capsule;
  Ref<AudioSource> m_sound;
  std::vector<Ref<Rigidbody>> m_bodies;
  std::vector<Ref<Collider>> m_colliders;  // all but the capsule
  std::vector<Vector3> m_savedPositions;   // their local positions, by index
};

}  // namespace pc
