// The ramp-level scene: the level manager with every level of content/levels
// as a template, the player's cars, the traffic manager, the chase camera and
// the screens: time, stars, driving controls, pause, the pre-fail page and
// the two outcome screens, each page with its house video placement.
#include <array>
#include <cstdint>
#include <map>
#include <random>

#include "foundation/SoundManager.h"
#include "levels/AiCars_Manager_kx.h"
#include "levels/GameOverController.h"
#include "levels/M_GameManager.h"
#include "levels/PreLevelFail.h"
#include "levels/rotatetyre.h"
#include "menus/Level_selection_UI.h"
#include "menus/HideUnderPages.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Random.h"
#include "platform/engine/Rendering.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Widgets.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/VehicleController.h"
#include "scenes/BootScene.h"
#include "scenes/DrivingScreensLayout.h"
#include "scenes/EngagementWidgets.h"
#include "scenes/LevelTable.h"
#include "scenes/LevelTemplate.h"
#include "scenes/LevelWidgets.h"
#include "scenes/MenuWidgets.h"
#include "scenes/CarModels.h"
#include "scenes/PlayerCars.h"
#include "scenes/QualityHud.h"
#include "scenes/Scenes.h"
#include "uimotion/PingPong.h"

namespace pc {
namespace {

// A traffic car: a kinematic box that the replay moves by its transform, drawn as a car of
// its own shape and colour with no livery, on wheels at the box's floor that spin as it drives;
// it shoves the player's car it drives into.
Prefab TrafficLook(const char* name, const char* style, Color paint) {
  return Prefab(name, [style, paint](GameObject& root) {
    root.setLayer(LevelLayers::kTraffic);
    root.AddComponent<Rigidbody>()->setIsKinematic(true);
    const Vector3 size{1.9f, 1.4f, 4.6f};
    root.AddComponent<BoxCollider>()->size = size;
    CarModel model;
    model.style = style;
    model.paint = paint;
    model.police = false;
    model.size = size;
    model.groundY = -size.y / 2;
    DressCar(root, model, false);
    const char* names[] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
    for (int i = 0; i < 4; ++i) AddWheel(root, model, i, names[i])->AddComponent<rotatetyre>();
  });
}

// A ramp level's car has a reverse gear, to back off a hazard or a wall it ran into; the car
// jump's has none, its brake holding the car whenever the gas is off.
constexpr float kReverseSpeed = 8;

Prefab PlayerCarOnItsLayer(const PlayerCarBuild& car) {
  Prefab base = PlayerCarPrefab(car);
  return Prefab(base.name(), [base](GameObject& root) {
    base.build()(root);
    root.setLayer(LevelLayers::kPlayer);
    if (auto* vehicle = root.GetComponent<VehicleController>()) vehicle->setup.reverseSpeed = kReverseSpeed;
  });
}

std::map<int, uint32_t> g_levelPlays;  // of this launch, by level number

// A level's draws (its tune, its traffic cars' looks) come from the launch's seed, the level and how
// often it was played before in this launch, never from what the menu or another level drew.
void SeedLevelRandom(uint64_t launchSeed, int level) {
  const uint32_t plays = g_levelPlays[level]++;
  std::seed_seq mix{static_cast<uint32_t>(launchSeed), static_cast<uint32_t>(launchSeed >> 32),
                    static_cast<uint32_t>(level), plays};
  std::array<uint32_t, 2> words{};
  mix.generate(words.begin(), words.end());
  Random::InitState(uint64_t{words[0]} << 32 | words[1]);
}

}  // namespace

void ForgetLevelPlays() { g_levelPlays.clear(); }

void BuildZantorelScene() {
  Engine& engine = Engine::current();
  SeedLevelRandom(engine.seed(), Level_selection_UI::SelectedLevelTemp);
  PhysicsWorld& physics = PhysicsWorld::Get();
  physics.IgnoreLayerCollision(LevelLayers::kTraffic, LevelLayers::kZones);

  GameObject* sound = GameObject::Create("SoundManager");
  AddLevelSounds(sound);

  GameObject* sun = GameObject::Create("Sun");
  sun->transform().setEulerAngles({50, -30, 0});
  sun->AddComponent<Light>();

  GameObject* tps = GameObject::Create("TPSCamera");
  tps->setTag("MainCamera");
  tps->AddComponent<Camera>();
  tps->AddComponent<ChaseCamera>();

  GameObject* managerObject = GameObject::Create("GameManager");
  GameObject* levels = GameObject::Create("Levels", managerObject);
  auto* m = managerObject->AddComponent<M_GameManager>();
  Ref<M_GameManager> manager = m;
  m->gameManagerParent = levels;
  const LevelTable table = LevelTable::Load(engine.contentDir());
  for (int n = 1; n <= table.count(); ++n) {
    // A level whose file did not load keeps its place with nothing to build.
    m->Missions.push_back(table.level(n) ? MakeLevelTemplate(*table.level(n)) : Prefab());
  }
  for (const PlayerCarBuild& car : PlayerCarBuilds(engine.contentDir())) m->cars.push_back(PlayerCarOnItsLayer(car));
  m->burstParticles = Prefab("BurstParticles", [](GameObject& root) {
    // Gold sparks every way, drifting down as they fade.
    auto* fx = root.AddComponent<ParticleSystem>();
    fx->burstCount = 40;
    fx->startSpeed = 6;
    fx->startSize = 0.25f;
    fx->startLifetime = 0.9f;
    fx->gravityModifier = 0.4f;
    fx->startColor = {1, 0.88f, 0.3f, 1};
    fx->endColor = {1, 0.5f, 0.1f, 0};
    Destroy(&root, 2);
  });

  GameObject* trafficObject = GameObject::Create("AiCarsManager");
  auto* traffic = trafficObject->AddComponent<AiCars_Manager_kx>();
  traffic->AICarsRefs = {TrafficLook("TrafficCarBlue", "sedan", {0.2f, 0.45f, 0.85f, 1}),
                           TrafficLook("TrafficCarWhite", "estate", {0.92f, 0.92f, 0.9f, 1})};

  // ---- screens
  GameObject* canvas = CreateScreenObject("Canvas", nullptr);
  auto call = [manager](void (M_GameManager::*fn)()) {
    return [manager, fn] {
      if (manager) (manager.get()->*fn)();
    };
  };
  Text* time = LevelLabel(canvas, "TimeText", "", 48);
  m->timeText = time;
  auto* pulse = time->gameObject()->AddComponent<PingPong>();
  pulse->setEnabled(false);
  m->timeTextPulse = pulse;
  time->gameObject()->SetActive(false);

  // Everything the player drives the run with sits in the group the pre-fail
  // page and the outcome screens hide (a give-up pressed on the completion
  // page would fail a finished level); the pop-ups hide each pedal as well.
  GameObject* controls = CreateScreenObject("Controls", canvas);
  const std::pair<const char*, Control> pedals[] = {
      {"Gas", Control::Gas}, {"Brake", Control::Brake}, {"Left", Control::Left}, {"Right", Control::Right}};
  for (const auto& [name, control] : pedals) m->controlButtons.emplace_back(LevelPedal(controls, name, control));
  m->controlButtons.emplace_back(controls);
  GameObject* boost = CreateScreenObject("BoostButton", controls);
  boost->AddComponent<Image>()->color = Color(1.0f, 0.55f, 0.1f, 0.6f);
  m->boostButton = boost;

  LevelButton(controls, "PauseButton", "Pause", call(&M_GameManager::OnPauseButton));
  LevelButton(controls, "GiveUpButton", "Give Up", call(&M_GameManager::EscapeToLevelFailOrCarSelection));
  Button* fog = LevelButton(controls, "FogButton", "Fog", {});
  Ref<Text> fogLabel = fog->gameObject()->transform().Find("Label")->gameObject()->GetComponent<Text>();
  fog->onClick.AddListener([manager, fogLabel] {
    if (manager && fogLabel) manager->enableFog(*fogLabel);
  });

  GameObject* stars = CreateScreenObject("Stars", canvas);
  for (int i = 0; i < 3; ++i) {
    GameObject* star = CreateScreenObject(("Star" + std::to_string(i)).c_str(), stars);
    star->AddComponent<Image>()->sprite = "star";
    star->SetActive(false);
    m->inGameStars.emplace_back(star);
  }
  GameObject* starAnim = CreateScreenObject("StarAnim", canvas);
  starAnim->SetActive(false);
  m->starAnimObject = starAnim;

  GameObject* pause = LevelPage(canvas, "PausePage");
  LevelButton(pause, "Resume", "Resume", call(&M_GameManager::OnResumeButton));
  LevelButton(pause, "Restart", "Restart", call(&M_GameManager::RestartButtonInPause));
  LevelButton(pause, "MainMenu", "Main Menu", call(&M_GameManager::MainMenuButtonInPause));
  pause->SetActive(false);
  m->PausePage = pause;

  GameObject* cover = CreateScreenObject("FakeLoading", canvas);
  cover->AddComponent<Image>()->sprite = "loading";
  cover->SetActive(false);
  m->fakeLoadingObj = cover;

  // The pre-fail page.
  GameObject* pre = LevelPage(canvas, "PreLevelFail");
  auto* preFail = pre->AddComponent<PreLevelFail>();
  Ref<PreLevelFail> preRef = preFail;
  m->preLevel = preFail;
  // It pops up over the level. Only a scale: it opens in the countdown's last
  // seconds, whose frames allocate nothing (a group's first collection and a
  // fade's first named callbacks would).
  PopIn(pre);
  LevelLabel(pre, "Title", "Continue?", 40);
  Text* reason = LevelLabel(pre, "Reason", "", 32);
  reason->color = Color(1.0f, 0.55f, 0.4f, 1);
  preFail->reasonText = reason;
  GameObject* ring = CreateScreenObject("Ring", pre);
  preFail->img = ring->AddComponent<Image>();
  preFail->img->color = Color(1.0f, 0.6f, 0.1f, 1);
  LevelButton(pre, "Continue", "Continue", [preRef] {
    if (preRef) preRef->saveButton();
  });
  LevelButton(pre, "NoThanks", "No Thanks", [preRef] {
    if (preRef) preRef->NothanksButton();
  });
  GameObject* skip = CreateScreenObject("WatchVideoToLC", pre);
  preFail->WatchVideoToLC = skip;
  preFail->watchVideoMessage = LevelLabel(skip, "Message", "Watch 5 Video's to Unlock Next Level");
  preFail->videoCounter = LevelLabel(skip, "Count", "");
  LevelButton(skip, "WatchVideo", "Watch Video", [preRef] {
    if (preRef) preRef->watch5VideosButtonClick();
  });
  pre->SetActive(false);

  // The outcome screens: one completes the level, one fails it.
  auto screen = [&](const char* name) {
    GameObject* object = CreateScreenObject(name, canvas);
    auto* go = object->AddComponent<GameOverController>();
    Ref<GameOverController> result = go;
    go->driveControlsCanvas = controls;
    go->completionCause = "finish";
    GameObject* complete = LevelPage(object, "LevelCompletedPage");
    go->LevelCompletedPage = complete;
    // A ramp level measures no jump: its page shows the coins and stars, no distance or distance bar.
    // The title fades in as the coins and buttons slide and spring in.
    ReplayEntrance(complete);
    FadeIn(LevelLabel(complete, "Title", "Level Complete", 44)->gameObject());
    go->StarsEarned = ResultStars(complete);
    go->RewardsText = ResultCoins(complete);
    Button* next = LevelButton(complete, "Next", "Next", [result] {
      if (result) result->NextButtonClick();
    });
    Button* menu = LevelButton(complete, "Menu", "Menu", [result] {
      if (result) result->MenuMainCLicked();
    });
    Button* doubleCoins = LevelButton(complete, "DoubleCoins", "Double Coins", [result] {
      if (result) result->getDoubleCoins();
    });
    AddCompleteEntrance(complete, {go->RewardsText->gameObject(), doubleCoins->gameObject()},
                        {next->gameObject(), menu->gameObject()});
    engagement_widgets::AddHouseVideoPlacement(complete, {0, -220});
    complete->SetActive(false);
    GameObject* failed = LevelPage(object, "LevelFailPage");
    go->LevelFailPage = failed;
    // The page pops up, its title and the reason fading in.
    ReplayEntrance(failed);
    PopIn(failed);
    FadeIn(LevelLabel(failed, "Title", "Level Failed", 44)->gameObject(), 0.1f);
    Text* failReason = LevelLabel(failed, "Reason", "", 32);
    failReason->color = Color(1.0f, 0.55f, 0.4f, 1);
    FadeIn(failReason->gameObject(), 0.3f);
    go->ReasonText = failReason;
    for (const Ref<Image>& star : ResultStars(failed)) go->StarsEarned.push_back(star);
    LevelButton(failed, "Menu", "Menu", [result] {
      if (result) result->MenuMainCLicked();
    });
    LevelButton(failed, "Retry", "Retry", [manager] {
      if (manager) manager->RestartButtonInPause();
    });
    engagement_widgets::AddHouseVideoPlacement(failed, {0, -220});
    failed->SetActive(false);
    return go;
  };
  m->LevelCompletedObj = screen("LevelCompleted");
  m->LevelCompletedObj->gameObject()->SetActive(false);
  m->LevelFailObj = screen("LevelFailed");
  m->GameOverPage = m->LevelFailObj->LevelFailPage;

  LayOutLevelScreens(*canvas);
  // The next level's button nudges right onto its place again and again, blinking.
  BlinkHint(m->LevelCompletedObj->LevelCompletedPage->transform().Find("Next")->gameObject(), {-14, 0, 0});
  AddCoinCounter();  // the completion page counts its coins up
  std::vector<GameObject*> pages = {pause, pre};
  for (GameOverController* outcome : {m->LevelCompletedObj.get(), m->LevelFailObj.get()}) {
    pages.push_back(outcome->LevelCompletedPage.get());
    pages.push_back(outcome->LevelFailPage.get());
  }
  BuildQualityHud(pages);
  // The run's stars give way to the page's own row of them.
  auto* hudStars = canvas->AddComponent<HideUnderPages>();
  for (GameObject* page : pages) hudStars->pages.emplace_back(page);
  hudStars->hidden.emplace_back(stars);
}

}  // namespace pc
