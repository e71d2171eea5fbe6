#pragma once
// The analytics service: events with ordered parameters, the current screen
// and user properties.
//
// The service's limits are checked as each call comes in. A breach is never
// silent: it is written to the debug log and counted. A bad name drops what
// it names (the event, the parameter, the property); a text that is too long
// is cut to the limit; a number that is not finite, and parameters past the
// 25th, are dropped.
//
// Main loop only. Logging appends to memory; Flush(), once per frame, commits
// the frame's records to the durable queue in one transaction and moves the
// upload to the collector on: in the frame itself, or (with a writer thread,
// as the game runs) on a thread of the queue's own, which takes the frames in
// order while the game goes on and whose log lines come out on the game
// thread at a later Flush.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/net/HttpClient.h"

namespace pc {

struct AnalyticsParameter {
  using Value = std::variant<std::string, int64_t, double>;

  AnalyticsParameter(std::string_view n, std::string_view v) : name(n), value(std::string(v)) {}
  AnalyticsParameter(std::string_view n, const char* v) : name(n), value(std::string(v)) {}
  AnalyticsParameter(std::string_view n, const std::string& v) : name(n), value(v) {}
  AnalyticsParameter(std::string_view n, int v) : name(n), value(int64_t{v}) {}
  AnalyticsParameter(std::string_view n, int64_t v) : name(n), value(v) {}
  AnalyticsParameter(std::string_view n, double v) : name(n), value(v) {}

  bool operator==(const AnalyticsParameter&) const = default;

  std::string name;
  Value value;
};

enum class AnalyticsLimit {
  EventName,          // 1-40 letters, digits or underscores, starting with a letter
  ParameterCount,     // at most 25 parameters
  ParameterName,      // as an event name
  DuplicateParameter,
  TextLength,         // a text value of at most 100 characters
  NumberValue,        // a finite number
  UserPropertyName,   // 1-24 letters, digits or underscores, starting with a letter
  UserPropertyValue,  // at most 36 characters
};
inline constexpr int kAnalyticsLimitKinds = 8;
const char* ToString(AnalyticsLimit limit);

struct AnalyticsLimits {
  static constexpr std::size_t kEventName = 40;
  static constexpr std::size_t kParameters = 25;
  static constexpr std::size_t kTextValue = 100;
  static constexpr std::size_t kUserPropertyName = 24;
  static constexpr std::size_t kUserPropertyValue = 36;
};

enum class AnalyticsKind { Event, Screen, UserProperty };
// Queued: waiting for the collector (or kept locally when there is none).
// Sending: in a batch in flight. Rejected: the collector refused the batch.
enum class AnalyticsState { Queued, Sending, Sent, Rejected };
const char* ToString(AnalyticsKind kind);
const char* ToString(AnalyticsState state);

struct AnalyticsRecord {
  int64_t id = 0;    // 0 until committed
  std::string uid;   // what the collector receives as the event's id
  int64_t timeMs = 0;  // wall-clock milliseconds since the epoch
  AnalyticsKind kind = AnalyticsKind::Event;
  // The event name, the screen name, or the user property name.
  std::string name;
  // A screen carries "screen_class", a user property "value".
  std::vector<AnalyticsParameter> parameters;
  AnalyticsState state = AnalyticsState::Queued;
  int attempts = 0;
  int64_t sentMs = 0;
};

struct AnalyticsQuery {
  std::string name{};  // empty: every name
  std::optional<AnalyticsKind> kind{};
  std::optional<AnalyticsState> state{};
  std::size_t limit = 0;  // 0: no limit; otherwise the newest `limit`, oldest first
};

struct AnalyticsStats {
  int64_t logged = 0;         // records accepted
  int64_t breaches = 0;       // every limit breach
  int64_t breachesBy[kAnalyticsLimitKinds] = {};
  int64_t droppedForSpace = 0;  // queued records dropped by the size cap
  int64_t uploaded = 0;
  int64_t uploadFailures = 0;  // batches to be retried
  int64_t rejected = 0;        // records the collector refused (each is sent again at the next launch)
  int64_t retried = 0;         // refused records put back in the queue at the launch
  int64_t droppedRejected = 0;  // refused records dropped for good: too old or too many
  int64_t breachesOf(AnalyticsLimit limit) const { return breachesBy[static_cast<int>(limit)]; }
};

class AnalyticsService {
 public:
  // The service's own predefined names.
  static constexpr const char* kEventLevelStart = "level_start";
  static constexpr const char* kEventLevelUp = "level_up";
  static constexpr const char* kEventLevelEnd = "level_end";
  static constexpr const char* kParameterLevel = "level";

