/*
 * Checks the pages in every LateUpdate and touches only those elements whose own active flag must
 * flip.
 */
#include "menus/HideUnderPages.h"

namespace pc {

void HideUnderPages::LateUpdate() {
  bool covered = false;
  for (const Ref<GameObject>& page : pages) covered = covered || (page && page->activeInHierarchy());
  for (const Ref<GameObject>& element : hidden) {
    if (element && element->activeSelf() == covered) element->SetActive(!covered);
  }
}

}  // namespace pc
