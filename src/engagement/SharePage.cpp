#include "engagement/SharePage.h"

#include "ads/AdManager.h"
#include "platform/engine/Trace.h"

namespace pc {

void SharePage::Awake() {
  instance = this;
  if (Page) Page->SetActive(false);
}

void SharePage::Open() {
  if (Page) Page->SetActive(true);
  if (Desc && AdManager::instance && !AdManager::instance->ShareDesc.empty()) Desc->text = AdManager::instance->ShareDesc;
  if (PopUp) PopUp->transform().setLocalPosition(Vector3{0, 0, 0});
  Trace::Record("page", {{"name", "SharePage"}, {"open", true}});
}

void SharePage::Close() {
  if (isOpen()) Trace::Record("page", {{"name", "SharePage"}, {"open", false}});
  if (Page) Page->SetActive(false);
}

}  // namespace pc
