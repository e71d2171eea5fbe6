/*
 * Plays timed changes of an object's position, scale or rotation, or of a bare value passed to
 * callbacks, using pooled cells. Start turns a request into a waiting cell, chains it to its
 * object if it has one and adds it to the active list. Advance steps that list: a cell waits out
 * its delay, fixes its start and end, writes samples, then ends its leg. Kill unlinks a cell at
 * once but leaves it in the list as dead; Compact frees it after the pass. When two tweens of one
 * object drive the same axis, the one that begins later takes it.
 */
#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>

namespace pc {
namespace {

constexpr double kSlack = 1e-6;  // float frame times summed in double
uint64_t g_nextTweenId = 0;      // unique across engines, so a stale handle never matches

bool IsFrom(TweenKind k) {
  return k == TweenKind::MoveFrom || k == TweenKind::ScaleFrom || k == TweenKind::RotateFrom;
}
bool IsValue(TweenKind k) { return k == TweenKind::ValueFloat || k == TweenKind::ValueVector; }
// These kinds swing around the start value and finish back on it, so whoever cuts one short has to
// put the start value back.
bool IsOffset(TweenKind k) {
  return k == TweenKind::PunchPosition || k == TweenKind::PunchScale || k == TweenKind::PunchRotation ||
         k == TweenKind::ShakePosition;
}
bool IsRotation(TweenKind k) {
  return k == TweenKind::RotateTo || k == TweenKind::RotateFrom || k == TweenKind::RotateBy ||
         k == TweenKind::PunchRotation;
}

}  // namespace

// ---- object index ----------------------------------------------------------

size_t TweenSystem::ObjectIndex::Home(const Object::Cell* key) const {
  // The address is mixed because aligned pointers share zero low bits, which would crowd the mask
  // below. The mask needs a table size that is a power of two and not zero, so callers deal with
  // an empty table first.
  auto x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  return static_cast<size_t>(x) & (m_slots.size() - 1);
}

uint32_t TweenSystem::ObjectIndex::Find(const Object::Cell* key) const {
  if (m_slots.empty()) return kNone;
  const size_t mask = m_slots.size() - 1;
  // The probe has no length limit: it ends because Set keeps at least half of the slots empty.
  for (size_t i = Home(key);; i = (i + 1) & mask) {
    const Slot& s = m_slots[i];
    if (s.key == key) return s.head;
    if (!s.key) return kNone;
  }
}

void TweenSystem::ObjectIndex::Reserve(size_t n) {
  // Doubling from 16 keeps the size a power of two for the masks, with at least two slots per key:
  // n = 100 gives 256, as 128 is below 200.
  size_t want = 16;
  while (want < n * 2) want *= 2;
  if (want <= m_slots.size()) return;
  std::vector<Slot> old = std::move(m_slots);
  m_slots.assign(want, Slot{});
  // Set counts each key again as it goes into the new table.
  m_used = 0;
  for (const Slot& s : old) {
    if (s.key) Set(s.key, s.head);
  }
}

void TweenSystem::ObjectIndex::Set(const Object::Cell* key, uint32_t head) {
  // Grown before probing, so the loop below is sure to meet the key or an empty slot. This also
  // makes the first table: with no slots, 2 > 0 reserves 16. A ninth key in 16 slots gives 18 > 16
  // and moves to 32.
  if ((m_used + 1) * 2 > m_slots.size()) Reserve(m_used + 1);
  const size_t mask = m_slots.size() - 1;
  for (size_t i = Home(key);; i = (i + 1) & mask) {
    Slot& s = m_slots[i];
    if (s.key == key) {
      s.head = head;
      return;
    }
    if (!s.key) {
      s = Slot{key, head};
      ++m_used;
      return;
    }
  }
}

void TweenSystem::ObjectIndex::Erase(const Object::Cell* key) {
  if (m_slots.empty()) return;
  const size_t mask = m_slots.size() - 1;
  size_t i = Home(key);
  while (m_slots[i].key != key) {
    if (!m_slots[i].key) return;
    i = (i + 1) & mask;
  }
  // Backward shift: pull later members of the probe run into the hole.
  for (size_t j = (i + 1) & mask; m_slots[j].key; j = (j + 1) & mask) {
    size_t home = Home(m_slots[j].key);
    // An entry may fill the hole unless its home lies after the hole, up to its own slot; moved
    // then, it would sit before its home and Find would miss it. With the hole at 5 and an entry
    // at 7, home 4 moves and home 6 stays. The second form covers a wrapped run: hole 15, entry 1,
    // home 14 moves, home 0 stays.
    bool movable = (j > i) ? (home <= i || home > j) : (home <= i && home > j);
    if (movable) {
      m_slots[i] = m_slots[j];
      i = j;
    }
  }
  m_slots[i] = Slot{};
  --m_used;
}

// ---- pool ------------------------------------------------------------------

TweenSystem::TweenSystem() { Reserve(kChunk); }
TweenSystem::~TweenSystem() = default;

// Grows by whole chunks, so 300 gives 512 cells. Chunks are separate allocations: a Cell reference
// held across a callback stays valid when that callback starts tweens and the pool grows.
void TweenSystem::Reserve(size_t n) {
  while (capacity() < n) {
    auto base = static_cast<uint32_t>(capacity());
    m_chunks.push_back(std::make_unique<std::array<Cell, kChunk>>());
    // A path tween's points go into its cell: room for a short path, so the first one started allocates nothing.
    for (Cell& c : *m_chunks.back()) c.path.reserve(kPathRoom);
    m_free.reserve(capacity());
    // Pushed from high to low, so the lowest index of the chunk is handed out first.
    for (uint32_t i = kChunk; i > 0; --i) m_free.push_back(base + i - 1);
  }
  m_active.reserve(capacity());
  m_index.Reserve(capacity());
}

uint32_t TweenSystem::Allocate() {
  if (m_free.empty()) Reserve(capacity() + kChunk);
  uint32_t index = m_free.back();
  m_free.pop_back();
  return index;
}

// Turns a message name into a small index that a cell can hold. Index 0 is the empty first entry
// and means that no message is sent; the search therefore begins at 1. Names stay for the life of
// the system.
uint16_t TweenSystem::Intern(std::string_view name) {
  if (name.empty()) return 0;
  for (size_t i = 1; i < m_names.size(); ++i) {
    if (m_names[i] == name) return static_cast<uint16_t>(i);
  }
  m_names.emplace_back(name);
  return static_cast<uint16_t>(m_names.size() - 1);
}

// Puts the cell at the front of its object's chain, so a chain runs from newest to oldest. The
// cell's target must be set before this, since it is the key.
void TweenSystem::Link(uint32_t index) {
  Cell& c = At(index);
  const Object::Cell* key = c.target.get();
  uint32_t head = m_index.Find(key);
  c.prevOnObject = kNone;
  c.nextOnObject = head;
  if (head != kNone) At(head).prevOnObject = index;
  m_index.Set(key, index);
}

void TweenSystem::Unlink(uint32_t index) {
  Cell& c = At(index);
  // A value tween may have no object, and then it was not linked.
  if (!c.target) return;
  if (c.prevOnObject != kNone) {
    At(c.prevOnObject).nextOnObject = c.nextOnObject;
  } else if (c.nextOnObject != kNone) {
    // The cell was the head, so the index must point at the next one; a lone cell takes the
    // object's entry away with it.
    m_index.Set(c.target.get(), c.nextOnObject);
  } else {
    m_index.Erase(c.target.get());
  }
  if (c.nextOnObject != kNone) At(c.nextOnObject).prevOnObject = c.prevOnObject;
  c.prevOnObject = c.nextOnObject = kNone;
}

void TweenSystem::Kill(uint32_t index) {
  Cell& c = At(index);
  if (c.state == State::Dead || c.state == State::Free) return;
  // A Finishing cell was already taken off the count in EndLeg.
  if (c.state == State::Waiting || c.state == State::Running) --m_liveCount;
  // Has to come before the target is reset: the index entry is found through it.
  Unlink(index);
  c.state = State::Dead;
  c.target.reset();
  c.updateTarget.reset();
  c.completeTarget.reset();
  c.updateFloat = nullptr;
  c.updateVector = nullptr;
  c.complete = nullptr;
  m_needsCompact = true;
}

// Keeps the survivors in start order. It shifts entries of the active list, so it runs after the
// pass and not from Kill, which callbacks can reach in the middle of the walk.
void TweenSystem::Compact() {
  if (!m_needsCompact) return;
  size_t w = 0;
  for (uint32_t index : m_active) {
    Cell& c = At(index);
    if (c.state == State::Dead) {
      c.state = State::Free;
      m_free.push_back(index);
    } else {
      m_active[w++] = index;
    }
  }
  m_active.resize(w);
  m_needsCompact = false;
}

// ---- requests --------------------------------------------------------------

uint32_t TweenSystem::FindEqual(const TweenRequest& r) const {
  if (!r.target) return kNone;
  // Start stores value tweens with all three axes whatever the request says, so the comparison has
  // to do the same.
  const uint8_t axes = IsValue(r.kind) ? 7 : r.axes;
  auto sameCell = [](const std::shared_ptr<Object::Cell>& cell, const GameObject* go) {
    return go ? cell.get() == go->cell().get() : cell == nullptr;
  };
  for (uint32_t i = m_index.Find(r.target->cell().get()); i != kNone; i = At(i).nextOnObject) {
    const Cell& c = At(i);
    if (c.state != State::Waiting && c.state != State::Running) continue;
    // One whose time is used up ends at its next step: a repeat asked for now is a new tween.
    if (c.state == State::Running && c.loop == LoopType::none && (c.time <= 0 || c.elapsed + kSlack >= c.time))
      continue;
    // The delay is clamped as Start clamps it, or a negative one would not match its own repeat. A
    // tween that lost an axis to another no longer has the request's axes, so it does not count as
    // equal.
    if (c.typed || c.kind != r.kind || c.axes != axes || c.time != r.time ||
        c.delay != std::max(0.0f, r.delay) || c.ease != r.ease || c.loop != r.loop || c.local != r.local)
      continue;
    bool same = true;
    for (int a = 0; a < 3; ++a) {
      if ((axes & (1 << a)) && c.given[a] != r.values[a]) same = false;
    }
    if (IsValue(r.kind) && !(c.givenFrom == r.valueFrom)) same = false;
    if (!same) continue;
    if (m_names[c.updateName] != r.updateName || m_names[c.completeName] != r.completeName) continue;
    if (!sameCell(c.updateTarget, r.updateTarget) || !sameCell(c.completeTarget, r.completeTarget)) continue;
    return i;
  }
  return kNone;
}

TweenHandle TweenSystem::Start(const TweenRequest& r) {
  // Function objects can't be compared, so a request with one is started without looking for an
  // equal tween; a path is treated the same way.
  const bool typed = r.updateFloat || r.updateVector || r.complete || r.kind == TweenKind::MovePath;
  // An object is required, except for a value tween that has a typed callback to report to.
  // Otherwise the caller gets an empty handle.
  if (!r.target && !(IsValue(r.kind) && typed)) return {};
  // A "from" asked for again before it began starts over, so its start value
  // stands from now; an axis still on that start keeps the place it returns to.
  Vector3 keptEnd{};
  uint8_t kept = 0;
  if (!typed) {
    uint32_t same = FindEqual(r);
    if (same != kNone && IsFrom(r.kind) && At(same).state == State::Waiting) {
      const Cell& old = At(same);
      const Vector3 now = Read(old, *r.target);
      for (int a = 0; a < 3; ++a) {
        // Example: an object at x = 5 gets a move from 0 with a delay, so it stands at 0 with end
        // 5. Asked again, it still reads 0, and 5 is carried over; reading the end afresh would
        // give 0 and the object would stay there. An axis moved elsewhere meanwhile returns to its
        // new place.
        if ((old.axes & (1 << a)) && now[a] == old.start[a]) {
          keptEnd[a] = old.end[a];
          kept |= static_cast<uint8_t>(1 << a);
        }
      }
      Kill(same);
    } else if (same != kNone) {
      // An equal tween is already under way, so the caller gets its handle and no second one
      // starts.
      return TweenHandle(same, At(same).id);
    }
  }
  const uint32_t index = Allocate();
  Cell& c = At(index);
  c.target = r.target ? r.target->cell() : nullptr;
  c.updateTarget = r.updateTarget ? r.updateTarget->cell() : nullptr;
  c.completeTarget = r.completeTarget ? r.completeTarget->cell() : nullptr;
  c.updateFloat = r.updateFloat;
  c.updateVector = r.updateVector;
  c.complete = r.complete;
  c.path.assign(r.path.begin(), r.path.end());
  c.kind = r.kind;
  c.axes = IsValue(r.kind) || r.kind == TweenKind::MovePath ? 7 : r.axes;
  c.given = r.values;
  c.givenFrom = r.valueFrom;
  c.time = r.time;
  c.delay = std::max(0.0f, r.delay);
  // Counted down by Step, while the delay itself stays as asked for FindEqual to compare.
  c.delayLeft = c.delay;
  c.elapsed = 0;
  c.ease = r.ease;
  c.loop = r.loop;
  c.local = r.local;
  c.backwards = false;
  c.typed = typed;
  c.updateName = Intern(r.updateName);
  c.completeName = Intern(r.completeName);
  // Incremented first, so no tween has id 0, which Running and Stop take as an empty handle.
  c.id = ++g_nextTweenId;
  c.state = State::Waiting;
  switch (r.kind) {
    case TweenKind::MoveTo: case TweenKind::MoveFrom: case TweenKind::MoveBy: case TweenKind::MovePath:
    case TweenKind::PunchPosition: case TweenKind::ShakePosition:
      c.property = Property::Position;
      break;
    case TweenKind::ScaleTo: case TweenKind::ScaleFrom: case TweenKind::ScaleBy: case TweenKind::ScaleAdd:
    case TweenKind::PunchScale:
      c.property = Property::Scale;
      break;
    case TweenKind::RotateTo: case TweenKind::RotateFrom: case TweenKind::RotateBy: case TweenKind::PunchRotation:
      c.property = Property::Rotation;
      break;
    case TweenKind::ValueFloat: case TweenKind::ValueVector:
      c.property = Property::None;
      break;
  }
  if (IsValue(r.kind)) {
    c.start = r.valueFrom;
    c.end = r.values;
  } else if (IsFrom(r.kind)) {
    // The object goes to the given values now and comes back to where it is.
    GameObject& go = *r.target;
    // Read picks the value by the cell's property and local flag, so both must be set by now.
    c.end = Read(c, go);
    c.start = c.end;
    for (int a = 0; a < 3; ++a) {
      if (!(c.axes & (1 << a))) continue;
      if (kept & (1 << a)) c.end[a] = keptEnd[a];
      c.start[a] = c.given[a];
      // The end is restated as the nearest equal angle, to turn the short way: from 350 back to 10
      // the difference is 20, so the end becomes 370 rather than 340 degrees backwards.
      if (IsRotation(c.kind)) c.end[a] = c.start[a] + Mathf::DeltaAngle(c.start[a], c.end[a]);
    }
    Write(c, go, c.start, c.axes);
  }
  if (c.target) Link(index);
  // Put on its start now, it owns those axes now: an ending tween must not write over them.
  if (IsFrom(r.kind)) TakeOver(index, r.target);
  m_active.push_back(index);
  ++m_liveCount;
  return TweenHandle(index, c.id);
}

bool TweenSystem::Running(TweenHandle h) const {
  if (h.m_id == 0 || h.m_index >= capacity()) return false;
  const Cell& c = At(h.m_index);
  // Kill leaves the id in the cell, so the state must be tested too. A reused cell has a new id
  // and fails the first test.
  return c.id == h.m_id && (c.state == State::Waiting || c.state == State::Running);
}

void TweenSystem::Stop(TweenHandle h) {
  if (h.m_id == 0 || h.m_index >= capacity()) return;
  if (At(h.m_index).id == h.m_id) Kill(h.m_index);
}

void TweenSystem::Stop(const GameObject* go) {
  if (!go) return;
  uint32_t i = m_index.Find(go->cell().get());
  while (i != kNone) {
    // Read before Kill, which clears the cell's links.
    uint32_t next = At(i).nextOnObject;
    Kill(i);
    i = next;
  }
}

int TweenSystem::Count(const GameObject* go) const {
  if (!go) return 0;
  int n = 0;
  for (uint32_t i = m_index.Find(go->cell().get()); i != kNone; i = At(i).nextOnObject) {
    State s = At(i).state;
    // Finishing tweens are still chained but not counted, so a tween's last completion callback
    // does not see its own tween.
    if (s == State::Waiting || s == State::Running) ++n;
  }
  return n;
}

bool TweenSystem::IsTweening(const GameObject* go) const { return Count(go) > 0; }

// ---- running ---------------------------------------------------------------

void TweenSystem::Update() { Advance(Time::deltaTime()); }

void TweenSystem::Advance(float dt) {
  // What the callbacks start runs from the next pass.
  const size_t n = m_active.size();
  // Walked by index, because a callback that starts a tween appends to this list and may
  // reallocate it.
  for (size_t i = 0; i < n; ++i) {
    uint32_t index = m_active[i];
    State s = At(index).state;
    if (s == State::Waiting || s == State::Running) Step(index, dt);
  }
  Compact();
}

void TweenSystem::Step(uint32_t index, float dt) {
  Cell& c = At(index);
  GameObject* go = nullptr;
  if (c.target) {
    go = static_cast<GameObject*>(c.target->object);
    if (!go) {
      // The object was destroyed: the tween ends without a completion call.
      Kill(index);
      return;
    }
    // On an inactive object both the delay and the running time stand still.
    if (!go->activeInHierarchy()) return;
  }
  if (c.state == State::Waiting) {
    // Tested before dt is taken off. A delay of 0.1 with frames of 0.04 leaves 0.06, 0.02, then
    // -0.02; the fourth pass begins the tween with 0.02 already elapsed.
    if (c.delayLeft > kSlack) {
      c.delayLeft -= dt;
      return;
    }
    Begin(index, go);
    c.elapsed = std::max(0.0, -c.delayLeft);  // the part of the frame past the delay counts
  }
  // Time is added at the end of a step, so a tween without delay shows its start on its first
  // pass: 1 second at 0.25 a frame samples 0, 0.25, 0.5 and 0.75, and ends on the fifth. A time of
  // zero or less ends here too, which keeps the division below from dividing by zero.
  if (c.time <= 0 || c.elapsed + kSlack >= c.time) {
    EndLeg(index, go, dt);
    return;
  }
  float progress = static_cast<float>(c.elapsed / c.time);
  if (c.backwards) progress = 1 - progress;
  Vector3 v = Sample(c, progress);
  if (go && c.property != Property::None) Write(c, *go, v, c.axes);
  SendUpdate(index, go, v);
  // The update callback may have stopped this tween.
  if (c.state == State::Running) c.elapsed += dt;
}

void TweenSystem::Begin(uint32_t index, GameObject* go) {
  Cell& c = At(index);
  c.state = State::Running;
  if (!go || c.property == Property::None) return;
  // Must come before the start is read: a punch or shake cut short is put back first, otherwise
  // its momentary offset would become part of the new start.
  TakeOver(index, go);
  // Start already fixed both ends of these and wrote the first value.
  if (IsFrom(c.kind)) return;
  // Read now and not when requested, so movement during the delay is taken into account.
  c.start = Read(c, *go);
  c.end = c.start;
  for (int a = 0; a < 3; ++a) {
    if (!(c.axes & (1 << a))) continue;
    switch (c.kind) {
      case TweenKind::MoveTo: case TweenKind::ScaleTo: c.end[a] = c.given[a]; break;
      case TweenKind::RotateTo: c.end[a] = c.start[a] + Mathf::DeltaAngle(c.start[a], c.given[a]); break;
      case TweenKind::MoveBy: case TweenKind::ScaleAdd: case TweenKind::RotateBy: c.end[a] += c.given[a]; break;
      case TweenKind::ScaleBy: c.end[a] *= c.given[a]; break;
      // Punch, shake and path kinds work from the start and their own data, so their end stays
      // equal to the start.
      default: break;
    }
  }
}

void TweenSystem::TakeOver(uint32_t index, GameObject* go) {
  Cell& c = At(index);
  uint32_t i = m_index.Find(c.target.get());
  while (i != kNone) {
    Cell& o = At(i);
    uint32_t next = o.nextOnObject;
    uint8_t lost = o.axes & c.axes;
    // Waiting tweens keep their axes and take them over when they begin themselves. Finishing ones
    // count because a completion callback can start a "from" tween before the final value is
    // written.
    const bool driving = o.state == State::Running || o.state == State::Finishing;
    if (i != index && driving && o.property == c.property && lost) {
      if (IsOffset(o.kind)) Write(o, *go, o.start, lost);
      // Only the shared axes are lost: a tween on all three (7) that meets one on x (1) goes on
      // with y and z (6). With none left it is killed without a completion call.
      o.axes &= static_cast<uint8_t>(~lost);
      if (!o.axes) Kill(i);
    }
    i = next;
  }
}

void TweenSystem::EndLeg(uint32_t index, GameObject* go, float dt) {
  Cell& c = At(index);
  const uint64_t id = c.id;
  const bool last = c.loop == LoopType::none || c.time <= 0;
  if (last) {
    // Set before the callback, so the tween no longer counts as running there, and Kill does not
    // lower the count a second time.
    c.state = State::Finishing;
    --m_liveCount;
  }
  // Sent before the final value is written, and for loops at the end of each leg.
  SendComplete(index, go);
  if (c.id != id || c.state == State::Dead) return;  // stopped by its own callback
  // A return leg ends on the start value.
  Vector3 v = Final(c, !c.backwards);
  if (go && c.property != Property::None) Write(c, *go, v, c.axes);
  // Value tweens report their exact last value, after the completion call; the other kinds send no
  // update for it.
  if (IsValue(c.kind)) SendUpdate(index, go, v);
  if (c.state == State::Dead) return;
  if (last) {
    Kill(index);
    return;
  }
  // The frame that wrote the leg's end is the first frame of the next one.
  c.elapsed = std::max(0.0, c.elapsed - c.time) + dt;
  // Other loops run from start to end again.
  if (c.loop == LoopType::pingPong) c.backwards = !c.backwards;
}

Vector3 TweenSystem::Read(const Cell& c, GameObject& go) const {
  const Transform& t = go.transform();
  switch (c.property) {
    case Property::Position: return c.local ? t.localPosition() : t.position();
    case Property::Scale: return t.localScale();
    case Property::Rotation: return c.local ? t.localEulerAngles() : t.eulerAngles();
    case Property::None: break;
  }
  return {};
}

void TweenSystem::Write(const Cell& c, GameObject& go, Vector3 v, uint8_t axes) const {
  // The setters take whole vectors, so the axes not driven are filled with their current values
  // and other tweens can move them.
  if (axes != 7) {
    Vector3 now = Read(c, go);
    for (int a = 0; a < 3; ++a) {
      if (axes & (1 << a)) now[a] = v[a];
    }
    v = now;
  }
  Transform& t = go.transform();
  switch (c.property) {
    case Property::Position:
      if (c.local) t.setLocalPosition(v); else t.setPosition(v);
      break;
    case Property::Scale: t.setLocalScale(v); break;
    case Property::Rotation:
      if (c.local) t.setLocalEulerAngles(v); else t.setEulerAngles(v);
      break;
    case Property::None: break;
  }
}

Vector3 TweenSystem::Sample(Cell& c, float p) const {
  Vector3 v = c.start;
  switch (c.kind) {
    case TweenKind::PunchPosition: case TweenKind::PunchScale: case TweenKind::PunchRotation: {
      float k = Easing::Curve(Ease::punch, p);
      for (int a = 0; a < 3; ++a) v[a] += c.given[a] * k;
      return v;
    }
    case TweenKind::ShakePosition: {
      RandomSource& random = Engine::current().random();
      for (int a = 0; a < 3; ++a) {
        if (!(c.axes & (1 << a))) continue;
        // The reach shrinks evenly to nothing: a given 2 at a quarter of the way allows -1.5 to
        // 1.5.
        float reach = std::fabs(c.given[a]) * (1 - p);
        v[a] += random.RangeFloat(-reach, reach);
      }
      return v;
    }
    case TweenKind::MovePath: {
      const size_t n = c.path.size() + 1;  // the start, then the points
      if (n < 2) return v;
      // Indices past the last point repeat it, which gives the final segment its missing
      // neighbour.
      auto point = [&](size_t k) { return k == 0 ? c.start : c.path[std::min(k, n - 1) - 1]; };
      const auto segments = static_cast<float>(n - 1);
      float s = Easing::Curve(c.ease, p) * segments;
      // With three points there are three segments; an eased 0.5 gives s = 1.5, so segment 1 at f
      // = 0.5. The clamp keeps the segment valid at the very end and for curves that leave 0 to 1,
      // where f goes outside its range instead.
      size_t i = static_cast<size_t>(std::clamp(std::floor(s), 0.0f, segments - 1));
      float f = s - static_cast<float>(i);
      Vector3 p0 = point(i == 0 ? 0 : i - 1), p1 = point(i), p2 = point(i + 1), p3 = point(i + 2);
      // A Catmull-Rom curve: f = 0 gives p1 and f = 1 gives p2, so the path passes through its
      // points.
      return (p1 * 2 + (p2 - p0) * f + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * (f * f) +
              (p1 * 3 - p0 - p2 * 3 + p3) * (f * f * f)) * 0.5f;
    }
    default: {
      const float k = Easing::Curve(c.ease, p);
      return c.start + (c.end - c.start) * k;
    }
  }
}

Vector3 TweenSystem::Final(const Cell& c, bool atEnd) const {
  // The punch ease swings back too, so any kind using it finishes on its start.
  if (!atEnd || IsOffset(c.kind) || c.ease == Ease::punch) return c.start;
  if (c.kind == TweenKind::MovePath) return c.path.empty() ? c.start : c.path.back();
  return c.end;
}

void TweenSystem::SendUpdate(uint32_t index, GameObject* go, Vector3 v) {
  Cell& c = At(index);
  const uint64_t id = c.id;
  if (c.updateFloat) {
    // Moved out for the call, so a callback that stops its own tween does not destroy the function
    // while it runs. It goes back if the tween is still alive.
    auto fn = std::move(c.updateFloat);
    Engine::current().Guard("tween update", [&] { fn(v.x); });
    if (c.id == id && c.state != State::Dead) c.updateFloat = std::move(fn);
  }
  if (c.updateVector && c.id == id && c.state != State::Dead) {
    auto fn = std::move(c.updateVector);
    Engine::current().Guard("tween update", [&] { fn(v); });
    if (c.id == id && c.state != State::Dead) c.updateVector = std::move(fn);
  }
  if (c.updateName && c.id == id && c.state != State::Dead) {
    // A named receiver that has been destroyed gets nothing; the message does not fall back to the
    // tween's own object.
    GameObject* to = c.updateTarget ? static_cast<GameObject*>(c.updateTarget->object) : go;
    MessageArg arg = c.kind == TweenKind::ValueFloat ? MessageArg(v.x) : MessageArg(v);
    if (to) to->SendMessage(m_names[c.updateName], arg);
  }
}

void TweenSystem::SendComplete(uint32_t index, GameObject* go) {
  Cell& c = At(index);
  const uint64_t id = c.id;
  if (c.complete) {
    auto fn = std::move(c.complete);
    Engine::current().Guard("tween complete", [&] { fn(); });
    // Put back because a looping tween calls it again on its next leg.
    if (c.id == id && c.state != State::Dead) c.complete = std::move(fn);
  }
  if (c.completeName && c.id == id && c.state != State::Dead) {
    GameObject* to = c.completeTarget ? static_cast<GameObject*>(c.completeTarget->object) : go;
    if (to) to->SendMessage(m_names[c.completeName]);
  }
}

}  // namespace pc
