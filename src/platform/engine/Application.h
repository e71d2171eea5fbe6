#pragma once
// The application: focus and pause, quit, opened links, vibration, full
// screen, running in the background and the target frame rate.

#include <string>
#include <string_view>
#include <vector>

namespace pc {

class AppState {
 public:
  bool focused = true;
  bool paused = false;
  bool quitRequested = false;
  bool runInBackground = false;
  bool fullScreen = false;
  int targetFrameRate = 60;
  int vibrations = 0;
  std::vector<std::string> openedUrls;
  // A focus change waiting to reach the behaviours at the next frame.
  std::vector<bool> pendingFocus;
};

struct Application {
  static bool isFocused();
  static bool isPaused();
  // Quits at the end of the frame; the runner then stops.
  static void Quit();
  static bool quitRequested();
  // Recorded, never opened in a browser.
  static void OpenURL(std::string_view url);
  static const std::vector<std::string>& openedUrls();
  static void Vibrate();
  static bool runInBackground();
  static void setRunInBackground(bool on);
  static bool fullScreen();
  static void setFullScreen(bool on);
  static int targetFrameRate();
  static void setTargetFrameRate(int rate);
  // Focus lost (or gained) from outside: an ad, the share sheet, the player.
  // Behaviours hear it at the start of the next frame.
  static void SetFocus(bool hasFocus);
  static std::string platform() { return "Android"; }
  static std::string identifier() { return "com.policecar.stunts"; }
  static std::string productName() { return "Police Car Stunts"; }
  static std::string version() { return "1.0"; }
};

}  // namespace pc
