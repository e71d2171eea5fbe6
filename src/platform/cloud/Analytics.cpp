/*
 * Checks, stores and uploads analytics records. Accept puts a record in memory, Commit writes it
 * to the SQLite events table and then to a log file, and PumpUpload posts queued rows to the
 * collector in batches. A row's state is 0 queued, 1 sending, 2 sent or 3 rejected, and a failed
 * batch goes back to 0. With the writer thread on, Flush hands the records over under handMutex
 * and the writer does the database and network work under workMutex; otherwise Flush does it all
 * on the calling thread.
 */
#include "platform/cloud/Analytics.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <type_traits>

#include "platform/cloud/DataFiles.h"
#include "platform/engine/JsonText.h"
#include "platform/cloud/SqliteDb.h"
#include "platform/engine/JsonInput.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// Runs at each open, so the statements have to leave existing tables alone. The index on state and
// id serves the lookups for the oldest rows in one state.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS events(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  time_ms INTEGER NOT NULL,
  kind INTEGER NOT NULL,
  name TEXT NOT NULL,
  params TEXT NOT NULL,
  bytes INTEGER NOT NULL,
  state INTEGER NOT NULL DEFAULT 0,
  attempts INTEGER NOT NULL DEFAULT 0,
  sent_ms INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS events_state ON events(state, id);
)";

// A batch that was in flight when the last run ended goes out again. Part of
// the open: a write through the state index is where damage to it shows.
const std::string kOpenSql = std::string(kSchema) +
                             "SELECT key, value FROM meta LIMIT 0;"
                             "SELECT id, time_ms, kind, name, params, bytes, state, attempts, sent_ms FROM events LIMIT 0;"
                             "UPDATE events SET state = 0 WHERE state = 1;";

// The inner query takes the newest ?4 rows and the outer one puts them back in ascending order:
// with ids 1 to 5 and a limit of 2 it gives 4, then 5. An empty name or a -1 turns that filter
// off, and SQLite reads LIMIT -1 as no limit.
constexpr const char* kSelect = R"(
SELECT id, time_ms, kind, name, params, state, attempts, sent_ms FROM (
  SELECT * FROM events
  WHERE (?1 = '' OR name = ?1) AND (?2 < 0 OR kind = ?2) AND (?3 < 0 OR state = ?3)
  ORDER BY id DESC LIMIT ?4)
ORDER BY id)";

// A row's share of the queue: its texts plus a fixed allowance for the rest.
constexpr std::size_t kRowOverhead = 48;

// Wall time, for stamps that are stored and sent. Delays use the steady Clock instead, since wall
// time can jump when the system clock is set.
int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameChar(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

bool ValidName(std::string_view name, std::size_t maxLength) {
  // The length is in bytes, which equals characters here because a name with anything but ASCII
  // letters, digits and underscores fails below.
  if (name.empty() || name.size() > maxLength || !IsAsciiLetter(name[0])) return false;
  for (char c : name) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

// Characters are code points; a stray byte of a broken sequence counts as one.
std::size_t CharCount(std::string_view text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9 count
  // once.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

std::string CutToChars(std::string_view text, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Cuts at the first byte of the character after the last one allowed, so a multi-byte
    // character is not split. For "héllo" and a limit of 2 that is byte 3, the first "l", and "hé"
    // remains.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == maxChars) {
      return std::string(text.substr(0, i));
    }
  }
  return std::string(text);
}

// Quoted and shortened: the offending text itself may be what is too long.
std::string Shown(std::string_view text) {
  std::string shown = "\"" + CutToChars(text, 48) + "\"";
  // The dots go in before the closing quote, which is the last character.
  if (CharCount(text) > 48) shown.insert(shown.size() - 1, "...");
  return shown;
}

std::string ParamsText(const std::vector<AnalyticsParameter>& parameters) {
  std::string text = "{";
  for (const AnalyticsParameter& p : parameters) {
    // A size of 1 means there is just the opening brace, so the first parameter gets no comma. A
    // record without parameters gives "{}".
    if (text.size() > 1) text += ',';
    AppendJsonString(text, p.name);
    text += ':';
    std::visit(
        [&](const auto& v) {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
            AppendJsonString(text, v);
          } else {
            AppendJsonNumber(text, v);
          }
        },
        p.value);
  }
  text += '}';
  return text;
}

// One record as the log file and the collector see it; `params` is JSON already.
void AppendRecordJson(std::string& out, std::string_view uid, int64_t timeMs, AnalyticsKind kind,
                      std::string_view name, std::string_view params) {
  out += "{\"id\":";
  AppendJsonString(out, uid);
  out += ",\"time\":";
  AppendJsonNumber(out, timeMs);
  out += ",\"kind\":\"";
  out += ToString(kind);
  out += "\",\"name\":";
  AppendJsonString(out, name);
  out += ",\"params\":";
  // Copied in without escaping, so it has to be a complete JSON value, such as the object
  // ParamsText builds.
  out += params;
  out += '}';
}

// Reads back what ParamsText wrote. Text that is not a JSON object gives an empty list, and values
// other than strings and numbers are skipped.
std::vector<AnalyticsParameter> ParamsFromJson(std::string_view text) {
  std::vector<AnalyticsParameter> out;
  Json object;
  if (!ParseJsonInput(text, object, nullptr) || !object.is_object()) return out;
  for (const auto& [name, value] : object.items()) {
    if (value.is_string()) {
      out.emplace_back(name, value.get<std::string>());
    } else if (value.is_number_integer()) {
      out.emplace_back(name, value.get<int64_t>());
    } else if (value.is_number()) {
      out.emplace_back(name, value.get<double>());
    }
  }
  return out;
}

// Sixteen hex digits, drawn one at a time. Open stores the id once, and it then prefixes the ids
// of this install's records.
std::string NewInstallId() {
  std::random_device random;
  std::uniform_int_distribution<unsigned> hex(0, 15);
  std::string id;
  for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[hex(random)];
  return id;
}

