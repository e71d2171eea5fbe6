/*
 * Keeps the current controller reachable through a static reference and works out how long ago the
 * saved local time was, trying several date forms in turn.
 */
#include "services/NotificationController.h"

#include <ctime>
#include <iomanip>
#include <sstream>

#include "foundation/PrefKeys.h"
#include "platform/engine/Log.h"
#include "platform/engine/WallClock.h"

namespace pc {
namespace {

// The forms a saved local date and time comes in: ISO first, then the month-first one.
bool ParseLocalDateTime(const std::string& text, std::time_t* out) {
  for (const char* format : {"%Y-%m-%d %H:%M:%S", "%Y-%m-%dT%H:%M:%S", "%m/%d/%Y %H:%M:%S", "%Y-%m-%d"}) {
    // Fresh for each form, since a failed attempt can leave fields half filled. Fields a form does
    // not name stay zero, so a bare date means midnight.
    std::tm tm{};
    std::istringstream in(text);
    in >> std::get_time(&tm, format);
    if (in.fail()) continue;
    in >> std::ws;
    if (!in.eof()) continue;
    // Lets mktime decide whether daylight saving applied on that date.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) continue;
    *out = t;
    return true;
  }
  return false;
}

}  // namespace

void NotificationController::Awake() { instance = this; }

void NotificationController::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

std::chrono::seconds NotificationController::GetFromLastTimer() {
  if (!PrefKeys::NotificationTime.Has()) {
    Debug::Log("Not saved time..");
    return std::chrono::seconds(0);
  }
  std::string text = PrefKeys::NotificationTime.Get();
  std::time_t saved = 0;
  if (!ParseLocalDateTime(text, &saved)) {
    Debug::LogError("NotificationTime \"" + text + "\" is not a date and time");
    return std::chrono::seconds(0);
  }
  const std::time_t now = std::chrono::system_clock::to_time_t(WallClock::Now());
  // Saved 10:00:00 and now 10:01:30 gives 90; a saved time still ahead gives a negative result.
  return std::chrono::seconds(static_cast<int64_t>(std::difftime(now, saved)));
}

}  // namespace pc
