/*
 * Brings a single video player together with a placement on the current screen. ZVKVideoAdNow
 * picks the placement and SetZVKvideoLink supplies the URL, in either order. Both lead to
 * enableAndPrepareVideo, which shows a prepared video at once and otherwise leaves that to
 * prepareVideo. The placement, the links and the waiting flag are static, so they outlive the
 * component until ResetForLaunch clears them.
 */
#include "ads/ZVK_VideoAd_kx.h"

#include <vector>

#include "ads/ZVKVideoAdButton.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

// Walks parents before children, and an inactive object cuts off its whole subtree. The order
// matters, because ZVKVideoAdNow chooses between the first two found.
void CollectPlacements(GameObject* go, std::vector<ZVKVideoAdButton*>& out) {
  if (!go->activeInHierarchy()) return;
  if (auto* placement = go->GetComponent<ZVKVideoAdButton>()) out.push_back(placement);
  for (Transform* child : go->transform().children()) CollectPlacements(child->gameObject(), out);
}

}  // namespace

void ZVK_VideoAd_kx::Awake() {
  mee = this;
  if (!myvideoPlayer) myvideoPlayer = gameObject()->GetComponent<VideoPlayer>();
  if (myvideoPlayer) myvideoPlayer->errorReceived.AddListener([](const std::string&) { hide(); });
}

void ZVK_VideoAd_kx::OnDisable() {
  if (myvideoPlayer) myvideoPlayer->Stop();
}

void ZVK_VideoAd_kx::ResetForLaunch() {
  videoStaticLink.clear();
  watingToShow = false;
  foundVideoImage = nullptr;
  ZVKVideoAdClickLink.clear();
}

void ZVK_VideoAd_kx::PauseVideo() {
  if (myvideoPlayer) myvideoPlayer->Pause();
}

void ZVK_VideoAd_kx::PlayVideo() {
  if (prepared()) myvideoPlayer->Play();
}

void ZVK_VideoAd_kx::ZVKVideoAdNow(bool forExit) {
  ZVK_VideoAd_kx* self = mee.get();
  if (!self) return;
  if (foundVideoImage) hide();
  std::vector<ZVKVideoAdButton*> placements;
  for (GameObject* root : Engine::current().AllRoots()) CollectPlacements(root, placements);
  if (placements.empty()) {
    Debug::Log("ZVK_VideoAd_kx: no house video placement on this screen");
    return;
  }
  ZVKVideoAdButton* chosen = placements[0];
  if (placements.size() >= 2) {
    const bool firstIsHigh = placements[0]->HighPriority;
    // An exit request takes the high-priority placement, any other request its neighbour: with the
    // first one high and forExit false, the second is chosen. Placements after the second are
    // ignored.
    chosen = (forExit == firstIsHigh) ? placements[0] : placements[1];
  }
  foundVideoImage = chosen;
  watingToShow = true;
  if (!self->myvideoPlayer || self->myvideoPlayer->url.empty()) {
    Debug::Log("ZVK_VideoAd_kx: no video URL yet");
    return;
  }
  self->enableAndPrepareVideo();
}

void ZVK_VideoAd_kx::hide() {
  watingToShow = false;
  if (mee) mee->PauseVideo();
  if (foundVideoImage) foundVideoImage->hideVideoImage();
}

void ZVK_VideoAd_kx::hideForExit() {
  watingToShow = false;
  PauseVideo();
}

void ZVK_VideoAd_kx::SetZVKvideoLink(const std::string& videoFileURl) {
  ZVK_VideoAd_kx* self = mee.get();
  if (!self) return;
  // The first non-empty link of a launch is kept; later ones are ignored until ResetForLaunch.
  if (!videoFileURl.empty() && videoStaticLink.empty()) videoStaticLink = videoFileURl;
  if (self->myvideoPlayer && !videoStaticLink.empty()) self->myvideoPlayer->url = videoStaticLink;
  self->enableAndPrepareVideo();
}

void ZVK_VideoAd_kx::enableAndPrepareVideo() {
  if (!myvideoPlayer) return;
  if (!myvideoPlayer->isPrepared()) {
    myvideoPlayer->Prepare();
    // A new request during preparation replaces the waiting routine, so two never poll the player
    // at once.
    if (m_preparing) StopRoutine(m_preparing);
    m_preparing = StartRoutine(prepareVideo());
    return;
  }
  if (foundVideoImage) foundVideoImage->showVideoImage();
}

// Checks once a second until the video is prepared or has failed. If the placement is gone by
// then, the player is just paused.
Routine ZVK_VideoAd_kx::prepareVideo() {
  while (true) {
    co_await WaitForSeconds(1);
    if (!myvideoPlayer || myvideoPlayer->state() == VideoPlayer::State::Error) co_return;
    if (!myvideoPlayer->isPrepared()) continue;
    if (foundVideoImage) {
      foundVideoImage->showVideoImage();
    } else {
      PauseVideo();
    }
    co_return;
  }
}

}  // namespace pc
