#pragma once
// Single buttons that each call one session-manager operation with their own
// reward: like, share, follow, subscribe, and the two that do nothing in this
// build (achievements, leaderboards). Each attaches its click to the button
// on its own object before the first frame.

#include "platform/engine/Behaviour.h"

namespace pc {

class AdManager;

class SocialButtonHandler : public Behaviour {
 public:
  int RewardCoins = 0;
  void Start() override;

 protected:
  virtual void Act(AdManager& manager) = 0;
};

class FBLikeHandler final : public SocialButtonHandler {
 public:
  const char* typeName() const override { return "FBLikeHandler"; }
 protected:
  void Act(AdManager& manager) override;
};

class FBShareHandler final : public SocialButtonHandler {
 public:
  const char* typeName() const override { return "FBShareHandler"; }
 protected:
  void Act(AdManager& manager) override;
};

class TwitterFollowHandler final : public SocialButtonHandler {
 public:
  const char* typeName() const override { return "TwitterFollowHandler"; }
 protected:
  void Act(AdManager& manager) override;
};

class InstagramFollowHandler final : public SocialButtonHandler {
 public:
  const char* typeName() const override { return "InstagramFollowHandler"; }
 protected:
  void Act(AdManager& manager) override;
};

class YoutubeSubscribeHandler final : public SocialButtonHandler {
 public:
  const char* typeName() const override { return "YoutubeSubscribeHandler"; }
 protected:
  void Act(AdManager& manager) override;
};

class ShowAchHandler final : public SocialButtonHandler {
 public:
  const char* typeName() const override { return "ShowAchHandler"; }
 protected:
  void Act(AdManager& manager) override;
};

class ShowLBHandler final : public SocialButtonHandler {
 public:
  const char* typeName() const override { return "ShowLBHandler"; }
 protected:
  void Act(AdManager& manager) override;
};

}  // namespace pc
