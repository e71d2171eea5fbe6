/*
 * Switches a figure between two states: animated, with its capsule on and its limb colliders off,
 * and limp, with the limbs handed to physics. Awake gathers the parts; a hit then runs a chain of
 * timers, OnTriggerEnter to resetMyPoses to delayReady, that drops, hides and returns the figure.
 * Hits count only while ragDollIsReady is set, from delayReady until the next reset.
 */
#include "levels/RagDollAndCharacter_kx.h"

#include <string>

#include "levels/M_PlayerController.h"
#include "levels/PlayerPostion.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"

namespace pc {

void RagDollAndCharacter_kx::Awake() {
  m_animator = GetComponent<Animator>();
  m_capsule = GetComponent<CapsuleCollider>();
  m_sound = GetComponent<AudioSource>();
  for (Rigidbody* b : gameObject()->GetComponentsInChildren<Rigidbody>(true)) m_bodies.push_back(b);
  for (Collider* c : gameObject()->GetComponentsInChildren<Collider>(true)) {
    // The capsule is on exactly when the limb colliders are off, so it stays out of their list.
    if (c == m_capsule.get()) continue;
    m_colliders.push_back(c);
    m_savedPositions.push_back(c->transform().localPosition());
  }
  RagDoll(false);
  ragDollIsReady = false;
}

void RagDollAndCharacter_kx::RagDoll(bool on) {
  if (Animator* a = m_animator.get()) a->setEnabled(!on);
  if (CapsuleCollider* c = m_capsule.get()) c->setEnabled(!on);
  for (auto& b : m_bodies) {
    if (Rigidbody* body = b.get()) body->setIsKinematic(!on);
  }
  for (size_t i = 0; i < m_colliders.size(); ++i) {
    Collider* c = m_colliders[i].get();
    if (!c) continue;
    // Saved only when going back to animated; at a fall the last upright positions must stay as
    // they are.
    if (!on) m_savedPositions[i] = c->transform().localPosition();
    c->setEnabled(on);
  }
}

void RagDollAndCharacter_kx::Start() {
  // "isheat1".."isheat6"; the animator's "isheat7" is never picked.
  if (Animator* a = m_animator.get()) a->SetTrigger("isheat" + std::to_string(Random::Range(1, 7)));
  Invoke("delayReady", kReadyAfter, &RagDollAndCharacter_kx::delayReady);
}

void RagDollAndCharacter_kx::Update() {
  if (Time::frameCount() % 2 != 0 || isTriggered) return;
  if (M_PlayerController* car = M_PlayerController::max.get()) transform().LookAt(car->transform().position());
}

void RagDollAndCharacter_kx::delayReady() {
  ragDollIsReady = true;
  gameObject()->SetActive(true);
  // Not yet set when Start's timer fires, so the figure keeps its first place until it has been
  // hit.
  if (allreayDie) PlayerPostion::addCharHere(transform());
}

void RagDollAndCharacter_kx::OnTriggerEnter(Collider&) {
  if (!ragDollIsReady) return;
  allreayDie = true;
  isTriggered = true;
  RagDoll(true);
  Invoke("resetMyPoses", kLyingFor, &RagDollAndCharacter_kx::resetMyPoses);
  if (AudioSource* s = m_sound.get()) s->Play();
}

void RagDollAndCharacter_kx::resetMyPoses() {
  // Done by hand because RagDoll(false) would overwrite the saved positions with the fallen ones.
  for (size_t i = 0; i < m_colliders.size(); ++i) {
    if (Collider* c = m_colliders[i].get()) {
      c->transform().setLocalPosition(m_savedPositions[i]);
      c->setEnabled(false);
    }
  }
  for (auto& b : m_bodies) {
    if (Rigidbody* body = b.get()) body->setIsKinematic(true);
  }
  if (Animator* a = m_animator.get()) a->setEnabled(true);
  if (CapsuleCollider* c = m_capsule.get()) c->setEnabled(true);
  ragDollIsReady = false;
  // This timer has to run while the object is inactive, as delayReady is what activates it again.
  // Hit at 0 s, the figure lies until 5 s and returns at 15 s.
  Invoke("delayReady", kHiddenFor, &RagDollAndCharacter_kx::delayReady);
  gameObject()->SetActive(false);
}

}  // namespace pc
