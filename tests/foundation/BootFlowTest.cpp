// The boot flow of the real build list: first and later launches on one data
// folder, and what survives the scene changes that follow.
#include <gtest/gtest.h>

#include "FoundationTestSupport.h"
#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/CallbacksController.h"
#include "ads/CoinsAddedPopUp.h"
#include "engagement/ExitPopUp.h"
#include "engagement/RatePage.h"
#include "engagement/SharePage.h"
#include "engagement/WelcomeGiftPage.h"
#include "foundation/KeepAcrossScenes.h"
#include "foundation/UiEventChecker.h"
#include "foundation/WebViewController.h"
#include "platform/android/AndroidJava.h"
#include "platform/android/Plugins.h"
#include "platform/ui/Widgets.h"
#include "scenes/BootScene.h"

using namespace pc;
using namespace pc::testing;

namespace {

// Launches the game's own build list headlessly, steps it frame by frame and checks the result
// through scene paths, singletons, the trace and the prefs store. Tests given a TempDir keep their
// prefs in SQLite there, so StoredInt and StoredText can open the folder a second time and see
// what has reached the disk. State that should outlive a scene is looked up under
// DontDestroyOnLoad. A few tests set up small build lists of their own to try one part without the
// rest of the game.
constexpr const char* kPage = "DontDestroyOnLoad/PopUpCanvas/WelcomeGiftPage/Page";
constexpr const char* kLoading = "DontDestroyOnLoad/AdManager/Loading";

// A path that finds nothing counts as inactive, so an EXPECT_FALSE on this also passes when the
// object is missing. Tests that must tell the two apart look the object up and assert it first.
bool Active(Engine& e, const char* path) {
  GameObject* go = e.FindPath(path);
  return go && go->activeInHierarchy();
}

size_t WelcomePages(Engine& e) {
  size_t n = 0;
  for (const TraceEvent& ev : EventsOf(e, "page")) n += ev.FieldText("name") == "WelcomeGiftPage";
  return n;
}

// Gives the time of the first load only: loading the same scene again later does not change the
// answer. Empty when the scene has not been loaded.
std::optional<double> SceneLoadTime(Engine& e, const std::string& name) {
  for (const TraceEvent& ev : EventsOf(e, "scene")) {
    if (ev.FieldText("name") == name) return ev.time;
  }
  return std::nullopt;
}

// Opens its own store on the folder, so it sees what the running engine has written out and not
// what it merely holds in memory. A missing key gives -1; a key holding text makes std::get throw,
// which fails the test.
int StoredInt(const fs::path& dir, const std::string& key) {
  for (const PrefEntry& entry : OpenSqlitePrefs(dir)->LoadAll()) {
    if (entry.key == key) return std::get<int>(entry.value);
  }
  return -1;
}

// The marker text keeps a missing key apart from one stored as an empty string.
std::string StoredText(const fs::path& dir, const std::string& key) {
  for (const PrefEntry& entry : OpenSqlitePrefs(dir)->LoadAll()) {
    if (entry.key == key) return std::get<std::string>(entry.value);
  }
  return "(missing)";
}

TEST(BootFlow, FirstLaunchGreetsThenLoadsTheMenuHalfASecondLater) {
  TempDir dir;
  auto e = LaunchGame(dir.path());
  e->Step();
  ASSERT_TRUE(AdManager::instance);
  EXPECT_EQ(AdManager::instance->gameObject()->path(), "DontDestroyOnLoad/AdManager");
  // The manager keeps the count as it was before this launch, while the store already holds the
  // raised one: 0 here against 1 on the next line.
  EXPECT_EQ(AdManager::instance->SessionCount, 0);
  EXPECT_EQ(PrefsStore::GetInt("SessionCount"), 1);
  EXPECT_EQ(PrefsStore::GetString("IsGotWelcomeGift"), "true");
  EXPECT_TRUE(Active(*e, kPage));
  EXPECT_TRUE(Active(*e, kLoading));
  EXPECT_FALSE(Active(*e, "DontDestroyOnLoad/PopUpCanvas/WelcomeGiftPage/Page/PopUp/CloseButton"));
  EXPECT_TRUE(Application::runInBackground());
  EXPECT_EQ(WelcomePages(*e), 1u);
  ASSERT_TRUE(WelcomeGiftPage::instance->Desc);
  EXPECT_EQ(WelcomeGiftPage::instance->Desc->text,
            "Thank You For Downloading,\n Claim Your Welcome Bonus Of 500 Coins,\nCome back tomorrow for surprising GIFT.");
  AdManager::instance->WelcomeGiftReward = 750;
  WelcomeGiftPage::instance->Open();
  EXPECT_NE(WelcomeGiftPage::instance->Desc->text.find("Bonus Of 750 Coins"), std::string::npos)
      << "the amount is read when the page opens";
  // On disk by the end of the frame that shows the page: a kill right after it does not greet again.
  EXPECT_EQ(StoredText(dir.path(), "IsGotWelcomeGift"), "true");
  EXPECT_EQ(StoredInt(dir.path(), "SessionCount"), 1);

  ASSERT_TRUE(StepUntilScene(*e, "MainMenu"));
  std::optional<double> loadedAt = SceneLoadTime(*e, "MainMenu");
  ASSERT_TRUE(loadedAt);
  // The lower bound is the delay itself. The upper one leaves four frames for the delayed call to
  // fire and the load to land; with frames of 0.02 s, for example, the window would be 0.5 to 0.58
  // s.
  EXPECT_GE(*loadedAt, 0.5);
  EXPECT_LE(*loadedAt, 0.5 + 4 * e->HeadlessFrameTime());
  EXPECT_FALSE(Active(*e, kLoading)) << "the cover goes once the menu is in";
  EXPECT_TRUE(Active(*e, kPage)) << "the welcome page stays over the menu";
  EXPECT_TRUE(WelcomeGiftPage::instance->isOpen());
}

TEST(BootFlow, LaterLaunchesCountOnAndGoStraightToTheMenu) {
  TempDir dir;
  for (int launch = 1; launch <= 3; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch));
    // The engine is destroyed at the end of each pass, so the next launch knows only what the
    // folder holds. Launch 3 therefore finds 2 in the store and leaves 3.
    auto e = LaunchGame(dir.path());
    e->Step();
    ASSERT_TRUE(AdManager::instance);
    EXPECT_EQ(AdManager::instance->SessionCount, launch - 1);
    EXPECT_EQ(PrefsStore::GetInt("SessionCount"), launch);
    bool first = launch == 1;
    EXPECT_EQ(WelcomeGiftPage::instance->isOpen(), first);
    EXPECT_EQ(WelcomePages(*e), first ? 1u : 0u);
    // Only the greeting launch goes through the delayed call; the later ones ask for the menu
    // directly and leave nothing pending.
    EXPECT_EQ(AdManager::instance->IsInvoking("OpenMenuSceneQuick"), first);
    if (!first) {
      // Asked for in the first frame: an asynchronous load lands two frames on.
      e->Step();
      e->Step();
      EXPECT_EQ(e->activeScene().name, "MainMenu");
      EXPECT_LT(*SceneLoadTime(*e, "MainMenu"), 0.1);
    }
    // On the first launch this waits out the delay; on later ones the menu is already active and
    // it returns at once.
    ASSERT_TRUE(StepUntilScene(*e, "MainMenu"));
    e->Step();
  }
  EXPECT_EQ(StoredInt(dir.path(), "SessionCount"), 3);
}

