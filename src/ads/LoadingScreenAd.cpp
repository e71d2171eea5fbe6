/*
 * Shows and hides the overlay object, requesting the non-exit video just before showing; without
 * an overlay, showLoading requests nothing.
 */
#include "ads/LoadingScreenAd.h"

#include "ads/ZVK_VideoAd_kx.h"

namespace pc {

void LoadingScreenAd::showLoading() {
  if (!mee || !mee->loadingImag) return;
  ZVK_VideoAd_kx::ZVKVideoAdNow(false);
  mee->loadingImag->SetActive(true);
}

void LoadingScreenAd::HideLoading() {
  if (mee && mee->loadingImag) mee->loadingImag->SetActive(false);
}

}  // namespace pc
