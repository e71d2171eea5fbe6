#include "ads/AdsAnalytics.h"

#include "platform/engine/Log.h"

namespace pc {
namespace {

void Unsent(const std::string& what) { Debug::Log("analytics not connected; not sent: " + what); }

}  // namespace

void AdsAnalytics::fireInMenu(int selectedCar) {
  if (sinks.fireInMenu) return sinks.fireInMenu(selectedCar);
  Unsent("fireInMenu");
}

void AdsAnalytics::fireLS(int selectedCar) {
  if (sinks.fireLS) return sinks.fireLS(selectedCar);
  Unsent("fireLS");
}

void AdsAnalytics::fireCS(int selectedCar) {
  if (sinks.fireCS) return sinks.fireCS(selectedCar);
  Unsent("fireCS");
}

void AdsAnalytics::fireTotalVideos(const std::string& typee) {
  if (sinks.fireTotalVideos) return sinks.fireTotalVideos(typee);
  Unsent("fireTotalVideos " + typee);
}

void AdsAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
  if (sinks.setUserProperty) return sinks.setUserProperty(name, value);
  Unsent("user property " + name + " = " + value);
}

}  // namespace pc
