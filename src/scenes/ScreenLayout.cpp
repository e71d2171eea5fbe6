/*
 * Applies position, size and anchor to screen elements found by path; LayOut walks the list and
 * hands each element it finds to Place, which leaves an object without a RectTransform untouched.
 */
#include "scenes/ScreenLayout.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Widgets.h"

namespace pc {

void Place(Transform& t, Vector2 at, Vector2 size, Vector2 anchor) {
  auto* rt = t.gameObject()->GetComponent<RectTransform>();
  if (!rt) return;
  rt->setAnchoredPosition(at);
  rt->sizeDelta = size;
  // Equal anchors pin the element to one point, so it keeps its size.
  rt->anchorMin = rt->anchorMax = anchor;
  for (const char* name : {"Text", "Label"}) {
    if (Transform* label = t.Find(name)) {
      if (auto* lr = label->gameObject()->GetComponent<RectTransform>()) lr->sizeDelta = size;
    }
  }
}

void LayOut(Transform& root, std::span<const Placement> placements) {
  for (const Placement& p : placements) {
    if (Transform* t = root.Find(p.path)) Place(*t, p.at, p.size, p.anchor);
  }
}

}  // namespace pc
