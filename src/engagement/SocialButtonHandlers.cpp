/*
 * Gives each handler type the same click wiring and leaves only the manager call to Act. Start
 * needs a Button on the same object and does nothing without one; the two Show handlers ignore
 * RewardCoins.
 */
#include "engagement/SocialButtonHandlers.h"

#include "ads/AdManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Widgets.h"

namespace pc {

void SocialButtonHandler::Start() {
  auto* button = gameObject()->GetComponent<Button>();
  if (!button) return;
  // Holds the handler through a Ref and looks the manager up per click, so a click after either
  // has gone does nothing.
  button->onClick.AddListener([self = Ref<SocialButtonHandler>(this)] {
    if (self && AdManager::instance) self->Act(*AdManager::instance);
  });
}

void FBLikeHandler::Act(AdManager& manager) { manager.FBLike(RewardCoins); }
void FBShareHandler::Act(AdManager& manager) { manager.FacebookShare(RewardCoins); }
void TwitterFollowHandler::Act(AdManager& manager) { manager.TwitterFollow(RewardCoins); }
void InstagramFollowHandler::Act(AdManager& manager) { manager.InstagramFollow(RewardCoins); }
void YoutubeSubscribeHandler::Act(AdManager& manager) { manager.YoutubeSubscribe(RewardCoins); }
void ShowAchHandler::Act(AdManager& manager) { manager.ShowAchievements(); }
void ShowLBHandler::Act(AdManager& manager) { manager.ShowLeaderBoards(); }

}  // namespace pc
