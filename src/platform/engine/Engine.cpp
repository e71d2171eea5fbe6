/*
 * Runs the object world frame by frame: Step handles due scene loads, focus changes and Start
 * calls, then fixed steps, Update, delayed calls, routines, LateUpdate, rendering and queued
 * destruction, and moves the clock last. EnableBehaviour puts behaviours into the hook lists;
 * leaving only empties a slot, so indices hold during a pass, and the lists are packed near the
 * frame's end. Objects made by a scene or prefab build stay dormant until the build ends, and
 * Activate then wakes them. Routines sit in slots ordered by id, which are swept once a frame.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Audio.h"
#include "platform/engine/Log.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Trace.h"
#include "platform/engine/Visibility.h"

namespace pc {
namespace {

// The engine that current() returns. Each new engine takes this place and remembers the one
// before, which its destructor puts back.
Engine* g_current = nullptr;
// Tolerance for summed times. In doubles, 0.3 less 0.1 twice leaves 0.09999999999999998, which
// would miss a step of 0.1 without it.
constexpr double kSlack = 1e-9;

// For walks whose callbacks may change the tree: each child list is copied.
// For walks that change nothing (searches): no copies. `fn` returns true to stop.
template <class F>
bool VisitTree(GameObject* go, F&& fn) {
  // Parents come before their children, and a true answer travels up through the levels to end the
  // whole walk. The child lists are read in place, so `fn` must not add, move or remove objects.
  if (fn(go)) return true;
  for (Transform* c : go->transform().children()) {
    if (VisitTree(c->gameObject(), fn)) return true;
  }
  return false;
}

// Counts the single-character insertions, deletions and replacements that turn `a` into `b`; "car"
// and "cat" are 1 apart. Two rows of the table are enough: after row i, prev[j] is the cost from
// the first i characters of `a` to the first j of `b`.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1])});
    }
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

}  // namespace

namespace detail {
double RoutineNowScaledEnd() {
  const TimeState& t = Engine::current().time();
  // Step advances the time last, so within a frame the delta is added to get the time the next
  // frame begins with: 10.0 and a delta of 0.02 give 10.02.
  return t.inFrame ? t.time + t.deltaTimeExact : t.time;
}
double RoutineNowRealtime() {
  const TimeState& t = Engine::current().time();
  return t.inFrame ? t.unscaledTime + t.unscaledDeltaTime : t.unscaledTime;
}
// Between frames a wait belongs to the frame that just ended.
int64_t RoutineFrame() {
  const TimeState& t = Engine::current().time();
  // Step has already raised the count when a frame ends: after frame 4 it reads 5, and this gives
  // 4.
  return t.inFrame ? t.frameCount : t.frameCount - 1;
}
bool RoutineAlive(uint64_t id) { return Engine::current().RoutineAlive(id); }
}  // namespace detail

// Without a given backend the preferences use a MemoryPrefsBackend. The engine becomes current
// only in the body, once its members exist.
Engine::Engine(EngineOptions options)
    : m_prefs(std::make_unique<PrefsStore>(options.prefs ? std::move(options.prefs)
                                                         : std::make_unique<MemoryPrefsBackend>(),
                                       options.prefsWriterThread)),
      m_device(std::move(options.device)),
      m_seed(options.seed),
      m_random(options.seed),
      m_audio(std::make_unique<AudioState>()),
      m_render(std::make_unique<RenderState>()),
      m_trace(std::make_unique<Trace>()),
      m_dataDir(std::move(options.dataDir)),
      m_contentDir(std::move(options.contentDir)),
      m_previous(g_current) {
  // Room for the objects a busy frame destroys, so the first such frame allocates no more than the rest.
  m_destroyQueue.reserve(64);
  m_destroying.reserve(64);
  m_destroyTree.reserve(64);
  g_current = this;
  // The log looks up the current engine at each call and so follows a change of engine, while the
  // trace's clocks below stay with this one.
  Log::SetFrameSource([] { return g_current ? g_current->m_time.frameCount : 0; });
  m_trace->SetClock([this] { return m_time.frameCount; }, [this] { return m_time.unscaledTime; });
}

// The objects go first, while this engine is still current, so their OnDestroy hooks can use the
// scheduler, the systems and the preferences. The flush comes after those hooks, so what they
// stored is written too.
Engine::~Engine() {
  m_loads.clear();
  std::vector<GameObject*> roots = AllRoots();
  for (GameObject* r : roots) DestroyNow(r);
  for (RoutineSlot& s : m_routines) {
    if (s.handle) s.handle.destroy();
  }
  m_routines.clear();
  m_prefs->Flush();
  m_objects.clear();
  m_systems.clear();
  m_ownedSystems.clear();
  if (g_current == this) g_current = m_previous;
  if (!g_current) Log::SetFrameSource(nullptr);
}

Engine& Engine::current() {
  if (!g_current) throw std::logic_error("no engine is running");
  return *g_current;
}

bool Engine::exists() { return g_current != nullptr; }

void Engine::SetBuildList(std::vector<SceneDef> scenes) { m_buildList = std::move(scenes); }

// The build list must hold a scene by the next Step, because RunLoad indexes it without a check of
// its own.
void Engine::Boot() { m_loads.push_back({0, m_time.frameCount, nullptr}); }

double Engine::HeadlessFrameTime() const {
  // A target of 0 or less counts as 30, and a device cap above 0 can only lower the rate: a target
  // of 60 under a cap of 30 gives 1/30 s.
  int rate = m_app.targetFrameRate > 0 ? m_app.targetFrameRate : 30;
  if (m_device.maxFrameRate > 0) rate = std::min(rate, m_device.maxFrameRate);
  return 1.0 / rate;
}

void Engine::Step() { Step(HeadlessFrameTime()); }

void Engine::Step(double realDt) {
  TimeState& t = m_time;
  t.inFrame = true;
  t.unscaledDeltaTime = static_cast<float>(realDt);
  // The cap comes before the scale: 0.5 s of real time with a maximum of 0.1 and a time scale of 2
  // gives 0.2. Unscaled time takes the full 0.5.
  t.deltaTimeExact = std::min<double>(realDt, t.maximumDeltaTime) * t.timeScale;
  t.deltaTime = static_cast<float>(t.deltaTimeExact);

  // Scene loads due at the start of this frame.
  if (!m_loads.empty()) {
    std::vector<PendingLoad> due;
    // Due loads leave the list before the first one runs, because the callbacks in RunLoad may
    // call LoadScene and so grow m_loads.
    std::erase_if(m_loads, [&](PendingLoad& l) {
      if (l.frame > t.frameCount) return false;
      due.push_back(std::move(l));
      return true;
    });
    for (const PendingLoad& l : due) RunLoad(l);
  }
  DeliverFocus();
  RunStartPhase();

  // Whole steps are paid out of the saved time and the rest is carried over: with a step of 0.02,
  // a frame of 0.05 runs two and keeps 0.01. The step must be above 0, or the accumulator would
  // not shrink.
  t.fixedAccumulator += t.deltaTimeExact;
  int fixedSteps = 0;
  while (t.fixedAccumulator + kSlack >= t.fixedDeltaTime && t.fixedDeltaTime > 0 &&
         fixedSteps++ < t.maximumFixedSteps) {
    t.inFixedStep = true;
    RunHookPass(Behaviour::kFixedUpdateHook, "FixedUpdate", &Behaviour::FixedUpdate);
    // The systems are walked by index, here and below, because a call may add one and make the
    // vector reallocate.
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->FixedStep(t.fixedDeltaTime);
    t.fixedTime += t.fixedDeltaTime;
    t.fixedAccumulator -= t.fixedDeltaTime;
    t.inFixedStep = false;
  }
  DropFixedBacklog();

  RunHookPass(Behaviour::kUpdateHook, "Update", &Behaviour::Update);
  for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->Update();

  // Delayed calls and timed waits are checked against the time at which this frame began.
  m_scheduler.RunDue(t.time);
  ResumeRoutines(false);

  RunHookPass(Behaviour::kLateUpdateHook, "LateUpdate", &Behaviour::LateUpdate);
  for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->LateUpdate();
  for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->Render();
  m_render->frames++;

  // Routines waiting for the end of the frame run before the destruction, so they can still reach
  // objects that were destroyed by request in this frame.
  ResumeRoutines(true);
  DestroyPending();

  // No hook pass is running now, so slots may move; this also closes the gaps that DestroyPending
  // has just left.
  PackLiveLists();
  m_prefs->CommitFrameEnd();
  for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->FrameEnd();
  m_input.EndFrame();

  t.time += t.deltaTimeExact;
  t.unscaledTime += realDt;
  t.frameCount++;
  t.inFrame = false;
}

void Engine::RunHookPass(int hook, const char* what, void (Behaviour::*fn)()) {
  // Indexed anew each time: a call may enable behaviours and grow the list.
  std::vector<Behaviour*>& list = m_hookLists[hook];
  // The idle bits are 1, 2 and 4 for hooks 0, 1 and 2, so the two enums must stay in step.
  const unsigned char idle = static_cast<unsigned char>(1u << hook);
  // The size is fixed here, so a behaviour enabled during the pass waits for a later one.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    // Empty slots belong to behaviours that left. One that is enabled during Update is in the
    // LateUpdate list at once, but is skipped there until its Start has run.
    if (!b || !b->m_started) continue;
    Guard(what, [b, fn] { (b->*fn)(); });
    // The engine's own empty hook answered: the behaviour leaves the list.
    if (list[i] == b && (b->m_idleHooks & idle)) {
      // The slot was compared first because the call may have disabled the behaviour and emptied
      // it. The idle bit stays set, so EnableBehaviour will not list the behaviour for this hook
      // again.
      list[i] = nullptr;
      b->m_hookIndex[hook] = -1;
      m_hookListsDirty = true;
    }
  }
}

// The lists close up where behaviours left them, keeping their order and room.
void Engine::PackLiveLists() {
  // The remaining entries move down and learn their new index, by which DisableBehaviour finds
  // them: [A, empty, B] becomes [A, B], and B's index goes from 2 to 1.
  if (m_liveDirty) {
    size_t kept = 0;
    for (size_t i = 0; i < m_live.size(); ++i) {
      if (!m_live[i]) continue;
      m_live[kept] = m_live[i];
      m_live[kept]->m_liveIndex = static_cast<int>(kept);
      ++kept;
    }
    m_live.resize(kept);
    m_liveDirty = false;
  }
  if (!m_hookListsDirty) return;
  for (int h = 0; h < Behaviour::kHookCount; ++h) {
    std::vector<Behaviour*>& list = m_hookLists[h];
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i]) continue;
      list[kept] = list[i];
      list[kept]->m_hookIndex[h] = static_cast<int>(kept);
      ++kept;
    }
    list.resize(kept);
  }
  m_hookListsDirty = false;
}

void Engine::DropFixedBacklog() {
  TimeState& t = m_time;
  if (t.fixedDeltaTime <= 0) {
    t.fixedStepFraction = 0;
    return;
  }
  // Whole steps beyond the limit are given up, or one slow frame would burden the next ones. With
  // 0.07 left and a step of 0.02, three steps (0.06) are dropped, 0.01 stays and the fraction is
  // 0.5.
  if (t.fixedAccumulator + kSlack >= t.fixedDeltaTime) {
    const double steps = std::floor((t.fixedAccumulator + kSlack) / t.fixedDeltaTime);
    const double dropped = steps * t.fixedDeltaTime;
    // The slack can count a step that is a hair short of whole, which would leave the accumulator
    // just below 0.
    t.fixedAccumulator = std::max(0.0, t.fixedAccumulator - dropped);
    t.droppedFixedTime += dropped;
    m_trace->Emit("catchup", {{"steps", t.maximumFixedSteps}, {"dropped", dropped}});
  }
  t.fixedStepFraction = static_cast<float>(std::clamp(t.fixedAccumulator / t.fixedDeltaTime, 0.0, 1.0));
}

// ---- objects ---------------------------------------------------------------

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
  auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name), *this));
  GameObject* go = owned.get();
  // The object knows its place in the list, so DestroyNow can take it out without a search.
  go->m_objectIndex = m_objects.size();
  m_objects.push_back(std::move(owned));
  // A dormant object gets no Awake or OnEnable; the flag is cleared when the build around it ends,
  // in Instantiate or RunLoad.
  go->m_dormant = building() || (parent && parent->m_dormant);
  if (parent) {
    go->m_transform->m_parent = &parent->transform();
    parent->transform().m_children.push_back(go->m_transform);
  } else {
    // Scene 1 is the loaded scene and 0 marks roots kept across loads. Only a root's number is
    // looked at, so children need none.
    go->m_scene = 1;
    LinkRoot(go);
  }
  return go;
}

GameObject* Engine::Instantiate(const Prefab& prefab, Transform* parent) {
  if (!prefab.valid()) {
    Log::Error("Instantiate: the prefab \"" + prefab.name() + "\" is missing");
    return nullptr;
  }
  // The tree is built asleep, so no Awake sees it half made. Inside another build, or below a
  // dormant parent, it stays asleep and wakes with the outer tree.
  ++m_buildDepth;
  GameObject* root = CreateObject(prefab.name() + "(Clone)", nullptr);
  Guard("prefab build", [&] { prefab.build()(*root); });
  if (parent) root->Reparent(parent);
  --m_buildDepth;
  if (!building() && !(parent && parent->gameObject()->m_dormant)) {
    // The flags go for the whole tree first, since Activate turns back at a dormant object.
    VisitTree(root, [](GameObject* g) {
      g->m_dormant = false;
      return false;
    });
    Activate(root);
  }
  return root;
}

void Engine::Destroy(Object* object) {
  if (!object || object->m_destroyRequested) return;
  if (dynamic_cast<Transform*>(object)) {
    Log::Error("Destroying the transform component is not permitted; destroy the object instead");
    return;
  }
  // The object lives on until DestroyPending, so pointers in the running hooks stay good. The
  // queue holds its cell, which reads null if the object has gone by then, and the flag makes a
  // second request do nothing.
  object->m_destroyRequested = true;
  m_destroyQueue.push_back(object->cell());
}

void Engine::DestroyPending() {
  // OnDestroy may destroy more: those go in the same frame.
  for (int round = 0; round < 16 && !m_destroyQueue.empty(); ++round) {
    // The two lists trade places, so both keep their capacity from frame to frame.
    std::vector<std::shared_ptr<Object::Cell>>& cells = m_destroying;
    // After the swap, a Destroy from a callback goes into the other list and is taken in the next
    // round. After 16 rounds the remainder waits for the next frame, so hooks that keep destroying
    // cannot hold up this one.
    cells.swap(m_destroyQueue);
    for (auto& cell : cells) {
      Object* o = cell->object;
      if (!o) continue;  // went with a destroyed parent
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        DestroyNow(go);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        DestroyComponentNow(c);
      }
    }
    cells.clear();
  }
}

void Engine::DestroyNow(GameObject* go) {
  // A kept list, unless an OnDestroy below destroys at once in turn.
  std::vector<GameObject*> own;
  std::vector<GameObject*>& tree = m_destroyTreeBusy ? own : m_destroyTree;
  const bool outermost = !m_destroyTreeBusy;
  m_destroyTreeBusy = true;
  tree.clear();
  VisitTree(go, [&](GameObject* g) {
    tree.push_back(g);
    return false;
  });
  // Everything in the tree is disabled before the first OnDestroy, and no memory is freed until
  // the last has run, so these hooks can still reach their relatives. Components are indexed
  // because a hook may add one.
  for (GameObject* g : tree) {
    for (size_t i = 0; i < g->m_components.size(); ++i) {
      if (auto* b = dynamic_cast<Behaviour*>(g->m_components[i].get())) DisableBehaviour(b);
    }
  }
  for (GameObject* g : tree) {
    for (size_t i = 0; i < g->m_components.size(); ++i) {
      if (auto* b = dynamic_cast<Behaviour*>(g->m_components[i].get())) {
        // OnDestroy answers only an Awake that ran. The three calls after it withdraw the raw
        // pointers held elsewhere, which would dangle once the behaviour is freed.
        if (b->m_awoken) Guard("OnDestroy", [b] { b->OnDestroy(); });
        m_scheduler.CancelAll(b);
        StopRoutines(b);
        Unqueue(b);
      }
    }
  }
  if (!go->parent()) UnlinkRoot(go);
  go->m_transform->DetachFromParent();
  // Unlink the whole tree first, so no destructor reaches a freed relative.
  ++GameObject::s_hierarchyChanges;
  for (GameObject* g : tree) {
    g->m_destroyRequested = true;
    g->m_dead = true;
    g->m_transform->m_parent = nullptr;
    g->m_transform->m_children.clear();
  }
  // Each leaves the object list by taking the last one's place.
  for (GameObject* g : tree) {
    // The last object fills the gap and takes over the index, and pop_back then frees `g`:
    // removing B from [A, B, C] gives [A, C], with C now at 1. The list therefore does not keep
    // creation order.
    const size_t at = g->m_objectIndex;
    if (at != m_objects.size() - 1) {
      std::swap(m_objects[at], m_objects.back());
      m_objects[at]->m_objectIndex = at;
    }
    m_objects.pop_back();
  }
  tree.clear();
  if (outermost) m_destroyTreeBusy = false;
}

void Engine::Unqueue(Behaviour* b) {
  if (!b->m_startQueued) return;
  if (b->m_startIndex < m_startQueue.size() && m_startQueue[b->m_startIndex] == b) {
    // Emptying the slot rather than erasing it keeps the start indices of the others right;
    // RunStartPhase skips it.
    m_startQueue[b->m_startIndex] = nullptr;
  }
  b->m_startQueued = false;
}

void Engine::LinkRoot(GameObject* go) {
  // The roots form a doubly linked list in the order they were linked, so one can leave without a
  // search.
  go->m_prevRoot = m_lastRoot;
  go->m_nextRoot = nullptr;
  (m_lastRoot ? m_lastRoot->m_nextRoot : m_firstRoot) = go;
  m_lastRoot = go;
}

void Engine::UnlinkRoot(GameObject* go) {
  // A listed root is pointed to by the root before it, or by m_firstRoot. An object that fails
  // this test was never linked or has already left, and touching its neighbours would damage the
  // list.
  if (go->m_prevRoot ? go->m_prevRoot->m_nextRoot != go : m_firstRoot != go) return;  // not a listed root
  (go->m_prevRoot ? go->m_prevRoot->m_nextRoot : m_firstRoot) = go->m_nextRoot;
  (go->m_nextRoot ? go->m_nextRoot->m_prevRoot : m_lastRoot) = go->m_prevRoot;
  go->m_prevRoot = go->m_nextRoot = nullptr;
}

void Engine::DestroyComponentNow(Component* c) {
  GameObject* go = c->gameObject();
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    DisableBehaviour(b);
    if (b->m_awoken) Guard("OnDestroy", [b] { b->OnDestroy(); });
    m_scheduler.CancelAll(b);
    StopRoutines(b);
    Unqueue(b);
    // Several behaviours of one object may hear visibility, so the object is watched until the
    // last of them goes.
    if (b->m_hearsVisibility && --go->m_visibilityListeners == 0) Visibility::Get().Unwatch(go);
  }
  // The object owns its components, so this frees `c`; everything that points to it has to be
  // withdrawn above.
  std::erase_if(go->m_components, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
}

void Engine::DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  if (go->parent()) {
    Log::Warning("DontDestroyOnLoad only works for root objects: \"" + go->name() + "\" stays in its scene");
    return;
  }
  // SceneRoots passes over scene 0, and so RunLoad does not destroy this tree.
  go->m_scene = 0;
}

GameObject* Engine::FindPath(std::string_view path) const {
  bool keptOnly = false;
  constexpr std::string_view kKept = "DontDestroyOnLoad/";
  if (path.substr(0, kKept.size()) == kKept) {
    keptOnly = true;
    path.remove_prefix(kKept.size());
  }
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  // The loaded scene is searched before the kept roots, so a kept object is found by plain path
  // only if the scene has no match. "DontDestroyOnLoad/Audio/Music" looks among the kept roots
  // alone, for a root "Audio" with "Music" below it.
  for (int pass = 0; pass < 2; ++pass) {
    int scene = keptOnly ? 0 : (pass == 0 ? 1 : 0);
    if (keptOnly && pass == 1) break;
    for (GameObject* r = m_firstRoot; r; r = r->m_nextRoot) {
      if (r->m_scene != scene || r->name() != head || r->m_destroyRequested) continue;
      if (rest.empty()) return r;
      // A root of the right name without the rest of the path does not end the search; another of
      // that name may have it.
      if (Transform* t = r->transform().Find(rest)) return t->gameObject();
    }
  }
  return nullptr;
}

GameObject* Engine::FindActive(std::string_view path) const {
  // Paths with a slash start at a root. A bare name may match at any depth, in root order and
  // parents first, and objects still being built are passed over.
  if (path.find('/') != std::string_view::npos) {
    GameObject* go = FindPath(path);
    return go && go->activeInHierarchy() ? go : nullptr;
  }
  GameObject* found = nullptr;
  for (GameObject* r = m_firstRoot; r && !found; r = r->m_nextRoot) {
    VisitTree(r, [&](GameObject* g) {
      if (g->name() == path && g->activeInHierarchy() && !g->m_dormant) found = g;
      return found != nullptr;
    });
  }
  return found;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  for (GameObject* r = m_firstRoot; r && !found; r = r->m_nextRoot) {
    VisitTree(r, [&](GameObject* g) {
      if (g->tag() == tag && g->activeInHierarchy() && !g->m_dormant) found = g;
      return found != nullptr;
    });
  }
  return found;
}

// The result is a copy, so RunLoad can destroy the roots while it walks them.
std::vector<GameObject*> Engine::SceneRoots() const {
  std::vector<GameObject*> out;
  for (GameObject* r = m_firstRoot; r; r = r->m_nextRoot) {
    if (r->m_scene == 1) out.push_back(r);
  }
  return out;
}

std::vector<GameObject*> Engine::KeptRoots() const {
  std::vector<GameObject*> out;
  for (GameObject* r = m_firstRoot; r; r = r->m_nextRoot) {
    if (r->m_scene == 0) out.push_back(r);
  }
  return out;
}

std::vector<GameObject*> Engine::AllRoots() const {
  std::vector<GameObject*> out;
  for (GameObject* r = m_firstRoot; r; r = r->m_nextRoot) out.push_back(r);
  return out;
}

std::vector<std::string> Engine::NearestPaths(std::string_view path, size_t count) const {
  std::vector<std::pair<size_t, std::string>> scored;
  for (GameObject* r = m_firstRoot; r; r = r->m_nextRoot) {
    VisitTree(r, [&](GameObject* g) {
      std::string p = g->path();
      // std::move is only a cast here: the text leaves `p` inside emplace_back, after EditDistance
      // has read it.
      scored.emplace_back(EditDistance(path, p), std::move(p));
      return false;
    });
  }
  // Pairs compare by distance and then by path, so equal distances come out in alphabetical order.
  std::sort(scored.begin(), scored.end());
  std::vector<std::string> out;
  for (size_t i = 0; i < scored.size() && i < count; ++i) out.push_back(scored[i].second);
  return out;
}

// ---- lifecycle -------------------------------------------------------------

void Engine::Activate(GameObject* go) {
  if (go->m_dormant || !go->activeInHierarchy()) return;
  // Each component gets Awake and OnEnable before the next one's turn. An Awake may add
  // components, hence the index; OnComponentAdded has then woken them already, and the flags below
  // keep them from being woken twice.
  for (size_t i = 0; i < go->m_components.size(); ++i) {
    auto* b = dynamic_cast<Behaviour*>(go->m_components[i].get());
    if (!b) continue;
    if (!b->m_awoken) {
      // Set before the call, so an Awake that leads back here does not run again.
      b->m_awoken = true;
      Guard("Awake", [b] { b->Awake(); });
      if (!go->activeInHierarchy()) return;  // Awake switched its own object off
    }
    if (b->m_enabled && !b->m_live) EnableBehaviour(b);
  }
  ForEachChild(go, [this](GameObject* c) { Activate(c); });
}

void Engine::Deactivate(GameObject* go) {
  for (size_t i = 0; i < go->m_components.size(); ++i) {
    if (auto* b = dynamic_cast<Behaviour*>(go->m_components[i].get())) {
      DisableBehaviour(b);
      // Switching off an object ends its routines, whereas setEnabled(false) on a behaviour leaves
      // them running.
      StopRoutines(b);
    }
  }
  ForEachChild(go, [this](GameObject* c) { Deactivate(c); });
}

template <class F>
void Engine::ForEachChild(GameObject* go, F&& fn) {
  // Indices, not iterators: a nested walk may grow the stack. Objects are
  // destroyed only between frames and at loads, so no pointer here dangles;
  // a child moved elsewhere meanwhile is left to its new place.
  const std::vector<Transform*>& kids = go->transform().children();
  // Nested calls share one stack: each uses its own stretch, `from` to `to`, and cuts the stack
  // back on leaving. The children are copied because `fn` may change the list they come from.
  const size_t from = m_walk.size();
  m_walk.insert(m_walk.end(), kids.begin(), kids.end());
  const size_t to = m_walk.size();
  for (size_t i = from; i < to; ++i) {
    if (m_walk[i]->parent() == &go->transform()) fn(m_walk[i]->gameObject());
  }
  m_walk.resize(from);
}

void Engine::OnActivated(GameObject* go) { Activate(go); }

void Engine::OnDeactivated(GameObject* go) { Deactivate(go); }

void Engine::OnComponentAdded(GameObject* go, Component* c) {
  auto* b = dynamic_cast<Behaviour*>(c);
  // On an inactive or dormant object nothing runs yet; Activate catches up later.
  if (!b || go->m_dormant || !go->activeInHierarchy()) return;
  b->m_awoken = true;
  Guard("Awake", [b] { b->Awake(); });
  // Tested again because Awake may have disabled the behaviour, switched its object off or already
  // made it live.
  if (b->m_enabled && go->activeInHierarchy() && !b->m_live) EnableBehaviour(b);
}

void Engine::BehaviourEnabled(Behaviour* b, bool enabled) {
  GameObject* go = b->gameObject();
  if (go->m_dormant || !go->activeInHierarchy()) return;
  if (enabled) {
    // The Awake of a neighbouring component may enable this one before Activate reaches it, so its
    // own Awake has to come first.
    if (!b->m_awoken) {
      b->m_awoken = true;
      Guard("Awake", [b] { b->Awake(); });
    }
    if (b->m_enabled && !b->m_live) EnableBehaviour(b);
  } else {
    DisableBehaviour(b);
  }
}

void Engine::EnableBehaviour(Behaviour* b) {
  // The behaviour is live and listed before OnEnable runs. If OnEnable disables it,
  // DisableBehaviour can undo all this, and the test below keeps it out of the start queue.
  b->m_live = true;
  b->m_liveIndex = static_cast<int>(m_live.size());
  m_live.push_back(b);
  for (int h = 0; h < Behaviour::kHookCount; ++h) {
    if (b->m_idleHooks & (1u << h)) continue;
    b->m_hookIndex[h] = static_cast<int>(m_hookLists[h].size());
    m_hookLists[h].push_back(b);
  }
  Guard("OnEnable", [b] { b->OnEnable(); });
  // Start runs once in a lifetime. The queued flag prevents a second entry when a behaviour is
  // switched off and on again before its Start.
  if (b->m_live && !b->m_started && !b->m_startQueued) {
    b->m_startQueued = true;
    b->m_startIndex = m_startQueue.size();
    m_startQueue.push_back(b);
  }
}

void Engine::DisableBehaviour(Behaviour* b) {
  if (!b->m_live) return;
  // Cleared before OnDisable, so a nested call turns back at the test above, and destroying an
  // object already switched off does not run the hook again.
  b->m_live = false;
  if (b->m_liveIndex >= 0 && static_cast<size_t>(b->m_liveIndex) < m_live.size() &&
      m_live[static_cast<size_t>(b->m_liveIndex)] == b) {
    m_live[static_cast<size_t>(b->m_liveIndex)] = nullptr;
    m_liveDirty = true;
  }
  b->m_liveIndex = -1;
  for (int h = 0; h < Behaviour::kHookCount; ++h) {
    const int at = b->m_hookIndex[h];
    if (at >= 0 && static_cast<size_t>(at) < m_hookLists[h].size() && m_hookLists[h][static_cast<size_t>(at)] == b) {
      m_hookLists[h][static_cast<size_t>(at)] = nullptr;
      m_hookListsDirty = true;
    }
    b->m_hookIndex[h] = -1;
  }
  Guard("OnDisable", [b] { b->OnDisable(); });
}

void Engine::RunStartPhase() {
  if (m_startQueue.empty()) return;
  // Behaviours enabled by a Start go into the now empty queue and start in the next frame, while
  // the batch keeps its size.
  m_startBatch.swap(m_startQueue);
  m_startQueue.clear();
  for (Behaviour* b : m_startBatch) {
    // The whole batch is unmarked first, so one that an earlier Start switches off and on can
    // queue again. It may then be both here and in the next batch, where the test of m_started
    // skips it.
    if (b) b->m_startQueued = false;
  }
  for (size_t i = 0; i < m_startBatch.size(); ++i) {
    Behaviour* b = m_startBatch[i];
    if (!b || !b->m_live || b->m_started) continue;
    b->m_started = true;
    Guard("Start", [b] { b->Start(); });
  }
  m_startBatch.clear();
}

void Engine::DeliverFocus() {
  if (m_app.pendingFocus.empty()) return;
  std::vector<bool> changes;
  // Taken out first, so a focus change made by a hook waits for the next frame.
  changes.swap(m_app.pendingFocus);
  for (bool focus : changes) {
    // Repeats are dropped: while focused, lost and lost again gives one round, lost and gained
    // gives two.
    if (focus == m_app.focused) continue;
    m_app.focused = focus;
    m_app.paused = !focus;
    m_trace->Emit("focus", {{"focused", focus}});
    // Each hook walks a fresh copy, since handlers may enable behaviours and grow m_live. One
    // disabled on the way stays in the copy, but the test of its flag leaves it out.
    std::vector<Behaviour*> live = m_live;
    for (Behaviour* b : live) {
      if (b && b->m_live) Guard("OnApplicationFocus", [b, focus] { b->OnApplicationFocus(focus); });
    }
    live = m_live;
    for (Behaviour* b : live) {
      if (b && b->m_live) Guard("OnApplicationPause", [b, focus] { b->OnApplicationPause(!focus); });
    }
  }
}

void Engine::ReportFault(const char* what, const char* message) {
  Log::Error(std::string(what) + ": " + message);
}

// ---- scenes ----------------------------------------------------------------

// Between frames the next frame is the one about to run.
int64_t Engine::NextFrameIndex() const { return m_time.inFrame ? m_time.frameCount + 1 : m_time.frameCount; }

int Engine::FindSceneIndex(std::string_view name) const {
  for (size_t i = 0; i < m_buildList.size(); ++i) {
    if (m_buildList[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

void Engine::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(m_buildList.size())) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
    return;
  }
  // A load asked for in frame 7 runs at the start of frame 8, so no scene goes while its hooks are
  // running.
  m_loads.push_back({buildIndex, NextFrameIndex(), nullptr});
}

void Engine::LoadScene(std::string_view name) {
  int index = FindSceneIndex(name);
  if (index < 0) {
    Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build list");
    return;
  }
  LoadScene(index);
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(m_buildList.size())) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
    return op;
  }
  // One frame later than LoadScene: asked for in frame 7, it runs at the start of frame 9. RunLoad
  // then completes the shared operation.
  m_loads.push_back({buildIndex, NextFrameIndex() + 1, op});
  return op;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name) {
  int index = FindSceneIndex(name);
  if (index < 0) {
    Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build list");
    return std::make_shared<AsyncOperation>();
  }
  return LoadSceneAsync(index);
}

void Engine::RunLoad(const PendingLoad& load) {
  // The systems are told while the old objects still exist, so they can let go of them.
  for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->SceneUnloading();
  std::vector<GameObject*> old = SceneRoots();
  // Destroyed at once rather than queued, so the new scene's build does not meet the old roots.
  for (GameObject* r : old) DestroyNow(r);

  const SceneDef& def = m_buildList[static_cast<size_t>(load.buildIndex)];
  m_active = SceneInfo{def.name, load.buildIndex};
  // The new scene's fixed steps fall on the same frames whatever the scene before left part-way to its next.
  m_time.fixedAccumulator = 0;
  // New objects are appended, so those from this index on belong to the build. Destroy only
  // queues, so nothing leaves the list and shifts this boundary meanwhile.
  size_t firstNew = m_objects.size();
  ++m_buildDepth;
  Guard("scene build", [&] {
    if (def.build) def.build();
  });
  --m_buildDepth;
  // Everything the build made wakes: its roots, and what it hung below kept objects.
  std::vector<GameObject*> tops;
  // Only the topmost new objects are collected, since Activate walks down from them. This must
  // precede the clearing of the flags, after which no parent would look dormant and every new
  // object would count as a top.
  for (size_t i = firstNew; i < m_objects.size(); ++i) {
    GameObject* g = m_objects[i].get();
    if (!g->parent() || !g->parent()->m_dormant) tops.push_back(g);
  }
  for (size_t i = firstNew; i < m_objects.size(); ++i) m_objects[i]->m_dormant = false;
  for (GameObject* g : tops) {
    // The build itself, or the Awake of an earlier top, may have asked for this one's destruction.
    if (!g->m_destroyRequested) Activate(g);
  }
  m_trace->Emit("scene", {{"name", def.name}, {"index", load.buildIndex}});
  // A copy, since a listener may add or remove others; one removed on the way is still called this
  // time.
  auto listeners = m_sceneLoaded;
  for (auto& [id, fn] : listeners) {
    Guard("sceneLoaded", [&, f = fn] { f(m_active, LoadSceneMode::Single); });
  }
  if (load.op) {
    // Marked done before its callbacks, which are moved out so that each runs once.
    load.op->m_done = true;
    auto completed = std::move(load.op->m_completed);
    for (auto& fn : completed) Guard("scene load completed", fn);
  }
}

int Engine::AddSceneLoaded(SceneLoadedFn fn) {
  int id = m_nextListener++;
  m_sceneLoaded.emplace(id, std::move(fn));
  return id;
}

void Engine::RemoveSceneLoaded(int id) { m_sceneLoaded.erase(id); }

void Engine::AddSystem(EngineSystem* system) { m_systems.push_back(system); }

void Engine::RemoveSystem(EngineSystem* system) { std::erase(m_systems, system); }

// ---- routines --------------------------------------------------------------

RoutineHandle Engine::StartRoutine(Behaviour* owner, Routine routine) {
  // The handle is now owned here: each path below must destroy it or store it in a slot.
  Routine::Handle h = routine.release();
  if (!h) return {};
  if (owner && (!owner->gameObject() || !owner->gameObject()->activeInHierarchy())) {
    Log::Error("Routine couldn't be started because the object '" +
               (owner->gameObject() ? owner->gameObject()->name() : std::string("?")) + "' is inactive");
    h.destroy();
    return {};
  }
  uint64_t id = m_nextRoutine++;
  // Ids only rise and slots are appended, so the list stays sorted by id, as the binary search in
  // FindRoutine requires. The cell shows later whether the owner still exists.
  m_routines.push_back({id, owner, owner ? owner->cell() : nullptr, h});
  if (owner) {
    // Pruned once half of it has ended: the list stays within twice the routines running.
    auto& ids = owner->m_routineIds;
    // With 8 ids listed and 3 routines running, 8 > 6 prunes the list.
    if (ids.size() >= 8 && ids.size() > 2 * static_cast<size_t>(owner->m_routineCount)) {
      std::erase_if(ids, [this](uint64_t r) { return !RoutineAlive(r); });
    }
    ids.push_back(id);
    ++owner->m_routineCount;
  }
  // The routine runs to its first wait now and may already have ended when its id is returned.
  Resume(m_routines.size() - 1);
  return {id};
}

// Slots keep their places until the end-of-frame sweep, so an index stays
// good while the routine runs, even when it starts others.
void Engine::Resume(size_t index) {
  // The handle and index are kept instead of a reference to the slot, because the routine may
  // start others and make the vector reallocate.
  Routine::Handle h = m_routines[index].handle;
  h.promise().wait = WaitKind::None;
  m_routines[index].running = true;
  h.resume();
  RoutineSlot& slot = m_routines[index];
  slot.running = false;
  // An exception is kept in the promise and thrown again here to get at its message; it ends the
  // routine.
  if (h.promise().error) {
    try {
      std::rethrow_exception(h.promise().error);
    } catch (const std::exception& e) {
      ReportFault("routine", e.what());
    } catch (...) {
      ReportFault("routine", "unknown error");
    }
    h.promise().error = nullptr;
    m_routines[index].stop = true;
  }
  // A coroutine may be destroyed only while suspended, so stopping one that is running just sets
  // `stop`, and it ends here when control comes back.
  if (h.done() || m_routines[index].stop) EndRoutine(m_routines[index]);
}

void Engine::EndRoutine(RoutineSlot& s) {
  s.handle.destroy();
  // The empty handle marks the slot as ended until the sweep. The owner's count is touched only if
  // the cell shows that the owner still exists.
  s.handle = {};
  if (s.owner && s.ownerCell && s.ownerCell->object) --s.owner->m_routineCount;
}

Engine::RoutineSlot* Engine::FindRoutine(uint64_t id) {
  auto it = std::lower_bound(m_routines.begin(), m_routines.end(), id,
                             [](const RoutineSlot& s, uint64_t want) { return s.id < want; });
  return it != m_routines.end() && it->id == id ? &*it : nullptr;
}

const Engine::RoutineSlot* Engine::FindRoutine(uint64_t id) const {
  return const_cast<Engine*>(this)->FindRoutine(id);
}

void Engine::StopRoutine(uint64_t id) {
  RoutineSlot* s = FindRoutine(id);
  if (!s || !s->handle) return;
  if (s->running) {
    s->stop = true;
  } else {
    EndRoutine(*s);
  }
}

void Engine::StopRoutines(Behaviour* owner) {
  if (owner) {
    // Its own routines, each found by id: no walk of everyone else's.
    auto& ids = owner->m_routineIds;
    // A count of 0 means the listed ids have all ended, so the walk is skipped and the list just
    // cleared.
    const size_t n = owner->m_routineCount > 0 ? ids.size() : 0;
    for (size_t i = 0; i < n; ++i) {
      RoutineSlot* s = FindRoutine(ids[i]);
      if (!s || !s->handle) continue;
      if (s->running) {
        s->stop = true;
      } else {
        EndRoutine(*s);
      }
    }
    // A routine that stops its own owner is only marked, yet its id can go: Resume ends it at its
    // next suspension.
    ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(n, ids.size())));
    if (owner->m_routineCount == 0) ids.clear();
    return;
  }
  // The owner is null here, so this ends the routines that were started without one.
  for (RoutineSlot& s : m_routines) {
    if (s.owner != owner || !s.handle) continue;
    if (s.running) {
      s.stop = true;
    } else {
      EndRoutine(s);
    }
  }
}

bool Engine::RoutineAlive(uint64_t id) const {
  const RoutineSlot* s = FindRoutine(id);
  return s && static_cast<bool>(s->handle);
}

void Engine::ResumeRoutines(bool endOfFrame) {
  if (m_routines.empty()) return;
  // Routines started during this pass have already run to their first wait and are left for a
  // later pass.
  size_t n = m_routines.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineSlot& s = m_routines[i];
    if (!s.handle || s.running) continue;
    if (s.ownerCell && !s.ownerCell->object) {
      EndRoutine(s);
      continue;
    }
    auto& p = s.handle.promise();
    bool ready = false;
    if (endOfFrame) {
      // The late pass resumes only these waits, and the earlier pass all other kinds.
      ready = p.wait == WaitKind::EndOfFrame;
    } else {
      switch (p.wait) {
        case WaitKind::None: ready = true; break;
        // A wait due at 10.02 resumes in the first frame that begins at 10.02 or later, and the
        // slack forgives rounding.
        case WaitKind::Seconds: ready = m_time.time + kSlack >= p.due; break;
        case WaitKind::Realtime: ready = m_time.unscaledTime + kSlack >= p.due; break;
        case WaitKind::NextFrame: ready = m_time.frameCount > p.frame; break;
        case WaitKind::EndOfFrame: ready = false; break;
        case WaitKind::Until: {
          bool ok = false;
          Guard("WaitUntil", [&] { ok = p.until(); });
          ready = ok;
          break;
        }
        // Ids are not reused, so an ended routine is simply not found. One in a later slot that
        // ends in this pass is noticed only in the next frame.
        case WaitKind::Routine: ready = !RoutineAlive(p.awaited); break;
      }
    }
    if (ready) Resume(i);
  }
  // Slots are removed only here, after the walk, and the rest keep their order by id.
  if (endOfFrame) std::erase_if(m_routines, [](const RoutineSlot& s) { return !s.handle; });
}

}  // namespace pc
