#pragma once
// The engine: owns the objects, the scenes, time, delayed calls, routines,
// the prefs store and the device state, and runs frames in the fixed order:
//   scene loads; focus changes; start phase; fixed steps (FixedUpdate,
//   systems' fixed step); Update; systems' update; delayed calls due and
//   routines resumed; LateUpdate; render; end-of-frame routines; destruction;
//   prefs commit; systems' frame end.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/DeviceProfile.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Time.h"

namespace pc {

class AudioState;
class RenderState;
class Trace;

// A subsystem that runs inside the frame (physics, tweens, ad queues...).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void FixedStep(float /*dt*/) {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void Render() {}
  virtual void FrameEnd() {}
  // Called before the objects of a scene are destroyed by a load.
  virtual void SceneUnloading() {}
};

struct EngineOptions {
  std::unique_ptr<PrefsBackend> prefs;  // memory when empty
  // Prefs commits on a writer thread: the frame never waits on a disk sync.
  bool prefsWriterThread = false;
  DeviceProfile device;
  std::filesystem::path dataDir;
  std::filesystem::path contentDir;
  uint64_t seed = 1;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  static Engine& current();
  static bool exists();

  // Scenes in build order: index 0 boots.
  void SetBuildList(std::vector<SceneDef> scenes);
  const std::vector<SceneDef>& buildList() const { return m_buildList; }
  // Loads build index 0 at the first frame.
  void Boot();

  // One frame of the given real length; Step() uses the headless frame time.
  void Step(double realDeltaSeconds);
  void Step();
  // 1 / target frame rate, capped by the device's maximum rate.
  double HeadlessFrameTime() const;

  TimeState& time() { return m_time; }
  PrefsStore& prefs() { return *m_prefs; }
  InputState& input() { return m_input; }
  AppState& app() { return m_app; }
  DeviceProfile& device() { return m_device; }
  RandomSource& random() { return m_random; }
  // What the random numbers were seeded with at the launch.
  uint64_t seed() const { return m_seed; }
  AudioState& audio() { return *m_audio; }
  RenderState& render() { return *m_render; }
  Trace& trace() { return *m_trace; }
  Scheduler& scheduler() { return m_scheduler; }
  const std::filesystem::path& dataDir() const { return m_dataDir; }
  const std::filesystem::path& contentDir() const { return m_contentDir; }

