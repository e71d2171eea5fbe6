#pragma once
// Immediate-mode text drawing: labels drawn with a text style are recorded
// for the frame that drew them, which is what a front-end paints and a test
// reads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace pc {

struct GUIStyleState {
  Color textColor = Color::white();
};

class GUIStyle {
 public:
  GUIStyle() = default;
  explicit GUIStyle(std::string styleName) : name(std::move(styleName)) {}
  std::string name;
  GUIStyleState normal;
  int fontSize = 14;
};

struct GuiLabel {
  Rect position;
  std::string text;
  Color color;       // the style's normal text colour when drawn
  std::string style;
  int64_t frame = 0;
};

struct GUI {
  static void Label(Rect position, std::string_view text, const GUIStyle& style);
  static void Label(Rect position, std::string_view text);
  // The labels of the latest frame that drew any, in draw order.
  static const std::vector<GuiLabel>& labels();
};

}  // namespace pc
