// `policecar analytics` and `policecar notifications`: what the game sent to
// analytics and what it scheduled on the device, read from the data folder.

#include <CLI/CLI.hpp>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/Cli.h"
#include "platform/cloud/Analytics.h"
#include "platform/notifications/Notifications.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// Two subcommands print plain-text listings of a data folder, one for the analytics queue and one
// for the notification store. Each is registered with a setup step that returns its run action,
// and the work happens only when that action runs. The action resolves the data folder, reports a
// missing database file as an ordinary empty result with exit code 0, then reads and prints. The
// time and parameter helpers only format values and keep no state.
std::string LocalTime(std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // Fills the caller's own tm rather than the C library's shared buffer, and uses the time zone of
  // the machine running the command.
  localtime_r(&tt, &tm);
  std::ostringstream out;
  out << std::put_time(&tm, "%Y-%m-%d %H:%M:%S");
  return out.str();
}

// A stored time the clock cannot hold (about 292 years either side of 1970) shows as its number.
std::string LocalTimeMs(int64_t ms) {
  // The cast truncates toward zero, so kLimit itself still converts back without overflow. With a
  // 64-bit nanosecond clock it is 9223372036854 ms.
  constexpr int64_t kLimit =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::duration::max()).count();
  // Must come before the conversion below, whose multiplication would overflow. Comparing with
  // -kLimit avoids negating ms, which has no positive counterpart at the int64_t minimum.
  if (ms > kLimit || ms < -kLimit) return "(" + std::to_string(ms) + " ms)";
  return LocalTime(std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::milliseconds(ms))));
}

// Strings are printed as JSON, quoted and escaped, so the text "5" stays distinct from the number
// 5 and a line break cannot split a record. Doubles use the stream's default six significant
// digits: 1234567.0 prints as 1.23457e+06, and 2.0 as 2, just like an integer.
std::string ParameterText(const AnalyticsParameter& p) {
  if (const auto* s = std::get_if<std::string>(&p.value)) return nlohmann::json(*s).dump();
  if (const auto* i = std::get_if<int64_t>(&p.value)) return std::to_string(*i);
  std::ostringstream out;
  out << std::get<double>(p.value);
  return out.str();
}

void RegisterAnalytics() {
  CommandRegistry::AddCommand(
      "analytics", "list the analytics events, screens and user properties the game sent", [](CLI::App& sub) {
        struct State {
          std::string name;
          std::size_t limit = 0;
        };
        // The options write into these fields during parsing, after this setup lambda has
        // returned; the run action's copy of the pointer keeps them alive.
        auto s = std::make_shared<State>();
        sub.add_option("--name", s->name, "only the records of this name")->type_name("N");
        sub.add_option("--limit", s->limit, "only the newest N")->type_name("N");
        return CommandRegistry::Run([s](CommandContext& ctx) {
          fs::path dir = ctx.DataDir();
          if (!fs::exists(dir / SqliteAnalytics::kDatabaseFile)) {
            ctx.out << "(nothing sent: no analytics queue in " << dir.string() << ")\n";
            return 0;
          }
          AnalyticsQuery q;
          q.name = s->name;
          q.limit = s->limit;
          std::string error;
          std::vector<AnalyticsRecord> records = ReadAnalytics(dir, q, &error);
          // Checked before any record is printed, so a failed read gives exit code 1 and no
          // partial list.
          if (!error.empty()) {
            ctx.err << "policecar: " << error << '\n';
            return 1;
          }
          for (const AnalyticsRecord& r : records) {
            ctx.out << LocalTimeMs(r.timeMs) << "  "
                    << std::left << std::setw(13) << ToString(r.kind) << ' ' << r.name;
            for (const AnalyticsParameter& p : r.parameters) {
              ctx.out << ' ' << p.name << '=' << ParameterText(p);
            }
            ctx.out << "  [" << ToString(r.state) << "]\n";
          }
          if (records.empty()) ctx.out << "(no records" << (s->name.empty() ? "" : " named " + s->name) << ")\n";
          return 0;
        });
      });
}

void RegisterNotifications() {
  CommandRegistry::AddCommand(
      "notifications", "list the notification channels and the notifications scheduled on the device", [](CLI::App&) {
        return CommandRegistry::Run([](CommandContext& ctx) {
          fs::path dir = ctx.DataDir();
          if (!fs::exists(dir / SqliteNotifications::kDatabaseFile)) {
            ctx.out << "(nothing scheduled: no notification store in " << dir.string() << ")\n";
            return 0;
          }
          SqliteNotifications store(dir);
          ctx.out << "channels:\n";
          for (const NotificationChannel& c : store.Channels()) {
            ctx.out << "  " << c.id << "  \"" << c.name << "\"  \"" << c.description << "\"  importance "
                    << ToString(c.importance) << '\n';
          }
          // Taken once, so the count in the heading matches the lines below it.
          std::vector<ScheduledNotification> all = store.Scheduled();
          ctx.out << "scheduled (" << all.size() << "):\n";
          for (const ScheduledNotification& s : all) {
            const Notification& n = s.notification;
            ctx.out << "  " << LocalTime(n.fireTime) << "  " << s.channelId << "  \"" << n.title << "\"  \"" << n.text
                    << "\"  icons " << (n.smallIcon.empty() ? "-" : n.smallIcon) << '/'
                    << (n.largeIcon.empty() ? "-" : n.largeIcon) << '\n';
          }
          return 0;
        });
      });
}

}  // namespace

// Outside the unnamed namespace because ServicesInstaller.cpp declares and calls it; a changed
// signature must be changed there too.
void RegisterServicesCommands() {
  RegisterAnalytics();
  RegisterNotifications();
}

}  // namespace pc
