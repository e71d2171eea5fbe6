/*
 * Puts the two remotely tuned fields back to their declared defaults.
 */
#include "services/AwaitedFields.h"

namespace pc::awaited {

void ResetForLaunch() {
  AiCars_Manager_kx::xmlServerLink = "https://content.policecar.invalid/replays/";
  PreLevelFail::requiredVideosToLC = 5;
}

}  // namespace pc::awaited
