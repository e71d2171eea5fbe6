#pragma once
// A boot scene with the session manager, the ad controller, the reward
// callbacks and the pages they open, on hand-driven ad networks whose
// events the test queues; or on the stand-in networks with a profile.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/AdNetworks.h"
#include "ads/AdsAnalytics.h"
#include "ads/CallbacksController.h"
#include "ads/CoinsAddedPopUp.h"
#include "engagement/ExitPopUp.h"
#include "engagement/RatePage.h"
#include "engagement/SharePage.h"
#include "platform/ads/AdsSimulation.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"
#include "services/Firebase_Manager_kx.h"
#include "support/ScriptedAds.h"

namespace pc::adsgame {

using testing::ScriptedAmbra;
using testing::ScriptedMediation;

// Everything the ad code reported to analytics, as "fireLS 2", "LVC = 7", "totalVideos IRV".
struct AnalyticsCapture {
  std::vector<std::string> sent;
  AnalyticsCapture() {
    AdsAnalytics::sinks.fireInMenu = [this](int car) { sent.push_back("fireInMenu " + std::to_string(car)); };
    AdsAnalytics::sinks.fireLS = [this](int car) { sent.push_back("fireLS " + std::to_string(car)); };
    AdsAnalytics::sinks.fireCS = [this](int car) { sent.push_back("fireCS " + std::to_string(car)); };
    AdsAnalytics::sinks.fireTotalVideos = [this](const std::string& t) { sent.push_back("totalVideos " + t); };
    AdsAnalytics::sinks.setUserProperty = [this](const std::string& n, const std::string& v) {
      sent.push_back(n + " = " + v);
    };
  }
  ~AnalyticsCapture() { AdsAnalytics::sinks = {}; }
};

struct BootObjects {
  AdManager* manager = nullptr;
  AdController* controller = nullptr;
  CallbacksController* callbacks = nullptr;
  CoinsAddedPopUp* coinsPopUp = nullptr;
  ExitPopUp* exitPopUp = nullptr;
  RatePage* ratePage = nullptr;
  SharePage* sharePage = nullptr;
};

// The persistent objects of the boot scene, as the game's boot scene holds them.
void BuildAdsObjects(BootObjects& out);

class AdsRig : public ::testing::Test {
 protected:
  AdsRig();
  ~AdsRig() override;

  // Starts the networks as the remote-configuration manager does once its values are applied.
  void StartNetworks();
  void Frames(int n);
  void Seconds(double realSeconds);

  std::vector<std::string> Toasts();
  int Coins();

  // A rewarded request whose callback records its outcomes.
  void RequestRewarded();
  std::vector<bool> outcomes;

  AnalyticsCapture analytics;
  Engine engine;
  ScriptedMediation mediation;
  ScriptedAmbra ambra;
  BootObjects boot;
};

// The same boot objects on the stand-in networks of the ad platform.
class AdsSimRig : public ::testing::Test {
 protected:
  ~AdsSimRig() override;
  // Boots the game on stand-in networks that behave as the profile says.
  void Launch(AdsProfile profile = QuickProfile());
  // Short loads and shows, nothing in stock until a test fills it.
  static AdsProfile QuickProfile();
  void Seconds(double realSeconds);
  int Coins();

  Engine engine;
  EngineAdsHost host;
  std::unique_ptr<AdsSimulation> sim;
  BootObjects boot;
};

}  // namespace pc::adsgame
