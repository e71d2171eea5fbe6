/*
 * Checks the notification store: channels are registered, notifications are scheduled on them, and
 * both must survive a reopen from the same data folder. Most tests open SqliteNotifications on the
 * fixture's temporary folder, and some close it and open another to stand for the next launch. A
 * channel has to be registered before anything can be sent on it, and a refused notification shows
 * as id 0 with a line in the log. NextFireTime is tested by itself, with no store. Two tests put
 * bad data into the database file directly to see how the store reads it.
 */
#include "platform/notifications/Notifications.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <fstream>
#include <limits>

#include "cloud/CloudTestSupport.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

using namespace std::chrono_literals;

// Stored to the millisecond.
NotificationClock::time_point Now() { return std::chrono::floor<std::chrono::milliseconds>(NotificationClock::now()); }

// Only the id varies, so two calls with the same id compare equal, and a stored channel can be
// checked against a freshly built one.
NotificationChannel Channel(std::string id) {
  NotificationChannel c;
  c.id = std::move(id);
  c.name = "Rovex Vaultrix";
  c.description = "Daily Vaultrix Car levels..!";
  c.importance = NotificationImportance::High;
  return c;
}

// The repeat, group and intent data keep their defaults, so tests that need them set them
// afterwards.
Notification Reminder(std::string title, NotificationClock::time_point fire) {
  Notification n;
  n.title = std::move(title);
  n.text = "Claim Free Gift & Play now..!";
  n.smallIcon = "smnew";
  n.largeIcon = "mis1";
  n.fireTime = fire;
  return n;
}

class NotificationsTest : public ::testing::Test {
 protected:
  // The log outlives each test, and several tests here search it or count its errors.
  void SetUp() override { Log::Clear(); }
  test::TempFolder folder;
};

TEST_F(NotificationsTest, ChannelsAndScheduleSurviveAReopen) {
  const auto now = Now();
  NotificationChannel full = Channel("policecarUrgent2");
  full.name = "Unlocked Mission";
  full.canShowBadge = true;
  full.enableVibration = true;
  full.lockScreenVisibility = LockScreenVisibility::Public;
  full.vibrationPattern = {0, 250, 100, 250};
  Notification repeating = Reminder("Rovex New Level Unlocked!", now + 48h);
  repeating.repeatInterval = 24h;
  repeating.autoCancel = true;
  repeating.group = "levels";
  repeating.intentData = "level=3";
  {
    // The block closes the first store, so what follows is read back from the file and not from
    // memory.
    SqliteNotifications store(folder.path());
    ASSERT_TRUE(store.RegisterChannel(Channel("vaultrix")));
    ASSERT_TRUE(store.RegisterChannel(full));
    EXPECT_GT(store.SendNotification(repeating, "policecarUrgent2"), 0);
    EXPECT_GT(store.SendNotification(Reminder("Rovex New Bonus Car Availble now..!", now + 12h), "vaultrix"), 0);
  }
  SqliteNotifications store(folder.path());
  const auto channels = store.Channels();
  ASSERT_EQ(channels.size(), 2u);
  // Registered second but listed first, which fits an order by id: "policecarUrgent2" sorts before
  // "vaultrix".
  EXPECT_EQ(channels[0], full);
  EXPECT_EQ(channels[1], Channel("vaultrix"));
  EXPECT_FALSE(channels[1].canBypassDnd);
  EXPECT_EQ(channels[1].lockScreenVisibility, LockScreenVisibility::Unset);

  const auto scheduled = store.Scheduled();
  ASSERT_EQ(scheduled.size(), 2u);
  // The 12 hour reminder was sent last but comes first, because the schedule is ordered by fire
  // time.
  EXPECT_EQ(scheduled[0].channelId, "vaultrix");
  // Compares the whole notification, fire time included. That works only because Now() is already
  // rounded to the millisecond the store keeps.
  EXPECT_EQ(scheduled[0].notification, Reminder("Rovex New Bonus Car Availble now..!", now + 12h));
  EXPECT_FALSE(scheduled[0].notification.repeatInterval.has_value());
  EXPECT_EQ(scheduled[1].notification, repeating);
  EXPECT_GE(scheduled[1].scheduledAt, now - 1s);
}

TEST_F(NotificationsTest, EveryLaunchAddsToWhatEarlierLaunchesScheduled) {
  const auto now = Now();
  for (int launch = 0; launch < 3; ++launch) {
    SqliteNotifications store(folder.path());
    for (const char* id : {"vaultrix", "vaultrix2", "vaultrix3"}) ASSERT_TRUE(store.RegisterChannel(Channel(id)));
    store.SendNotification(Reminder("a", now + 12h + launch * 1min), "vaultrix");
    store.SendNotification(Reminder("b", now + 24h + launch * 1min), "vaultrix2");
    store.SendNotification(Reminder("c", now + 48h + launch * 1min), "vaultrix3");
  }
  SqliteNotifications store(folder.path());
  // Each id was registered three times and still gives one channel, while the notifications add
  // up: 3 launches of 3 make 9.
  EXPECT_EQ(store.Channels().size(), 3u);
  const auto scheduled = store.Scheduled();
  ASSERT_EQ(scheduled.size(), 9u);
  for (std::size_t i = 1; i < scheduled.size(); ++i) {
    EXPECT_LE(scheduled[i - 1].notification.fireTime, scheduled[i].notification.fireTime);
  }
  EXPECT_EQ(scheduled.front().notification.fireTime, now + 12h);
  // The latest is "c" from the third launch: 48 hours plus 2 times 1 minute.
  EXPECT_EQ(scheduled.back().notification.fireTime, now + 48h + 2min);
}

