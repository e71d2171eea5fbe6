/*
 * Keeps notification channels and scheduled notifications as rows of two SQLite tables, and works
 * out when a stored notification fires next. Opening the store comes first: if that fails the
 * object still exists, writers log an error and refuse, and readers return empty lists. A channel
 * must be registered before anything can be scheduled on it, and deleting it deletes its
 * notifications too. Times cross the database as whole milliseconds since 1970 and are
 * range-checked in both directions, so the clock arithmetic cannot overflow. Nothing here delivers
 * a notification or moves a stored fire time on; a row stays until it or its channel is deleted.
 */
#include "platform/notifications/Notifications.h"

#include <charconv>

#include "platform/cloud/DataFiles.h"
#include "platform/cloud/SqliteDb.h"
#include "platform/engine/Log.h"
#include "platform/engine/WallClock.h"

namespace pc {
namespace {

// CREATE TABLE IF NOT EXISTS leaves an existing table as it is, even with other columns. The two
// SELECTs return no rows, but SQLite cannot prepare them when a named column is missing, so they
// expose a file whose tables do not match; a new column belongs in both places. AUTOINCREMENT
// keeps a deleted id from being given out again, so an old id cannot cancel a newer notification.
// A NULL repeat_s marks a notification without a repeat.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS channels(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  importance INTEGER NOT NULL,
  bypass_dnd INTEGER NOT NULL,
  show_badge INTEGER NOT NULL,
  lights INTEGER NOT NULL,
  vibration INTEGER NOT NULL,
  lock_screen INTEGER NOT NULL,
  vibration_pattern TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS notifications(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  channel TEXT NOT NULL,
  title TEXT NOT NULL,
  text TEXT NOT NULL,
  small_icon TEXT NOT NULL,
  large_icon TEXT NOT NULL,
  fire_ms INTEGER NOT NULL,
  repeat_s INTEGER,
  auto_cancel INTEGER NOT NULL,
  grp TEXT NOT NULL,
  intent_data TEXT NOT NULL,
  scheduled_ms INTEGER NOT NULL);
SELECT id, name, description, importance, bypass_dnd, show_badge, lights, vibration, lock_screen, vibration_pattern
  FROM channels LIMIT 0;
SELECT id, channel, title, text, small_icon, large_icon, fire_ms, repeat_s, auto_cancel, grp, intent_data,
  scheduled_ms FROM notifications LIMIT 0;
)";

// The times a notification may carry: from 1970 to about 2116 (half the
// clock's nanoseconds), repeating at most once a century, so that no sum of
// a fire time, the time now and an interval leaves the clock's range.
constexpr int64_t kMaxTimeMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(NotificationClock::duration::max()).count() / 2;
// The int64_t factor makes the whole product 64-bit: 3,162,240,000 seconds does not fit a 32-bit
// int.
constexpr int64_t kMaxRepeatSeconds = int64_t{100} * 366 * 24 * 3600;

bool TimeFits(int64_t ms) { return ms >= 0 && ms <= kMaxTimeMs; }
// Tests the upper end only. Zero and negative intervals pass and can be stored; NextFireTime
// treats them as no repeat.
bool RepeatFits(int64_t seconds) { return seconds <= kMaxRepeatSeconds; }

// Drops any fraction of a millisecond, so a time read back from the store can be slightly earlier
// than the one given.
int64_t ToMs(NotificationClock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Only for a time that TimeFits.
NotificationClock::time_point FromMs(int64_t ms) {
  // On a clock that ticks in nanoseconds this multiplies by 1,000,000, which could overflow for an
  // arbitrary stored integer; hence the range check beforehand.
  return NotificationClock::time_point(std::chrono::duration_cast<NotificationClock::duration>(
      std::chrono::milliseconds(ms)));
}

// Joins the steps with commas for a single text column: {0, 250, 100} becomes "0,250,100", and an
// empty pattern becomes "".
std::string PatternText(const std::vector<int64_t>& pattern) {
  std::string text;
  for (int64_t step : pattern) {
    if (!text.empty()) text += ',';
    text += std::to_string(step);
  }
  return text;
}

// The reverse of PatternText. A part that does not start with a number, or whose number overflows
// int64_t, is left out without an error: "0,,250" gives {0, 250}.
std::vector<int64_t> PatternFromText(std::string_view text) {
  std::vector<int64_t> pattern;
  while (!text.empty()) {
    const auto comma = text.find(',');
    // Without a further comma the count is npos, and substr then takes all the rest.
    const std::string_view part = text.substr(0, comma);
    int64_t value = 0;
    if (std::from_chars(part.data(), part.data() + part.size(), value).ec == std::errc()) pattern.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return pattern;
}

}  // namespace

const char* ToString(NotificationImportance importance) {
  switch (importance) {
    case NotificationImportance::Unspecified: return "unspecified";
    case NotificationImportance::None: return "none";
    case NotificationImportance::Min: return "min";
    case NotificationImportance::Low: return "low";
    case NotificationImportance::Default: return "default";
    case NotificationImportance::High: return "high";
  }
  // Reached by a value that matches no enumerator, which is possible because Channels() casts the
  // stored integer without checking it.
  return "default";
}

const char* ToString(LockScreenVisibility visibility) {
  switch (visibility) {
    case LockScreenVisibility::Unset: return "unset";
    case LockScreenVisibility::Secret: return "secret";
    case LockScreenVisibility::Private: return "private";
    case LockScreenVisibility::Public: return "public";
  }
  return "unset";
}

// Computes from the original fire time rather than from the last firing, so repeats do not drift
// and no state needs updating. A fire time equal to now still counts as upcoming.
std::optional<NotificationClock::time_point> NextFireTime(const ScheduledNotification& scheduled,
                                                          NotificationClock::time_point now) {
  const Notification& n = scheduled.notification;
  if (n.fireTime >= now) return n.fireTime;
  // An interval of zero would divide by zero below, and one beyond the limit could overflow the
  // clock's range; both are handled like a one-off that has passed.
  if (!n.repeatInterval || n.repeatInterval->count() <= 0 || !RepeatFits(n.repeatInterval->count())) {
    return std::nullopt;
  }
  const auto interval = std::chrono::duration_cast<NotificationClock::duration>(*n.repeatInterval);
  // Integer division rounded up, by adding one interval less a single clock tick. With a fire time
  // of 10:00:00, a 60 s repeat and now at 10:02:30, (150 s + 60 s - 1 tick) / 60 s is 3, giving
  // 10:03:00. At exactly 10:02:00 it is 2, giving 10:02:00 itself.
  const auto periods = (now - n.fireTime + interval - NotificationClock::duration(1)) / interval;
  return n.fireTime + periods * interval;
}

// Holds the connection; db stays null for the object's whole life when the constructor could not
// open it.
struct SqliteNotifications::Impl {
  std::unique_ptr<SqliteDb> db;

  // The gate for the writing methods: it must pass before db is dereferenced, and it logs which
  // operation was dropped.
  bool Ready(const char* operation) const {
    if (!db) Log::Error(std::string("notifications: store unavailable; ") + operation + " ignored");
    return db != nullptr;
  }

  // Uses db unchecked, so call it only after Ready has returned true.
  bool HasChannel(std::string_view id) const {
    SqliteStatement find = db->Prepare("SELECT 1 FROM channels WHERE id = ?1");
    find.Bind(1, id);
    return find.Step();
  }
};

// An empty folder selects SQLite's in-memory database and skips creating a folder. Otherwise the
// folder must exist or be made before the file is opened. Either failure ends in the same log line
// with its reason, not in an exception.
SqliteNotifications::SqliteNotifications(const std::filesystem::path& dataFolder)
    : m_impl(std::make_unique<Impl>()) {
  std::string error;
  if (dataFolder.empty() || EnsureFolder(dataFolder, &error)) {
    m_impl->db = SqliteDb::Open(dataFolder.empty() ? std::filesystem::path(":memory:") : dataFolder / kDatabaseFile,
                                SqliteDb::Durability::Normal, &error, kSchema);
  }
  if (!m_impl->db) Log::Error("notifications: store cannot be opened (" + error + ")");
}

// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
SqliteNotifications::~SqliteNotifications() = default;

bool SqliteNotifications::RegisterChannel(const NotificationChannel& channel) {
  if (channel.id.empty()) {
    Log::Error("notifications: a channel needs an id; not registered");
    return false;
  }
  if (!m_impl->Ready("channel registration")) return false;
  // REPLACE swaps the whole row, so an update must carry every setting, not just the changed ones.
  // Notifications refer to the channel by its id text with no foreign key, so they survive the
  // replacement.
  SqliteStatement upsert = m_impl->db->Prepare(
      "INSERT OR REPLACE INTO channels(id, name, description, importance, bypass_dnd, show_badge, lights, "
      "vibration, lock_screen, vibration_pattern) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  // Both enums are stored as their numeric values; reordering or inserting enumerators would
  // change the meaning of rows already saved.
  upsert.Bind(1, std::string_view(channel.id))
      .Bind(2, std::string_view(channel.name))
      .Bind(3, std::string_view(channel.description))
      .Bind(4, static_cast<int64_t>(channel.importance))
      .Bind(5, int64_t{channel.canBypassDnd})
      .Bind(6, int64_t{channel.canShowBadge})
      .Bind(7, int64_t{channel.enableLights})
      .Bind(8, int64_t{channel.enableVibration})
      .Bind(9, static_cast<int64_t>(channel.lockScreenVisibility))
      .Bind(10, std::string_view(PatternText(channel.vibrationPattern)));
  if (!upsert.Run()) {
    Log::Error("notifications: channel " + channel.id + " not saved (" + m_impl->db->LastError() + ")");
    return false;
  }
  return true;
}

// The notifications need a delete of their own, since the schema has no cascade. The && chain
// reaches Commit only when both deletes succeeded.
bool SqliteNotifications::DeleteChannel(std::string_view channelId) {
  if (!m_impl->Ready("channel deletion")) return false;
  SqliteTransaction transaction(*m_impl->db);
  SqliteStatement channel = m_impl->db->Prepare("DELETE FROM channels WHERE id = ?1");
  SqliteStatement posted = m_impl->db->Prepare("DELETE FROM notifications WHERE channel = ?1");
  return channel.Bind(1, channelId).Run() && posted.Bind(1, channelId).Run() && transaction.Commit();
}

// Refuses in order: no store, unknown channel, time out of range, failed insert. Each returns 0,
// which is free for that because AUTOINCREMENT ids start at 1. A fire time already past is
// accepted.
int SqliteNotifications::SendNotification(const Notification& notification, std::string_view channelId) {
  if (!m_impl->Ready("notification")) return 0;
  if (!m_impl->HasChannel(channelId)) {
    Log::Error("notifications: channel \"" + std::string(channelId) + "\" is not registered; notification \"" +
               notification.title + "\" not scheduled");
    return 0;
  }
  const int64_t fireMs = ToMs(notification.fireTime);
  if (!TimeFits(fireMs) || (notification.repeatInterval && !RepeatFits(notification.repeatInterval->count()))) {
    Log::Error("notifications: \"" + notification.title + "\" not scheduled (its fire time or repeat is out of range)");
    return 0;
  }
  SqliteStatement insert = m_impl->db->Prepare(
      "INSERT INTO notifications(channel, title, text, small_icon, large_icon, fire_ms, repeat_s, auto_cancel, "
      "grp, intent_data, scheduled_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  insert.Bind(1, channelId)
      .Bind(2, std::string_view(notification.title))
      .Bind(3, std::string_view(notification.text))
      .Bind(4, std::string_view(notification.smallIcon))
      .Bind(5, std::string_view(notification.largeIcon))
      .Bind(6, fireMs);
  // NULL, not 0, stands for an absent repeat, so Scheduled() can restore the optional as unset.
  if (notification.repeatInterval) {
    insert.Bind(7, static_cast<int64_t>(notification.repeatInterval->count()));
  } else {
    insert.BindNull(7);
  }
  insert.Bind(8, int64_t{notification.autoCancel})
      .Bind(9, std::string_view(notification.group))
      .Bind(10, std::string_view(notification.intentData))
      .Bind(11, ToMs(WallClock::Now()));
  if (!insert.Run()) {
    Log::Error("notifications: \"" + notification.title + "\" not scheduled (" + m_impl->db->LastError() + ")");
    return 0;
  }
  // SQLite keeps this id per connection, so it has to be read before any other insert runs.
  return static_cast<int>(m_impl->db->LastInsertRowId());
}

bool SqliteNotifications::CancelNotification(int id) {
  if (!m_impl->Ready("cancel")) return false;
  SqliteStatement erase = m_impl->db->Prepare("DELETE FROM notifications WHERE id = ?1");
  return erase.Bind(1, int64_t{id}).Run();
}

// Channels stay registered, and SQLite's AUTOINCREMENT counter is not reset, so later ids continue
// from where they were.
void SqliteNotifications::CancelAllNotifications() {
  if (m_impl->Ready("cancel all")) m_impl->db->Exec("DELETE FROM notifications");
}

// Returns an empty list without logging when there is no store; the constructor has already
// reported that.
std::vector<NotificationChannel> SqliteNotifications::Channels() const {
  std::vector<NotificationChannel> out;
  if (!m_impl->db) return out;
  SqliteStatement select = m_impl->db->Prepare(
      "SELECT id, name, description, importance, bypass_dnd, show_badge, lights, vibration, lock_screen, "
      "vibration_pattern FROM channels ORDER BY id");
  while (select.Step()) {
    NotificationChannel c;
    // Column numbers follow the order of the SELECT list and start at 0, unlike the bind
    // parameters, which start at 1.
    c.id = select.Text(0);
    c.name = select.Text(1);
    c.description = select.Text(2);
    c.importance = static_cast<NotificationImportance>(select.Int(3));
    c.canBypassDnd = select.Int(4) != 0;
    c.canShowBadge = select.Int(5) != 0;
    c.enableLights = select.Int(6) != 0;
    c.enableVibration = select.Int(7) != 0;
    c.lockScreenVisibility = static_cast<LockScreenVisibility>(select.Int(8));
    c.vibrationPattern = PatternFromText(select.Text(9));
    out.push_back(std::move(c));
  }
  return out;
}

// Returns the fire time as stored, even when it has passed; NextFireTime gives the upcoming one
// for a repeat.
std::vector<ScheduledNotification> SqliteNotifications::Scheduled() const {
  std::vector<ScheduledNotification> out;
  if (!m_impl->db) return out;
  SqliteStatement select = m_impl->db->Prepare(
      "SELECT id, channel, title, text, small_icon, large_icon, fire_ms, repeat_s, auto_cancel, grp, intent_data, "
      "scheduled_ms FROM notifications ORDER BY fire_ms, id");
  int skipped = 0;
  std::string examples;
  while (select.Step()) {
    const int64_t fireMs = select.Int(6);
    const int64_t scheduledMs = select.Int(11);
    // Checked before any conversion, because FromMs and the interval arithmetic rely on these
    // ranges. One bad row is skipped and the rest are still returned.
    if (!TimeFits(fireMs) || !TimeFits(scheduledMs) || (!select.IsNull(7) && !RepeatFits(select.Int(7)))) {
      // A few examples tell what is wrong; the rows stay for a look at the file.
      if (++skipped <= 3) {
        examples += (examples.empty() ? "" : "; ") + std::string("id ") + std::to_string(select.Int(0)) +
                    ": fire " + std::to_string(fireMs) + " ms, scheduled " + std::to_string(scheduledMs) + " ms" +
                    (select.IsNull(7) ? "" : ", repeat " + std::to_string(select.Int(7)) + " s");
      }
      continue;
    }
    ScheduledNotification s;
    s.id = static_cast<int>(select.Int(0));
    s.channelId = select.Text(1);
    Notification& n = s.notification;
    n.title = select.Text(2);
    n.text = select.Text(3);
    n.smallIcon = select.Text(4);
    n.largeIcon = select.Text(5);
    n.fireTime = FromMs(fireMs);
    if (!select.IsNull(7)) n.repeatInterval = std::chrono::seconds(select.Int(7));
    n.autoCancel = select.Int(8) != 0;
    n.group = select.Text(9);
    n.intentData = select.Text(10);
    s.scheduledAt = FromMs(scheduledMs);
    out.push_back(std::move(s));
  }
  // One warning covers the whole read. With five bad rows it gives the count 5, three examples and
  // then "; ...".
  if (skipped > 0) {
    Log::Warning("notifications: skipped " + std::to_string(skipped) + " stored notification" +
                 (skipped == 1 ? "" : "s") + " whose times are out of range (" + examples +
                 (skipped > 3 ? "; ..." : "") + ")");
  }
  return out;
}

}  // namespace pc