std::vector<AnalyticsRecord> Query(SqliteDb& db, const std::string& installId, const AnalyticsQuery& query) {
  std::vector<AnalyticsRecord> out;
  SqliteStatement select = db.Prepare(kSelect);
  if (!select) return out;
  select.Bind(1, std::string_view(query.name));
  select.Bind(2, int64_t{query.kind ? static_cast<int64_t>(*query.kind) : -1});
  select.Bind(3, int64_t{query.state ? static_cast<int64_t>(*query.state) : -1});
  // The enum value is compared with the state column as a number, so the enumerators must keep
  // matching the literals 0 to 3 in the SQL of this file.
  select.Bind(4, int64_t{query.limit ? static_cast<int64_t>(query.limit) : -1});
  // A limit of 0 in the query means no limit.
  while (select.Step()) {
    AnalyticsRecord r;
    r.id = select.Int(0);
    // The same form as Commit and StartUpload build, such as install id, dash, 12, so a listed
    // record can be matched with a line in the log file or an uploaded one.
    r.uid = installId + "-" + std::to_string(r.id);
    r.timeMs = select.Int(1);
    r.kind = static_cast<AnalyticsKind>(select.Int(2));
    r.name = select.Text(3);
    r.parameters = ParamsFromJson(select.Text(4));
    r.state = static_cast<AnalyticsState>(select.Int(5));
    r.attempts = static_cast<int>(select.Int(6));
    r.sentMs = select.Int(7);
    out.push_back(std::move(r));
  }
  return out;
}

// Empty when the row is missing or the statement cannot be prepared; Open takes empty as a first
// run and makes an id.
std::string ReadInstallId(SqliteDb& db) {
  SqliteStatement get = db.Prepare("SELECT value FROM meta WHERE key = 'install'");
  return get && get.Step() ? get.Text(0) : std::string();
}

}  // namespace

const char* ToString(AnalyticsLimit limit) {
  switch (limit) {
    case AnalyticsLimit::EventName: return "event name";
    case AnalyticsLimit::ParameterCount: return "parameter count";
    case AnalyticsLimit::ParameterName: return "parameter name";
    case AnalyticsLimit::DuplicateParameter: return "duplicate parameter";
    case AnalyticsLimit::TextLength: return "text length";
    case AnalyticsLimit::NumberValue: return "number value";
    case AnalyticsLimit::UserPropertyName: return "user property name";
    case AnalyticsLimit::UserPropertyValue: return "user property value";
  }
  return "limit";
}

// These words go into the log file and the upload body as the "kind" field without escaping, so
// changing one changes the format and a quote in one would break it.
const char* ToString(AnalyticsKind kind) {
  switch (kind) {
    case AnalyticsKind::Event: return "event";
    case AnalyticsKind::Screen: return "screen";
    case AnalyticsKind::UserProperty: return "user_property";
  }
  return "event";
}

const char* ToString(AnalyticsState state) {
  switch (state) {
    case AnalyticsState::Queued: return "queued";
    case AnalyticsState::Sending: return "sending";
    case AnalyticsState::Sent: return "sent";
    case AnalyticsState::Rejected: return "rejected";
  }
  return "queued";
}

struct SqliteAnalytics::Impl {
  struct Pending {
    int64_t timeMs;
    AnalyticsKind kind;
    std::string name;
    std::vector<AnalyticsParameter> parameters;
    // An estimate used against maxQueueBytes while the record is in memory; Commit works out the
    // stored size anew.
    std::size_t bytes;
  };

  AnalyticsSettings settings;
  std::unique_ptr<SqliteDb> db;
  // With the writer thread the game thread logs into `incoming` and hands it
  // over at Flush; the writer owns `pending`, the queue and the upload.
  bool threaded = false;
  std::thread writer;
  std::mutex handMutex;  // guards the hand-over fields below
  std::condition_variable wake;
  std::condition_variable idle;
  std::vector<Pending> incoming;
  std::size_t incomingBytes = 0;
  std::vector<Pending> handed;
  std::size_t handedBytes = 0;
  // Counts hand-overs that carried records. doneFrames follows it, and Drain waits until it has
  // caught up.
  uint64_t handedFrames = 0;
  uint64_t doneFrames = 0;
  bool stop = false;
  std::vector<std::pair<LogLevel, std::string>> messages;  // the writer's log lines, for the game thread
  // Swapped with messages under the lock and then logged without it; keeping it as a member reuses
  // its storage.
  std::vector<std::pair<LogLevel, std::string>> shownMessages;
  AnalyticsStats queueStats;      // the writer's counters (drops from the queue, uploads)
  AnalyticsStats publishedStats;  // their copy for the game thread
  std::atomic<int64_t> publishedDrops{0};  // its drops, read each frame without the lock
  std::atomic<bool> said{false};           // messages holds the writer's lines
  std::size_t publishedQueued = 0;
  mutable AnalyticsStats shownStats;
  std::mutex workMutex;  // held by the writer while it works on the queue
  // Prepared once in Open and reused for each row Commit writes. Declared after db, so it is
  // destroyed before it.
  SqliteStatement insert;
  std::string installId;
  std::FILE* logFile = nullptr;
  std::size_t logFileBytes = 0;
  std::vector<Pending> pending;
  std::size_t pendingBytes = 0;
  AnalyticsStats stats;
  std::function<void(const AnalyticsRecord&)> observer;
  std::function<void(int64_t)> dropObserver;
  int64_t reportedDrops = 0;  // game thread: what the drop observer has been told
  std::atomic<bool> commitFailing{false};  // also read by the writer's wait
  // Drops since the last log line about them, held back by the once-a-minute rule in
  // DropQueuedForSpace.
  int64_t unloggedDrops = 0;
  Clock::time_point lastDropLog{};

  // Rows in state Queued, and the bytes of Queued plus Sending rows.
  std::size_t queuedRows = 0;
  // Together with the counters around it this mirrors the table, so the caps can be checked
  // without a query. Recount reads the true values again.
  std::size_t queuedBytes = 0;
  std::size_t sentBytes = 0;
  std::size_t rejectedRows = 0;
  int refusedInARow = 0;  // single records, none taken between
  bool paused = false;    // the collector refuses everything: no upload until the next launch

