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
  // Down for the coming frame. `debug`: the press also works the debug keys;
  // a player's keyboard gives it only where the front-end allows them.
  void PressKey(KeyCode key, bool debug = true) {
    m_down.insert(key);
    if (debug) m_debugDown.insert(key);
  }
  void SetHeld(Control c, bool held);
  bool KeyDown(KeyCode key) const { return m_down.count(key) > 0; }
  bool DebugKeyDown(KeyCode key) const { return m_debugDown.count(key) > 0; }
  bool Held(Control c) const { return m_held.count(c) > 0; }
  void EndFrame() {
    m_down.clear();
    m_debugDown.clear();
  }

 private:
  std::set<KeyCode> m_down;
  std::set<KeyCode> m_debugDown;
  std::set<Control> m_held;
};

struct Input {
  static bool GetKeyDown(KeyCode key);
  // A debug shortcut's key: down this frame from a script or test, or from a
  // keyboard that allows debug keys.
  static bool GetDebugKeyDown(KeyCode key);
  static bool GetControl(Control c);
  // -1..1 from the held controls: "Vertical" (gas/brake), "Horizontal" (left/right).
  static float GetAxis(std::string_view axis);
};

}  // namespace pc
