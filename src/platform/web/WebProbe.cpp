#include "platform/web/WebProbe.h"

#include <emscripten/emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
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
    // The driving controls the player holds down now.
    j["held"] = nlohmann::ordered_json::array();
    const std::pair<pc::Control, const char*> controls[] = {
        {pc::Control::Gas, "gas"}, {pc::Control::Brake, "brake"}, {pc::Control::Left, "left"}, {pc::Control::Right, "right"}};
    for (const auto& [control, name] : controls) {
      if (engine.input().Held(control)) j["held"].push_back(name);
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
