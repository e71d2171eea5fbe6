#include "services/AwaitedFields.h"

namespace pc::awaited {

void ResetForLaunch() {
  ExitPopUp::needNoVideo = false;
  ZVKContactUS::ThanksInLevels.clear();
  ZVK_VideoAd_kx::ZVKVideoAdClickLink.clear();
  ZVKVideoAdButton::VideoSizeFromYU = {0, 0};
  AiCars_Manager_kx::xmlServerLink = "https://content.policecar.invalid/replays/";
  PreLevelFail::requiredVideosToLC = 5;
}

}  // namespace pc::awaited
