/*
 * Routes each ad report to exactly one receiver: the matching sink when it is set, otherwise the
 * analytics manager with the same arguments. Sinks are tested one by one, so a test that sets only
 * some of them still sends the other reports to the manager.
 */
#include "ads/AdsAnalytics.h"

#include "services/Firebase_Manager_kx.h"

namespace pc {

void AdsAnalytics::fireInMenu(int selectedCar) {
  if (sinks.fireInMenu) return sinks.fireInMenu(selectedCar);
  Firebase_Manager_kx::fireInMenu(selectedCar);
}

void AdsAnalytics::fireLS(int selectedCar) {
  if (sinks.fireLS) return sinks.fireLS(selectedCar);
  Firebase_Manager_kx::fireLS(selectedCar);
}

void AdsAnalytics::fireCS(int selectedCar) {
  if (sinks.fireCS) return sinks.fireCS(selectedCar);
  Firebase_Manager_kx::fireCS(selectedCar);
}

void AdsAnalytics::fireTotalVideos(const std::string& typee) {
  if (sinks.fireTotalVideos) return sinks.fireTotalVideos(typee);
  Firebase_Manager_kx::fireTotalVideos(typee);
}

void AdsAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
  if (sinks.setUserProperty) return sinks.setUserProperty(name, value);
  Firebase_Manager_kx::SetUserProperty(name, value);
}

}  // namespace pc
