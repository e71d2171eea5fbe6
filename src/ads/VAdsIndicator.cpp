/*
 * Once a second the ready networks are read as digits in a string, '1' for the first mark and '3'
 * for the second, until both are present.
 */
#include "ads/VAdsIndicator.h"

#include <string>

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {
void Show(const Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
}  // namespace

void VAdsIndicator::OnEnable() {
  Show(ironSourceImage, false);
  Show(AmbraImage, false);
  Show(loadingImg, true);
  // Enabling again must not leave an earlier timer running beside the new one.
  CancelInvoke("testAdsAvailble");
  InvokeRepeating("testAdsAvailble", 0.1f, 1.0f, [this] { testAdsAvailble(); });
}

void VAdsIndicator::testAdsAvailble() {
  if (!AdController::instance) return;
  const std::string ready = AdController::instance->getAllAvailbleRewardedVideos();
  const bool mediation = ready.find('1') != std::string::npos;
  Show(ironSourceImage, mediation);
  if (ready.find('3') != std::string::npos) {
    Show(AmbraImage, true);
    Show(loadingImg, false);
    // With '3' alone the polling goes on, so the first network's mark can still appear; the next
    // enabling starts it afresh.
    if (mediation) CancelInvoke("testAdsAvailble");
    return;
  }
  Show(AmbraImage, false);
  // The waiting mark shares the first network's place: one of the two, never both.
  Show(loadingImg, !mediation);
}

void VAdsIndicator::ShowAnyVideo() {
  if (!AdManager::instance) return;
  AdManager::instance->ShowRewardVideoWithCallback(
      [](bool rewarded) { Debug::Log(rewarded ? "watched" : "NOT watched"); });
}

}  // namespace pc
