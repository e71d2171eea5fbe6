#pragma once
// Keys that went down this frame and controls held by the player.

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace pc {

enum class KeyCode {
  None, Escape, Space, Return, Backspace, Tab, UpArrow, DownArrow, LeftArrow, RightArrow,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
};

// Driving controls, held over frames.
enum class Control { Gas, Brake, Left, Right, Handbrake };

// "back" and "escape" name the device back key; letters and digits by name.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);
std::optional<Control> ControlFromName(std::string_view name);
std::string KeyCodeName(KeyCode key);

class InputState {
 public:
  void PressKey(KeyCode key) { m_down.insert(key); }  // down for the coming frame
  void SetHeld(Control c, bool held);
  bool KeyDown(KeyCode key) const { return m_down.count(key) > 0; }
  bool Held(Control c) const { return m_held.count(c) > 0; }
  void EndFrame() { m_down.clear(); }

 private:
  std::set<KeyCode> m_down;
  std::set<Control> m_held;
};

struct Input {
  static bool GetKeyDown(KeyCode key);
  static bool GetControl(Control c);
  // -1..1 from the held controls: "Vertical" (gas/brake), "Horizontal" (left/right).
  static float GetAxis(std::string_view axis);
};

}  // namespace pc