TEST(BootFlow, SessionObjectsAndPopUpsSurviveEverySceneChange) {
  // Cleared before the launch, so the error count at the end covers the boot as well as every
  // scene change.
  Log::Clear();
  auto e = LaunchGame();
  ASSERT_TRUE(StepUntilScene(*e, "MainMenu"));
  // Every singleton another Part reaches from any scene, and the object it was first seen on.
  const std::pair<const char*, std::function<Object*()>> kept[] = {
      {"AdManager", [] { return AdManager::instance.get(); }},
      {"WebViewController", [] { return WebViewController::instance.get(); }},
      {"WelcomeGiftPage", [] { return WelcomeGiftPage::instance.get(); }},
      {"AdController", [] { return AdController::instance.get(); }},
      {"CallbacksController", [] { return CallbacksController::instance.get(); }},
      {"CoinsAddedPopUp", [] { return CoinsAddedPopUp::instance.get(); }},
      {"ExitPopUp", [] { return ExitPopUp::instance.get(); }},
      {"RatePage", [] { return RatePage::instance.get(); }},
      {"SharePage", [] { return SharePage::instance.get(); }},
  };
  std::vector<uint64_t> ids;
  for (const auto& [name, get] : kept) {
    ASSERT_NE(get(), nullptr) << name;
    // Ids are compared rather than addresses, because a new object could be given the memory of a
    // destroyed one and look like the same.
    ids.push_back(get()->instanceId());
  }
  // MainMenu and Zantorel are both built a second time along the way, which would show a singleton
  // being replaced by a fresh copy from a revisited scene.
  for (const char* scene : {"Zantorel", "Zantorel_carJump", "MainMenu", "PushController", "Zantorel"}) {
    SCOPED_TRACE(scene);
    ASSERT_TRUE(LoadAndWait(*e, scene));
    e->Step();
    for (size_t i = 0; i < std::size(kept); ++i) {
      Object* now = kept[i].second();
      ASSERT_NE(now, nullptr) << kept[i].first;
      EXPECT_EQ(now->instanceId(), ids[i]) << kept[i].first;
    }
    EXPECT_NE(e->FindPath("DontDestroyOnLoad/WebViewController"), nullptr);
    EXPECT_TRUE(Active(*e, kPage));
    EXPECT_FALSE(Active(*e, kLoading));
  }
  EXPECT_EQ(ErrorsBesidesAnalytics(), 0);
}