  HttpClient http;
  HttpRequestHandle upload;
  // Rows now in state 1. One upload runs at a time, so these are exactly the rows of the current
  // batch.
  std::size_t uploadRows = 0;
  std::size_t batchLimit = 0;  // settings.batchSize, less while a refused batch is split
  Clock::time_point nextUpload{};
  std::chrono::milliseconds retryDelay{0};

  bool OnWriter() const { return threaded && std::this_thread::get_id() == writer.get_id(); }

  // The writer's lines wait for the game thread, which logs them in frame order.
  void Say(LogLevel level, std::string text) {
    // Called off the writer thread, including before it starts and after it has been joined, the
    // line is logged at once.
    if (!OnWriter()) {
      Log::Write(level, text);
      return;
    }
    std::lock_guard lock(handMutex);
    messages.emplace_back(level, std::move(text));
    said.store(true, std::memory_order_release);
  }

  // Counters for work on the queue go to a separate set while the writer runs, as stats belongs to
  // the game thread. StopWriter adds the two together.
  AnalyticsStats& QueueStats() { return threaded ? queueStats : stats; }

  void Breach(AnalyticsLimit limit, const std::string& text) {
    ++stats.breaches;
    ++stats.breachesBy[static_cast<int>(limit)];
    Log::Error("analytics: " + text);
  }

  void Accept(AnalyticsKind kind, std::string_view name, std::vector<AnalyticsParameter> parameters) {
    // Example: event "level_up" with a number "level" is 48 + 8 for the row and name, then 5 + 8
    // for the parameter, 69 in all. Text values add their own length.
    std::size_t bytes = kRowOverhead + name.size();
    for (const AnalyticsParameter& p : parameters) {
      bytes += p.name.size() + 8;
      if (const auto* text = std::get_if<std::string>(&p.value)) bytes += text->size();
    }
    ++stats.logged;
    if (observer) {
      // The observer sees the record before it is queued, so id and uid are not set. It gets a
      // copy of the parameters, which are moved into the queue further down.
      AnalyticsRecord r;
      r.timeMs = WallMs();
      r.kind = kind;
      r.name = std::string(name);
      r.parameters = parameters;
      observer(r);
    }
    std::vector<Pending>& into = threaded ? incoming : pending;
    std::size_t& intoBytes = threaded ? incomingBytes : pendingBytes;
    into.push_back(Pending{WallMs(), kind, std::string(name), std::move(parameters), bytes});
    intoBytes += bytes;
    // The cap applies to whichever list the record went into, so memory stays bounded even if
    // nobody calls Flush.
    if (intoBytes > settings.maxQueueBytes) DropPendingForSpace(into, intoBytes, stats);
  }

