#include "levels/M_PlayerController.h"

#include "carjump/CarJump_GameManager.h"
#include "foundation/SoundManager.h"
#include "levels/GameOverController.h"
#include "levels/LevelWiseRamp.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Widgets.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/VehicleController.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {
namespace {

void Play(std::string_view sound) {
  if (SoundManager* s = SoundManager::_instance.get()) s->play(sound);
}

}  // namespace

void M_PlayerController::Awake() {
  max = this;
  myrig = GetComponent<Rigidbody>();
}

void M_PlayerController::OnTriggerEnter(Collider& other) {
  GameObject* zone = other.gameObject();
  CarJump_GameManager* jump = CarJump_GameManager::mee.get();

  if (zone->CompareTag("endPlotFarm") && PrefsStore::GetInt("2ndLevel", 0) == 0) {
    if (jump) {
      jump->ShowSecondLevelUnlockText();
    } else {
      Debug::Log("endPlotFarm: no car-jump manager in this scene; the unlock text is not shown");
    }
    PrefsStore::SetInt("2ndLevel", 1);
  }
  if (zone->name() == "RampEdge") {
    if (jump && jump->RaysForSpeed) {
      jump->RaysForSpeed->SetActive(true);
    } else {
      Debug::Log("RampEdge: no speed lines in this scene");
    }
  }
  // A scene without a ramp has no launch object.
  if (LevelWiseRamp* ramp = LevelWiseRamp::mee.get(); ramp && ramp->startObject && ramp->startObject.get() == zone) {
    Launch();
  }
  if (zone->name() == "water") {
    Firebase_Manager_kx::currentReason = failCoz::water;
    if (jump && jump->gameOver) {
      jump->gameOver->completionCause = "water";
      jump->gameOver->LevelCompleted();
    } else {
      Debug::Log("water: no car-jump result screen in this scene; nothing ends");
    }
  }
}

void M_PlayerController::Launch() {
  CarJump_GameManager* jump = CarJump_GameManager::mee.get();
  if (jump && jump->cameraCut) {
    jump->cameraCut->SetActive(true);
  } else {
    Debug::Log("launch: no intro-shot rig in this scene");
  }
  Play("Boost_start");
  Time::setTimeScale(0.6f);
  isStartPointTouched = true;
  if (auto* controller = GetComponent<VehicleController>()) controller->setEnabled(false);
  if (flame1) flame1->Play();
  if (myrig) myrig->drag = 0.5f;
  InvokeRepeating("boostImagefiller", 0.001f, 0.001f, [this] { boostImagefiller(); });
}

void M_PlayerController::boostImagefiller() {
  CarJump_GameManager* jump = CarJump_GameManager::mee.get();
  Image* fill = jump ? jump->boostFillingImage.get() : nullptr;
  if (fill && fill->fillAmount > 0) {
    fill->fillAmount = std::max(0.0f, fill->fillAmount - 0.001f);
    return;
  }
  if (SoundManager* s = SoundManager::_instance.get()) s->Stop("Boost");
}

void M_PlayerController::FixedUpdate() {
  if (isStartPointTouched && myrig) {
    myrig->AddForce(transform().forward() * static_cast<float>(flyboost), ForceMode::Acceleration);
  }
}

void M_PlayerController::Update() {
  if (!isStartPointTouched) return;
  ChaseCamera* cam = ChaseCamera::instance();
  if (!cam) return;
  if (cam->height < tpsHeight) cam->height += 0.001f;
  if (cam->distance < tpsDistance) cam->distance += 0.01f;
  cam->rotationDamping += 1;
}

void M_PlayerController::OnCollisionEnter(Collision& collision) {
  if (!collision.gameObject->CompareTag("Cube")) return;
  CarJump_GameManager* jump = CarJump_GameManager::mee.get();
  if (!jump) {
    Debug::Log("rock hit: no car-jump manager in this scene; no effect");
    return;
  }
  Instantiate(jump->RockHitParticle, collision.transform().position(), Quaternion::identity());
}

}  // namespace pc