TEST(BootFlow, OnlyTheMenuHidesTheCoverAndOnlyWhileTheManagerIsEnabled) {
  auto e = LaunchGame();
  ASSERT_TRUE(StepUntilScene(*e, "MainMenu"));
  GameObject* loading = e->FindPath(kLoading);
  ASSERT_NE(loading, nullptr);
  // Clearing the log first makes each "Single" count belong to one load alone.
  auto load = [&](const char* scene) {
    Log::Clear();
    EXPECT_TRUE(LoadAndWait(*e, scene));
  };

  // The menu load has already hidden the cover, so it is raised by hand before each case that
  // needs to see whether it goes.
  loading->SetActive(true);
  load("Zantorel");
  EXPECT_TRUE(loading->activeSelf()) << "another scene leaves the cover alone";
  EXPECT_EQ(LogCount("Single"), 1) << "the load mode is logged once per load";

  load("MainMenu");
  EXPECT_FALSE(loading->activeSelf()) << "the menu again by name hides it again";

  AdManager::instance->setEnabled(false);
  loading->SetActive(true);
  // The menu is already the active scene here. LoadAndWait still waits for a real rebuild, since
  // it counts scene events instead of comparing names.
  load("MainMenu");
  EXPECT_TRUE(loading->activeSelf()) << "a disabled manager hears no loads";
  EXPECT_EQ(LogCount("Single"), 0);

  AdManager::instance->setEnabled(true);
  load("MainMenu");
  EXPECT_FALSE(loading->activeSelf());
  EXPECT_EQ(LogCount("Single"), 1) << "enabling twice does not subscribe twice";
}

TEST(BootFlow, GoToPushOpensThePushSceneAndItsButtonLeadsBack) {
  auto e = LaunchGame();
  ASSERT_TRUE(StepUntilScene(*e, "MainMenu"));
  AdManager::instance->GoToPush();
  e->Step();
  e->Step();
  ASSERT_EQ(e->activeScene().name, "PushController");
  GameObject* back = e->FindPath("Canvas/BackButton");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Tap(*back), TapResult::Pressed);
  // Three frames are enough for a direct load but not for a half-second wait, so a delayed return
  // would fail here.
  EXPECT_TRUE(StepUntilScene(*e, "MainMenu", 3));
}

TEST(BootFlow, AMissingWelcomePageIsReportedAndTheLaunchGoesOn) {
  Engine e;
  e.SetBuildList({{"Boot",
                   [] {
                     BootScene boot;
                     // Only the session object is built, without the pop-up canvas, so the manager
                     // finds no welcome page to open.
                     BuildSessionObject(boot);
                   }},
                  {"MainMenu", [] {}}});
  e.Boot();
  // Cleared after Boot, so the report has to come from the first frame.
  Log::Clear();
  e.Step();
  EXPECT_TRUE(Log::Contains("no WelcomeGiftPage"));
  EXPECT_EQ(PrefsStore::GetInt("SessionCount"), 1);
  EXPECT_TRUE(StepUntilScene(e, "MainMenu", 60));
}