  // Objects.
  GameObject* CreateObject(std::string name, GameObject* parent);
  GameObject* Instantiate(const Prefab& prefab, Transform* parent);
  void Destroy(Object* object);
  void DontDestroyOnLoad(GameObject* object);
  // By path from a scene root; "DontDestroyOnLoad/..." for kept objects.
  GameObject* FindPath(std::string_view path) const;
  // Active objects only, as the engine's Find.
  GameObject* FindActive(std::string_view path) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> SceneRoots() const;
  std::vector<GameObject*> KeptRoots() const;
  std::vector<GameObject*> AllRoots() const;
  // Every component of type T on objects active in hierarchy (or on all), in tree order.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (GameObject* root : AllRoots()) {
      for (T* c : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(c);
    }
    return out;
  }
  size_t objectCount() const { return m_objects.size(); }
  // Every path below `prefix` sorted by closeness to `path` (for errors).
  std::vector<std::string> NearestPaths(std::string_view path, size_t count) const;

  // Scenes.
  void LoadScene(int buildIndex);
  void LoadScene(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  SceneInfo activeScene() const { return m_active; }
  int FindSceneIndex(std::string_view name) const;
  int AddSceneLoaded(SceneLoadedFn fn);
  void RemoveSceneLoaded(int id);

  // Systems run in the order added.
  void AddSystem(EngineSystem* system);
  void RemoveSystem(EngineSystem* system);
  // The engine's own instance of a system (tweens, ad queues...), made and
  // added on first use, destroyed with the engine.
  template <class T>
  T& System() {
    for (auto& s : m_ownedSystems) {
      if (auto* t = dynamic_cast<T*>(s.get())) return *t;
    }
    auto owned = std::make_unique<T>();
    T& ref = *owned;
    m_ownedSystems.push_back(std::move(owned));
    AddSystem(&ref);
    return ref;
  }

  // Routines (used by Behaviour).
  RoutineHandle StartRoutine(Behaviour* owner, Routine routine);
  void StopRoutine(uint64_t id);
  void StopRoutines(Behaviour* owner);
  bool RoutineAlive(uint64_t id) const;
  size_t routineCount() const { return m_routines.size(); }

  // Focus and pause reach every live behaviour at the start of the next frame.
  void QueueFocus(bool hasFocus) { m_app.pendingFocus.push_back(hasFocus); }

  // Runs a callback of game code; an exception ends that callback only.
  template <class F>
  void Guard(const char* what, F&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      ReportFault(what, e.what());
    }
  }

  // Called by GameObject and Behaviour.
  void OnActivated(GameObject* go);
  void OnDeactivated(GameObject* go);
  void OnComponentAdded(GameObject* go, Component* c);
  void BehaviourEnabled(Behaviour* b, bool enabled);
  bool building() const { return m_buildDepth > 0; }

 private:
  struct RoutineSlot {
    uint64_t id;
    Behaviour* owner;
    std::shared_ptr<Object::Cell> ownerCell;
    Routine::Handle handle;
    bool running = false;
    bool stop = false;
  };
  struct PendingLoad {
    int buildIndex;
    int64_t frame;  // the frame at whose start it happens
    std::shared_ptr<AsyncOperation> op;
  };

  void ReportFault(const char* what, const char* message);
  int64_t NextFrameIndex() const;
  void RunLoad(const PendingLoad& load);
  void DestroyNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void Activate(GameObject* go);   // Awake/OnEnable below, for objects active in hierarchy
  void Deactivate(GameObject* go);  // OnDisable below
  // Calls `fn` on each child `go` has when the walk reaches it; see m_walk.
  template <class F>
  void ForEachChild(GameObject* go, F&& fn);
  void EnableBehaviour(Behaviour* b);
  void DisableBehaviour(Behaviour* b);
  void RunStartPhase();
  void DropFixedBacklog();  // after the fixed steps: what the step limit left, and the fraction
  void ResumeRoutines(bool endOfFrame);
  void Resume(size_t slot);
  RoutineSlot* FindRoutine(uint64_t id);
  const RoutineSlot* FindRoutine(uint64_t id) const;
  void EndRoutine(RoutineSlot& slot);
  void DeliverFocus();
  void DestroyPending();
  void Unqueue(Behaviour* b);  // out of the start queue, in constant time
  void LinkRoot(GameObject* go);
  void UnlinkRoot(GameObject* go);

  TimeState m_time;
  std::unique_ptr<PrefsStore> m_prefs;
  InputState m_input;
  AppState m_app;
  DeviceProfile m_device;
  uint64_t m_seed;
  RandomSource m_random;
  std::unique_ptr<AudioState> m_audio;
  std::unique_ptr<RenderState> m_render;
  std::unique_ptr<Trace> m_trace;
  Scheduler m_scheduler;
  std::filesystem::path m_dataDir;
  std::filesystem::path m_contentDir;

  std::vector<SceneDef> m_buildList;
  SceneInfo m_active;
  std::vector<PendingLoad> m_loads;
  std::map<int, SceneLoadedFn> m_sceneLoaded;
  int m_nextListener = 1;

  std::vector<std::unique_ptr<GameObject>> m_objects;
  // Roots of the active scene and kept roots, in creation order: a list
  // through the objects, so a root leaves it in constant time.
  GameObject* m_firstRoot = nullptr;
  GameObject* m_lastRoot = nullptr;
  std::vector<Behaviour*> m_live;    // OnEnable ran; null where removed
  // For each per-frame hook (FixedUpdate, Update, LateUpdate), the live
  // behaviours that may answer it, in the order they were enabled: one known
  // to leave the hook idle is never listed, one found idle at a call leaves.
  // A pass walks its own list, not every live behaviour. Null where removed.
  std::vector<Behaviour*> m_hookLists[Behaviour::kHookCount];
  bool m_hookListsDirty = false;
  // One pass of a per-frame hook over its list; what a call adds runs from the next pass.
  void RunHookPass(int hook, const char* what, void (Behaviour::*fn)());
  void PackLiveLists();
  std::vector<Behaviour*> m_startQueue;
  std::vector<Behaviour*> m_startBatch;
  std::vector<std::shared_ptr<Object::Cell>> m_destroyQueue;  // weak: a load may free them first
  std::vector<std::shared_ptr<Object::Cell>> m_destroying;  // the queue being served
  std::vector<GameObject*> m_destroyTree;  // the tree DestroyNow takes down
  bool m_destroyTreeBusy = false;
  // The children lists the activation walks go through, one above the other:
  // what an OnEnable/OnDisable does to a list it is in does not disturb them.
  std::vector<Transform*> m_walk;
  bool m_liveDirty = false;
  int m_buildDepth = 0;
  int m_buildingScene = 1;

  std::vector<RoutineSlot> m_routines;  // in id order: found by binary search
  uint64_t m_nextRoutine = 1;

  std::vector<EngineSystem*> m_systems;
  std::vector<std::unique_ptr<EngineSystem>> m_ownedSystems;
  Engine* m_previous;  // engines nest in tests: the outer one runs again after
  friend class GameObject;
};

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return Engine::current().FindObjectsOfType<T>(includeInactive);
}

}  // namespace pc