  // Only reached when Flush() is not called or the store keeps failing.
  void DropPendingForSpace(std::vector<Pending>& records, std::size_t& bytes, AnalyticsStats& counts) {
    // Counts from the front, where the oldest are, then erases once. With a cap of 100 and three
    // records of 40 bytes, one goes and 80 bytes stay.
    std::size_t drop = 0;
    while (drop < records.size() && bytes > settings.maxQueueBytes) bytes -= records[drop++].bytes;
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(drop));
    counts.droppedForSpace += static_cast<int64_t>(drop);
    Say(LogLevel::Error, "analytics: " + std::to_string(drop) + " oldest uncommitted records dropped, over " +
                             std::to_string(settings.maxQueueBytes) + " bytes (" +
                             std::to_string(counts.droppedForSpace) + " dropped in all)");
  }

  // Game thread: this frame's records to the writer, and the writer's news back.
  void HandOver() {
    // A frame that logged nothing, while the writer said nothing, has nothing to hand either way.
    if (incoming.empty() && !said.load(std::memory_order_acquire)) return;
    {
      std::lock_guard lock(handMutex);
      said.store(false, std::memory_order_release);
      if (!incoming.empty()) {
        // Moved one by one rather than swapped, because handed may still hold an earlier frame's
        // records that the writer has not taken, and the order must be kept.
        for (Pending& p : incoming) handed.push_back(std::move(p));
        handedBytes += incomingBytes;
        ++handedFrames;
      }
      shownMessages.swap(messages);
    }
    // Done without the lock, since incoming belongs to the game thread. Clearing keeps the
    // capacity for the next frame.
    if (!incoming.empty()) {
      incoming.clear();
      incomingBytes = 0;
      wake.notify_one();
    }
    // Logged after the lock is let go, so slow log output does not hold up the writer.
    for (auto& [level, text] : shownMessages) Log::Write(level, text);
    shownMessages.clear();
  }

  // Game thread: until the writer has taken and tried everything handed over.
  void Drain() {
    std::unique_lock lock(handMutex);
    // HandOver must come first, or records still in incoming are not waited for. The writer may
    // take several hand-overs in one round: if 6 and 7 go together, doneFrames jumps to 7, hence
    // the >= below.
    const uint64_t want = handedFrames;
    idle.wait(lock, [&] { return doneFrames >= want; });
  }

  void RunWriter() {
    std::unique_lock lock(handMutex);
    for (;;) {
      // Tested under handMutex by both waits, so a hand-over or stop that comes before the wait
      // begins is not missed.
      auto ready = [&] { return stop || !handed.empty(); };
      // An upload or a failed commit moves on by itself; otherwise only new records wake the writer.
      if (settings.collectorUrl.empty() && !commitFailing) {
        wake.wait(lock, ready);
      } else {
        wake.wait_for(lock, std::chrono::milliseconds(20), ready);
      }
      for (Pending& p : handed) pending.push_back(std::move(p));
      pendingBytes += handedBytes;
      handed.clear();
      handedBytes = 0;
      // Read under the same lock as the records were taken. Read after the work, it could include
      // a hand-over that came in meanwhile, and Drain would return before that one was stored.
      const uint64_t frames = handedFrames;
      const bool stopping = stop;
      // The game thread can hand over its next frame while the writer is busy with the disk and
      // the network.
      lock.unlock();
      {
        std::lock_guard work(workMutex);
        // Needed in addition to the cap in Accept: while commits fail, records pile up here and
        // not in incoming.
        if (pendingBytes > settings.maxQueueBytes) DropPendingForSpace(pending, pendingBytes, queueStats);
        Commit();
        // No upload is started or finished on the way out; the destructor cancels one still
        // running and puts its rows back in the queue.
        if (!stopping) PumpUpload();
      }
      lock.lock();
      // The results are published under handMutex together with the count, so whoever wakes from
      // Drain sees figures that include the work it waited for.
      doneFrames = frames;
      publishedStats = queueStats;
      publishedDrops.store(queueStats.droppedForSpace + queueStats.droppedRejected, std::memory_order_release);
      publishedQueued = queuedRows;
      idle.notify_all();
      if (stopping) return;
    }
  }

  void StartWriter() {
    // Set before the thread exists, because the writer reads it to choose its counters and the
    // route of its log lines.
    threaded = true;
    incoming.reserve(64);
    writer = std::thread([this] { RunWriter(); });
  }

  void StopWriter() {
    if (!threaded) return;
    // The last records go over before stop is set. The writer takes both in one round or in two,
    // and commits what it was handed before it returns.
    HandOver();
    {
      std::lock_guard lock(handMutex);
      stop = true;
    }
    wake.notify_one();
    writer.join();
    threaded = false;  // the writer's state is the game thread's again
    // The counters the writer may have changed are added once, here. From now on stats() returns
    // stats alone, so nothing is counted twice.
    stats.droppedForSpace += queueStats.droppedForSpace;
    stats.uploaded += queueStats.uploaded;
    stats.uploadFailures += queueStats.uploadFailures;
    stats.rejected += queueStats.rejected;
    stats.droppedRejected += queueStats.droppedRejected;
    // Lines said during the last round have no further HandOver to carry them.
    for (auto& [level, text] : messages) Log::Write(level, text);
    messages.clear();
  }

  void Open() {
    std::string error;
    // An empty folder setting means a queue in memory that is gone at exit, with no log file
    // beside it.
    const bool inMemory = settings.dataFolder.empty();
    if (!inMemory && !EnsureFolder(settings.dataFolder, &error)) {
      Log::Error("analytics: " + error + "; records are not kept");
      // Neither database nor log file is open after this, so Commit just empties the pending list.
      return;
    }
    db = SqliteDb::Open(inMemory ? std::filesystem::path(":memory:") : settings.dataFolder / kDatabaseFile,
                        settings.syncEveryCommit ? SqliteDb::Durability::Full : SqliteDb::Durability::Normal, &error,
                        kOpenSql.c_str());
    if (!db) {
      Log::Error("analytics: queue cannot be opened (" + error + "); records go to the log file only");
    } else {
      installId = ReadInstallId(*db);
      if (installId.empty()) {
        installId = NewInstallId();
        db->Prepare("INSERT OR REPLACE INTO meta(key, value) VALUES('install', ?1)").Bind(1, std::string_view(installId)).Run();
      }
      if (!inMemory) db->CheckpointInBackground();
      insert = db->Prepare("INSERT INTO events(time_ms, kind, name, params, bytes) VALUES(?1, ?2, ?3, ?4, ?5)");
      // RetryRejected looks at rejectedRows first, so the counters have to be filled before it.
      Recount();
      RetryRejected();
    }
    // Also reached when the database failed to open, as the log file is then the one place records
    // go.
    if (!inMemory) OpenLogFile();
  }

  void Recount() {
    // A comparison in SQL gives 1 or 0, so TOTAL(state = 0) counts rows. TOTAL, unlike SUM, gives
    // 0.0 and not NULL for an empty table. Rows in states 0, 0, 1 and 3 give two queued and one
    // rejected, with queuedBytes covering the first three.
    SqliteStatement count = db->Prepare(
        "SELECT TOTAL(state = 0), TOTAL(CASE WHEN state <= 1 THEN bytes END), "
        "TOTAL(CASE WHEN state = 2 THEN bytes END), TOTAL(state = 3) FROM events");
    if (!count.Step()) return;
    queuedRows = static_cast<std::size_t>(count.Double(0));
    queuedBytes = static_cast<std::size_t>(count.Double(1));
    sentBytes = static_cast<std::size_t>(count.Double(2));
    rejectedRows = static_cast<std::size_t>(count.Double(3));
  }

  void OpenLogFile() {
    const auto path = settings.dataFolder / kLogFile;
    // A link planted under the log's name is refused, not appended to.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    struct stat st {};
    // O_NONBLOCK above keeps the open itself from hanging on a pipe without a reader; this check
    // then turns away whatever is not a regular file.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd);
    } else if (fd >= 0) {
      logFile = ::fdopen(fd, "a");
      // On success fdopen takes over the descriptor and fclose closes it, so it is closed by hand
      // just on failure.
      if (!logFile) ::close(fd);
    }
    if (!logFile) {
      Say(LogLevel::Error, "analytics: cannot open " + path.string());
      return;
    }
    std::error_code ec;
    // Starts from the size left by earlier runs, so the cap covers the whole file and not just
    // this run's part.
    logFileBytes = static_cast<std::size_t>(std::filesystem::file_size(path, ec));
  }

  void AppendLog(const std::string& lines) {
    if (!logFile || lines.empty()) return;
    // With a cap of 1000, a 900-byte file and 200 new bytes, the file is renamed with ".1" added
    // and a new one begun. The rename replaces an older ".1", so one earlier file is kept. An
    // empty file takes the lines whatever their size, or a batch larger than the cap would rotate
    // without end.
    if (logFileBytes + lines.size() > settings.maxLogFileBytes && logFileBytes > 0) {
      std::fclose(logFile);
      logFile = nullptr;
      const auto path = settings.dataFolder / kLogFile;
      std::error_code ec;
      std::filesystem::rename(path, std::filesystem::path(path).concat(".1"), ec);
      OpenLogFile();
      if (!logFile) return;
    }
    std::fwrite(lines.data(), 1, lines.size(), logFile);
    // Flushed at each append, so other readers of the file see the lines and a crash of the
    // process does not lose them.
    std::fflush(logFile);
    logFileBytes += lines.size();
  }

  void Commit() {
    if (pending.empty()) return;
    std::string lines;
    if (!db) {
      for (const Pending& p : pending) {
        // Without a database there is no row or install id, so the id field is an empty string.
        AppendRecordJson(lines, "", p.timeMs, p.kind, p.name, ParamsText(p.parameters));
        lines += '\n';
      }
      AppendLog(lines);
      pending.clear();
      pendingBytes = 0;
      return;
    }
    bool ok = false;
    std::string why;
    std::size_t addedRows = 0;
    // Added to the counters after the commit has succeeded, so a batch that fails halfway leaves
    // them as they were.
    std::size_t addedBytes = 0;
    {
      SqliteTransaction transaction(*db);
      ok = transaction.begun();
      for (std::size_t i = 0; ok && i < pending.size(); ++i) {
        const Pending& p = pending[i];
        const std::string params = ParamsText(p.parameters);
        // Measured on the JSON actually stored. The "level_up" event with {"level":3} comes to 48
        // + 8 + 11 = 67.
        const std::size_t bytes = kRowOverhead + p.name.size() + params.size();
        // SQLite refuses new values for a statement that has been stepped and not reset.
        insert.Reset();
        insert.Bind(1, p.timeMs)
            .Bind(2, static_cast<int64_t>(p.kind))
            .Bind(3, std::string_view(p.name))
            .Bind(4, std::string_view(params))
            .Bind(5, static_cast<int64_t>(bytes));
        ok = insert.Run();
        if (!ok) break;
        // The row id exists once the insert has run, so the log line is built after it and not
        // before.
        AppendRecordJson(lines, installId + "-" + std::to_string(db->LastInsertRowId()), p.timeMs, p.kind, p.name,
                         params);
        lines += '\n';
        ++addedRows;
        addedBytes += bytes;
      }
      // SQLite does not commit while a writing statement is still in progress, so it is reset
      // first.
      insert.Reset();
      ok = ok && transaction.Commit();
      // Taken while the transaction object still exists, before its end can touch the connection
      // and change the message.
      if (!ok) why = db->LastError();
    }
    if (!ok) {
      // One line for a run of failures, not one per frame. The pending list stays whole and the
      // collected log lines are thrown away, so the next try writes the records to both places
      // once.
      if (!commitFailing) Say(LogLevel::Error, "analytics: queue write failed (" + why + "); records kept for the next frame");
      commitFailing = true;
      return;
    }
    commitFailing = false;
    queuedRows += addedRows;
    queuedBytes += addedBytes;
    pending.clear();
    pendingBytes = 0;
    // Written after the commit, so the file does not list a record the database failed to take.
    AppendLog(lines);
    if (queuedBytes > settings.maxQueueBytes) DropQueuedForSpace();
  }

  // Deletes the oldest rows in `state` until `bytes` fits `cap`; the count removed.
  int64_t TrimOldest(int state, std::size_t& bytes, std::size_t cap, std::size_t* rows) {
    // With a cap of 1000, 1100 bytes stored and rows of 60, the loop frees 60, then 120, and stops
    // at 980 with two rows removed. Larger surpluses go in rounds of up to 512 rows.
    int64_t removed = 0;
    while (bytes > cap) {
      SqliteStatement oldest = db->Prepare("SELECT id, bytes FROM events WHERE state = ?1 ORDER BY id LIMIT 512");
      oldest.Bind(1, int64_t{state});
      int64_t lastId = -1;
      std::size_t freed = 0;
      int64_t count = 0;
      while (freed < bytes && bytes - freed > cap && oldest.Step()) {
        lastId = oldest.Int(0);
        freed += static_cast<std::size_t>(oldest.Int(1));
        ++count;
      }
      // The counter says there is too much but no row in this state is left, so going on would
      // loop forever.
      if (lastId < 0) break;
      // Rows were read in id order within one state, so this condition matches exactly the ones
      // counted above.
      SqliteStatement erase = db->Prepare("DELETE FROM events WHERE state = ?1 AND id <= ?2");
      if (!erase.Bind(1, int64_t{state}).Bind(2, lastId).Run()) break;
      // The counters are unsigned; the min keeps a count that has drifted from wrapping round to a
      // huge number.
      bytes -= std::min(freed, bytes);
      if (rows) *rows -= static_cast<std::size_t>(count);
      removed += count;
    }
    return removed;
  }

  void DropQueuedForSpace() {
    // queuedBytes includes the batch being sent, but just state 0 is trimmed, so rows of a running
    // upload are not deleted under it.
    const int64_t dropped = TrimOldest(0, queuedBytes, settings.maxQueueBytes, &queuedRows);
    if (dropped == 0) return;
    QueueStats().droppedForSpace += dropped;
    unloggedDrops += dropped;
    // At the cap every frame drops a few; one line a minute says how many.
    const auto now = Clock::now();
    if (lastDropLog == Clock::time_point{} || now - lastDropLog >= std::chrono::minutes(1)) LogDrops(now);
  }

  void LogDrops(Clock::time_point now) {
    // The destructor calls this as well, to report drops that the one-minute rule was still
    // holding back.
    if (unloggedDrops == 0) return;
    Say(LogLevel::Error, "analytics: queue over " + std::to_string(settings.maxQueueBytes) + " bytes; " +
                             std::to_string(unloggedDrops) + " oldest unsent records dropped (" +
                             std::to_string(QueueStats().droppedForSpace) + " dropped in all)");
    unloggedDrops = 0;
    lastDropLog = now;
  }

  // Refused records past the keeping rules go for good, oldest first; the count.
  int64_t DropOldRejected() {
    int64_t dropped = 0;
    // time_ms is when the record was logged, so its age counts from then and not from the refusal.
    SqliteStatement expired = db->Prepare("DELETE FROM events WHERE state = 3 AND time_ms < ?1");
    if (expired.Bind(1, WallMs() - static_cast<int64_t>(settings.keepRejectedFor.count())).Run()) {
      dropped += db->Changes();
    }
    // Skips the newest ?1 rejected rows and deletes the rest: with a maximum of 3 and ids 1 to 5,
    // rows 1 and 2 go. SQLite wants a LIMIT before OFFSET, and -1 means none.
    SqliteStatement surplus = db->Prepare(
        "DELETE FROM events WHERE id IN (SELECT id FROM events WHERE state = 3 ORDER BY id DESC LIMIT -1 OFFSET ?1)");
    if (surplus.Bind(1, static_cast<int64_t>(settings.maxRejectedRecords)).Run()) {
      dropped += db->Changes();
    }
    if (dropped > 0) {
      // rejectedRows is not touched here; the callers run Recount afterwards.
      QueueStats().droppedRejected += dropped;
      Say(LogLevel::Error, "analytics: " + std::to_string(dropped) + " records the collector refused are dropped (kept " +
                               std::to_string(settings.keepRejectedFor.count() / 3600000) + " h and " +
                               std::to_string(settings.maxRejectedRecords) + " records at most)");
    }
    return dropped;
  }

  // The launch: what the collector refused before goes out again, to whatever collector there is now.
  void RetryRejected() {
    if (rejectedRows == 0) return;
    // Comes before the update, since requeued rows are no longer in state 3 and would escape the
    // age and count rules.
    DropOldRejected();
    SqliteStatement requeue = db->Prepare("UPDATE events SET state = 0 WHERE state = 3");
    if (requeue.Run()) {
      const int64_t retried = db->Changes();
      // Runs from Open, before the writer starts, so stats can be changed directly.
      stats.retried += retried;
      if (retried > 0) {
        Say(LogLevel::Info, "analytics: " + std::to_string(retried) +
                                " records the collector refused before are queued to be sent again");
      }
    }
    Recount();
  }

  // Worth sending again as it is: the network, the collector's own trouble,
  // a redirect (not followed) or a missing route, both a collector set up wrong.
  static bool Retryable(const HttpRequest& r) {
    if (r.errorKind() != HttpErrorKind::Status) return true;
    const int s = r.status();
    // Other statuses, such as 400 or 413, mean the content was refused and lead FinishUpload to
    // split the batch or set the record aside.
    return s >= 500 || (s >= 300 && s < 400) || s == 404 || s == 408 || s == 429;
  }

  void Requeue() {
    // The attempts column keeps the try that StartUpload counted.
    db->Exec("UPDATE events SET state = 0 WHERE state = 1");
    queuedRows += uploadRows;
  }

  void FinishUpload() {
    const HttpRequest& r = *upload;
    if (r.ok()) {
      // State 1 marks this batch and nothing else, so no list of ids is needed. Sent rows stay in
      // the table until the sentBytes cap trims them.
      db->Prepare("UPDATE events SET state = 2, sent_ms = ?1 WHERE state = 1").Bind(1, WallMs()).Run();
      QueueStats().uploaded += static_cast<int64_t>(uploadRows);
      retryDelay = std::chrono::milliseconds(0);
      refusedInARow = 0;
      // After a split, batches grow back towards their full size.
      batchLimit = std::min(batchLimit * 2, settings.batchSize);
    } else if (Retryable(r)) {
      Requeue();
      ++QueueStats().uploadFailures;
      // Doubles up to the cap: with a first delay of 1 second and a maximum of 5, the waits are 1,
      // 2, 4, 5 and 5 seconds. A success starts it over.
      retryDelay = retryDelay.count() == 0 ? settings.firstRetryDelay : std::min(retryDelay * 2, settings.maxRetryDelay);
      nextUpload = Clock::now() + retryDelay;
      Say(LogLevel::Warning, "analytics: upload failed (" + r.error() + "); " + std::to_string(uploadRows) +
                                 " records stay queued, next try in " + std::to_string(retryDelay.count()) + " ms");
    } else if (uploadRows > 1) {
      // Too large, or one bad record in it: halves until the collector takes them or names the one.
      Requeue();
      // Halves the rows actually sent, which may be fewer than the old limit: 50 goes to 25, 12,
      // 6, 3 and 1. No delay is set, so PumpUpload sends the smaller batch straight away.
      batchLimit = std::max<std::size_t>(1, uploadRows / 2);
      Say(LogLevel::Warning, "analytics: collector refused a batch of " + std::to_string(uploadRows) + " records (" +
                                 r.error() + "); sending them in batches of " + std::to_string(batchLimit));
    } else {
      // A batch of one has named the refused record. Moving it to state 3 takes it out of the way
      // of the rows behind it.
      db->Prepare("UPDATE events SET state = 3, sent_ms = ?1 WHERE state = 1").Bind(1, WallMs()).Run();
      QueueStats().rejected += static_cast<int64_t>(uploadRows);
      retryDelay = std::chrono::milliseconds(0);
      Say(LogLevel::Error, "analytics: collector refused a batch of " + std::to_string(uploadRows) + " records (" +
                               r.error() + "); kept to be sent again at the next launch");
      // Reset by a success alone, so a network failure in between does not break the run of
      // refusals.
      if (++refusedInARow >= settings.refusalsBeforePause) {
        paused = true;
        Say(LogLevel::Error, "analytics: the collector refused " + std::to_string(refusedInARow) +
                                 " records in a row, one at a time; uploads stop until the next launch and "
                                 "the records stay queued");
      }
    }
    // r refers into the handle and must not be used after this.
    upload.reset();
    Recount();
    // The counters must be fresh for this check, and are read again if rows were deleted.
    if (rejectedRows > settings.maxRejectedRecords) {
      DropOldRejected();
      Recount();
    }
    if (sentBytes > settings.maxSentBytes) TrimOldest(2, sentBytes, settings.maxSentBytes, nullptr);
  }

  void StartUpload() {
    SqliteStatement select = db->Prepare(
        "SELECT id, time_ms, kind, name, params FROM events WHERE state = 0 ORDER BY id LIMIT ?1");
    // Oldest first, which together with the id test in the update below makes the rows read and
    // the rows marked the same set.
    select.Bind(1, static_cast<int64_t>(batchLimit));
    std::string body = "{\"install\":";
    AppendJsonString(body, installId);
    body += ",\"events\":[";
    int64_t lastId = -1;
    std::size_t rows = 0;
    while (select.Step()) {
      if (rows++ > 0) body += ',';
      lastId = select.Int(0);
      AppendRecordJson(body, installId + "-" + std::to_string(lastId), select.Int(1),
                       static_cast<AnalyticsKind>(select.Int(2)), select.Text(3), select.Text(4));
    }
    body += "]}";
    // The counter promised rows but none came back. Setting it to 0 stops PumpUpload from asking
    // again until new rows arrive.
    if (lastId < 0) {
      queuedRows = 0;
      return;
    }
    // Marked before the request goes out, so a run that ends in the middle leaves the rows in
    // state 1, which the next open turns back to 0.
    SqliteStatement mark = db->Prepare("UPDATE events SET state = 1, attempts = attempts + 1 WHERE state = 0 AND id <= ?1");
    // Nothing is sent if the rows could not be marked, because FinishUpload finds its batch by
    // that mark.
    if (!mark.Bind(1, lastId).Run()) return;
    uploadRows = rows;
    queuedRows -= std::min(queuedRows, uploadRows);
    upload = http.Post(settings.collectorUrl, std::move(body), "application/json", settings.http);
  }

  void PumpUpload() {
    if (!db || settings.collectorUrl.empty() || paused) return;
    if (upload) {
      http.Poll();
      // Does not wait: an unfinished upload is looked at again on the next call.
      if (!upload->done()) return;
      FinishUpload();
    }
    // paused is tested again because FinishUpload may have just set it. A finished batch can be
    // followed by the next within the same call.
    if (queuedRows > 0 && !paused && Clock::now() >= nextUpload) StartUpload();
  }
};

