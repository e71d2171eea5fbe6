#pragma once
// The desktop front-end: after every frame of the engine it draws the world
// and the screens into the window, plays the frame's sounds, shows a running
// ad as a full-window placeholder, turns the player's keys, mouse, touches and
// the window's focus into the engine's input for the next frame, and paces
// frames to the game's frame time. It reads the engine and feeds it input the
// way a scenario does; it never changes a rule.

#include <chrono>
#include <memory>
#include <string>

#include "platform/engine/Input.h"
#include "platform/view/GlWindow.h"

namespace pc {

class Engine;
class GameObject;
struct Rect;

struct DesktopOptions {
  WindowOptions window;
  bool showFps = false;
  bool pace = true;             // wait out the rest of each frame's time
  double screenshotAt = -1;     // seconds of the game's real clock; < 0: none
  std::string screenshotFile;
  bool sound = true;
  // The keyboard also works the game's debug keys (scripts always do).
  bool debugKeys = false;
  // Every Nth frame waits for the GPU after the world and after the screens, so its
  // split says what each part costs the renderer; 0: no frame waits. A wait stops the
  // software renderer's threads from overlapping the game's work, so waiting frames
  // are slower than the others and are timed apart from them.
  int waitEvery = 0;
};

// Frame time split over the frames drawn, for the overlay and the benchmark.
struct FrameSplit {
  int64_t frames = 0;
  double simulation = 0, render = 0, ui = 0, total = 0;  // seconds, summed

  FrameSplit operator-(const FrameSplit& o) const {
    return {frames - o.frames, simulation - o.simulation, render - o.render, ui - o.ui, total - o.total};
  }
};

class DesktopFront {
 public:
  explicit DesktopFront(DesktopOptions options);
  ~DesktopFront();
  DesktopFront(const DesktopFront&) = delete;
  DesktopFront& operator=(const DesktopFront&) = delete;

  // Empty when the window is up, else why not (the caller runs headless).
  std::string Open();
  // After a frame of `engine`: draw, play, take input, pace, and write the
  // screenshot once its time has come. False once the window closed or the
  // screenshot could not be written.
  bool AfterFrame(Engine& engine);
  // Why there is no sound, when there is none.
  const std::string& soundNote() const { return m_soundNote; }
  // Why the run ended early (a screenshot that could not be written), if so.
  const std::string& error() const { return m_error; }
  // The frames that did not wait for the GPU, and those that did (see waitEvery).
  const FrameSplit& split() const { return m_split; }
  const FrameSplit& waitedSplit() const { return m_waited; }
  bool screenshotTaken() const { return m_shot; }
  // Where the object was drawn in the last frame, in window pixels: a screen
  // element or a button out in the world.
  bool DrawnRect(const GameObject* go, Rect& out) const;
  // Queues a press or release of the left mouse button at (x, y) in window
  // pixels; the next frame's input takes it as the player's mouse.
  static void QueueMouse(float x, float y, bool down);
  // Queues a key going down or up, as the player's keyboard sends it.
  static void QueueKey(KeyCode key, bool down);

 private:
  struct Parts;
  using Clock = std::chrono::steady_clock;
  void Attach(Engine& engine);
  void HandleInput(Engine& engine);

  DesktopOptions m_options;
  std::unique_ptr<Parts> m;
  Engine* m_attached = nullptr;
  int m_sink = 0;
  bool m_closed = false;
  bool m_shot = false;
  std::string m_error;
  std::string m_soundNote;
  FrameSplit m_split;
  FrameSplit m_waited;
  int64_t m_frames = 0;
  FrameSplit m_window;  // the last half second, for the overlay
  float m_shownFps = 0, m_shownSim = 0, m_shownRender = 0, m_shownUi = 0;
  Clock::time_point m_lastEnd;
  bool m_started = false;
};

}  // namespace pc
