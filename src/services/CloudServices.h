#pragma once
// The outside services the live-ops code talks to, as the host installed them
// for this launch. Each is null when a launch (or a test) runs without it.

namespace pc {

class RemoteConfigService;
class AnalyticsService;
class NotificationService;
class LinkService;

struct CloudServices {
  static inline RemoteConfigService* remoteConfig = nullptr;
  static inline AnalyticsService* analytics = nullptr;
  static inline NotificationService* notifications = nullptr;
  static inline LinkService* links = nullptr;
};

}  // namespace pc