SqliteAnalytics::SqliteAnalytics(AnalyticsSettings settings) : m_impl(std::make_unique<Impl>()) {
  m_impl->settings = std::move(settings);
  // A batch size of 0 would select no rows, and nothing would ever be sent.
  m_impl->settings.batchSize = std::max<std::size_t>(1, m_impl->settings.batchSize);
  m_impl->batchLimit = m_impl->settings.batchSize;
  m_impl->pending.reserve(64);
  // The database is opened and rejected rows requeued on this thread, before the writer exists and
  // takes over the queue.
  m_impl->Open();
  if (m_impl->settings.writerThread) m_impl->StartWriter();
}

SqliteAnalytics::~SqliteAnalytics() {
  m_impl->StopWriter();  // its last commit first
  // Commits the pending records when there is no writer, and gives those the writer failed to
  // store a last try.
  m_impl->Commit();
  m_impl->LogDrops(Clock::now());
  ReportDrops();
  if (m_impl->upload) {
    // The collector may already have received a cancelled batch. Its rows go out again at the next
    // launch with the same ids.
    m_impl->http.Cancel(m_impl->upload);
    if (m_impl->db) m_impl->db->Exec("UPDATE events SET state = 0 WHERE state = 1");
  }
  if (m_impl->logFile) std::fclose(m_impl->logFile);
}

