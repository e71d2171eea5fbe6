// Objects coming and going: late activation of instantiated trees, destroy
// and deactivation from inside another object's Update, kept objects with
// their children across loads, and references to destroyed components.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/EngineProbe.h"
#include "platform/engine/Log.h"

using namespace pc;
using namespace pc::testing;

namespace {

// Frames short enough that no fixed step runs in these tests.
constexpr double kFrame = 0.001;

// The builder keeps a reference to the list, so the list must outlive the prefab and each copy
// made from it; rootOff is copied. The root gets its probe before the wheel is made, and the root
// is switched off last, inside the builder, so a copy arrives already inactive.
Prefab CarPrefab(Calls& calls, bool rootOff) {
  return Prefab("Car", [&calls, rootOff](GameObject& root) {
    root.AddComponent<Probe>(calls, "car");
    GameObject::Create("Wheel", &root)->AddComponent<Probe>(calls, "wheel");
    if (rootOff) root.SetActive(false);
  });
}

// A wheel's activeInHierarchy, asked before and after each change above or at it, follows every one of them.
TEST(ActiveInHierarchy, FollowsEachSwitchAndMoveAboveIt) {
  Engine engine;
  GameObject* root = GameObject::Create("Car");
  GameObject* body = GameObject::Create("Body", root);
  GameObject* wheel = GameObject::Create("Wheel", body);
  GameObject* shed = GameObject::Create("Shed");
  struct Step {
    const char* what;
    std::function<void()> change;
    bool active;
  };
  // The steps build on each other, so their order matters. Moving the body under the shed gives
  // false only because the step before switched the shed off, and that earlier step still expects
  // true because the wheel hung under the car then.
  const std::vector<Step> steps = {
      {"the root switched off", [&] { root->SetActive(false); }, false},
      {"the root back on", [&] { root->SetActive(true); }, true},
      {"the shed off, elsewhere", [&] { shed->SetActive(false); }, true},
      {"moved under the shed", [&] { body->transform().SetParent(&shed->transform()); }, false},
      {"the shed back on", [&] { shed->SetActive(true); }, true},
      {"itself off", [&] { wheel->SetActive(false); }, false},
      {"itself on", [&] { wheel->SetActive(true); }, true},
      {"the shed off again", [&] { shed->SetActive(false); }, false},
      {"moved to the root of the scene", [&] { body->transform().SetParent(nullptr); }, true},
  };
  ASSERT_TRUE(wheel->activeInHierarchy());
  for (const Step& s : steps) {
    s.change();
    EXPECT_EQ(wheel->activeInHierarchy(), s.active) << s.what;
    // Nothing changed since the first question, so the answer must be the same whether it is
    // worked out anew or remembered.
    EXPECT_EQ(wheel->activeInHierarchy(), s.active) << s.what << ", asked again";
  }
}

// Says which links above the wheel start switched off: the grandparent, the parent, or the root
// inside the prefab itself.
struct LateActivation {
  const char* name;
  bool grandOff, parentOff, rootOff;
};

struct InstantiateUnderInactive : ::testing::TestWithParam<LateActivation> {
  Calls calls;
  // Declared after the list, so it is destroyed before it; the probes the engine owns hold a
  // reference to that list.
  Engine engine;
};

TEST_P(InstantiateUnderInactive, WakesOnlyWhenItsWholeChainIsActive) {
  const LateActivation& c = GetParam();
  GameObject* grand = GameObject::Create("Grand");
  GameObject* parent = GameObject::Create("Parent", grand);
  // Both switches are set before the copy is made, so the car is born below an inactive chain
  // instead of being switched off after waking.
  grand->SetActive(!c.grandOff);
  parent->SetActive(!c.parentOff);

  GameObject* car = Instantiate(CarPrefab(calls, c.rootOff), &parent->transform());
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->path(), "Grand/Parent/Car(Clone)");
  engine.Step(kFrame);
  EXPECT_EQ(Joined(Take(calls)), "") << "nothing runs below an inactive parent";

