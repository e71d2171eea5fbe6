/*
 * The static call reaches the current list through mee; an empty entry moves nothing but still
 * uses up its turn.
 */
#include "levels/PlayerPostion.h"

namespace pc {

void PlayerPostion::addCharHere(Transform& node) {
  PlayerPostion* p = mee.get();
  if (!p || p->counter >= static_cast<int>(p->array.size())) return;
  if (GameObject* place = p->array[static_cast<size_t>(p->counter)].get()) {
    node.setPosition(place->transform().position());
    node.setRotation(place->transform().rotation());
  }
  ++p->counter;
}

}  // namespace pc