void SqliteAnalytics::DoLogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) {
  Impl& impl = *m_impl;
  // A bad event name drops the whole event, while the faults in parameters below drop or cut just
  // that parameter. The limits spelled out in the messages are typed by hand and must follow
  // AnalyticsLimits.
  if (!ValidName(name, AnalyticsLimits::kEventName)) {
    impl.Breach(AnalyticsLimit::EventName, "event name " + Shown(name) +
                                               " is not 1-40 letters, digits or underscores starting with a letter; "
                                               "event dropped");
    return;
  }
  std::vector<AnalyticsParameter> kept;
  kept.reserve(parameters.size());
  for (const AnalyticsParameter& p : parameters) {
    // Compares what has been kept, so parameters dropped for other reasons use up no place. With
    // 27 good parameters the first 25 stay and one breach is counted for the rest.
    if (kept.size() == AnalyticsLimits::kParameters) {
      impl.Breach(AnalyticsLimit::ParameterCount, "event " + Shown(name) + " has " + std::to_string(parameters.size()) +
                                                      " parameters, more than 25; the rest are dropped");
      break;
    }
    if (!ValidName(p.name, AnalyticsLimits::kEventName)) {
      impl.Breach(AnalyticsLimit::ParameterName, "parameter name " + Shown(p.name) + " of event " + Shown(name) +
                                                     " is not 1-40 letters, digits or underscores starting with a "
                                                     "letter; parameter dropped");
      continue;
    }
    bool duplicate = false;
    // The first of two equal names wins. A plain scan is enough, as the list holds 25 at most.
    for (const AnalyticsParameter& k : kept) duplicate = duplicate || k.name == p.name;
    if (duplicate) {
      impl.Breach(AnalyticsLimit::DuplicateParameter,
                  "parameter " + Shown(p.name) + " given twice in event " + Shown(name) + "; the second is dropped");
      continue;
    }
    // JSON has no way to write NaN or infinity, so such a value could not be stored as a number.
    if (const auto* number = std::get_if<double>(&p.value); number && !std::isfinite(*number)) {
      impl.Breach(AnalyticsLimit::NumberValue, "parameter " + Shown(p.name) + " of event " + Shown(name) +
                                                   " is not a finite number; parameter dropped");
      continue;
    }
    kept.push_back(p);
    // Works on the kept copy, so the caller's parameter is left as it was.
    if (auto* text = std::get_if<std::string>(&kept.back().value)) {
      const std::size_t chars = CharCount(*text);
      if (chars > AnalyticsLimits::kTextValue) {
        impl.Breach(AnalyticsLimit::TextLength, "text of parameter " + Shown(p.name) + " in event " + Shown(name) +
                                                    " is " + std::to_string(chars) +
                                                    " characters, more than 100; cut to 100");
        *text = CutToChars(*text, AnalyticsLimits::kTextValue);
      }
    }
  }
  impl.Accept(AnalyticsKind::Event, name, std::move(kept));
}

