#include "engagement/RatePage.h"

#include "ads/AdManager.h"
#include "platform/engine/Trace.h"

namespace pc {

void RatePage::Awake() {
  instance = this;
  if (Page) Page->SetActive(false);
}

void RatePage::Open() {
  if (Page) Page->SetActive(true);
  if (Desc && AdManager::instance && !AdManager::instance->RateDesc.empty()) Desc->text = AdManager::instance->RateDesc;
  if (PopUp) PopUp->transform().setLocalPosition(Vector3{0, 0, 0});
  Trace::Record("page", {{"name", "RatePage"}, {"open", true}});
}

void RatePage::Close() {
  if (isOpen()) Trace::Record("page", {{"name", "RatePage"}, {"open", false}});
  if (Page) Page->SetActive(false);
}

}  // namespace pc
