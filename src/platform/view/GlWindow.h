#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context and Dear
// ImGui on it. Opening reports why it cannot (no display, no OpenGL 3.3)
// instead of failing later; the caller then runs headless.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace pc {

class UiRenderer;

struct WindowOptions {
  int width = 1280;
  int height = 720;
  std::string title = "Police Car Stunts";
  bool hidden = false;
};

class GlWindow {
 public:
  GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;
  ~GlWindow();

  // Empty on success, else what is missing, in words for the player.
  std::string Open(const WindowOptions& options);
  bool open() const { return m_window != nullptr; }

  // Every pending event goes to `handle` (after ImGui has seen it).
  void PollEvents(const std::function<void(const SDL_Event&)>& handle);
  // Starts an ImGui frame; the world is drawn before FinishDrawing.
  void BeginFrame();
  // Draws the ImGui frame over the world; the picture can be read until Present.
  void FinishDrawing();
  void Present();
  // Waits until everything drawn so far is on the picture (to time the parts of a frame).
  void Finish();

  // Drawable size in pixels.
  int width() const { return m_width; }
  int height() const { return m_height; }
  std::string glVersion() const { return m_glVersion; }

  // The picture just drawn (before Present swaps it away), top row first, RGB.
  std::vector<uint8_t> ReadPixels() const;
  // Writes the picture just drawn as a PNG; empty on success, else the error.
  std::string SavePng(const std::string& file) const;

 private:
  void Close();
  SDL_Window* m_window = nullptr;
  void* m_context = nullptr;
  bool m_imgui = false;
  std::unique_ptr<UiRenderer> m_ui;
  bool m_sdl = false;
  int m_width = 0;
  int m_height = 0;
  std::string m_glVersion;
};

}  // namespace pc