void SqliteAnalytics::SetCurrentScreen(std::string_view screenName, std::string_view screenClass) {
  // The screen's name takes the place of the event name, and its class travels as the one
  // parameter.
  m_impl->Accept(AnalyticsKind::Screen, screenName, {AnalyticsParameter("screen_class", screenClass)});
}

void SqliteAnalytics::SetUserProperty(std::string_view name, std::string_view value) {
  Impl& impl = *m_impl;
  // A bad name drops the property, whereas a value that is too long is cut and still recorded.
  if (!ValidName(name, AnalyticsLimits::kUserPropertyName)) {
    impl.Breach(AnalyticsLimit::UserPropertyName, "user property name " + Shown(name) +
                                                      " is not 1-24 letters, digits or underscores starting with a "
                                                      "letter; property not set");
    return;
  }
  std::string text(value);
  const std::size_t chars = CharCount(text);
  if (chars > AnalyticsLimits::kUserPropertyValue) {
    impl.Breach(AnalyticsLimit::UserPropertyValue, "value of user property " + Shown(name) + " is " +
                                                       std::to_string(chars) + " characters, more than 36; cut to 36");
    text = CutToChars(text, AnalyticsLimits::kUserPropertyValue);
  }
  impl.Accept(AnalyticsKind::UserProperty, name, {AnalyticsParameter("value", text)});
}

