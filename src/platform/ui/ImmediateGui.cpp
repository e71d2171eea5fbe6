/*
 * Records text labels in a list held by the engine and hands that list out for reading. The list
 * is emptied by the first draw of a new frame, not when the old frame ends.
 */
#include "platform/ui/ImmediateGui.h"

#include "platform/engine/Engine.h"

namespace pc {
namespace {

class GuiFrame final : public EngineSystem {
 public:
  std::vector<GuiLabel> labels;
  int64_t frame = -1;
};

const std::vector<GuiLabel>& NoLabels() {
  static const std::vector<GuiLabel> none;
  return none;
}

}  // namespace

void GUI::Label(Rect position, std::string_view text, const GUIStyle& style) {
  if (!Engine::exists()) return;
  Engine& engine = Engine::current();
  GuiFrame& gui = engine.System<GuiFrame>();
  int64_t now = engine.time().frameCount;
  // A frame that draws nothing leaves the earlier labels in place; their frame number shows their
  // age.
  if (gui.frame != now) {
    gui.labels.clear();
    gui.frame = now;
  }
  gui.labels.push_back({position, std::string(text), style.normal.textColor, style.name, now});
}

void GUI::Label(Rect position, std::string_view text) {
  static const GUIStyle label("label");
  Label(position, text, label);
}

const std::vector<GuiLabel>& GUI::labels() {
  if (!Engine::exists()) return NoLabels();
  return Engine::current().System<GuiFrame>().labels;
}

}  // namespace pc
