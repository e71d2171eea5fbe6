/*
 * Owns the game's window with its OpenGL context and the ImGui setup, and carries a frame from
 * input to screen. Open builds SDL, window, context, ImGui and the UI renderer in that order, and
 * Close takes them down in reverse. A frame goes through PollEvents, BeginFrame, the drawing,
 * FinishDrawing and Present; pixels are read back before Present. The drawable size, refreshed by
 * PollEvents, is shared by the viewport and the readback.
 */
#include "platform/view/GlWindow.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "imgui.h"
#include "backends/imgui_impl_opengl3.h"
#include "backends/imgui_impl_sdl.h"
#include "platform/view/Gl.h"
#include "platform/view/UiRenderer.h"

namespace pc {
namespace {

// The screens' typeface: a Debian font when installed, else ImGui's own.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
};
constexpr float kFontPixels = 48;

}  // namespace

GlWindow::GlWindow() = default;

GlWindow::~GlWindow() { Close(); }

// Returns an empty string on success, else the reason. Failures after SDL_Init go through Close,
// which copes with a partly opened window; the text is composed first because Close may change
// SDL's error and frees the context.
std::string GlWindow::Open(const WindowOptions& options) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return std::string("no display to open a window on (") + SDL_GetError() + ")";
  }
  m_sdl = true;
#ifdef __EMSCRIPTEN__
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  // SDL reads these attributes when the window and context are created, so setting them later
  // would have no effect.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                              options.height, flags);
  if (!m_window) {
    std::string why = std::string("cannot open a window (") + SDL_GetError() + ")";
    Close();
    return why;
  }
  m_context = SDL_GL_CreateContext(m_window);
  if (!m_context) {
    std::string why = std::string("no OpenGL 3.3 core context on this display (") + SDL_GetError() + ")";
    Close();
    return why;
  }
  SDL_GL_MakeCurrent(m_window, m_context);
  SDL_GL_SetSwapInterval(0);  // the game paces its own frames
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  m_glVersion = version ? version : "";
#ifndef __EMSCRIPTEN__
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // 3.3 gives 33 and 4.6 gives 46, so one comparison covers both parts.
  if (major * 10 + minor < 33) {
    std::string why = "the display offers OpenGL " + m_glVersion + ", the game needs 3.3";
    Close();
    return why;
  }
  // A context can claim 3.3 while its shading language is older (a driver's override).
  const char* glsl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
  int glslMajor = 0, glslMinor = 0;
  // The minor part has two digits here: "3.30" gives 330 and "4.60" gives 460. Text after the
  // numbers is ignored by sscanf, and a string without two numbers is refused.
  if (!glsl || std::sscanf(glsl, "%d.%d", &glslMajor, &glslMinor) != 2 || glslMajor * 100 + glslMinor < 330) {
    std::string why = std::string("the display offers OpenGL shaders of version ") + (glsl ? glsl : "unknown") +
                      ", the game needs 3.30";
    Close();
    return why;
  }
#endif

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the UI's layout is written to disk
  io.LogFilename = nullptr;
  bool loaded = false;
  for (const char* file : kFontFiles) {
    // The file is checked first because ImGui may assert on a font file it cannot open, instead of
    // just returning null.
    if (std::filesystem::is_regular_file(file) && io.Fonts->AddFontFromFileTTF(file, kFontPixels)) {
      loaded = true;
      break;
    }
  }
  if (!loaded) {
    ImFontConfig config;
    config.SizePixels = kFontPixels / 2;
    io.Fonts->AddFontDefault(&config);
  }
  ImGui_ImplSDL2_InitForOpenGL(m_window, m_context);
  // ImGui's own renderer makes the font atlas' texture; the frames are drawn by ours.
#ifdef __EMSCRIPTEN__
  ImGui_ImplOpenGL3_Init("#version 300 es");
#else
  ImGui_ImplOpenGL3_Init("#version 330 core");
#endif
  m_imgui = true;
  m_ui = std::make_unique<UiRenderer>();
  // Init runs last as it needs the current context; on failure Close also undoes the ImGui setup,
  // since m_imgui is already set.
  if (std::string why = m_ui->Init(); !why.empty()) {
    Close();
    return why;
  }
  // Measured in pixels, not in window units: on a high-DPI display an 800 wide window may have
  // 1600 pixels across.
  SDL_GL_GetDrawableSize(m_window, &m_width, &m_height);
  return {};
}

