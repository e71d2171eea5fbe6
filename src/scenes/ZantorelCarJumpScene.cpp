// The car-jump scene: the world of content/scenes/Zantorel_carJump.json
// (road, two ramps, landing zones with a distance marker every 50 m, water,
// catch-all), the player's car, the chase camera and intro-shot rig with its
// zoom, and the screens: upgrades, tap to play,
// driving controls, ramp picker and the result screen with its house video
// placements.
#include <cmath>
#include <cstdio>

#include "carjump/CarJump.h"
#include "carjump/CarJump_GameManager.h"
#include "carjump/FlightDistance.h"
#include "carjump/MegaJumpTween.h"
#include "foundation/SoundManager.h"
#include "levels/CameraCutShots.h"
#include "levels/GameOverController.h"
#include "levels/GroundPlaneDetection.h"
#include "levels/LevelWiseRamp.h"
#include "levels/carStoppingTriggers_kx.h"
#include "levels/startEndTrigger_kx.h"
#include "menus/LevelSelection.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Rendering.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Widgets.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/TrackingZoom.h"
#include "scenes/BootScene.h"
#include "scenes/CarJumpLayout.h"
#include "scenes/DrivingScreensLayout.h"
#include "scenes/EngagementWidgets.h"
#include "scenes/LevelWidgets.h"
#include "scenes/MenuWidgets.h"
#include "scenes/PlayerCars.h"
#include "scenes/QualityHud.h"
#include "scenes/Scenes.h"

namespace pc {
namespace {

constexpr float kRoadWidth = 400;
constexpr float kSlab = 400;
constexpr int kMarkerEvery = 50;  // metres between the distance markers on the landing area

// A solid floor of `size` around `at`, laid in slabs: a wheel's ray against one box a kilometre
// long meets it at a wobbling height. An odd count across keeps a seam off the middle.
void Slabs(const char* name, GameObject* parent, Vector3 at, Vector3 size) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform().setPosition(at);
  const int across = static_cast<int>(std::ceil(size.x / kSlab)) | 1;
  const int along = static_cast<int>(std::ceil(size.z / kSlab));
  const Vector3 slab{size.x / static_cast<float>(across), size.y, size.z / static_cast<float>(along)};
  for (int i = 0; i < across; ++i) {
    for (int k = 0; k < along; ++k) {
      auto* box = go->AddComponent<BoxCollider>();
      box->size = slab;
      box->center = {(static_cast<float>(i) + 0.5f) * slab.x - size.x / 2, 0,
                     (static_cast<float>(k) + 0.5f) * slab.z - size.z / 2};
    }
  }
}

// Like Solid, but a trigger: bodies pass through it and the component added by the caller reacts
// to the contact.
GameObject* Zone(const std::string& name, GameObject* parent, Vector3 at, Vector3 size) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform().setPosition(at);
  auto* box = go->AddComponent<BoxCollider>();
  box->size = size;
  box->isTrigger = true;
  return go;
}

// The zone's own box is not drawn; a strip of `size` on the ground at its position is.
void ShowOnlyStrip(GameObject* zone, Vector3 size) {
  zone->AddComponent<Renderer>()->setEnabled(false);
  GameObject* strip = GameObject::Create("Mark", zone);
  strip->transform().setLocalScale(size);
  strip->AddComponent<Renderer>();
}

// A wedge rising towards +z from the foot at z0 to its lip at z0 + length.
void Wedge(GameObject* ramp, const CarJumpLayout::Ramp& r) {
  // Six corners make the wedge: two at the foot and four at the lip, ground level and top. The z
  // values are scene coordinates, which works because the Ramp object is never moved from where it
  // was created; shifting it would shift the slope too.
  GameObject* body = GameObject::Create("RampBody", ramp);
  auto* mesh = body->AddComponent<MeshCollider>();
  float w = r.width / 2, z0 = r.startZ, z1 = r.startZ + r.length, h = r.height;
  mesh->vertices = {{-w, 0, z0}, {w, 0, z0}, {-w, 0, z1}, {w, 0, z1}, {-w, h, z1}, {w, h, z1}};
  mesh->convex = true;
}

