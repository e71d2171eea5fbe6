#pragma once
// The channels and notifications the game schedules, sent to the device's
// notification service (when this launch has one) and to the trace.

#include <chrono>
#include <string>
#include <string_view>

namespace pc {

struct NotificationSchedule {
  // "vaultrix", "vaultrix2" and "vaultrix3", as every start schedule registers them.
  static void RegisterStartChannels();
  static void RegisterChannel(std::string_view id, std::string_view name, std::string_view description);
  // Fires `delay` from now; false when the service refused it (an unknown channel).
  static bool Send(std::string_view channelId, std::string_view title, std::string_view text,
                   std::string_view smallIcon, std::string_view largeIcon, std::chrono::seconds delay);
};

}  // namespace pc
