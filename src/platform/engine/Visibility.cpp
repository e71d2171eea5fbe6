/*
 * Keeps a list of enabled renderers worth testing and a list of enabled cameras, and tells
 * behaviours when a renderer comes into or goes out of view. Both kinds enlist in OnEnable and
 * leave in OnDisable; m_slot holds an item's index in its list, or -1 outside it. Render compares
 * each listed renderer's world box with the cameras, gathers the differences from m_visible, and
 * only then calls the listeners through Tell. A renderer on an object without listeners stays
 * unlisted, and isVisible tests it on demand.
 */
#include "platform/engine/Visibility.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Rendering.h"

namespace pc {
namespace {

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The world box around a box given in a frame of rotation `r`.
Bounds Around(Vector3 center, Vector3 halfSize, Quaternion r) {
  // Each half axis is turned on its own and the absolute parts are summed, which gives the
  // smallest upright box around the turned one. Half sizes (2, 1, 1) turned 90 degrees about y
  // become (1, 1, 2).
  const Vector3 x = Abs(r * Vector3{halfSize.x, 0, 0});
  const Vector3 y = Abs(r * Vector3{0, halfSize.y, 0});
  const Vector3 z = Abs(r * Vector3{0, 0, halfSize.z});
  return {center, x + y + z};
}

}  // namespace

template <class T>
void Visibility::Unlist(std::vector<T*>& list, T* item) {
  if (item->m_slot < 0) return;
  const size_t slot = static_cast<size_t>(item->m_slot);
  // When the item is itself the last entry it is written over itself and given its slot again, so
  // m_slot may become -1 only after this.
  list[slot] = list.back();
  list[slot]->m_slot = static_cast<int>(slot);
  list.pop_back();
  item->m_slot = -1;
}

// ---- Renderer and Camera

Bounds Renderer::bounds() const {
  Vector3 lo, hi;
  bool any = false;
  for (const auto& c : gameObject()->components()) {
    const auto* b = dynamic_cast<const Behaviour*>(c.get());
    Vector3 center, size;
    if (!b || !b->enabled() || !b->LocalBounds(center, size)) continue;
    // A negative size would otherwise swap the low and high corners.
    const Vector3 half = Abs(size) * 0.5f;
    const Vector3 l = center - half, h = center + half;
    if (!any) {
      lo = l;
      hi = h;
      any = true;
      continue;
    }
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::fmin(lo[i], l[i]);
      hi[i] = std::fmax(hi[i], h[i]);
    }
  }
  if (!any) {
    lo = localCenter - Abs(localSize) * 0.5f;
    hi = localCenter + Abs(localSize) * 0.5f;
  }
  const Transform& t = transform();
  const Vector3 scale = Abs(t.lossyScale());
  // The centre keeps the sign of the scale and the half size drops it: a local span of 1 to 3
  // under a scale of -2 has centre -4 and half size 2, so -6 to -2.
  const Vector3 mid = Vector3::Scale((lo + hi) * 0.5f, t.lossyScale());
  const Vector3 half = Vector3::Scale((hi - lo) * 0.5f, scale);
  return Around(t.position() + t.rotation() * mid, half, t.rotation());
}

bool Renderer::isVisible() const {
  // A listed renderer answers with the result of the last pass; the others are tested now.
  if (m_slot >= 0) return m_visible;
  return m_on && Visibility::Get().Seen(bounds());
}

void Renderer::OnEnable() {
  // Watch reads this flag to find renderers that were enabled before their object had a listener.
  m_on = true;
  Visibility::Get().Add(this);
}

void Renderer::OnDisable() {
  m_on = false;
  Visibility::Get().Remove(this);
}

bool Camera::Sees(const Bounds& box) const {
  const Transform& t = transform();
  const Quaternion toCamera = t.rotation().inverse();
  const Vector3 c = toCamera * (box.center - t.position());
  const Bounds local = Around(c, box.extents, toCamera);
  const Vector3 e = local.extents;
  const float fov = Mathf::Clamp(fieldOfView, 0.01f, 179.0f);
  // Half the vertical angle in radians: 60 degrees gives tan 30, about 0.577 of height per unit of
  // depth.
  const float ty = std::tan(fov * Mathf::PI / 360);
  const float tx = ty * (aspect > 0 ? aspect : 1);
  // Outside when the whole box lies beyond one plane of the view.
  if (c.z + e.z < nearClipPlane || c.z - e.z > farClipPlane) return false;
  // How far past a side plane the centre may lie while the box still reaches it. With tx = 1 and
  // extents of 1 the reach is 2, so a centre at x 6, z 3 (6 - 3 = 3) is outside. A box off a
  // corner but beyond no single plane counts as seen.
  const float reachX = e.x + tx * e.z, reachY = e.y + ty * e.z;
  if (c.x - tx * c.z > reachX || -c.x - tx * c.z > reachX) return false;
  if (c.y - ty * c.z > reachY || -c.y - ty * c.z > reachY) return false;
  return true;
}

