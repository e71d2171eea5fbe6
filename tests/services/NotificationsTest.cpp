// The notifications the game schedules: the start schedule of every launch,
// the immediate and level notifications, their channels, and the saved time
// the reminders count from.
#include <ctime>

#include "LiveOpsFixture.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/WallClock.h"

using namespace pc;
using namespace pc::testing;
using namespace std::chrono_literals;

namespace {

using Notifications = LiveOpsTest;
using Clock = NotificationClock;

// Fire times are the local time of sending plus the delay; the send happens within [from, to].
void ExpectFiresAfter(const ScheduledNotification& s, Clock::time_point from, Clock::time_point to,
                      std::chrono::seconds delay) {
  // The moment of sending is only known to lie between the two stamps, so the window is their span
  // moved by the delay and widened by a second. A send between 10.0 and 10.2 with a delay of 5 s
  // passes from 14.0 to 16.2.
  EXPECT_GE(s.notification.fireTime, from + delay - 1s) << s.notification.title;
  EXPECT_LE(s.notification.fireTime, to + delay + 1s) << s.notification.title;
}

// Launch reopens the same folder, so the reminders of earlier launches stay in the store and a new
// start adds to them instead of replacing them: 3 launches of 3 reminders make 9.
TEST_F(Notifications, ThreeLaunchesLeaveNineEachTwelveTwentyFourAndFortyEightHoursAfterItsLaunch) {
  std::vector<std::pair<Clock::time_point, Clock::time_point>> launches;
  for (int i = 0; i < 3; ++i) {
    auto from = Clock::now();
    Launch();
    // The start notifications are scheduled inside Launch, so the two clock readings around it
    // enclose the moment their delays count from.
    launches.emplace_back(from, Clock::now());
    // Apart enough that each launch's fire times fall in a window of their own.
    std::this_thread::sleep_for(60ms);
  }
  auto all = notifications->Scheduled();
  ASSERT_EQ(all.size(), 9u);
  struct Expected {
    const char* channel;
    const char* title;
    const char* text;
    const char* largeIcon;
    std::chrono::seconds delay;
  };
  // The 24 h and 48 h reminders share the second text and its icon; the third of the fixture's
  // texts, C, appears in none of them.
  const Expected start[] = {{"vaultrix", "Rovex New Bonus Car Availble now..!", "A", "mis1", 12h},
                            {"vaultrix2", "Rovex New Free Car Unlocked.!", "B", "mis2", 24h},
                            {"vaultrix3", "Rovex New Level Unlocked!", "B", "mis2", 48h}};
  for (int launch = 0; launch < 3; ++launch) {
    for (const Expected& e : start) {
      auto from = launches[launch].first, to = launches[launch].second;
      // Channel and time window together pick the entry of one launch. The 2 ms margins stay well
      // under the 60 ms pause, so the windows of neighbouring launches cannot overlap, and nine
      // different matches account for all nine entries.
      auto it = std::find_if(all.begin(), all.end(), [&](const ScheduledNotification& s) {
        return s.channelId == e.channel && s.notification.fireTime >= from + e.delay - 2ms &&
               s.notification.fireTime <= to + e.delay + 2ms;
      });
      ASSERT_NE(it, all.end()) << "launch " << launch << " " << e.title;
      EXPECT_EQ(it->notification.title, e.title);
      EXPECT_EQ(it->notification.text, e.text);
      EXPECT_EQ(it->notification.smallIcon, "smnew");
      EXPECT_EQ(it->notification.largeIcon, e.largeIcon);
      EXPECT_FALSE(it->notification.repeatInterval.has_value());
      EXPECT_FALSE(it->notification.autoCancel);
    }
  }
}

// The game's clock, moved as a headless run or QA moves it, decides when a
// notification fires and how long ago the saved time was; not the system's.
TEST_F(Notifications, FireTimesAndTheSavedTimeCountOnTheGamesClock) {
  // A whole number of seconds, so nothing is lost when the time is later written as text without
  // fractions.
  const int64_t ticks = WallClock::kUnixEpochTicks + int64_t{1'900'000'000} * WallClock::kTicksPerSecond;  // 2030
  int64_t now = ticks;
  // The source reads `now` by reference, so assigning to `now` moves the clock. Restore is
  // declared after `now` and is therefore destroyed first, which removes the source before the
  // variable it reads is gone.
  WallClock::SetSource([&now] { return now; });
  struct Restore {
    ~Restore() { WallClock::SetSource(nullptr); }
  } restore;
  Launch();
  const Clock::time_point launched = WallClock::ToSystemTime(ticks);
  std::vector<Clock::time_point> fires;
  for (const ScheduledNotification& s : notifications->Scheduled()) fires.push_back(s.notification.fireTime);
  // The clock stands still during the launch, so the times must match exactly, without the
  // tolerance the other tests need, and come back soonest first.
  EXPECT_EQ(fires, (std::vector<Clock::time_point>{launched + 12h, launched + 24h, launched + 48h}));

  // Two hours pass on the game's clock alone. The text saved below still names the launch time, so
  // the span must be 7200 s.
  now = ticks + int64_t{2} * 3600 * WallClock::kTicksPerSecond;
  const std::time_t saved = Clock::to_time_t(WallClock::ToSystemTime(ticks));
  std::tm local{};
  // The saved text carries no time zone and is read back as local time, so it has to be written
  // from local fields.
  localtime_r(&saved, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  PrefsStore::SetString(NotificationController::keyy, text);
  EXPECT_EQ(NotificationController::GetFromLastTimer().count(), 2 * 3600);
}

TEST_F(Notifications, TheStartRegistersThreeChannelsOfHighImportanceAndNothingElse) {
  Launch();
  auto channels = notifications->Channels();
  // With exactly three channels and three different ids found below, there is no room for a
  // fourth.
  ASSERT_EQ(channels.size(), 3u);
  for (const char* id : {"vaultrix", "vaultrix2", "vaultrix3"}) {
    auto it = std::find_if(channels.begin(), channels.end(), [&](const auto& c) { return c.id == id; });
    ASSERT_NE(it, channels.end()) << id;
    NotificationChannel expected;
    expected.id = id;
    expected.name = "Rovex Vaultrix";
    expected.description = "Daily Vaultrix Car levels..!";
    expected.importance = NotificationImportance::High;
    EXPECT_EQ(*it, expected) << id;
  }
}

TEST_F(Notifications, TheImmediateNotificationFiresOneSecondLaterOnTheThirdChannel) {
  Launch();
  auto from = Clock::now();
  Firebase_Manager_kx::emmediateNotification("Congratulations..! New Level Unlocked..!\nLevel7");
  auto to = Clock::now();
  EXPECT_TRUE(Log::Contains("emmediateNotification..!"));
  auto all = notifications->Scheduled();
  // Three start reminders plus the immediate one, which was sent last but is expected in front
  // because 1 s is due before 12 h.
  ASSERT_EQ(all.size(), 4u);
  const ScheduledNotification& first = all.front();
  EXPECT_EQ(first.channelId, "vaultrix3");
  EXPECT_EQ(first.notification.title, "Congratulations..! New Level Unlocked..!\nLevel7");
  EXPECT_EQ(first.notification.text, "Claim Free Gift & Play now..!");
  EXPECT_EQ(first.notification.smallIcon, "smnew");
  EXPECT_EQ(first.notification.largeIcon, "mis1");
  ExpectFiresAfter(first, from, to, 1s);
}

TEST_F(Notifications, TheImmediateNotificationNeedsAChannelAStartRegistered) {
  Launch({.manager = false});
  // Drops the lines of the launch, so the refusal found below comes from the call itself.
  Log::Clear();
  Firebase_Manager_kx::emmediateNotification("Congratulations..! New Car Unlocked..!");
  EXPECT_TRUE(notifications->Scheduled().empty());
  EXPECT_TRUE(Log::Contains("refused on channel vaultrix3"));
  // A start without its reminder texts still registers the channels.
  Launch({.notificationController = false});
  Firebase_Manager_kx::emmediateNotification("Congratulations..! New Car Unlocked..!");
  // The one entry belongs to the second call: this launch had no texts for its reminders, and the
  // refused notification was not kept in the folder both launches share.
  EXPECT_EQ(notifications->Scheduled().size(), 1u);
}

TEST_F(Notifications, TheLevelNotificationRegistersItsChannelEachTimeAndFiresFiveSecondsLater) {
  // Without the manager no start channels are registered, so the channel found below can only come
  // from the two calls.
  Launch({.manager = false});
  auto from = Clock::now();
  Firebase_Manager_kx::instantNotificationForLevel("Level 8 is open", "Unlocked Mission");
  Firebase_Manager_kx::instantNotificationForLevel("Level 9 is open", "Unlocked Mission");
  auto to = Clock::now();
  auto channels = notifications->Channels();
  // Registering the same id twice leaves one channel, not two.
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].id, "policecarUrgent2");
  EXPECT_EQ(channels[0].name, "Unlocked Mission");
  EXPECT_EQ(channels[0].description, "Unlocked new Missions..!");
  EXPECT_EQ(channels[0].importance, NotificationImportance::High);
  auto all = notifications->Scheduled();
  ASSERT_EQ(all.size(), 2u);
  // The second argument serves as both channel name and title, the first as the text. Level 8 was
  // sent first, so it is also due first.
  EXPECT_EQ(all[0].notification.title, "Unlocked Mission");
  EXPECT_EQ(all[0].notification.text, "Level 8 is open");
  EXPECT_EQ(all[0].notification.largeIcon, "mis1");
  ExpectFiresAfter(all[0], from, to, 5s);
}

// Writes the time in the local zone, as the saved time is read. The formats used here give 19
// characters, well within the buffer.
std::string LocalText(std::time_t t, const char* format) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

TEST_F(Notifications, TheTimeSinceTheSavedTimeReadsEachFormAndZeroForNoneOrNonsense) {
  Launch({.notificationController = true, .manager = false, .ads = false});
  std::time_t hourAgo = std::time(nullptr) - 3600;
  struct Case {
    std::optional<std::string> saved;
    bool nearHour;
    const char* log;
  };
  // The three well-formed texts name the same instant and must give the same span. One bad text
  // has the right shape but month 13, day 45 and hour 99, so shape alone must not be enough. A
  // null log means no message is checked.
  const Case cases[] = {
      {std::nullopt, false, "Not saved time.."},
      {LocalText(hourAgo, "%Y-%m-%d %H:%M:%S"), true, nullptr},
      {LocalText(hourAgo, "%Y-%m-%dT%H:%M:%S"), true, nullptr},
      {LocalText(hourAgo, "%m/%d/%Y %H:%M:%S"), true, nullptr},
      {std::string("yesterday"), false, "is not a date and time"},
      {std::string("2026-13-45 99:00:00"), false, "is not a date and time"},
      {std::string(""), false, "is not a date and time"},
  };
  for (const Case& c : cases) {
    // Without this, a message left by the case before could satisfy the check of this one.
    Log::Clear();
    // No value means the key is removed, which is logged differently from a text that cannot be
    // read, though both give a span of 0.
    if (c.saved) {
      PrefsStore::SetString(NotificationController::keyy, *c.saved);
    } else {
      PrefsStore::DeleteKey(NotificationController::keyy);
    }
    auto span = NotificationController::GetFromLastTimer();
    const std::string what = c.saved.value_or("(none)");
    if (c.nearHour) {
      // The text holds whole seconds and some time passes before it is read, so the span may come
      // out slightly above 3600.
      EXPECT_NEAR(static_cast<double>(span.count()), 3600.0, 5.0) << what;
    } else {
      EXPECT_EQ(span.count(), 0) << what;
    }
    if (c.log) {
      EXPECT_TRUE(Log::Contains(c.log)) << what;
    }
  }
}

}  // namespace