  virtual ~AnalyticsService() = default;

  void LogEvent(std::string_view name) { DoLogEvent(name, {}); }
  void LogEvent(std::string_view name, std::initializer_list<AnalyticsParameter> parameters) {
    DoLogEvent(name, std::span<const AnalyticsParameter>(parameters.begin(), parameters.size()));
  }
  void LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    DoLogEvent(name, parameters);
  }
  virtual void SetCurrentScreen(std::string_view screenName, std::string_view screenClass) = 0;
  virtual void SetUserProperty(std::string_view name, std::string_view value) = 0;
  // Once per frame: commits the frame's records and moves uploads on.
  virtual void Flush() = 0;

 protected:
  virtual void DoLogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) = 0;
};

struct AnalyticsSettings {
  // Holds analytics.db (the queue) and analytics.jsonl (one line a record);
  // empty keeps the queue in memory and writes no log file (for tests).
  std::filesystem::path dataFolder;
  // Where batches are POSTed as JSON; empty keeps everything local.
  std::string collectorUrl;
  std::size_t batchSize = 100;
  // Unsent records beyond this size are dropped, oldest first.
  std::size_t maxQueueBytes = std::size_t{5} << 20;
  // Sent records kept for listing; the oldest are trimmed past this size.
  std::size_t maxSentBytes = std::size_t{1} << 20;
  // analytics.jsonl is rotated to analytics.jsonl.1 past this size.
  std::size_t maxLogFileBytes = std::size_t{5} << 20;
  std::chrono::milliseconds firstRetryDelay{1000};
  std::chrono::milliseconds maxRetryDelay{300000};
  // Records the collector refused are kept and sent again at the next launch
  // (with the collector it then has), until they are this old or this many,
  // when the oldest are dropped and counted.
  std::chrono::milliseconds keepRejectedFor = std::chrono::hours(24 * 7);
  std::size_t maxRejectedRecords = 1000;
  // Single records refused in a row, none taken between, that make the
  // collector one that refuses everything: uploads stop for the launch and
  // the records wait in the queue for the next one.
  int refusalsBeforePause = 3;
  HttpOptions http;
  // Normal survives a crash of the game; Full also a loss of power, at a sync per frame.
  bool syncEveryCommit = false;
  // Commits and uploads on a thread of their own; List() and closing wait for it.
  bool writerThread = false;
};

// Our stand-in: a durable SQLite queue (WAL), a JSON-lines mirror, and an
// optional upload to a collector with retries and back-off.
class SqliteAnalytics final : public AnalyticsService {
 public:
  explicit SqliteAnalytics(AnalyticsSettings settings);
  // Commits what is pending; a batch in flight goes back to the queue.
  ~SqliteAnalytics() override;
  SqliteAnalytics(const SqliteAnalytics&) = delete;
  SqliteAnalytics& operator=(const SqliteAnalytics&) = delete;

  void SetCurrentScreen(std::string_view screenName, std::string_view screenClass) override;
  void SetUserProperty(std::string_view name, std::string_view value) override;
  void Flush() override;

  // Committed records (pending ones are committed first).
  std::vector<AnalyticsRecord> List(const AnalyticsQuery& query = {});
  const AnalyticsStats& stats() const;
  std::size_t pending() const;
  std::size_t queued() const;
  // Called for each accepted record as it is logged (for the trace).
  void SetObserver(std::function<void(const AnalyticsRecord&)> observer);
  // Called on the game thread, at a Flush or the close, with the records
  // dropped for good since the last call (over the size cap, or refused and
  // kept too long or too many).
  void SetDropObserver(std::function<void(int64_t dropped)> observer);

  static constexpr const char* kDatabaseFile = "analytics.db";
  static constexpr const char* kLogFile = "analytics.jsonl";

 protected:
  void DoLogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) override;

 private:
  void ReportDrops();

  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Reads the queue of a data folder without changing it (for the command line).
std::vector<AnalyticsRecord> ReadAnalytics(const std::filesystem::path& dataFolder, const AnalyticsQuery& query,
                                           std::string* error);

}  // namespace pc