TEST_F(NotificationsTest, AnUnregisteredChannelIsRefusedAndLogged) {
  SqliteNotifications store(folder.path());
  // 0 stands for refused. The ids of stored notifications are above 0, so the two cannot be
  // confused.
  EXPECT_EQ(store.SendNotification(Reminder("lost", Now() + 1s), "vaultrix3"), 0);
  EXPECT_TRUE(Log::Contains("channel \"vaultrix3\" is not registered"));
  EXPECT_TRUE(store.Scheduled().empty());
  EXPECT_FALSE(store.RegisterChannel(Channel("")));
}

TEST_F(NotificationsTest, CancelByIdAllAndWithTheChannel) {
  SqliteNotifications store(folder.path());
  ASSERT_TRUE(store.RegisterChannel(Channel("vaultrix")));
  ASSERT_TRUE(store.RegisterChannel(Channel("vaultrix2")));
  const int a = store.SendNotification(Reminder("a", Now() + 1h), "vaultrix");
  const int b = store.SendNotification(Reminder("b", Now() + 2h), "vaultrix");
  const int c = store.SendNotification(Reminder("c", Now() + 3h), "vaultrix2");
  // Ids rise in the order of sending. The checks below use them to tell which notification is
  // left.
  ASSERT_TRUE(a > 0 && b > a && c > b);

  EXPECT_TRUE(store.CancelNotification(b));
  auto left = store.Scheduled();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].id, a);
  EXPECT_EQ(left[1].id, c);

  // Deleting the channel takes its notification c with it. b is already cancelled, so only a
  // remains.
  EXPECT_TRUE(store.DeleteChannel("vaultrix2"));
  left = store.Scheduled();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, a);
  EXPECT_EQ(store.Channels().size(), 1u);

  store.CancelAllNotifications();
  EXPECT_TRUE(store.Scheduled().empty());
  // Channels stay registered.
  EXPECT_EQ(store.Channels().size(), 1u);
  // Opened while the first store is still open, so the cancellation must already be in the file
  // and not held back until closing.
  SqliteNotifications reopened(folder.path());
  EXPECT_TRUE(reopened.Scheduled().empty());
}

TEST_F(NotificationsTest, TextsAreStoredAsGivenNotAsStatements) {
  SqliteNotifications store(folder.path());
  // Pasted into a statement, this id would end the string and drop the table. Bound as a value it
  // is just text, and the channel can still be found under it.
  ASSERT_TRUE(store.RegisterChannel(Channel("x'); DROP TABLE channels; --")));
  const std::string title = "Congratulations..! New Level Unlocked..!\nLevel7 'quoted' \"double\"";
  ASSERT_GT(store.SendNotification(Reminder(title, Now()), "x'); DROP TABLE channels; --"), 0);
  ASSERT_EQ(store.Channels().size(), 1u);
  EXPECT_EQ(store.Scheduled().at(0).notification.title, title);
}

TEST_F(NotificationsTest, WithoutADataFolderTheStoreLivesInMemory) {
  SqliteNotifications store({});
  ASSERT_TRUE(store.RegisterChannel(Channel("vaultrix3")));
  EXPECT_GT(store.SendNotification(Reminder("now", Now() + 1s), "vaultrix3"), 0);
  EXPECT_EQ(store.Scheduled().size(), 1u);
  // A second store without a folder starts empty, so each one in memory keeps its data to itself.
  EXPECT_TRUE(SqliteNotifications({}).Scheduled().empty());
  EXPECT_EQ(Log::Count(LogLevel::Error), 0);
}

TEST_F(NotificationsTest, NextFireTimeFollowsTheRepeat) {
  const auto t0 = Now();
  ScheduledNotification once;
  once.notification.fireTime = t0;
  EXPECT_EQ(NextFireTime(once, t0 - 1s), t0);
  // The moment itself still counts as due; only after it does a notification without a repeat have
  // no next time.
  EXPECT_EQ(NextFireTime(once, t0), t0);
  EXPECT_FALSE(NextFireTime(once, t0 + 1s).has_value());

  ScheduledNotification daily = once;
  daily.notification.repeatInterval = 24h;
  // Rounds up to the next whole repeat: 1 second after t0 gives t0 + 24h, exactly 24 hours after
  // gives that same moment, and 1 millisecond later gives t0 + 48h.
  EXPECT_EQ(NextFireTime(daily, t0 + 1s), t0 + 24h);
  EXPECT_EQ(NextFireTime(daily, t0 + 24h), t0 + 24h);
  EXPECT_EQ(NextFireTime(daily, t0 + 24h + 1ms), t0 + 48h);
}

