#pragma once
// The analytics reports the ad code makes, in one place: they go to the
// analytics manager, or to the sinks a test sets to hear them.

#include <functional>
#include <string>

namespace pc {

struct AdsAnalytics {
  struct Sinks {
    std::function<void(int selectedCar)> fireInMenu;
    std::function<void(int selectedCar)> fireLS;
    std::function<void(int selectedCar)> fireCS;
    std::function<void(const std::string& typee)> fireTotalVideos;
    std::function<void(const std::string& name, const std::string& value)> setUserProperty;
  };
  static inline Sinks sinks;

  static void fireInMenu(int selectedCar);
  static void fireLS(int selectedCar);
  static void fireCS(int selectedCar);
  static void fireTotalVideos(const std::string& typee);
  static void SetUserProperty(const std::string& name, const std::string& value);
};

}  // namespace pc