// One digit's strokes as a seven-segment figure, bit 0 the top stroke, then clockwise, the middle last.
constexpr int kDigitStrokes[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// A flat rectangle on the ground (x0..x1 across, z0..z1 along the road), facing up.
void Quad(MeshFilter::Mesh& m, float x0, float z0, float x1, float z1) {
  const int base = static_cast<int>(m.vertices.size());
  m.vertices.insert(m.vertices.end(), {{x0, 0, z0}, {x1, 0, z0}, {x0, 0, z1}, {x1, 0, z1}});
  m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
}

// A distance marker painted on the landing area: a line across it at `metres` from the launch
// object and the figure just short of it, large enough to read from the chase camera, which
// sees the ground at a low angle, and from the intro shots above it.
void DistanceMarker(GameObject* parent, float launchZ, int metres, float width) {
  constexpr float kHigh = 22, kWide = 8, kStroke = 1.8f, kGap = 2.5f, kLine = 1.2f;
  GameObject* go = GameObject::Create("Marker_" + std::to_string(metres), parent);
  // Just over the landing strip, which the view stands as high as a wheel's radius.
  go->transform().setPosition({0, 0.45f, launchZ + static_cast<float>(metres)});
  MeshFilter::Mesh mesh;
  Quad(mesh, -width / 2, -kLine / 2, width / 2, kLine / 2);
  const std::string figure = std::to_string(metres);
  const float across = static_cast<float>(figure.size()) * kWide + static_cast<float>(figure.size() - 1) * kGap;
  const float top = -kLine - 1.5f, bottom = top - kHigh, middle = (top + bottom) / 2;
  for (size_t i = 0; i < figure.size(); ++i) {
    const int strokes = kDigitStrokes[figure[i] - '0'];
    const float x0 = -across / 2 + static_cast<float>(i) * (kWide + kGap), x1 = x0 + kWide;
    const struct {
      float x0, z0, x1, z1;
    } stroke[7] = {
        {x0, top - kStroke, x1, top},                                 // top
        {x1 - kStroke, middle, x1, top},                              // upper right
        {x1 - kStroke, bottom, x1, middle},                           // lower right
        {x0, bottom, x1, bottom + kStroke},                           // bottom
        {x0, bottom, x0 + kStroke, middle},                           // lower left
        {x0, middle, x0 + kStroke, top},                              // upper left
        {x0, middle - kStroke / 2, x1, middle + kStroke / 2},         // middle
    };
    for (int k = 0; k < 7; ++k) {
      if (strokes & (1 << k)) Quad(mesh, stroke[k].x0, stroke[k].z0, stroke[k].x1, stroke[k].z1);
    }
  }
  go->AddComponent<MeshFilter>()->lods.push_back(std::move(mesh));
  auto* r = go->AddComponent<Renderer>();
  r->material = "#d23c28";
  r->castShadows = false;
  r->localCenter = {0, 0, (bottom + kLine / 2) / 2};
  r->localSize = {width, 0.01f, kLine / 2 - bottom};
}

}  // namespace

