/*
 * Hides the page on creation and on closing; a missing Page is ignored.
 */
#include "engagement/RewardCar.h"

namespace pc {

void RewardCar::Awake() {
  if (Page) Page->SetActive(false);
}

void RewardCar::CloseNow() {
  if (Page) Page->SetActive(false);
}

}  // namespace pc