TEST(BootFlow, EachSceneGetsOneEventDispatcher) {
  auto e = LaunchGame();
  e->Step();
  GameObject* bootEvents = e->FindPath("EventSystem");
  ASSERT_NE(bootEvents, nullptr);
  // The boot dispatcher belongs to its scene and is not kept, so it goes when the menu replaces
  // that scene.
  EXPECT_EQ(bootEvents->sceneName(), "Boot");
  ASSERT_TRUE(StepUntilScene(*e, "MainMenu"));
  e->Step();
  std::vector<EventSystem*> all;
  // Kept roots are searched too: a dispatcher that slipped under DontDestroyOnLoad would make two.
  for (GameObject* root : e->AllRoots()) {
    for (EventSystem* es : root->GetComponentsInChildren<EventSystem>(true)) all.push_back(es);
  }
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->gameObject()->sceneName(), "MainMenu");
}

TEST(UiEventCheckerTest, CreatesADispatcherOnlyWhenTheSceneHasNone) {
  struct Row {
    const char* what;
    std::function<void()> build;
    size_t dispatchers;
    // True when an object called "EventSystem" should exist, the name the checker gives to what it
    // makes. The scene's own dispatcher is called "Events" so the two cannot be confused.
    bool created;
  };
  const Row rows[] = {
      {"no dispatcher", [] { GameObject::Create("Canvas")->AddComponent<UiEventChecker>(); }, 1, true},
      {"one later in the scene",
       [] {
         // The checker is added before the dispatcher on purpose: a check made at once would find
         // none and create a second one.
         GameObject::Create("Canvas")->AddComponent<UiEventChecker>();
         GameObject::Create("Events")->AddComponent<EventSystem>();
       },
       1, false},
      {"two checkers",
       [] {
         // The second checker has to see the dispatcher made for the first, or there would be two.
         GameObject::Create("A")->AddComponent<UiEventChecker>();
         GameObject::Create("B")->AddComponent<UiEventChecker>();
       },
       1, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Engine e;
    e.SetBuildList({{"S", r.build}});
    e.Boot();
    e.Step();
    std::vector<EventSystem*> all;
    for (GameObject* root : e.AllRoots()) {
      for (EventSystem* es : root->GetComponentsInChildren<EventSystem>(true)) all.push_back(es);
    }
    EXPECT_EQ(all.size(), r.dispatchers);
    GameObject* made = e.FindPath("EventSystem");
    EXPECT_EQ(made != nullptr, r.created);
    if (made) {
      auto* input = made->GetComponent<StandaloneInputModule>();
      ASSERT_NE(input, nullptr);
      EXPECT_TRUE(input->forceModuleActive);
    }
  }
}

TEST(KeepAcrossScenesTest, KeepsRootsAndTheirChildrenButNotAChildOnItsOwn) {
  Engine e;
  e.SetBuildList({{"A",
                   [] {
                     GameObject* root = GameObject::Create("Kept");
                     root->AddComponent<KeepAcrossScenes>();
                     GameObject::Create("Child", root);
                     GameObject* plain = GameObject::Create("Plain");
                     // This component sits on a child, so it logs the complaint and moves nothing;
                     // Inner then goes away with Plain when scene A is left.
                     GameObject::Create("Inner", plain)->AddComponent<KeepAcrossScenes>();
                   }},
                  {"B", [] {}}});
  e.Boot();
  Log::Clear();
  e.Step();
  EXPECT_TRUE(Log::Contains("only works for root objects"));
  SceneManager::LoadScene("B");
  e.Step();
  e.Step();
  EXPECT_NE(e.FindPath("DontDestroyOnLoad/Kept/Child"), nullptr);
  EXPECT_EQ(e.FindPath("Plain"), nullptr);
  EXPECT_EQ(e.FindPath("DontDestroyOnLoad/Plain"), nullptr);
}

}  // namespace
