/*
 * Builds channels and timed notifications and hands them to the device's service if there is one.
 * A channel has to be registered before anything is sent on it; refusals are logged, and Send also
 * records its outcome in the trace.
 */
#include "services/NotificationSchedule.h"

#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"
#include "platform/engine/WallClock.h"
#include "platform/notifications/Notifications.h"
#include "services/CloudServices.h"

namespace pc {

void NotificationSchedule::RegisterChannel(std::string_view id, std::string_view name, std::string_view description) {
  NotificationChannel channel;
  channel.id = id;
  channel.name = name;
  channel.description = description;
  channel.importance = NotificationImportance::High;
  if (NotificationService* service = CloudServices::notifications) {
    // A refusal is only logged, so the caller does not learn of it.
    if (!service->RegisterChannel(channel)) Debug::LogError("Notification channel " + channel.id + " not registered");
  }
}

void NotificationSchedule::RegisterStartChannels() {
  // The three channels differ only in id; the name and description are shared.
  for (const char* id : {"vaultrix", "vaultrix2", "vaultrix3"}) {
    RegisterChannel(id, "Rovex Vaultrix", "Daily Vaultrix Car levels..!");
  }
}

bool NotificationSchedule::Send(std::string_view channelId, std::string_view title, std::string_view text,
                                std::string_view smallIcon, std::string_view largeIcon, std::chrono::seconds delay) {
  Notification n;
  n.title = title;
  n.text = text;
  n.smallIcon = smallIcon;
  n.largeIcon = largeIcon;
  n.fireTime = std::chrono::time_point_cast<NotificationClock::duration>(WallClock::Now() + delay);
  // Stays true without a service, so such a launch reports and traces the notification as sent.
  bool sent = true;
  if (NotificationService* service = CloudServices::notifications) {
    // A positive result is the accepted notification's id; zero or less means refused. A 12-hour
    // reminder is traced with "inSeconds" 43200.
    sent = service->SendNotification(n, channelId) > 0;
    if (!sent) Debug::LogError("Notification \"" + n.title + "\" refused on channel " + std::string(channelId));
  }
  Trace::Record("notification", {{"channel", channelId},
                                 {"title", title},
                                 {"text", text},
                                 {"smallIcon", smallIcon},
                                 {"largeIcon", largeIcon},
                                 {"inSeconds", static_cast<int64_t>(delay.count())},
                                 {"sent", sent}});
  return sent;
}

}  // namespace pc
