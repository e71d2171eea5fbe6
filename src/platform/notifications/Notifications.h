#pragma once
// The device's local-notification service: channels, and notifications
// scheduled on them for a fire time. They outlast the game: our stand-in keeps
// them in notifications.db in the data folder. Main loop only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class NotificationImportance { Unspecified, None, Min, Low, Default, High };
enum class LockScreenVisibility { Unset, Secret, Private, Public };
const char* ToString(NotificationImportance importance);
const char* ToString(LockScreenVisibility visibility);

struct NotificationChannel {
  std::string id{};
  std::string name{};
  std::string description{};
  NotificationImportance importance = NotificationImportance::Default;
  bool canBypassDnd = false;
  bool canShowBadge = false;
  bool enableLights = false;
  bool enableVibration = false;
  LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Unset;
  std::vector<int64_t> vibrationPattern{};  // milliseconds, off and on in turn

  bool operator==(const NotificationChannel&) const = default;
};

using NotificationClock = std::chrono::system_clock;

struct Notification {
  std::string title{};
  std::string text{};
  std::string smallIcon{};  // image resource names of the app
  std::string largeIcon{};
  NotificationClock::time_point fireTime{};
  // Fires again every interval after the fire time; none when unset.
  std::optional<std::chrono::seconds> repeatInterval{};
  bool autoCancel = false;
  std::string group{};
  std::string intentData{};

  bool operator==(const Notification&) const = default;
};

struct ScheduledNotification {
  int id = 0;
  std::string channelId;
  Notification notification;
  NotificationClock::time_point scheduledAt{};
};

// The first fire time at or after `now`; nothing once a one-off has fired.
std::optional<NotificationClock::time_point> NextFireTime(const ScheduledNotification& scheduled,
                                                          NotificationClock::time_point now);

class NotificationService {
 public:
  virtual ~NotificationService() = default;
  // Registers or updates a channel by id; false for an empty id or a failed write.
  virtual bool RegisterChannel(const NotificationChannel& channel) = 0;
  virtual bool DeleteChannel(std::string_view channelId) = 0;
  // Schedules on a registered channel; the new id (> 0), or 0 when refused.
  virtual int SendNotification(const Notification& notification, std::string_view channelId) = 0;
  virtual bool CancelNotification(int id) = 0;
  virtual void CancelAllNotifications() = 0;
  virtual std::vector<NotificationChannel> Channels() const = 0;
  // Ordered by fire time, then by id.
  virtual std::vector<ScheduledNotification> Scheduled() const = 0;
};

// Keeps notifications.db in the data folder; an empty folder keeps them in
// memory (for tests).
class SqliteNotifications final : public NotificationService {
 public:
  explicit SqliteNotifications(const std::filesystem::path& dataFolder);
  ~SqliteNotifications() override;
  SqliteNotifications(const SqliteNotifications&) = delete;
  SqliteNotifications& operator=(const SqliteNotifications&) = delete;

  bool RegisterChannel(const NotificationChannel& channel) override;
  bool DeleteChannel(std::string_view channelId) override;
  int SendNotification(const Notification& notification, std::string_view channelId) override;
  bool CancelNotification(int id) override;
  void CancelAllNotifications() override;
  std::vector<NotificationChannel> Channels() const override;
  std::vector<ScheduledNotification> Scheduled() const override;

  static constexpr const char* kDatabaseFile = "notifications.db";

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace pc
