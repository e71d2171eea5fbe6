// A full-screen ad stops the game under it (time scale 0, audio paused, no
// game time), runs its own length on real time, and gives back the time scale
// and audio pause the game had, or the time scale the game set under it.

#include <optional>
#include <string>
#include <vector>

#include "AdsRig.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Time.h"

namespace pc::adsgame {
namespace {

// A scene that starts while the ad is on screen sets its own time scale.
struct SetsTimeScaleAtStart : Behaviour {
  float scale = 1;
  void Start() override { Time::setTimeScale(scale); }
};

struct PauseCase {
  const char* name;
  AdPlacement placement;
  float timeScale;  // the game's before the ad
  bool audioPaused;
  std::optional<float> setUnderAd;
  float timeScaleAfter;
  friend void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }
};

class UnderAFullScreenAd : public AdsSimRig, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(UnderAFullScreenAd, TheGameStandsStillAndGetsBackWhatItHad) {
  const PauseCase& c = GetParam();
  Launch();
  boot.controller->Start_Init();
  sim->SetFill(AdNetwork::Mediation, c.placement, true);
  Seconds(0.5);
  Time::setTimeScale(c.timeScale);
  AudioListener::setPause(c.audioPaused);
  int delayedCalls = 0;
  boot.manager->Invoke("Probe", 0.5f, [&] { ++delayedCalls; });
  std::vector<bool> heard;
  if (c.placement == AdPlacement::Rewarded) {
    boot.manager->ShowRewardVideoWithCallback([&](bool rewarded) { heard.push_back(rewarded); });
  } else {
    boot.controller->TryShowIronSource_Interstitial_OrAnythingElse();
  }
  Seconds(0.1);
  ASSERT_TRUE(sim->showing());
  if (c.setUnderAd) GameObject::Create("Level")->AddComponent<SetsTimeScaleAtStart>()->scale = *c.setUnderAd;
  const double gameTime = engine.time().time;
  Seconds(1.5);
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_TRUE(AudioListener::pause());
  EXPECT_EQ(engine.time().time, gameTime) << "no game time passes under the ad";
  EXPECT_EQ(delayedCalls, 0);

  Seconds(0.5);  // the ad's 2 s are over
  EXPECT_FALSE(sim->showing());
  EXPECT_FLOAT_EQ(Time::timeScale(), c.timeScaleAfter);
  EXPECT_EQ(AudioListener::pause(), c.audioPaused);
  EXPECT_EQ(heard, c.placement == AdPlacement::Rewarded ? std::vector<bool>{true} : std::vector<bool>{});
  Time::setTimeScale(1);
  Seconds(0.6);
  EXPECT_EQ(delayedCalls, 1) << "the delayed call waited out the ad and then came";
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnderAFullScreenAd,
    ::testing::Values(PauseCase{"RewardedInPlay", AdPlacement::Rewarded, 1, false, {}, 1},
                      PauseCase{"RewardedInTheSlowLaunch", AdPlacement::Rewarded, 0.6f, false, {}, 0.6f},
                      PauseCase{"RewardedOverThePausePage", AdPlacement::Rewarded, 0, false, {}, 0},
                      PauseCase{"RewardedWithTheSoundOff", AdPlacement::Rewarded, 1, true, {}, 1},
                      PauseCase{"InterstitialInTheSlowLaunch", AdPlacement::Interstitial, 0.6f, false, {}, 0.6f},
                      PauseCase{"ALevelStartedUnderTheAd", AdPlacement::Rewarded, 0.6f, false, 1.0f, 1}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace pc::adsgame
