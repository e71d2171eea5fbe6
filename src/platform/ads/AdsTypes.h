#pragma once
// The shared vocabulary of the ad network stand-ins: networks, placements,
// outcomes, reward-event orders, errors and a subscribable event.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

enum class AdNetwork { Mediation, Second };
enum class AdPlacement { Interstitial, Rewarded };
enum class AdOutcome { Finished, Skipped, Failed };
// When the mediation SDK sends reward-earned relative to the closed event.
enum class RewardOrder { BeforeClose, AfterClose, Missing, Twice };

// The scenario and profile spellings: "mediation", "second", "interstitial",
// "rewarded", "finished", "skipped", "failed", "before-close", "after-close",
// "missing", "twice".
const char* ToString(AdNetwork network);
const char* ToString(AdPlacement placement);
const char* ToString(AdOutcome outcome);
const char* ToString(RewardOrder order);
std::optional<AdNetwork> ParseAdNetwork(std::string_view text);
std::optional<AdPlacement> ParseAdPlacement(std::string_view text);
std::optional<AdOutcome> ParseAdOutcome(std::string_view text);
std::optional<RewardOrder> ParseRewardOrder(std::string_view text);

enum class AdErrorCode {
  NoFill = 1,
  NotReady = 2,
  AlreadyShowing = 3,
  NotInitialised = 4,
  PlayerError = 5,
  UnknownPlacement = 6,
};

struct AdError {
  AdErrorCode code = AdErrorCode::NotReady;
  std::string description;
  std::string ToText() const;  // "error 2: no interstitial loaded"
  bool operator==(const AdError&) const = default;
};

// A list of handlers the way the SDKs publish events: subscribe, unsubscribe,
// invoke. A handler may unsubscribe itself or others while the event runs.
template <typename... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  int Subscribe(Handler handler) {
    const int id = m_nextId++;
    m_handlers.emplace_back(id, std::move(handler));
    return id;
  }
  void Unsubscribe(int id) {
    std::erase_if(m_handlers, [id](const auto& entry) { return entry.first == id; });
  }
  AdEvent& operator+=(Handler handler) {
    Subscribe(std::move(handler));
    return *this;
  }
  bool empty() const { return m_handlers.empty(); }

  void Invoke(Args... args) {
    // Copied first: what a handler subscribes hears the next event only.
    const auto handlers = m_handlers;
    for (const auto& [id, handler] : handlers) {
      if (Subscribed(id) && handler) handler(args...);
    }
  }

 private:
  bool Subscribed(int id) const {
    return std::any_of(m_handlers.begin(), m_handlers.end(),
                       [id](const auto& entry) { return entry.first == id; });
  }

  std::vector<std::pair<int, Handler>> m_handlers;
  int m_nextId = 1;
};

}  // namespace pc
