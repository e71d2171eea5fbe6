/*
 * Plays a banner whose pieces each fly in, rest and fly out, following one row of kPieces per
 * piece. TweenBuy queues both flights of a piece at once and lets their delays set the order.
 * OnDisable stops them and returns the pieces to their rest positions, ready for the next showing.
 */
#include "menus/Buy.h"

#include <algorithm>

#include "platform/engine/Trace.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"

namespace pc {
namespace {

struct Flight {
  bool alongX;
  float from, fromDelay;
  float to;
  Vector2 rest;  // anchored position
};

// Row i belongs to Objects[i]; the loops stop at four so that a longer list cannot read past this
// table.
constexpr Flight kPieces[4] = {
    {false, 1200, 1.0f, 850, {0, -128}},
    {false, -250, 1.0f, -1200, {0, 128}},
    {true, -1000, 1.2f, 2500, {0, -73}},
    {true, 2500, 1.2f, -1000, {-144, 50}},
};

}  // namespace

void Buy::TweenBuy() {
  Trace::Record("banner", {{"object", gameObject()->path()}});
  for (size_t i = 0; i < std::min<size_t>(Objects.size(), 4); ++i) {
    GameObject* piece = Objects[i].get();
    if (!piece) continue;
    const Flight& f = kPieces[i];
    TweenBuilder in = Tween::MoveFrom(piece);
    TweenBuilder out = Tween::MoveTo(piece);
    if (f.alongX) {
      (void)in.x(f.from);
      (void)out.x(f.to);
    } else {
      (void)in.y(f.from);
      (void)out.y(f.to);
    }
    // The pieces arrive by 1.5 s or 1.7 s, stand until 3.1 s, and are gone at 3.6 s.
    in.time(0.5f).delay(f.fromDelay).Start();
    out.time(0.5f).delay(3.1f).ease(Ease::easeInCubic).Start();
  }
}

bool Buy::playing() const {
  if (!gameObject()->activeInHierarchy()) return false;
  for (const Ref<GameObject>& piece : Objects) {
    if (piece && Tween::IsTweening(piece.get())) return true;
  }
  return false;
}

void Buy::OnDisable() {
  for (size_t i = 0; i < std::min<size_t>(Objects.size(), 4); ++i) {
    GameObject* piece = Objects[i].get();
    if (!piece) continue;
    // A flight cut short would go on from where it was at the next enabling.
    Tween::Stop(piece);
    if (auto* rect = piece->GetComponent<RectTransform>()) {
      rect->setAnchoredPosition(kPieces[i].rest);
    } else {
      // Without a RectTransform the rest point is applied as a local position, keeping the depth.
      Vector3 p = piece->transform().localPosition();
      piece->transform().setLocalPosition({kPieces[i].rest.x, kPieces[i].rest.y, p.z});
    }
  }
}

}  // namespace pc
