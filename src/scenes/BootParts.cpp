// The kept objects of the boot scene, built in this order; every Awake runs
// before any Start, so a part may look up a singleton of an earlier or a
// later part from Start on.
#include "scenes/BootScene.h"

namespace pc {

void BuildAdsObjects(BootScene& boot);
void BuildLiveOpsServices(BootScene& boot);
void BuildEngagementObjects(BootScene& boot);

const std::vector<BootPart>& BootParts() {
  static const std::vector<BootPart> parts = {
      BuildSessionObject,
      BuildToastBridge,
      BuildPopUpCanvas,
      BuildWelcomeGiftPage,
      BuildAdsObjects,
      BuildEngagementObjects,
      BuildLiveOpsServices,
  };
  return parts;
}

}  // namespace pc
