#include "platform/web/WebProbe.h"

#include <emscripten/emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/VideoPlayer.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/view/ScreenView.h"

namespace pc {
namespace {

const ScreenView* g_screens = nullptr;
std::string g_answer;  // the last answer, read by the page before the next call

}  // namespace

void WebProbe::SetScreens(const ScreenView* screens) { g_screens = screens; }

}  // namespace pc

// Each answers JSON text, valid until the next call.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* pc_web_drawn_rects() {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  if (pc::g_screens) {
    for (const auto& [path, r] : pc::g_screens->DrawnRects()) j[path] = {r.x, r.y, r.width, r.height};
  }
  pc::g_answer = j.dump();
  return pc::g_answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* pc_web_state(const char* prefKey) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  if (pc::Engine::exists()) {
    pc::Engine& engine = pc::Engine::current();
    j["scene"] = engine.activeScene().name;
    j["frames"] = engine.time().frameCount;
    // An ad over the screens, which takes the touches.
    j["ad"] = pc::g_screens && pc::g_screens->adShown();
    // The driving controls the player holds down now.
    j["held"] = nlohmann::ordered_json::array();
    const std::pair<pc::Control, const char*> controls[] = {
        {pc::Control::Gas, "gas"}, {pc::Control::Brake, "brake"}, {pc::Control::Left, "left"}, {pc::Control::Right, "right"}};
    for (const auto& [control, name] : controls) {
      if (engine.input().Held(control)) j["held"].push_back(name);
    }
    // The player's car: where it is, the way it faces (on the ground) and its speed, for a driver steering by touch.
    if (const pc::VehicleController* car = pc::VehicleController::Player(); car && car->isActiveAndEnabled()) {
      const pc::Vector3 at = car->transform().position(), ahead = car->transform().forward();
      j["car"] = {{"x", at.x}, {"y", at.y}, {"z", at.z}, {"fx", ahead.x}, {"fz", ahead.z}, {"speed", car->speed()}};
    }
    // Every video player: how far its video has played, or why it cannot.
    j["videos"] = nlohmann::ordered_json::object();
    for (const pc::VideoPlayer* video : engine.FindObjectsOfType<pc::VideoPlayer>(true)) {
      j["videos"][video->gameObject()->path()] = {{"state", pc::VideoPlayer::ToString(video->state())},
                                                  {"frame", video->frame()}, {"error", video->lastError()}};
    }
    // Changes the store holds that its database does not have yet.
    j["unsaved"] = engine.prefs().dirty();
    if (prefKey && *prefKey && engine.prefs().HasKeyValue(prefKey)) {
      j["pref"] = engine.prefs().GetStringValue(prefKey, "");
      if (j["pref"] == "") j["pref"] = engine.prefs().GetIntValue(prefKey, 0);
    }
  }
  pc::g_answer = j.dump();
  return pc::g_answer.c_str();
}
}