void Camera::OnEnable() { Visibility::Get().Add(this); }
void Camera::OnDisable() { Visibility::Get().Remove(this); }

// ---- the pass

Visibility& Visibility::Get() { return Engine::current().System<Visibility>(); }

void Visibility::Add(Renderer* r) {
  if (r->m_slot >= 0 || r->gameObject()->m_visibilityListeners == 0) return;
  r->m_slot = static_cast<int>(m_renderers.size());
  m_renderers.push_back(r);
}

void Visibility::Remove(Renderer* r) {
  Unlist(m_renderers, r);
  // m_visible stays true here, since the next pass uses it to tell that the loss of view is still
  // to be reported.
  if (r->m_visible) m_leaving.emplace_back(r);
}

void Visibility::Add(Camera* c) {
  if (c->m_slot >= 0) return;
  c->aspect = Engine::current().render().screenAspect;
  c->m_slot = static_cast<int>(m_cameras.size());
  m_cameras.push_back(c);
}

void Visibility::Remove(Camera* c) { Unlist(m_cameras, c); }

void Visibility::Watch(GameObject* go) {
  for (const auto& c : go->components()) {
    // Add turns away an object whose listener count is 0, so the count must be raised before Watch
    // is called.
    if (auto* r = dynamic_cast<Renderer*>(c.get()); r && r->m_on) Add(r);
  }
}

void Visibility::Unwatch(GameObject* go) {
  for (const auto& c : go->components()) {
    if (auto* r = dynamic_cast<Renderer*>(c.get())) {
      Unlist(m_renderers, r);
      // This also silences an entry waiting in m_leaving, because Render passes on only those
      // still marked visible.
      r->m_visible = false;
    }
  }
}

bool Visibility::Seen(const Bounds& box) const {
  for (const Camera* c : m_cameras) {
    if (c->Sees(box)) return true;
  }
  return false;
}

void Visibility::Render() {
  // Decide every change first: a behaviour that hears one may switch renderers or cameras.
  for (Renderer* r : m_renderers) {
    const bool seen = !m_cameras.empty() && Seen(r->bounds());
    if (seen != r->m_visible) m_changes.push_back({r, seen});
  }
  for (const Ref<Renderer>& ref : m_leaving) {
    // Destroyed ones hear nothing; one switched on again is in the list above.
    if (Renderer* r = ref.get(); r && r->m_slot < 0 && r->m_visible) m_changes.push_back({ref, false});
  }
  // Emptied before anyone is told, so a renderer that a listener switches off is kept for the next
  // pass.
  m_leaving.clear();
  for (size_t i = 0; i < m_changes.size(); ++i) {
    Renderer* r = m_changes[i].renderer.get();
    // One switched off by an earlier listener of this pass is not told it came into view.
    if (!r || r->m_visible == m_changes[i].visible || (m_changes[i].visible && r->m_slot < 0)) continue;
    // Set before the call, so a listener that asks isVisible gets the new answer, and a second
    // entry for the same change is skipped.
    r->m_visible = m_changes[i].visible;
    Tell(*r, r->m_visible);
  }
  m_changes.clear();
}

void Visibility::Tell(Renderer& r, bool visible) {
  GameObject* go = r.gameObject();
  // By index: a behaviour may add components to its object while it hears.
  const size_t n = go->components().size();
  // The first bound leaves out entries that appear past the old end, the second guards against a
  // list that shrank.
  for (size_t i = 0; i < n && i < go->components().size(); ++i) {
    auto* b = dynamic_cast<Behaviour*>(go->components()[i].get());
    if (!b || !b->m_hearsVisibility) continue;
    if (visible) {
      Engine::current().Guard("OnBecameVisible", [b] { b->OnBecameVisible(); });
    } else {
      Engine::current().Guard("OnBecameInvisible", [b] { b->OnBecameInvisible(); });
    }
  }
}

void Visibility::SetScreenAspect(float aspect) {
  // Written as a negated comparison because NaN fails every comparison; infinity needs the second
  // test.
  if (!(aspect > 0) || !std::isfinite(aspect)) return;
  Engine::current().render().screenAspect = aspect;
  for (Camera* c : m_cameras) c->aspect = aspect;
}

}  // namespace pc
