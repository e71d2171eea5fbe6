#include "foundation/kxtools.h"

#include "platform/engine/Log.h"

namespace pc {

void kxtools::Share2020(std::string_view message, std::string_view tittle) {
  // Handles of an earlier launch are stale and are made again.
  if (!AJC.valid()) AJC = AndroidJavaClass(kPluginClass);
  if (!Context.valid()) {
    AndroidJavaClass player(AndroidRuntime::kPlayerClass);
    std::string error;
    Context = player.GetStaticObject("currentActivity", &error);
    if (!Context.valid()) Debug::LogError("kxtools.Share2020: no current activity: " + error);
  }
  JavaCallResult r = AJC.CallStatic("Share", Context, message, tittle);
  if (!r) Debug::LogError("kxtools.Share2020: " + r.error);
}

}  // namespace pc