  // Switched on from the top; the tree wakes at the last switch only.
  std::vector<GameObject*> switches;
  // Collected from the top down, so the last entry completes the chain. With both ancestors off
  // the list is grand, parent: the first switch must wake nothing, the second the whole tree.
  if (c.grandOff) switches.push_back(grand);
  if (c.parentOff) switches.push_back(parent);
  if (c.rootOff) switches.push_back(car);
  for (size_t i = 0; i < switches.size(); ++i) {
    switches[i]->SetActive(true);
    // Awake and OnEnable run inside SetActive, without a step, and the car gets both before the
    // wheel gets either. Start is not in this list because it waits for the next frame.
    std::string expected = i + 1 < switches.size() ? "" : "car.Awake car.OnEnable wheel.Awake wheel.OnEnable";
    EXPECT_EQ(Joined(Take(calls)), expected) << "after switching on " << switches[i]->name();
  }
  // The first frame after waking runs both Start calls before the first Update, then both Update
  // calls before the first LateUpdate.
  engine.Step(kFrame);
  EXPECT_EQ(Joined(Take(calls)),
            "car.Start wheel.Start car.Update wheel.Update car.LateUpdate wheel.LateUpdate");
}

INSTANTIATE_TEST_SUITE_P(Chains, InstantiateUnderInactive,
                         ::testing::Values(LateActivation{"parentOff", false, true, false},
                                           LateActivation{"grandparentOff", true, false, false},
                                           LateActivation{"bothOff", true, true, false},
                                           LateActivation{"parentAndPrefabRootOff", false, true, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(InstantiateUnderInactiveParent, DestroyedBeforeItEverWokeHearsNothing) {
  Calls calls;
  Engine engine;
  GameObject* parent = GameObject::Create("Parent");
  parent->SetActive(false);
  GameObject* car = Instantiate(CarPrefab(calls, false), &parent->transform());
  // Taken before the destroy, so it can show afterwards that the object has really gone, not
  // merely stayed silent.
  Ref<GameObject> ref(car);
  Destroy(car);
  engine.Step(kFrame);
  EXPECT_EQ(Joined(calls), "") << "no OnDisable or OnDestroy without an Awake";
  EXPECT_TRUE(ref == nullptr);
  // Switching the parent on would wake the car if it were still hanging there; the list must stay
  // empty.
  parent->SetActive(true);
  engine.Step(kFrame);
  EXPECT_EQ(Joined(calls), "");
}

// A world of A, B (two behaviours) and B's child C; a behaviour acts on
// another inside its Update.
struct World {
  GameObject *A, *B, *C;
  Probe *a, *b, *b2, *c;
};

struct MidUpdateCase {
  const char* name;
  // A pointer to a member, since the probes do not exist yet when the cases are listed; the test
  // resolves it against its own World to choose whose Update performs the act.
  Probe* World::*actor;
  std::function<void(World&)> act;
  std::string frame;  // the frame of the act
  std::string next;   // the frame after
};

// Builds a fresh World for each case and runs it past its first frame, so the lists compared later
// hold no Awake, OnEnable or Start from the set-up.
struct MidUpdate : ::testing::TestWithParam<MidUpdateCase> {
  Calls calls;
  Engine engine;
  // Starts with null pointers; SetUp fills them once the engine, declared above, exists.
  World w{};
  void SetUp() override {
    // The order of creation fixes the order of the calls: a, then b and b2 on the same object,
    // then the child's c. The expected strings depend on it.
    w.A = GameObject::Create("A");
    w.a = w.A->AddComponent<Probe>(calls, "a");
    w.B = GameObject::Create("B");
    w.b = w.B->AddComponent<Probe>(calls, "b");
    w.b2 = w.B->AddComponent<Probe>(calls, "b2");
    w.C = GameObject::Create("C", w.B);
    w.c = w.C->AddComponent<Probe>(calls, "c");
    engine.Step(kFrame);
    Take(calls);
  }
};

TEST_P(MidUpdate, TakesEffectAsTheFrameOrderSays) {
  const MidUpdateCase& t = GetParam();
  // The hook stays in place for both frames, so without this flag an actor that survives would act
  // again in the second frame, perhaps on a component already destroyed.
  bool done = false;
  (w.*t.actor)->onUpdate = [&] {
    if (!done) t.act(w);
    done = true;
  };
  engine.Step(kFrame);
  EXPECT_EQ(Joined(Take(calls)), t.frame);
  engine.Step(kFrame);
  EXPECT_EQ(Joined(Take(calls)), t.next);
}

// One undisturbed frame. The destroy cases start with it because a destroyed object still gets its
// Update and LateUpdate in the frame that asked, even when the request came before its turn.
const std::string kAll = "a.Update b.Update b2.Update c.Update a.LateUpdate b.LateUpdate b2.LateUpdate c.LateUpdate";

// Destroying waits for the end of the frame, while SetActive and setEnabled act at once, in the
// middle of the Update pass. When an object goes, the components on it and its children all hear
// OnDisable before the first of them hears OnDestroy.
INSTANTIATE_TEST_SUITE_P(
    Acts, MidUpdate,
    ::testing::Values(
        MidUpdateCase{"destroyLaterObject", &World::a, [](World& w) { Destroy(w.B); },
                      kAll + " b.OnDisable b2.OnDisable c.OnDisable b.OnDestroy b2.OnDestroy c.OnDestroy",
                      "a.Update a.LateUpdate"},
        MidUpdateCase{"destroyEarlierObject", &World::b2, [](World& w) { Destroy(w.A); },
                      kAll + " a.OnDisable a.OnDestroy",
                      "b.Update b2.Update c.Update b.LateUpdate b2.LateUpdate c.LateUpdate"},
        MidUpdateCase{"destroyItselfTwice", &World::a,
                      [](World& w) {
                        // Two requests for the same object must still give one OnDisable and one
                        // OnDestroy.
                        Destroy(w.A);
                        Destroy(w.A);
                      },
                      kAll + " a.OnDisable a.OnDestroy",
                      "b.Update b2.Update c.Update b.LateUpdate b2.LateUpdate c.LateUpdate"},
        MidUpdateCase{"destroyAComponent", &World::a, [](World& w) { Destroy(w.b2); },
                      kAll + " b2.OnDisable b2.OnDestroy",
                      "a.Update b.Update c.Update a.LateUpdate b.LateUpdate c.LateUpdate"},
        MidUpdateCase{"destroyAChild", &World::b, [](World& w) { Destroy(w.C); },
                      kAll + " c.OnDisable c.OnDestroy",
                      "a.Update b.Update b2.Update a.LateUpdate b.LateUpdate b2.LateUpdate"},
        MidUpdateCase{"destroyObjectAndItsComponent", &World::a,
                      [](World& w) {
                        // The requests are carried out in the order asked: b goes alone, with its
                        // OnDisable and OnDestroy together, and the object then takes only b2 and
                        // c with it, so b is not told twice.
                        Destroy(w.b);
                        Destroy(w.B);
                      },
                      kAll + " b.OnDisable b.OnDestroy b2.OnDisable c.OnDisable b2.OnDestroy c.OnDestroy",
                      "a.Update a.LateUpdate"},
        MidUpdateCase{"deactivateLaterObject", &World::a, [](World& w) { w.B->SetActive(false); },
                      "a.Update b.OnDisable b2.OnDisable c.OnDisable a.LateUpdate", "a.Update a.LateUpdate"},
        MidUpdateCase{"disableLaterComponent", &World::a, [](World& w) { w.b->setEnabled(false); },
                      "a.Update b.OnDisable b2.Update c.Update a.LateUpdate b2.LateUpdate c.LateUpdate",
                      "a.Update b2.Update c.Update a.LateUpdate b2.LateUpdate c.LateUpdate"},
        // Switched off and on again, a behaviour goes last: after this pass, within the next.
        MidUpdateCase{"reenableLaterComponent", &World::a,
                      [](World& w) {
                        // Both hooks run inside a's Update. As b has lost its place in the pass,
                        // it gets no Update in this frame, yet it does get a LateUpdate, after
                        // c's.
                        w.b->setEnabled(false);
                        w.b->setEnabled(true);
                      },
                      "a.Update b.OnDisable b.OnEnable b2.Update c.Update a.LateUpdate b2.LateUpdate c.LateUpdate b.LateUpdate",
                      "a.Update b2.Update c.Update b.Update a.LateUpdate b2.LateUpdate c.LateUpdate b.LateUpdate"},
        MidUpdateCase{"reenableEarlierComponent", &World::b2,
                      [](World& w) {
                        // Here a has already had its Update in this frame, so going to the back
                        // must not give it a second one; only its LateUpdate moves to the end.
                        w.a->setEnabled(false);
                        w.a->setEnabled(true);
                      },
                      "a.Update b.Update b2.Update a.OnDisable a.OnEnable c.Update b.LateUpdate b2.LateUpdate c.LateUpdate a.LateUpdate",
                      "b.Update b2.Update c.Update a.Update b.LateUpdate b2.LateUpdate c.LateUpdate a.LateUpdate"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(MidUpdateCreation, AnObjectMadeInUpdateStartsAndUpdatesFromTheNextFrame) {
  Calls calls;
  Engine engine;
  auto* a = GameObject::Create("A")->AddComponent<Probe>(calls, "a");
  engine.Step(kFrame);
  Take(calls);
  a->onUpdate = [&] {
    // The hook runs in both frames, so the search by name keeps the second frame from making
    // another object.
    if (!GameObject::Find("New")) GameObject::Create("New")->AddComponent<Probe>(calls, "new");
  };
  engine.Step(kFrame);
  // Awake and OnEnable come at once, inside a's Update, but the new object gets neither Update nor
  // LateUpdate in the frame that made it.
  EXPECT_EQ(Joined(Take(calls)), "a.Update new.Awake new.OnEnable a.LateUpdate");
  engine.Step(kFrame);
  // The start phase opens the frame, so the new object's Start comes even before the Update of the
  // older a.
  EXPECT_EQ(Joined(Take(calls)), "new.Start a.Update new.Update a.LateUpdate new.LateUpdate");
}

// Kept objects with their children across two loads.
TEST(KeptAcrossScenes, ChildrenGoWithTheirKeptRootAndKeepRunning) {
  Calls calls;
  Engine engine;
  // Filled in by the Boot scene's build, so it may be used only after Boot has run.
  Probe* keptKid = nullptr;
  engine.SetBuildList({{"Boot",
                        [&] {
                          GameObject* keeper = GameObject::Create("AdManager");
                          keeper->AddComponent<Probe>(calls, "keeper");
                          GameObject* kid = GameObject::Create("Loading", keeper);
                          keptKid = kid->AddComponent<Probe>(calls, "kid");
                          GameObject::Create("Spinner", kid)->AddComponent<Probe>(calls, "grandkid");
                          // Called on the root once its children hang below it, so the test can
                          // see that they are kept along with it.
                          DontDestroyOnLoad(keeper);
                          GameObject* scene = GameObject::Create("Canvas");
                          scene->AddComponent<Probe>(calls, "canvas");
                          GameObject* inner = GameObject::Create("Inner", scene);
                          inner->AddComponent<Probe>(calls, "inner");
                          DontDestroyOnLoad(inner);  // not a root: stays with its scene
                        }},
                       {"MainMenu", [] {}},
                       {"Zantorel", [] {}}});
  engine.Boot();
  engine.Step(kFrame);
  EXPECT_TRUE(Log::Contains("DontDestroyOnLoad only works for root objects"));

  // Adopted after the keeping: goes with the kept root too.
  GameObject* adopted = GameObject::Create("Toast");
  adopted->AddComponent<Probe>(calls, "adopted");
  // A kept object's path starts with DontDestroyOnLoad, as if that were its scene; the toast must
  // take on the same prefix by hanging below it.
  adopted->transform().SetParent(&engine.FindPath("DontDestroyOnLoad/AdManager")->transform());

  int keptKidUpdates = 0;
  keptKid->onUpdate = [&] { ++keptKidUpdates; };
  int ticks = 0;
  // With no delay and no interval the call comes once a frame, which is why two steps below add
  // exactly two ticks.
  keptKid->InvokeRepeating("Tick", 0, 0, [&] { ++ticks; });
  int routineFrames = 0;
  // The counter is passed as an argument and not captured: the lambda is a temporary that dies
  // with this statement, while the suspended coroutine goes on, so captures would dangle. The
  // reference itself stays good because routineFrames outlives the routine's use.
  keptKid->StartRoutine([](int& n) -> Routine {
    for (;;) {
      ++n;
      co_await NextFrame();
    }
  }(routineFrames));
  // One frame before the loads gets the tick and the routine going, and the calls heard so far are
  // then thrown away.
  engine.Step(kFrame);
  Take(calls);

  for (const char* scene : {"MainMenu", "Zantorel"}) {
    SCOPED_TRACE(scene);
    // This only asks for the load, which opens the next frame. The counters are therefore read
    // after the request and before the first step, so the loading frame itself is counted.
    engine.LoadScene(scene);
    int updatesBefore = keptKidUpdates, ticksBefore = ticks, routineBefore = routineFrames;
    engine.Step(kFrame);
    engine.Step(kFrame);
    ASSERT_EQ(engine.activeScene().name, scene);
    Calls got = Take(calls);
    // An OnDisable or OnDestroy is allowed only from the Canvas tree, which belongs to Boot. On
    // the second pass that tree is long gone, but the same rule still holds for the kept objects.
    for (const std::string& call : got) {
      EXPECT_TRUE(call.find("OnDisable") == std::string::npos || call.starts_with("canvas.") ||
                  call.starts_with("inner."))
          << "a kept object heard " << call;
      EXPECT_TRUE(call.find("OnDestroy") == std::string::npos || call.starts_with("canvas.") ||
                  call.starts_with("inner."))
          << "a kept object heard " << call;
    }
    EXPECT_EQ(keptKidUpdates, updatesBefore + 2) << "kept children update every frame of a load";
    EXPECT_EQ(ticks, ticksBefore + 2) << "their delayed calls go on";
    EXPECT_EQ(routineFrames, routineBefore + 2) << "their routines go on";
    for (const char* path : {"DontDestroyOnLoad/AdManager", "DontDestroyOnLoad/AdManager/Loading",
                             "DontDestroyOnLoad/AdManager/Loading/Spinner", "DontDestroyOnLoad/AdManager/Toast"}) {
      GameObject* go = engine.FindPath(path);
      ASSERT_NE(go, nullptr) << path;
      EXPECT_EQ(go->path(), path);
      EXPECT_EQ(go->sceneName(), "DontDestroyOnLoad");
      EXPECT_TRUE(go->activeInHierarchy());
    }
    // Inner was handed to DontDestroyOnLoad as well, but as a child it was refused and goes with
    // its Canvas.
    EXPECT_EQ(engine.FindPath("Canvas"), nullptr);
    EXPECT_EQ(engine.FindPath("Canvas/Inner"), nullptr);
  }
  // Loading, Spinner and Toast are kept through their parent, so they do not count as kept roots
  // of their own.
  EXPECT_EQ(engine.KeptRoots().size(), 1u);
}

// A child moved to the root stays in the scene of its old root.
TEST(KeptAcrossScenes, AChildMovedToTheRootKeepsTheSceneOfItsOldRoot) {
  Calls calls;
  Engine engine;
  engine.SetBuildList({{"Boot",
                        [&] {
                          GameObject* keeper = GameObject::Create("AdManager");
                          GameObject::Create("Loading", keeper)->AddComponent<Probe>(calls, "keptKid");
                          DontDestroyOnLoad(keeper);
                          GameObject* canvas = GameObject::Create("Canvas");
                          GameObject::Create("Page", canvas)->AddComponent<Probe>(calls, "sceneKid");
                        }},
                       {"MainMenu", [] {}}});
  engine.Boot();
  engine.Step(kFrame);
  struct Move {
    const char* from;
    const char* rootPath;
    bool survives;
  };
  // The two moves are alike except for where the child comes from: Loading leaves a kept root and
  // keeps the DontDestroyOnLoad prefix, while Page leaves a scene root and is found by its bare
  // name.
  const Move moves[] = {{"DontDestroyOnLoad/AdManager/Loading", "DontDestroyOnLoad/Loading", true},
                        {"Canvas/Page", "Page", false}};
  for (const Move& m : moves) {
    GameObject* go = engine.FindPath(m.from);
    ASSERT_NE(go, nullptr) << m.from;
    go->transform().SetParent(nullptr);
    EXPECT_EQ(go->path(), m.rootPath);
    EXPECT_EQ(engine.FindPath(m.rootPath), go);
  }
  Take(calls);
  engine.LoadScene("MainMenu");
  engine.Step(kFrame);
  engine.Step(kFrame);
  // Searched for single calls instead of compared as a whole, since what matters here is only
  // which of the two was destroyed.
  const std::string got = Joined(Take(calls));
  for (const Move& m : moves) {
    EXPECT_EQ(engine.FindPath(m.rootPath) != nullptr, m.survives) << m.rootPath;
  }
  EXPECT_EQ(got.find("keptKid.OnDestroy"), std::string::npos) << got;
  EXPECT_NE(got.find("sceneKid.OnDestroy"), std::string::npos) << got;
}

// References to a component, for each way the component can go.
struct RefCase {
  const char* name;
  std::function<void(Engine&, GameObject& target, Probe& kid)> destroy;
  // The test takes one step fewer than this, checks that the reference still holds, then takes the
  // last step. With 1 that check comes straight after the request, before a step has run.
  int frames;  // until it is gone
};

struct RefToDestroyed : ::testing::TestWithParam<RefCase> {
  Calls calls;
  Engine engine;
  GameObject* target = nullptr;
  Probe* kid = nullptr;
  // The objects are made inside the Boot build and not directly here, so that they belong to a
  // scene and the load in the sceneChanged case can take them.
  void SetUp() override {
    engine.SetBuildList({{"Boot",
                          [this] {
                            target = GameObject::Create("Target");
                            target->AddComponent<Probe>(calls, "t");
                            kid = GameObject::Create("Kid", target)->AddComponent<Probe>(calls, "k");
                          }},
                         {"MainMenu", [] {}}});
    engine.Boot();
    engine.Step(kFrame);
  }
};

TEST_P(RefToDestroyed, ComparesEqualToNullAndThrowsOnUse) {
  Ref<Probe> ref(kid);
  // A reference to the base type made from the first one; it must turn null together with it.
  Ref<Behaviour> base(ref);
  GetParam().destroy(engine, *target, *kid);
  for (int i = 1; i < GetParam().frames; ++i) engine.Step(kFrame);
  EXPECT_TRUE(ref != nullptr) << "still there until its frame ends";
  engine.Step(kFrame);

  EXPECT_TRUE(ref == nullptr);
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_TRUE(base == nullptr);
  EXPECT_THROW(ref->Add("x"), NullReferenceError);

  // A new component, maybe at the same address, does not bring it back.
  GameObject* fresh = GameObject::Create("Fresh");
  Probe* other = fresh->AddComponent<Probe>(calls, "fresh");
  EXPECT_TRUE(ref == nullptr);
  // The comparison has to tell components apart by more than their address, or a new probe in the
  // same place would pass for the old one.
  EXPECT_FALSE(ref == other);

  // Followed inside a callback, it ends that callback only.
  Log::Clear();
  int after = 0;
  other->onUpdate = [&] {
    ref->Add("never");
    ++after;
  };
  // Sits after the throwing probe on the same object, so its updates show that the error did not
  // cut the frame short for the others.
  auto* next = fresh->AddComponent<Probe>(calls, "next");
  int nextUpdates = 0;
  next->onUpdate = [&] { ++nextUpdates; };
  engine.Step(kFrame);
  engine.Step(kFrame);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(nextUpdates, 2);
  // The hook throws in both frames, so two errors are logged while the line after the call is not
  // reached once. The log was cleared beforehand, so nothing earlier is counted.
  EXPECT_EQ(Log::Count(LogLevel::Error), 2);
  EXPECT_TRUE(Log::Contains("Update: the object of this reference has been destroyed"));
}

// Each way only puts in a request, so the reference is still good when the call returns. The
// destroys are carried out at the end of the next step and the load at its start, so one step is
// enough for all four.
INSTANTIATE_TEST_SUITE_P(
    Ways, RefToDestroyed,
    ::testing::Values(RefCase{"componentDestroyed", [](Engine&, GameObject&, Probe& k) { Destroy(&k); }, 1},
                      RefCase{"objectDestroyed", [](Engine&, GameObject&, Probe& k) { Destroy(k.gameObject()); }, 1},
                      RefCase{"parentDestroyed", [](Engine&, GameObject& root, Probe&) { Destroy(&root); }, 1},
                      RefCase{"sceneChanged", [](Engine& e, GameObject&, Probe&) { e.LoadScene("MainMenu"); }, 1}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(RefToDestroyedComponent, TheObjectStaysWhenOnlyItsComponentGoes) {
  Calls calls;
  Engine engine;
  GameObject* go = GameObject::Create("G");
  Probe* p = go->AddComponent<Probe>(calls, "p");
  // Watches the object separately from its component: destroying the probe must not make this
  // reference null.
  Ref<GameObject> obj(go);
  Destroy(p);
  engine.Step(kFrame);
  EXPECT_TRUE(obj != nullptr);
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
  EXPECT_EQ(go->components().size(), 1u) << "only the transform is left";
}

}  // namespace

namespace {

// A destroy asked for between frames, when the next frame starts with a load
// that takes the same object.
TEST(DestroyAndLoad, AnObjectAskedToGoIsDestroyedOnceWhenALoadTakesItFirst) {
  Calls calls;
  Engine engine;
  engine.SetBuildList({{"Boot", [&] { GameObject::Create("Popup")->AddComponent<Probe>(calls, "popup"); }},
                       {"MainMenu", [] {}}});
  engine.Boot();
  engine.Step(kFrame);
  GameObject* popup = engine.FindPath("Popup");
  ASSERT_NE(popup, nullptr);
  auto* trigger = popup->GetComponent<Probe>();
  // The popup asks for the load in its own Update, so the load is still waiting when this step
  // ends and opens the following frame.
  trigger->onUpdate = [&] { engine.LoadScene("MainMenu"); };
  engine.Step(kFrame);
  Take(calls);
  Destroy(popup);  // as a tap between frames does
  // The load and the destroy both wait for this step. The load comes first and takes the popup
  // with the old scene, so the destroy request must find it already gone and not run OnDestroy
  // again.
  engine.Step(kFrame);
  EXPECT_EQ(engine.activeScene().name, "MainMenu");
  Calls got = Take(calls);
  EXPECT_EQ(std::count(got.begin(), got.end(), "popup.OnDestroy"), 1) << Joined(got);
  EXPECT_EQ(engine.FindPath("Popup"), nullptr);
}

}  // namespace

namespace {

// A scene build may hang objects below a kept one; they wake with the scene.
TEST(KeptAcrossScenes, ObjectsASceneBuildPutsBelowAKeptObjectWakeWithTheScene) {
  Calls calls;
  Engine engine;
  Prefab badge("Badge", [&](GameObject& root) { root.AddComponent<Probe>(calls, "badge"); });
  engine.SetBuildList({{"Boot", [] { DontDestroyOnLoad(GameObject::Create("AdManager")); }},
                       {"MainMenu", [&] {
                          // The kept object can be found by name while the new scene is still
                          // being built, so the build can hang things below it.
                          GameObject* keeper = GameObject::Find("AdManager");
                          GameObject::Create("MenuHook", keeper)->AddComponent<Probe>(calls, "hook");
                          Instantiate(badge, &keeper->transform());
                          GameObject::Create("Menu")->AddComponent<Probe>(calls, "menu");
                        }}});
  engine.Boot();
  engine.Step(kFrame);
  engine.LoadScene("MainMenu");
  Take(calls);
  engine.Step(kFrame);  // asked between frames: the load opens the next frame
  // Awake and OnEnable come in pairs in the order the build made the objects, then all the Start
  // calls, then the first Update. Being below an object that woke long ago gives hook and badge no
  // earlier or later start than menu.
  EXPECT_EQ(Joined(Take(calls)),
            "hook.Awake hook.OnEnable badge.Awake badge.OnEnable menu.Awake menu.OnEnable "
            "hook.Start badge.Start menu.Start hook.Update badge.Update menu.Update "
            "hook.LateUpdate badge.LateUpdate menu.LateUpdate");
}

}  // namespace

namespace {

// Many roots and children go in one frame: the rest keep their order, paths
// and count, and the handles of the gone compare equal to null.
TEST(DestroyMany, TheRestKeepTheirOrderAndPaths) {
  Calls calls;
  Engine engine;
  std::vector<GameObject*> roots;
  // Ten roots with one child each, 20 objects in all; only the roots carry a probe.
  for (int i = 0; i < 10; ++i) {
    GameObject* r = GameObject::Create("R" + std::to_string(i));
    r->AddComponent<Probe>(calls, "r");
    GameObject::Create("C" + std::to_string(i), r);
    roots.push_back(r);
  }
  engine.Step(kFrame);
  std::vector<Ref<GameObject>> gone;
  // Every other root goes, so the gaps lie between survivors; removing them together must not swap
  // or shift the rest.
  for (int i : {1, 3, 5, 7}) {
    gone.emplace_back(roots[static_cast<size_t>(i)]);
    Destroy(roots[static_cast<size_t>(i)]);
  }
  GameObject* child8 = engine.FindPath("R8/C8");
  ASSERT_NE(child8, nullptr);
  gone.emplace_back(child8);
  // Takes a child but leaves its root, so R8 has to stay in the list of roots while its path to C8
  // stops working.
  Destroy(child8);
  engine.Step(kFrame);

  std::string order;
  for (GameObject* r : engine.AllRoots()) order += r->name() + " ";
  EXPECT_EQ(order, "R0 R2 R4 R6 R8 R9 ");
  // Four roots with their children are 8 objects, and C8 makes 9, which leaves 11 of the 20.
  EXPECT_EQ(engine.objectCount(), 11u);
  for (const Ref<GameObject>& g : gone) EXPECT_TRUE(g == nullptr);
  EXPECT_EQ(engine.FindPath("R8/C8"), nullptr);
  ASSERT_NE(engine.FindPath("R9/C9"), nullptr);
  EXPECT_EQ(engine.FindPath("R9/C9")->parent(), roots[9]);
  // The search by name and the search by path must still agree on a child whose neighbouring
  // roots, R5 and R7, were removed.
  EXPECT_EQ(GameObject::Find("C6"), engine.FindPath("R6/C6"));
  // A new root comes last; a root moved below another leaves the list and comes back last.
  GameObject::Create("New");
  // R0 and R2 survived, so their raw pointers in the list are still good; the entries at 1, 3, 5
  // and 7 now point to destroyed objects and must not be used.
  roots[0]->transform().SetParent(&roots[2]->transform());
  roots[0]->transform().SetParent(nullptr);
  order.clear();
  for (GameObject* r : engine.AllRoots()) order += r->name() + " ";
  EXPECT_EQ(order, "R2 R4 R6 R8 R9 New R0 ");
}

}  // namespace
