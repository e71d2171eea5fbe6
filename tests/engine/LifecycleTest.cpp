// The lifecycle as tables of expected call sequences from a recording
// component.
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/Engine.h"

using namespace pc;

namespace {

// Drives a real engine through creating, activating, destroying and loading, and compares the
// lifecycle calls it makes with exact ordered lists. A recording component appends "tag.Call" to
// the vector this pointer names; the fixture owns that vector, connects it in SetUp and
// disconnects it in TearDown. Each Take empties the log, so an expectation covers just the calls
// since the Take before it. Calls expected before a Step ran inside the triggering call itself,
// while Start and the end-of-frame work need a Step.
std::vector<std::string>* g_calls = nullptr;

class Recorder : public Behaviour {
 public:
  // The tag is set in the constructor because Awake can run inside AddComponent, before the caller
  // gets the pointer back.
  explicit Recorder(std::string tag) : m_tag(std::move(tag)) {}
  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void Start() override { Add("Start"); }
  void Update() override {
    if (logUpdates) Add("Update");
  }
  void OnDisable() override { Add("OnDisable"); }
  void OnDestroy() override { Add("OnDestroy"); }
  // Off by default, so a Step adds no Update entries to the exact sequences most tests compare.
  bool logUpdates = false;

 private:
  void Add(const char* what) {
    // With no log connected the call is dropped, so a recorder may outlive the fixture's SetUp to
    // TearDown span.
    if (g_calls) g_calls->push_back(m_tag + "." + what);
  }
  std::string m_tag;
};

struct Lifecycle : ::testing::Test {
  std::vector<std::string> calls;
  Engine engine;
  void SetUp() override { g_calls = &calls; }
  // The engine member is destroyed after TearDown, so callbacks it might make while going down
  // find no log.
  void TearDown() override { g_calls = nullptr; }
  // Moves the entries out and leaves the same vector object empty, so g_calls still points at it.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

using Seq = std::vector<std::string>;

TEST_F(Lifecycle, SceneLoadRunsEveryAwakeEnablePairBeforeAnyStart) {
  engine.SetBuildList({{"boot", [] {
                          auto* a = GameObject::Create("A");
                          a->AddComponent<Recorder>("a");
                          auto* b = GameObject::Create("B", a);
                          b->AddComponent<Recorder>("b");
                          auto* off = GameObject::Create("Off");
                          off->AddComponent<Recorder>("off");
                          // The component was added while Off was still active, yet no off.Awake
                          // is expected: Awake waits until the scene's function has finished and
                          // then goes by the final active state.
                          off->SetActive(false);
                        }}});
  int loaded = 0;
  engine.AddSceneLoaded([&](const SceneInfo& s, LoadSceneMode) {
    calls.push_back("loaded:" + s.name);
    ++loaded;
  });
  engine.Boot();
  engine.Step();
  // The parent's pair comes before the child's, the loaded callback follows the last pair, and
  // both Starts come after it.
  EXPECT_EQ(Take(), (Seq{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "loaded:boot", "a.Start", "b.Start"}));
  // The first activation runs Awake and OnEnable before SetActive returns; Start is left to the
  // next Step.
  engine.FindPath("Off")->SetActive(true);
  EXPECT_EQ(Take(), (Seq{"off.Awake", "off.OnEnable"}));
  engine.Step();
  EXPECT_EQ(Take(), (Seq{"off.Start"}));
  EXPECT_EQ(loaded, 1);
}

TEST_F(Lifecycle, InstantiateActiveAndInactiveAndDeactivateParent) {
  Prefab car("Car", [](GameObject& root) {
    root.AddComponent<Recorder>("root");
    auto* wheel = GameObject::Create("Wheel", &root);
    wheel->AddComponent<Recorder>("wheel");
  });
  GameObject* a = Instantiate(car);
  EXPECT_EQ(a->name(), "Car(Clone)");
  // Outside a scene load there is no callback in between: the whole tree is awake and enabled when
  // Instantiate returns.
  EXPECT_EQ(Take(), (Seq{"root.Awake", "root.OnEnable", "wheel.Awake", "wheel.OnEnable"}));
  engine.Step();
  EXPECT_EQ(Take(), (Seq{"root.Start", "wheel.Start"}));

  a->SetActive(false);
  EXPECT_EQ(Take(), (Seq{"root.OnDisable", "wheel.OnDisable"}));
  a->SetActive(true);
  EXPECT_EQ(Take(), (Seq{"root.OnEnable", "wheel.OnEnable"}));  // no second Awake or Start
  engine.Step();
  EXPECT_EQ(Take(), Seq{});

  Prefab hidden("Hidden", [](GameObject& root) {
    root.AddComponent<Recorder>("h");
    // Switching the root off inside the prefab's function holds back even Awake, which then comes
    // with the first SetActive(true).
    root.SetActive(false);
  });
  GameObject* h = Instantiate(hidden);
  EXPECT_EQ(Take(), Seq{});
  h->SetActive(true);
  EXPECT_EQ(Take(), (Seq{"h.Awake", "h.OnEnable"}));
}

TEST_F(Lifecycle, DisabledComponentAwakesButWaitsForItsFirstEnable) {
  GameObject* go = GameObject::Create("G");
  auto* r = go->AddComponent<Recorder>("r");
  // Drops the Awake and OnEnable that AddComponent caused, so the next list holds just the effect
  // of setEnabled.
  Take();
  r->setEnabled(false);
  EXPECT_EQ(Take(), (Seq{"r.OnDisable"}));
  engine.Step();
  EXPECT_EQ(Take(), Seq{});  // Start waits until enabled
  r->setEnabled(true);
  engine.Step();
  // OnEnable comes from setEnabled and Start from the Step after it, as the component was disabled
  // before its first Start could run.
  EXPECT_EQ(Take(), (Seq{"r.OnEnable", "r.Start"}));
}

TEST_F(Lifecycle, DestroyRunsDisableThenDestroyAtTheEndOfTheFrame) {
  GameObject* go = GameObject::Create("G");
  auto* child = GameObject::Create("C", go);
  child->AddComponent<Recorder>("c");
  // Added after the child's component on purpose of order: the expected list still has g before c,
  // so the calls follow the hierarchy and not the order of adding.
  go->AddComponent<Recorder>("g");
  engine.Step();
  Take();
  // Ref reads as null once its object is gone, which a raw pointer cannot show.
  Ref<GameObject> ref(go);
  Destroy(go);
  EXPECT_TRUE(ref != nullptr);  // still there until the frame ends
  EXPECT_EQ(Take(), Seq{});
  engine.Step();
  // The whole tree is disabled before the first OnDestroy, so an OnDestroy here never meets a
  // still enabled relative.
  EXPECT_EQ(Take(), (Seq{"g.OnDisable", "c.OnDisable", "g.OnDestroy", "c.OnDestroy"}));
  EXPECT_TRUE(ref == nullptr);
}

TEST_F(Lifecycle, SceneChangeKeepsObjectsMarkedToSurvive) {
  engine.SetBuildList({{"boot",
                        [] {
                          auto* keep = GameObject::Create("Keeper");
                          keep->AddComponent<Recorder>("keep");
                          DontDestroyOnLoad(keep);
                          GameObject::Create("Temp")->AddComponent<Recorder>("temp");
                        }},
                       {"MainMenu", [] { GameObject::Create("Menu")->AddComponent<Recorder>("menu"); }}});
  engine.Boot();
  engine.Step();
  Take();
  engine.LoadScene("MainMenu");
  engine.Step();  // asked between frames: the load opens the frame about to run
  // The old scene is torn down before the new one wakes, the kept object records nothing, and
  // menu.Start falls in the same frame as the load.
  EXPECT_EQ(Take(), (Seq{"temp.OnDisable", "temp.OnDestroy", "menu.Awake", "menu.OnEnable", "menu.Start"}));
  ASSERT_NE(engine.FindPath("DontDestroyOnLoad/Keeper"), nullptr);
  EXPECT_EQ(engine.FindPath("DontDestroyOnLoad/Keeper")->path(), "DontDestroyOnLoad/Keeper");
  EXPECT_EQ(engine.FindPath("Temp"), nullptr);
  EXPECT_EQ(engine.activeScene().name, "MainMenu");
}

TEST_F(Lifecycle, AsyncLoadCompletesOneFrameLaterThanASyncLoad) {
  engine.SetBuildList({{"boot", [] {}}, {"MainMenu", [] {}}});
  engine.Boot();
  engine.Step();
  // The argument is an index into the build list: 0 is boot, 1 is MainMenu.
  auto op = engine.LoadSceneAsync(1);
  engine.Step();
  EXPECT_FALSE(op->isDone());
  engine.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(engine.activeScene().buildIndex, 1);
}

TEST(LifecycleLoads, ALoadAskedForInsideAFrameOpensTheNextFrame) {
  struct Loader : Behaviour {
    std::shared_ptr<AsyncOperation> op;
    bool async = false;
    void Update() override {
      // Asks in frame 1 alone; without this each Update would request another load.
      if (Time::frameCount() != 1) return;
      if (async) {
        op = SceneManager::LoadSceneAsync(1);
      } else {
        SceneManager::LoadScene(1);
      }
    }
  };
  for (bool async : {false, true}) {
    Engine local;
    local.SetBuildList({{"boot", [async] { GameObject::Create("L")->AddComponent<Loader>()->async = async; }},
                        {"MainMenu", [] {}}});
    local.Boot();
    // Stays -1 if the load never happens, which matches neither expected frame.
    int loadedAt = -1;
    local.AddSceneLoaded([&](const SceneInfo& s, LoadSceneMode) {
      if (s.buildIndex == 1) loadedAt = Time::frameCount();
    });
    for (int i = 0; i < 5; ++i) local.Step();
    // Asked for in frame 1, the plain load opens frame 2 and the async one frame 3.
    EXPECT_EQ(loadedAt, async ? 3 : 2) << (async ? "async" : "sync");
  }
}

TEST_F(Lifecycle, AFaultInOneCallbackEndsThatCallbackOnly) {
  struct Faulty : Behaviour {
    Ref<GameObject> missing;
    // The reference is never set, so this line faults in each frame.
    void Update() override { missing->SetActive(true); }
  };
  GameObject* go = GameObject::Create("G");
  go->AddComponent<Faulty>();
  auto* r = go->AddComponent<Recorder>("r");
  r->logUpdates = true;
  engine.Step();
  engine.Step();
  Seq got = Take();
  // Two frames give two updates, so the fault stops neither the recorder on the same object nor
  // the following frame.
  EXPECT_EQ(std::count(got.begin(), got.end(), "r.Update"), 2);
}

}  // namespace

namespace {

// Does `onEnable` / `onDisable` after recording the call.
class Meddler : public Recorder {
 public:
  using Recorder::Recorder;
  void OnEnable() override {
    // Recorded before the hook runs, so a.OnEnable stands ahead of whatever the hook causes.
    Recorder::OnEnable();
    if (onEnable) onEnable();
  }
  void OnDisable() override {
    Recorder::OnDisable();
    if (onDisable) onDisable();
  }
  std::function<void()> onEnable, onDisable;
};

// The walk over the children takes what a child's OnEnable/OnDisable does to
// its siblings as it comes: one switched off is not enabled, one destroyed
// goes at the end of the frame, one made or moved out meanwhile is handled
// by its own place, and no sibling is visited twice or skipped.
TEST_F(Lifecycle, AChildChangingItsSiblingsDuringTheWalkIsTakenAsItComes) {
  auto* p = GameObject::Create("P");
  // P is off while the children are added, so no callback runs until the hook is in place.
  p->SetActive(false);
  auto* meddler = GameObject::Create("A", p)->AddComponent<Meddler>("a");
  GameObject* b = GameObject::Create("B", p);
  b->AddComponent<Recorder>("b");
  GameObject* c = GameObject::Create("C", p);
  c->AddComponent<Recorder>("c");
  GameObject* d = GameObject::Create("D", p);
  d->AddComponent<Recorder>("d");
  // B gets no calls, C still wakes because it lives until the frame ends, and E wakes at once
  // under the active P, ahead of C.
  meddler->onEnable = [&] {
    b->SetActive(false);
    Destroy(c);
    GameObject::Create("E", p)->AddComponent<Recorder>("e");
  };
  p->SetActive(true);
  EXPECT_EQ(Take(), (Seq{"a.Awake", "a.OnEnable", "e.Awake", "e.OnEnable", "c.Awake", "c.OnEnable", "d.Awake",
                         "d.OnEnable"}));
  engine.Step();
  EXPECT_EQ(engine.FindPath("P/C"), nullptr);
  b->SetActive(true);
  Take();

  meddler->onEnable = nullptr;
  // B is switched off here and by P as well but reports once; D leaves P in time and stays active
  // without an OnDisable.
  meddler->onDisable = [&] {
    b->SetActive(false);
    d->transform().SetParent(nullptr);
  };
  p->SetActive(false);
  EXPECT_EQ(Take(), (Seq{"a.OnDisable", "b.OnDisable", "e.OnDisable"}));
  EXPECT_TRUE(d->activeInHierarchy());
}

}  // namespace