// Each part is released only if it was made and is then cleared, so this serves a failed Open, an
// explicit call and the destructor, in any combination. ImGui's backends go before the context,
// whose GL objects they delete, and the context before its window.
void GlWindow::Close() {
  m_ui.reset();  // while its context is current
  if (m_imgui) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    m_imgui = false;
  }
  if (m_context) SDL_GL_DeleteContext(m_context);
  m_context = nullptr;
  if (m_window) SDL_DestroyWindow(m_window);
  m_window = nullptr;
  if (m_sdl) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  // The last part of SDL to go also frees what SDL itself holds.
  if (m_sdl && SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  m_sdl = false;
}

void GlWindow::PollEvents(const std::function<void(const SDL_Event&)>& handle) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // ImGui sees each event first, but the handler gets it too, whether or not ImGui used it.
    if (m_imgui) ImGui_ImplSDL2_ProcessEvent(&e);
    handle(e);
  }
  SDL_GL_GetDrawableSize(m_window, &m_width, &m_height);
}

// ImGui::NewFrame takes the display size, time and input that the SDL backend has just set, so it
// comes after both backends. The viewport covers the size last measured by PollEvents.
void GlWindow::BeginFrame() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  glViewport(0, 0, m_width, m_height);
}

void GlWindow::FinishDrawing() {
  // Ends the ImGui frame and builds the lists that GetDrawData returns, so no ImGui widgets may be
  // added after it until the next BeginFrame.
  ImGui::Render();
  const ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
  m_ui->Draw(*ImGui::GetDrawData(), reinterpret_cast<uintptr_t>(fonts.TexID), fonts.TexUvWhitePixel.x,
             fonts.TexUvWhitePixel.y);
}

// Blocks until the GPU has carried out all commands issued so far.
void GlWindow::Finish() { glFinish(); }

void GlWindow::Present() { SDL_GL_SwapWindow(m_window); }

std::vector<uint8_t> GlWindow::ReadPixels() const {
  std::vector<uint8_t> rgb(static_cast<size_t>(m_width) * m_height * 3);
  // By default GL pads rows to a multiple of 4 bytes. At a width of 101 a row is 303 bytes and
  // would be stored as 304, running past the end of the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The back buffer holds the frame just drawn; its contents are undefined after a swap, so read
  // before Present.
  glReadBuffer(GL_BACK);
#ifdef __EMSCRIPTEN__
  // WebGL reads RGBA only.
  std::vector<uint8_t> rgba(static_cast<size_t>(m_width) * m_height * 4);
  glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (size_t i = 0, n = rgb.size() / 3; i < n; ++i) std::copy_n(rgba.data() + i * 4, 3, rgb.data() + i * 3);
#else
  glReadPixels(0, 0, m_width, m_height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
#endif
  // GL counts rows from the bottom.
  const size_t row = static_cast<size_t>(m_width) * 3;
  std::vector<uint8_t> flipped(rgb.size());
  for (int y = 0; y < m_height; ++y) {
    std::copy_n(rgb.data() + row * (m_height - 1 - y), row, flipped.data() + row * y);
  }
  return flipped;
}

// Returns an empty string on success, else the reason. It reads the current back buffer, so the
// same order applies as for ReadPixels.
std::string GlWindow::SavePng(const std::string& file) const {
  std::vector<uint8_t> rgb = ReadPixels();
  // Encoded in memory and written here, where every write is checked: stb's
  // own file writer reports success for a file a full disk cut short.
  std::string png;
  // stb may hand over the image in several pieces, which are joined in order.
  const auto append = [](void* out, void* data, int size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, m_width, m_height, 3, rgb.data(), m_width * 3)) {
    return "cannot encode the screenshot " + file;
  }
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return "cannot write the screenshot " + file + ": " + std::strerror(errno);
  const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  // Flushing brings out errors that buffering hid from fwrite. errno is saved here because fclose
  // below may overwrite it.
  const int error = written && std::fflush(out) == 0 ? 0 : errno;
  if (std::fclose(out) != 0 || !written || error != 0) {
    const std::string why = std::strerror(error != 0 ? error : errno);
    // A cut-off file is removed, so a PNG left at this path is a whole one.
    std::remove(file.c_str());
    return "cannot write the screenshot " + file + ": " + why;
  }
  return {};
}

}  // namespace pc
