#pragma once
// The second ad network (the engine maker's ad service): initialise with a
// game id, placements that load themselves and report ready, show by
// placement id, and a listener told of readiness, errors, start and finish.
// Listener calls are queued and made by Pump on the main loop.

#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class ShowResult { Failed, Skipped, Finished };
const char* ToString(ShowResult result);

class AmbraAdsListener {
 public:
  virtual ~AmbraAdsListener() = default;
  virtual void OnAmbraAdsReady(const std::string& placementId) = 0;
  virtual void OnAmbraAdsDidError(const std::string& message) = 0;
  virtual void OnAmbraAdsDidStart(const std::string& placementId) = 0;
  virtual void OnAmbraAdsDidFinish(const std::string& placementId, ShowResult showResult) = 0;
};

enum class AmbraAdsEventKind { Ready, DidError, DidStart, DidFinish };
const char* ToString(AmbraAdsEventKind kind);

// One queued listener call; only the fields of its kind are meaningful.
struct AmbraAdsEvent {
  AmbraAdsEventKind kind = AmbraAdsEventKind::Ready;
  std::string placementId;
  std::string message;
  ShowResult result = ShowResult::Failed;
};

// The one-line text of an event, for the trace.
std::string Describe(const AmbraAdsEvent& event);

class AmbraAds {
 public:
  virtual ~AmbraAds() = default;

  // The network keeps the pointer: remove a listener before it dies.
  void AddListener(AmbraAdsListener* listener);
  void RemoveListener(AmbraAdsListener* listener);

  virtual void Initialize(std::string_view gameId) = 0;
  virtual void Show(std::string_view placementId) = 0;

  // Once per frame on the main loop, with the real (unscaled) time.
  virtual void Pump(double now) = 0;

 protected:
  // Calls every listener registered now and still registered when its turn comes.
  void Dispatch(const AmbraAdsEvent& event);
  virtual void OnListenerAdded(AmbraAdsListener*) {}

 private:
  std::vector<AmbraAdsListener*> m_listeners;
};

}  // namespace pc
