/*
 * Derives the offset from absolute game time, so no per-frame error builds up.
 */
#include "levels/SavePointEffect.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace pc {

void SavePointEffect::Update() {
  if (Renderer* r = m_renderer.get()) r->textureOffset = OffsetAt(Time::time(), scrollSpeed);
}

}  // namespace pc