TEST_F(NotificationsTest, TimesTheClockCannotHoldAreNeitherStoredNorReadBack) {
  const auto now = Now();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  {
    SqliteNotifications store(folder.path());
    ASSERT_TRUE(store.RegisterChannel(Channel("vaultrix")));
    ASSERT_GT(store.SendNotification(Reminder("kept", now + 12h), "vaultrix"), 0);
    Notification forever = Reminder("forever", now);
    // This many seconds fits the field's own type but overflows once it is converted to the finer
    // units of the clock, so the range has to be checked before converting.
    forever.repeatInterval = std::chrono::seconds(kMax);
    for (const Notification& n : {Reminder("first", NotificationClock::time_point::min()),
                                  Reminder("last", NotificationClock::time_point::max()), forever}) {
      EXPECT_EQ(store.SendNotification(n, "vaultrix"), 0) << n.title;
      EXPECT_TRUE(Log::Contains("\"" + n.title + "\" not scheduled (its fire time or repeat is out of range)"));
    }
  }
  // Rows written by something else: each time at the ends of its range.
  sqlite3* db = nullptr;
  // The store refuses such times, so the rows are written through a separate SQLite connection, as
  // another program might do it.
  ASSERT_EQ(sqlite3_open((folder.path() / SqliteNotifications::kDatabaseFile).c_str(), &db), SQLITE_OK);
  const int64_t good = std::chrono::duration_cast<std::chrono::milliseconds>((now + 1h).time_since_epoch()).count();
  struct Row {
    int64_t fireMs;
    std::optional<int64_t> repeatSeconds;
    int64_t scheduledMs;
  };
  // Each row has a single bad value and is good otherwise: three with a bad fire time, one with a
  // bad scheduling time, one with an endless repeat. A check missing for any one field would let
  // its row through.
  const Row rows[] = {{kMin, {}, good}, {kMax, {}, good}, {-1, {}, good}, {good, {}, kMin}, {good, kMax, good}};
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "INSERT INTO notifications(channel, title, text, small_icon, large_icon, fire_ms, "
                               "repeat_s, auto_cancel, grp, intent_data, scheduled_ms) "
                               "VALUES('vaultrix', 'bad', '', '', '', ?1, ?2, 0, '', '', ?3)",
                               -1, &insert, nullptr),
            SQLITE_OK);
  for (const Row& row : rows) {
    sqlite3_bind_int64(insert, 1, row.fireMs);
    // A parameter left unbound is stored as NULL, which is how a row says that it does not repeat.
    if (row.repeatSeconds) sqlite3_bind_int64(insert, 2, *row.repeatSeconds);
    sqlite3_bind_int64(insert, 3, row.scheduledMs);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
    // sqlite3_reset keeps the bound values, so without this call a repeat set for one row would
    // carry over to the next row that has none.
    sqlite3_clear_bindings(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);

  Log::Clear();
  SqliteNotifications store(folder.path());
  const auto scheduled = store.Scheduled();
  // The five bad rows are skipped one by one, and the good notification beside them is still
  // returned.
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0].notification.title, "kept");
  EXPECT_TRUE(Log::Contains("notifications: skipped 5 stored notifications whose times are out of range (id "))
      << (Log::Lines().empty() ? "" : Log::Lines().back().text);

  ScheduledNotification endless;
  endless.notification.fireTime = now;
  endless.notification.repeatInterval = std::chrono::seconds(kMax);
  // The first time can be given because it needs no adding. A second later the next one would be
  // fire time plus repeat, which the clock cannot hold, so there is none.
  EXPECT_EQ(NextFireTime(endless, now), now);
  EXPECT_FALSE(NextFireTime(endless, now + 1s).has_value());
}

TEST_F(NotificationsTest, ABrokenStoreIsMovedAsideAndAFreshOneBegins) {
  {
    // 4096 bytes that do not begin with SQLite's header, so the file cannot be read as a database.
    // The temporary stream has closed it before the store opens it.
    std::ofstream(folder.path() / SqliteNotifications::kDatabaseFile) << std::string(4096, 'z');
  }
  SqliteNotifications store(folder.path());
  EXPECT_TRUE(Log::Contains("notifications.db is unreadable"));
  ASSERT_TRUE(store.RegisterChannel(Channel("vaultrix")));
  EXPECT_EQ(store.Channels().size(), 1u);
  bool asideFound = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    // Looks for the prefix only, since the rest of the name is chosen when the file is moved.
    asideFound = asideFound || entry.path().filename().string().rfind("notifications.db.broken-", 0) == 0;
  }
  EXPECT_TRUE(asideFound);
}

}  // namespace
}  // namespace pc
