/*
 * Drives an ads simulation without the game: a loop moves a fake clock, pumps the simulation at
 * that time, and a recorder notes what both networks report. The fake host supplies the time and
 * logs the focus and pause changes the simulation asks for. The recorder stamps events with that
 * same clock, so tests can compare times with load and play times. The host must outlive the
 * simulation and the recorder, because both work with it by reference.
 */
#pragma once
// A host with a hand-driven clock, and a recorder that hears every event of
// both networks the way the game's handlers would.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ads/AdsSimulation.h"

namespace pc::adstest {

// Time stands still unless a test or the loop changes it. Focus and pause are kept both as the
// current state and as an ordered log, so a test can check the sequence or that nothing happened.
class FakeHost : public AdsHost {
 public:
  double now = 0;
  bool focused = true;
  bool paused = false;
  std::vector<std::string> changes;  // "focus lost", "paused", "resumed", "focus back"

  double RealTime() const override { return now; }
  void SetFocus(bool hasFocus) override {
    focused = hasFocus;
    changes.push_back(hasFocus ? "focus back" : "focus lost");
  }
  void SetPaused(bool isPaused) override {
    paused = isPaused;
    changes.push_back(isPaused ? "paused" : "resumed");
  }
};

struct Heard {
  std::string name;
  double time;
  std::string detail;
};

// Turns the mediation events and the listener calls of the second network into one list in the
// order heard. The handlers capture this, so a recorder must not be copied or moved, and no event
// may be raised once it is gone.
class Recorder : public AmbraAdsListener {
 public:
  Recorder(AdsSimulation& sim, const FakeHost& host) : m_host(host) {
    MediationEvents& e = sim.mediation().Events();
    e.InterstitialAdReady += [this] { Add("InterstitialAdReady"); };
    e.InterstitialAdLoadFailed += [this](const AdError& err) { Add("InterstitialAdLoadFailed", err.ToText()); };
    e.InterstitialAdShowSucceeded += [this] { Add("InterstitialAdShowSucceeded"); };
    e.InterstitialAdShowFailed += [this](const AdError& err) { Add("InterstitialAdShowFailed", err.ToText()); };
    e.InterstitialAdClicked += [this] { Add("InterstitialAdClicked"); };
    e.InterstitialAdOpened += [this] { Add("InterstitialAdOpened"); };
    e.InterstitialAdClosed += [this] { Add("InterstitialAdClosed"); };
    e.RewardedVideoAdOpened += [this] { Add("RewardedVideoAdOpened"); };
    e.RewardedVideoAdClosed += [this] { Add("RewardedVideoAdClosed"); };
    e.RewardedVideoAvailabilityChanged += [this](bool available) {
      Add("RewardedVideoAvailabilityChanged", available ? "true" : "false");
    };
    e.RewardedVideoAdStarted += [this] { Add("RewardedVideoAdStarted"); };
    e.RewardedVideoAdEnded += [this] { Add("RewardedVideoAdEnded"); };
    e.RewardedVideoAdRewarded += [this](const RewardedPlacement& p) { Add("RewardedVideoAdRewarded", p.name); };
    e.RewardedVideoAdShowFailed += [this](const AdError& err) { Add("RewardedVideoAdShowFailed", err.ToText()); };
    // The second network gets a pointer to this object. The recorder does not take itself off
    // again; its owner has to do that.
    sim.second().AddListener(this);
  }

  void OnAmbraAdsReady(const std::string& id) override { Add("OnAmbraAdsReady", id); }
  void OnAmbraAdsDidError(const std::string& message) override { Add("OnAmbraAdsDidError", message); }
  void OnAmbraAdsDidStart(const std::string& id) override { Add("OnAmbraAdsDidStart", id); }
  // The placement and the result share one detail text, for example "video finished".
  void OnAmbraAdsDidFinish(const std::string& id, ShowResult result) override {
    Add("OnAmbraAdsDidFinish", id + " " + ToString(result));
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Heard& h : heard) names.push_back(h.name);
    return names;
  }
  // "name detail" of every event heard, for exact sequences.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Heard& h : heard) lines.push_back(h.detail.empty() ? h.name : h.name + " " + h.detail);
    return lines;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const Heard& h : heard) n += h.name == name;
    return n;
  }
  // The first such event, or one with time -1 and detail "(not heard)".
  Heard Get(const std::string& name) const {
    const Heard* h = Find(name);
    return h ? *h : Heard{name, -1, "(not heard)"};
  }
  // The pointer leads into the heard vector, so recording another event or clearing the list can
  // make it invalid. Get returns a copy instead.
  const Heard* Find(const std::string& name) const {
    for (const Heard& h : heard) {
      if (h.name == name) return &h;
    }
    return nullptr;
  }

  std::vector<Heard> heard;

 private:
  // The time is that of the frame in which the event is heard, which can be up to a frame later
  // than the moment it was due.
  void Add(std::string name, std::string detail = "") { heard.push_back({std::move(name), m_host.now, std::move(detail)}); }
  const FakeHost& m_host;
};

// A fixture-free driver: a simulation on a fake host, pumped frame by frame.
struct Rig {
  // Members are built in the order they are declared, not in the order written here: host, then
  // sim, then heard. Each needs the ones before it, so the declarations must keep that order.
  explicit Rig(AdsProfile profile = AdsProfile::Default()) : sim(host, std::move(profile)), heard(sim, host) {}
  // Runs while all members still exist, so the network drops its pointer before the recorder is
  // destroyed.
  ~Rig() { sim.second().RemoveListener(&heard); }

  // The main loop at 60 frames a second: the clock moves, then the networks pump.
  void Advance(double seconds) {
    // The last frame is cut short to land on the end: from 0, 0.04 s gives two full frames and one
    // of about 0.0067 s. The small tolerance avoids an extra, almost empty frame from rounding. A
    // duration of zero or less pumps nothing.
    const double end = host.now + seconds;
    while (host.now + 1e-9 < end) {
      host.now = std::min(end, host.now + 1.0 / 60.0);
      sim.Pump(host.now);
    }
  }
  // Both units use the same key, because a second, different key is ignored. Rewarded videos start
  // loading from here, while an interstitial still has to be requested.
  void InitMediation() {
    sim.mediation().Init("1a2b3c4d", MediationAdUnit::RewardedVideo);
    sim.mediation().Init("1a2b3c4d", MediationAdUnit::Interstitial);
  }
  void InitAll() {
    InitMediation();
    sim.second().Initialize("3456789");
  }

  FakeHost host;
  AdsSimulation sim;
  Recorder heard;
};

}  // namespace pc::adstest