void BuildZantorelCarJumpScene() {
  const CarJumpLayout layout = CarJumpLayout::Load(Engine::current().contentDir());
  const CarJumpLayout::Ramp& first = layout.ramps[0];
  const float lipZ = first.startZ + first.length;

  // ---- world
  GameObject* world = GameObject::Create("World");
  float farZ = lipZ + layout.farthest + layout.waterLength + 100;
  // The road, and the ground either side of it out past the zones, run on under the landing
  // area and the water, so nothing falls for ever.
  const float length = farZ + 60, middleZ = (farZ - 60) / 2, sideWidth = layout.zoneWidth / 2;
  const float worldWidth = kRoadWidth + 2 * sideWidth;
  Slabs("Road", world, {0, -0.5f, middleZ}, {kRoadWidth, 1, length});
  for (float side : {-1.0f, 1.0f}) {
    Slabs(side < 0 ? "LeftGround" : "RightGround", world, {side * (kRoadWidth + sideWidth) / 2, -0.5f, middleZ},
          {sideWidth, 1, length});
  }
  GameObject* start = GameObject::Create("CarStartPoint", world);
  start->transform().setPosition(layout.carStart);
  GameObject* lookAt = GameObject::Create("RampLookAt", world);
  lookAt->transform().setPosition({0, 0, lipZ});

  GameObject* ramps = GameObject::Create("Ramps", world);
  std::vector<Ref<GameObject>> rampObjects;
  for (size_t i = 0; i < layout.ramps.size(); ++i) {
    const CarJumpLayout::Ramp& r = layout.ramps[i];
    float top = r.startZ + r.length;
    GameObject* ramp = GameObject::Create("Ramp" + std::to_string(i), ramps);
    Wedge(ramp, r);
    float edgeZ = r.startZ + r.length * 0.7f;
    Zone("RampEdge", ramp, {0, r.height * 0.7f + 1.5f, edgeZ}, {r.width, 3, 1});
    // The launch object spans the lip, so the car meets it as it leaves.
    GameObject* launch = Zone("StartPoint", ramp, {0, r.height + 1.5f, top - 1.5f}, {r.width, 3, 3});
    ramp->AddComponent<LevelWiseRamp>()->startObject = launch;
    ramp->SetActive(i == 0);
    rampObjects.push_back(ramp);
  }

  // Stop zones every `spacing` metres from the launch object. Each rises from the ground to the
  // ceiling and reaches far wider than the strip drawn of it, so that every flight the launch can
  // make, straight or veering, comes down through the zones and rests in one.
  GameObject* landing = GameObject::Create("LandingArea", world);
  float launchZ = lipZ - 1.5f;
  for (float d = layout.firstZone; d <= layout.farthest + 1e-3f; d += layout.spacing) {
    char name[32];
    std::snprintf(name, sizeof name, "StopZone_%03d", static_cast<int>(d + 0.5f));
    // The zone's position, on the ground, is its distance mark.
    GameObject* zone = Zone(name, landing, {0, 0, launchZ + d}, {layout.zoneWidth, layout.zoneHeight, layout.spacing});
    zone->GetComponent<BoxCollider>()->center = {0, layout.zoneHeight / 2, 0};
    zone->AddComponent<carStoppingTriggers_kx>();
    ShowOnlyStrip(zone, {layout.markWidth, 0.04f, layout.spacing});
  }
  // From the first that lies on the landing area.
  const int firstMarker = (static_cast<int>(std::ceil(layout.firstZone)) + kMarkerEvery - 1) / kMarkerEvery * kMarkerEvery;
  for (int metres = firstMarker; metres <= static_cast<int>(layout.farthest); metres += kMarkerEvery) {
    DistanceMarker(landing, launchZ, metres, layout.markWidth);
  }
  float landingLength = layout.farthest + layout.spacing;
  GameObject* ground = Zone("GroundZone", landing, {0, 0, launchZ + landingLength / 2},
                            {layout.zoneWidth, layout.groundZoneHeight, landingLength});
  ground->GetComponent<BoxCollider>()->center = {0, layout.groundZoneHeight / 2, 0};
  ground->AddComponent<GroundPlaneDetection>();
  ShowOnlyStrip(ground, {layout.markWidth, 0.04f, landingLength});
  Zone("endPlotFarm", landing, {0, layout.zoneHeight / 2, launchZ + layout.endPlotDistance},
       {layout.zoneWidth, layout.zoneHeight, 1})
      ->setTag("endPlotFarm");
  float waterStart = launchZ + layout.farthest + layout.spacing / 2;
  Zone("water", world, {0, 25, waterStart + layout.waterLength / 2}, {worldWidth, 50, layout.waterLength});
  // Around everything: a flight that leaves the zones ends its push here and falls back.
  GameObject* catchAll = GameObject::Create("CatchAll", world);
  float span = farZ + 200;
  Zone("Ceiling", catchAll, {0, layout.catchAllHeight + 50, span / 2 - 100}, {worldWidth, 100, span})
      ->AddComponent<carStoppingTriggers_kx>();
  for (float side : {-1.0f, 1.0f}) {
    Zone(side < 0 ? "LeftSide" : "RightSide", catchAll,
         {side * (layout.zoneWidth / 2 + 60), layout.catchAllHeight / 2, launchZ + landingLength / 2},
         {100, layout.catchAllHeight, landingLength})
        ->AddComponent<carStoppingTriggers_kx>();
  }

  GameObject* tower = GameObject::Create("FinishTower", world);
  tower->SetActive(false);

  // The start-end probe waits where a finished sweep leaves it, clear of every zone;
  // its body is kinematic so that moving it by transform is seen by the physics world.
  GameObject* probe = GameObject::Create("startEndTrigger", world);
  probe->transform().setPosition({0, 5000, 0});
  auto* probeShape = probe->AddComponent<SphereCollider>();
  probeShape->isTrigger = true;
  auto* probeBody = probe->AddComponent<Rigidbody>();
  probeBody->setIsKinematic(true);
  probeBody->setUseGravity(false);
  probe->AddComponent<startEndTrigger_kx>();

  // ---- cameras
  GameObject* tps = GameObject::Create("TPSCamera");
  tps->setTag("MainCamera");
  tps->AddComponent<Camera>();
  tps->AddComponent<ChaseCamera>();
  tps->transform().setPosition(layout.carStart + Vector3{0, 2.5f, -6.5f});

  GameObject* cut = GameObject::Create("CameraCut");
  auto* shots = cut->AddComponent<CameraCutShots>();
  GameObject* p1 = GameObject::Create("Point1", cut);
  p1->transform().setPosition(Vector3{0, first.height, launchZ} + layout.shot1);
  GameObject* p2 = GameObject::Create("Point2", cut);
  p2->transform().setPosition(Vector3{0, first.height, launchZ} + layout.shot2);
  GameObject* shotCam = GameObject::Create("StartCam", cut);
  shotCam->setTag("MainCamera");
  shots->startCam = shotCam->AddComponent<Camera>();
  // The shots stand still while the car flies off: the lens keeps it in frame at a size one reads.
  shotCam->AddComponent<TrackingZoom>();
  shots->point_1 = &p1->transform();
  shots->point_2 = &p2->transform();
  shots->duration = layout.shotDuration;
  cut->SetActive(false);

  GameObject* sound = GameObject::Create("SoundManager");
  AddLevelSounds(sound);

  // ---- the manager and the screens
  GameObject* managerObject = GameObject::Create("GameManager");
  auto* m = managerObject->AddComponent<CarJump_GameManager>();
  managerObject->AddComponent<CarJump>();
  for (const PlayerCarBuild& car : PlayerCarBuilds(Engine::current().contentDir())) m->cars.push_back(PlayerCarPrefab(car));
  m->carStartPoint = &start->transform();
  m->rampLookAtObject = &lookAt->transform();
  m->finishTower = tower;
  m->maxFlyboost = static_cast<int>(layout.maxFlyboost);
  m->cameraCut = cut;
  m->RockHitParticle = Prefab("RockHitParticle", [](GameObject& root) {
    // Grit thrown up off the rock, falling back.
    auto* fx = root.AddComponent<ParticleSystem>();
    fx->shape = ParticleShape::Hemisphere;
    fx->burstCount = 28;
    fx->startSpeed = 5;
    fx->startSize = 0.35f;
    fx->startLifetime = 1.1f;
    fx->gravityModifier = 1.2f;
    fx->startColor = {0.58f, 0.5f, 0.42f, 1};
    fx->endColor = {0.42f, 0.38f, 0.34f, 0};
    Destroy(&root, 2);
  });
  Ref<CarJump_GameManager> manager = m;

  GameObject* canvas = CreateScreenObject("Canvas", nullptr);
  m->IngameCoinsText = LevelLabel(canvas, "Coins", "0");
  auto* balanceIcon = CreateScreenObject("CoinIcon", m->IngameCoinsText->gameObject())->AddComponent<Image>();
  balanceIcon->sprite = "coinIcon";
  balanceIcon->raycastTarget = false;
  m->distanceText = LevelLabel(canvas, "Distance", "");
  managerObject->AddComponent<FlightDistance>();

  GameObject* upgrades = CreateScreenObject("Upgrades", canvas);
  struct Slot {
    const char* name;
    const char* video;
    Ref<Button>* button;
    Ref<Text>* level;
    Ref<Text>* cost;
    Ref<GameObject>* doop;
    void (CarJump_GameManager::*click)();
  };
  const Slot slots[] = {
      {"Bonus", "BonusVideo", &m->bonusButton, &m->BonusLevel, &m->BonusCostValue, &m->BonusDoopButton, &CarJump_GameManager::BonusButtonClicked},
      {"Engine", "EngineVideo", &m->engineButton, &m->EngineLevel, &m->EngineCostValue, &m->EngineDoopButton, &CarJump_GameManager::EngineButtonClicked},
      {"Boost", "BoostVideo", &m->boostButton, &m->BoostLevel, &m->BoostCostValue, &m->BoostDoopButton, &CarJump_GameManager::BoostButtonClicked},
  };
  std::vector<Ref<GameObject>> popIn;
  for (size_t k = 0; k < 3; ++k) {
    const Slot& s = slots[k];
    auto click = [manager, fn = s.click] {
      if (manager) (manager.get()->*fn)();
    };
    Button* b = LevelButton(upgrades, s.name, s.name, click);
    *s.button = b;
    *s.level = LevelLabel(b->gameObject(), "Level", "Level  1");
    *s.cost = LevelLabel(b->gameObject(), "Cost", "0");
    GameObject* doop = CreateScreenObject("Done", b->gameObject());
    doop->SetActive(false);
    *s.doop = doop;
    Button* video = LevelButton(upgrades, s.video, "Watch Video", click);
    video->gameObject()->SetActive(false);
    m->watchVideoButtons[k] = video->gameObject();
    popIn.push_back(b->gameObject());
  }
  GameObject* pop = CreateScreenObject("MegaJump", canvas);
  pop->AddComponent<MegaJumpTween>()->Objects = popIn;

  m->taptoPlayButton = LevelButton(canvas, "TapToPlay", "Tap To Play", [manager] {
    if (manager) manager->Tap_to_Start();
  })->gameObject();
  m->levelsButton = LevelButton(canvas, "LevelsButton", "Ramps", [manager] {
    if (manager) manager->LevelSelectionButtonClick();
  })->gameObject();
  // The driving controls and the way out go together: the result screen hides them.
  GameObject* controls = CreateScreenObject("Controls", canvas);
  LevelButton(controls, "Skip", "Skip", [manager] {
    if (manager) manager->SkipButtonClick();
  });
  const std::pair<const char*, Control> pedals[] = {
      {"Gas", Control::Gas}, {"Brake", Control::Brake}, {"Left", Control::Left}, {"Right", Control::Right}};
  for (const auto& [name, control] : pedals) {
    GameObject* pedal = LevelPedal(controls, name, control);
    if (control == Control::Gas) m->GasButton = pedal;
  }
  // The boost's bar: its name, and a track that shows where it was when it has run down.
  LevelLabel(canvas, "BoostCaption", "BOOST", 26);
  CreateScreenObject("BoostTrack", canvas)->AddComponent<Image>()->color = Color(0.1f, 0.1f, 0.15f, 0.45f);
  GameObject* fill = CreateScreenObject("BoostFill", canvas);
  m->boostFillingImage = fill->AddComponent<Image>();
  m->boostFillingImage->color = Color(1.0f, 0.55f, 0.1f, 0.9f);
  GameObject* rays = CreateScreenObject("RaysForSpeed", canvas);
  // Speed lines rushing past the camera while it is shown.
  auto* lines = rays->AddComponent<ParticleSystem>();
  lines->shape = ParticleShape::Streaks;
  lines->loop = true;
  lines->burstCount = 0;
  lines->rateOverTime = 45;
  lines->startSpeed = 70;
  lines->startSize = 0.05f;
  lines->startLifetime = 0.45f;
  lines->startColor = {1, 1, 1, 0.75f};
  lines->endColor = {1, 1, 1, 0};
  rays->SetActive(false);
  m->RaysForSpeed = rays;
  Text* unlock = LevelLabel(canvas, "SecondLevelUnlockText", "New Ramp Unlocked..!", 40);
  unlock->gameObject()->SetActive(false);
  m->SecondLevelUnlockText = unlock->gameObject();

  // Ramp picker.
  GameObject* pickerObject = LevelPage(canvas, "LevelSelection");
  auto* picker = pickerObject->AddComponent<LevelSelection>();
  Ref<LevelSelection> pickerRef = picker;
  picker->levels = rampObjects;
  picker->startButton = "rampOpen";
  for (int i = 0; i < 2; ++i) {
    Button* b = LevelButton(pickerObject, i == 0 ? "Ramp0" : "Ramp1", "Ramp " + std::to_string(i + 1), [pickerRef, i] {
      if (pickerRef) pickerRef->gotoLevel(i);
    });
    GameObject* lock = CreateScreenObject("Lock", b->gameObject());
    lock->AddComponent<Image>()->sprite = i == 0 ? "rampOpen" : "lock";
    b->interactable = i == 0;
    picker->LevelButtons.push_back(b->gameObject());
  }
  m->levelSelection = picker;
  pickerObject->SetActive(false);

  // Result screen.
  GameObject* over = CreateScreenObject("GameOver", canvas);
  auto* go = over->AddComponent<GameOverController>();
  Ref<GameOverController> result = go;
  m->gameOver = go;
  go->driveControlsCanvas = controls;
  GameObject* complete = LevelPage(over, "LevelCompletedPage");
  go->LevelCompletedPage = complete;
  // The title fades in as the figures and buttons slide and spring in.
  ReplayEntrance(complete);
  FadeIn(LevelLabel(complete, "Title", "Jump Complete", 44)->gameObject());
  go->RewardsText = ResultCoins(complete);
  LevelLabel(complete, "DistanceCaption", "Jump distance", 26);
  go->DistanceText = LevelLabel(complete, "Distance", "0m", 40);
  // The bar fills a dark track: full at 500 m.
  auto* track = CreateScreenObject("DistanceTrack", complete)->AddComponent<Image>();
  track->color = Color(0.03f, 0.05f, 0.12f, 0.8f);
  track->raycastTarget = false;
  GameObject* bar = CreateScreenObject("DistanceBar", complete);
  go->DistanceCalculationImage = bar->AddComponent<Image>();
  go->DistanceCalculationImage->fillAmount = 0;
  go->DistanceCalculationImage->color = Color(0.3f, 0.85f, 0.35f, 1);
  Button* next = LevelButton(complete, "Next", "Next", [result] {
    if (result) result->NextButtonClick();
  });
  Button* retry = LevelButton(complete, "Retry", "Retry", [result] {
    if (result) result->RetryButtonClick();
  });
  Button* menu = LevelButton(complete, "Menu", "Menu", [result] {
    if (result) result->MenuMainCLicked();
  });
  Button* doubleCoins = LevelButton(complete, "DoubleCoins", "Double Coins", [result] {
    if (result) result->getDoubleCoins();
  });
  AddCompleteEntrance(complete, {go->RewardsText->gameObject(), go->DistanceText->gameObject(), bar, doubleCoins->gameObject()},
                      {next->gameObject(), retry->gameObject(), menu->gameObject()});
  engagement_widgets::AddHouseVideoPlacement(complete, {0, -220});
  complete->SetActive(false);
  GameObject* failed = LevelPage(over, "LevelFailPage");
  go->LevelFailPage = failed;
  ReplayEntrance(failed);
  PopIn(failed);
  FadeIn(LevelLabel(failed, "Title", "Jump Failed", 44)->gameObject(), 0.1f);
  LevelButton(failed, "Menu", "Menu", [result] {
    if (result) result->MenuMainCLicked();
  });
  LevelButton(failed, "Retry", "Retry", [result] {
    if (result) result->RetryButtonClick();
  });
  engagement_widgets::AddHouseVideoPlacement(failed, {0, -220});
  failed->SetActive(false);

  LayOutCarJumpScreens(*canvas);
  // Tap To Play bobs up onto its place and the result page's Next nudges right, both blinking.
  BlinkHint(m->taptoPlayButton.get(), {0, -14, 0});
  BlinkHint(next->gameObject(), {-14, 0, 0});
  AddCoinCounter();  // the balance and the completion page's coins count to their figures
  BuildQualityHud({pickerObject, complete, failed});
}

}  // namespace pc