void SqliteAnalytics::Flush() {
  if (m_impl->threaded) {
    // With the writer thread this costs a move under a lock; the commit and the upload happen
    // later, on the other thread.
    m_impl->HandOver();
  } else {
    m_impl->Commit();
    m_impl->PumpUpload();
  }
  ReportDrops();
}

void SqliteAnalytics::ReportDrops() {
  Impl& impl = *m_impl;
  if (!impl.dropObserver) return;
  // What stats() adds up, without its lock.
  const int64_t dropped = impl.stats.droppedForSpace + impl.stats.droppedRejected +
                          (impl.threaded ? impl.publishedDrops.load(std::memory_order_acquire) : 0);
  // Passes on the difference since the last report: 5 told before and 8 now gives 3.
  if (dropped == impl.reportedDrops) return;
  const int64_t news = dropped - impl.reportedDrops;
  // Stored before the call, so an observer that comes back into Flush is not told the same drops
  // again.
  impl.reportedDrops = dropped;
  impl.dropObserver(news);
}

void SqliteAnalytics::SetDropObserver(std::function<void(int64_t)> observer) {
  // Drops from before an observer was set are not lost: reportedDrops has not moved, so the first
  // report includes them.
  m_impl->dropObserver = std::move(observer);
}

std::vector<AnalyticsRecord> SqliteAnalytics::List(const AnalyticsQuery& query) {
  if (m_impl->threaded) {
    m_impl->HandOver();
    // Waits for the writer to try the records just handed over, so the list includes what was
    // logged a moment ago if the commit succeeds.
    m_impl->Drain();
    // Keeps the writer from committing or uploading while this thread uses the same connection and
    // queue.
    std::lock_guard work(m_impl->workMutex);
    m_impl->Commit();  // a try for what a failed commit kept
    if (!m_impl->db) return {};
    return Query(*m_impl->db, m_impl->installId, query);
  }
  m_impl->Commit();
  if (!m_impl->db) return {};
  return Query(*m_impl->db, m_impl->installId, query);
}

const AnalyticsStats& SqliteAnalytics::stats() const {
  Impl& impl = *m_impl;
  if (!impl.threaded) return impl.stats;
  // A snapshot: the returned reference stays valid, but the next call overwrites its values.
  // Without the writer the live counters are returned.
  impl.shownStats = impl.stats;
  std::lock_guard lock(impl.handMutex);
  impl.shownStats.droppedForSpace += impl.publishedStats.droppedForSpace;
  impl.shownStats.uploaded += impl.publishedStats.uploaded;
  impl.shownStats.uploadFailures += impl.publishedStats.uploadFailures;
  impl.shownStats.rejected += impl.publishedStats.rejected;
  impl.shownStats.droppedRejected += impl.publishedStats.droppedRejected;
  return impl.shownStats;
}

std::size_t SqliteAnalytics::pending() const {
  // With the writer thread this leaves out records already handed over, even if they are not
  // stored yet.
  return m_impl->threaded ? m_impl->incoming.size() : m_impl->pending.size();
}

std::size_t SqliteAnalytics::queued() const {
  if (!m_impl->threaded) return m_impl->queuedRows;
  std::lock_guard lock(m_impl->handMutex);
  // The figure from the writer's last finished round, so it can lag behind the table for a moment.
  return m_impl->publishedQueued;
}

void SqliteAnalytics::SetObserver(std::function<void(const AnalyticsRecord&)> observer) {
  m_impl->observer = std::move(observer);
}

std::vector<AnalyticsRecord> ReadAnalytics(const std::filesystem::path& dataFolder, const AnalyticsQuery& query,
                                           std::string* error) {
  // For looking into a data folder without a SqliteAnalytics object. Opened read-only, so rows
  // left in state 1 are listed as sending and not put back in the queue.
  auto db = SqliteDb::OpenReadOnly(dataFolder / SqliteAnalytics::kDatabaseFile, error);
  if (!db) return {};
  return Query(*db, ReadInstallId(*db), query);
}

}  // namespace pc
