/*
 * Builds the scene objects and engine state the ads tests run in. AdsRig installs its own network
 * members at construction, while AdsSimRig creates a simulation from a profile in Launch. Both
 * clear the static ad state and the log, install the networks and only then boot the engine. A
 * test then moves time on by frames or seconds and reads the results from preferences, toasts and
 * outcomes.
 */
#include "AdsRig.h"

#include "platform/engine/PrefsStore.h"
#include "platform/engine/Prefab.h"
#include "platform/ui/Widgets.h"

namespace pc::adsgame {
namespace {

GameObject* Child(const char* name, GameObject* parent) { return GameObject::Create(name, parent); }

// Statics outlive an engine, so without this one test's settings would carry over into the next.
void ResetStatics() {
  AdController::ResetForLaunch();
  AdManager::ResetPolicyForLaunch();
  Firebase_Manager_kx::NeedtoWaitRate = true;
  Firebase_Manager_kx::needAdOnIngameExit.clear();
  Firebase_Manager_kx::onExitpageShownAd = false;
}

void BootScene(Engine& engine, BootObjects& boot) {
  // Not a first launch: the welcome gift stays out of the way.
  engine.prefs().SetStringValue("IsGotWelcomeGift", "true");
  // The builder keeps a reference to boot and fills it when the Boot scene is built, so boot has
  // to outlive the engine's use of this list.
  engine.SetBuildList({{"Boot", [&boot] { BuildAdsObjects(boot); }}, {"MainMenu", [] {}}});
  engine.Boot();
  engine.Step();
  engine.Step();
}

}  // namespace

// Each root object is marked DontDestroyOnLoad, so the pointers stored in `out` stay usable after
// a change to the empty MainMenu scene.
void BuildAdsObjects(BootObjects& out) {
  GameObject* session = GameObject::Create("AdManager");
  GameObject* loading = Child("Loading", session);
  out.manager = session->AddComponent<AdManager>();
  out.manager->Loading = loading;
  out.callbacks = session->AddComponent<CallbacksController>();
  DontDestroyOnLoad(session);

  GameObject* ads = GameObject::Create("AdController");
  out.controller = ads->AddComponent<AdController>();
  DontDestroyOnLoad(ads);

  GameObject* coins = GameObject::Create("CoinsAddedPopUp");
  auto* popUp = coins->AddComponent<CoinsAddedPopUp>();
  GameObject* page = Child("Page", coins);
  GameObject* panel = Child("PopUp", page);
  popUp->Page = page;
  popUp->PopUp = panel;
  popUp->Desc = Child("Desc", panel)->AddComponent<Text>();
  popUp->RewardDesc = Child("RewardDesc", panel)->AddComponent<Text>();
  GameObject* close = Child("CloseBtn", panel);
  // The raw pointer is captured because the button sits under the pop-up's own object and goes
  // away with it.
  close->AddComponent<Button>()->onClick.AddListener([popUp] { popUp->Close(); });
  popUp->CloseBtn = close;
  DontDestroyOnLoad(coins);
  out.coinsPopUp = popUp;

  GameObject* exit = GameObject::Create("ExitPopUp");
  out.exitPopUp = exit->AddComponent<ExitPopUp>();
  DontDestroyOnLoad(exit);

  GameObject* rate = GameObject::Create("RatePage");
  out.ratePage = rate->AddComponent<RatePage>();
  out.ratePage->Page = Child("Page", rate);
  DontDestroyOnLoad(rate);

  GameObject* share = GameObject::Create("SharePage");
  out.sharePage = share->AddComponent<SharePage>();
  out.sharePage->Page = Child("Page", share);
  DontDestroyOnLoad(share);
}

AdsRig::AdsRig() {
  ResetStatics();
  // Cleared before the boot, so whatever start-up logs is still there for the test to read.
  Log::Clear();
  AdNetworks::Install(&mediation, &ambra);
  BootScene(engine, boot);
}

// A destructor's body runs before the members are destroyed, so the networks are uninstalled while
// they still exist.
AdsRig::~AdsRig() { AdNetworks::Uninstall(); }

void AdsRig::StartNetworks() { boot.controller->Start_Init(); }

void AdsRig::Frames(int n) {
  for (int i = 0; i < n; ++i) engine.Step();
}

void AdsRig::Seconds(double realSeconds) {
  // Unscaled time moves on even when the game's time scale is zero. Only whole frames are stepped,
  // so the end can be passed: 0.5 seconds in frames of 0.2 stops at 0.6. The 1e-9 slack prevents
  // an extra frame when rounding leaves the sum just short.
  const double end = engine.time().unscaledTime + realSeconds;
  while (engine.time().unscaledTime + 1e-9 < end) engine.Step();
}

std::vector<std::string> AdsRig::Toasts() {
  std::vector<std::string> texts;
  // Reads the whole trace in event order, so toasts from earlier steps are included.
  for (const TraceEvent& e : engine.trace().events()) {
    if (e.kind == "toast") texts.push_back(e.FieldText("text"));
  }
  return texts;
}

// A balance never written reads as 0, the same as one spent to nothing.
int AdsRig::Coins() { return engine.prefs().GetIntValue("InGameCoins", 0); }

void AdsRig::RequestRewarded() {
  // The callback holds `this` and may run in a later frame, so the rig must live until then;
  // outcomes keeps the order in which results arrive.
  boot.manager->ShowRewardVideoWithCallback([this](bool rewarded) { outcomes.push_back(rewarded); });
}

void AdsSimRig::Launch(AdsProfile profile) {
  ResetStatics();
  Log::Clear();
  // The simulation comes first because the addresses installed next belong to it.
  sim = std::make_unique<AdsSimulation>(host, std::move(profile));
  AdNetworks::Install(&sim->mediation(), &sim->second());
  BootScene(engine, boot);
}

AdsSimRig::~AdsSimRig() { AdNetworks::Uninstall(); }

AdsProfile AdsSimRig::QuickProfile() {
  AdsProfile p = AdsProfile::Default();
  for (AdNetwork n : {AdNetwork::Mediation, AdNetwork::Second}) {
    for (AdPlacement pl : {AdPlacement::Interstitial, AdPlacement::Rewarded}) {
      // Has to be a reference: a copy would leave the returned profile unchanged.
      PlacementProfile& slot = p.at(n).at(pl);
      slot.fill = FillRule::Empty();
      slot.loadTime = 0.1;
      slot.showDuration = 2.0;
      // Lies inside the 2.0 of showDuration, which leaves a second in which a skip can come before
      // the end.
      slot.skipAfter = 1.0;
    }
  }
  return p;
}

void AdsSimRig::Seconds(double realSeconds) {
  const double end = engine.time().unscaledTime + realSeconds;
  while (engine.time().unscaledTime + 1e-9 < end) engine.Step();
}

int AdsSimRig::Coins() { return engine.prefs().GetIntValue("InGameCoins", 0); }

}  // namespace pc::adsgame
