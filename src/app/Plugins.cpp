#include "app/Plugins.h"

namespace pc {

// Registration functions, one per subsystem. A self-registering static in a
// file of its own would be dropped by the linker (nothing references it from
// the static library), so each is named here.
void RegisterCorePlugin();
void RegisterAdsPlugin();
void RegisterServicesPlugin();
void RegisterContentPlugin();
void RegisterLevelsPlugin();
void RegisterDesktopPlugin();
void RegisterMenusPlugin();
void RegisterCarJumpPlugin();
void RegisterEngagementPlugin();

namespace {

constexpr void (*kPlugins[])() = {
    RegisterCorePlugin,
    RegisterContentPlugin,
    RegisterAdsPlugin,
    RegisterServicesPlugin,
    RegisterLevelsPlugin,
    RegisterDesktopPlugin,
    RegisterMenusPlugin,
    RegisterCarJumpPlugin,
    RegisterEngagementPlugin,
};

}  // namespace

void RegisterPlugins() {
  static const bool done = [] {
    for (auto fn : kPlugins) fn();
    return true;
  }();
  (void)done;
}

}  // namespace pc
