/*
 * Applies the game's rules to the player car in both ramp-level and car-jump scenes, looking up
 * each scene's manager when needed and skipping effects whose manager is absent. OnTriggerEnter
 * picks the rule by the tag, name or identity of the object entered. Touching the ramp's launch
 * object calls Launch, which sets isStartPointTouched; from then on FixedUpdate pushes the car and
 * Update draws the camera back. LevelFinish and LevelFail hand the end of the run to
 * M_GameManager.
 */
#include "levels/M_PlayerController.h"

#include <algorithm>

#include "carjump/CarJump_GameManager.h"
#include "foundation/SoundManager.h"
#include "levels/GameOverController.h"
#include "levels/LevelWiseRamp.h"
#include "levels/M_GameManager.h"
#include "levels/MissionController.h"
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

void M_PlayerController::Start() { M_GameManager::PlayerCarAlive = true; }

void M_PlayerController::LevelFinish() {
  // A launch leaves the time scale at 0.6, which must not carry on into the result screen.
  Time::setTimeScale(1);
  if (M_GameManager* gm = M_GameManager::max.get()) gm->LevelCompleted();
  M_GameManager::PlayerCarAlive = false;
}

// Unlike LevelFinish, this leaves PlayerCarAlive set, because the pre-fail page may let the run
// continue.
void M_PlayerController::LevelFail() {
  if (M_GameManager* gm = M_GameManager::max.get()) gm->LevelFailed();
}

// Shows the star for the current count: a count of 2 switches on entry 1. A count of 0, or one
// beyond the list, shows nothing.
void M_PlayerController::enableStarInGame() {
  M_GameManager* gm = M_GameManager::max.get();
  if (!gm || gm->collectedStarCount < 1) return;
  const auto i = static_cast<size_t>(gm->collectedStarCount - 1);
  if (i < gm->inGameStars.size() && gm->inGameStars[i]) gm->inGameStars[i]->SetActive(true);
}

// The checks are separate, not a chain, so one object can set off several rules.
void M_PlayerController::OnTriggerEnter(Collider& other) {
  GameObject* zone = other.gameObject();
  CarJump_GameManager* jump = CarJump_GameManager::mee.get();

  // The stored flag makes this unlock happen once and lasts beyond the scene.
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
  if (zone->name() == "holder") {
    if (MissionController* mission = MissionController::max.get()) {
      mission->breakGlassTarget();
    } else {
      Debug::Log("holder: no level data in this scene; no glass to break");
    }
  }
  if (zone->name() == "water") {
    // In a ramp level only the cause is recorded here. The LevelZone on the water ends the run
    // afterwards in its delayed call, and its Fail kind leaves this cause untouched.
    Firebase_Manager_kx::currentReason = failCoz::water;
    if (jump && jump->gameOver) {
      jump->gameOver->completionCause = "water";
      jump->gameOver->LevelCompleted();
    } else {
      Debug::Log("water: no car-jump result screen in this scene; nothing ends");
    }
  }
  if (zone->name() == "star") {
    if (M_GameManager* gm = M_GameManager::max.get()) {
      if (GameObject* anim = gm->starAnimObject.get()) {
        // Switching it off first restarts the effect when it is still on from the previous star.
        anim->SetActive(false);
        anim->SetActive(true);
      }
      // Asked for before the count goes up, but it runs 0.3 s later and so reads the new count.
      Invoke("enableStarInGame", 0.3f, &M_PlayerController::enableStarInGame);
      Play("starsound");
      gm->collectedStarCount = std::min(3, gm->collectedStarCount + 1);
      if (gm->burstParticles.valid()) {
        GameObject* burst = Instantiate(gm->burstParticles, transform().position(), Quaternion::identity());
        burst->transform().SetParent(&transform());
      }
    } else {
      Debug::Log("star: no level manager in this scene");
    }
    // A star taken is switched off, so driving through it again adds nothing.
    zone->SetActive(false);
  }
}

// Hands the car over from the vehicle controller to the push in FixedUpdate. Each part is
// optional: a scene without the camera rig, flame or body still gets the slow motion and the flag.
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

// Drains the boost bar by 0.001 a call, so a full bar of 1 takes about 1000 calls. With the bar
// empty or missing, the call goes on to stop the boost sound.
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
    // Acceleration mode leaves the mass out, so flyboost gives the same push to a light and a
    // heavy car.
    myrig->AddForce(transform().forward() * static_cast<float>(flyboost), ForceMode::Acceleration);
  }
}

void M_PlayerController::Update() {
  if (!isStartPointTouched) return;
  ChaseCamera* cam = ChaseCamera::instance();
  if (!cam) return;
  // Fixed steps per frame, not per second: moving the distance from 10 to 15 takes about 500
  // frames, however long they last.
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
