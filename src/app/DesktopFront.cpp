#include "app/DesktopFront.h"

#include <SDL.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/ads/AdsSimulation.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"
#include "platform/engine/Visibility.h"
#include "platform/view/AudioOutput.h"
#include "platform/view/ScreenView.h"
#include "platform/view/WorldCollector.h"
#include "platform/view/WorldView.h"

namespace pc {

// The ad on screen in this launch, from the ad-network stand-ins (AdsInstaller.cpp).
std::optional<ShowingAd> CurrentShowingAd();
// The player skips it; why not, if it cannot be skipped (AdsInstaller.cpp).
std::string SkipShowingAd();

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

const char* NetworkTitle(AdNetwork n) { return n == AdNetwork::Mediation ? "Mediation Ads" : "Ambra Ads"; }

// Runs for presses and releases alike, so a control stays held between the two. Keys outside the
// table leave `c` empty and change nothing.
void SetControl(Engine& engine, SDL_Keycode key, bool down) {
  std::optional<Control> c;
  switch (key) {
    case SDLK_UP: case SDLK_w: c = Control::Gas; break;
    case SDLK_DOWN: case SDLK_s: case SDLK_SPACE: c = Control::Brake; break;
    case SDLK_LEFT: case SDLK_a: c = Control::Left; break;
    case SDLK_RIGHT: case SDLK_d: c = Control::Right; break;
    default: break;
  }
  if (c) engine.input().SetHeld(*c, down);
}

// Where each screen object was drawn, so a test can look at the right pixels.
std::string SaveRects(const ScreenView& screens, const std::string& file) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [path, r] : screens.DrawnRects()) j[path] = {r.x, r.y, r.width, r.height};
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << j.dump(1) << '\n';
  out.close();  // the last of it reaches the disk here, where a full one fails
  return out.fail() ? "cannot write " + file : std::string();
}

}  // namespace

// Members are destroyed in reverse order, so the window, declared first, outlives the parts that
// draw through it.
struct DesktopFront::Parts {
  GlWindow window;
  WorldView world;
  WorldScene scene;
  ScreenView screens;
  AudioOutput audio;
};

DesktopFront::DesktopFront(DesktopOptions options) : m_options(std::move(options)), m(std::make_unique<Parts>()) {
  // The same skip as a scenario's "ads skip".
  m->screens.onAdSkip = [] {
    if (std::string why = SkipShowingAd(); !why.empty()) Log::Warning("the ad was not skipped: " + why);
  };
}

// The sink's lambda holds `this`, so it must not stay in a living engine's trace. The engine may
// already be gone, so m_attached is compared with the current engine before it is followed.
DesktopFront::~DesktopFront() {
  if (m_attached && Engine::exists() && &Engine::current() == m_attached) m_attached->trace().RemoveSink(m_sink);
}

std::string DesktopFront::Open() {
  if (std::string why = m->window.Open(m_options.window); !why.empty()) return why;
  if (std::string why = m->world.Init(); !why.empty()) {
    // No window is left open over the headless run; the world's GL objects go first.
    m = std::make_unique<Parts>();
    return why;
  }
  // Missing sound does not fail Open: the reason is kept as a note and the window runs on
  // silently.
  m_soundNote = m_options.sound ? m->audio.Open() : "sound is off";
  return {};
}

void DesktopFront::Attach(Engine& engine) {
  // AfterFrame calls this every frame; the early return keeps one engine from getting a second
  // sink and showing each toast twice.
  if (m_attached == &engine) return;
  // A relaunch makes a new engine; the old one and its trace are gone.
  m_attached = &engine;
  m_sink = engine.trace().AddSink([this](const TraceEvent& e) {
    if (e.kind == "toast") m->screens.ShowToast(e.FieldText("text"), e.time);
  });
}

bool DesktopFront::AfterFrame(Engine& engine) {
  const Clock::time_point start = Clock::now();
  if (!m_started) m_lastEnd = start;
  m_started = true;
  Attach(engine);
  const double simulation = Seconds(start - m_lastEnd);

  const float w = static_cast<float>(m->window.width()), h = static_cast<float>(m->window.height());
  const bool wait = m_options.waitEvery > 0 && ++m_frames % m_options.waitEvery == 0;
  m->window.BeginFrame();
  CollectWorld(engine, m->scene);
  m->world.Draw(m->scene, m->window.width(), m->window.height());
  if (wait) m->window.Finish();
  const Clock::time_point rendered = Clock::now();
  m->screens.Draw(engine, w, h);
  m->screens.SetWorldButtons(m->scene, w, h);
  if (std::optional<ShowingAd> ad = CurrentShowingAd()) {
    const double now = engine.time().unscaledTime;
    AdOnScreen shown{NetworkTitle(ad->network), ToString(ad->placement), ad->endsAt - now, ad->skippable,
                     ad->skippableAt - now};
    m->screens.DrawAd(shown, w, h);
  }
  if (m_options.showFps) m->screens.DrawFps(m_shownFps, m_shownSim, m_shownRender, m_shownUi);
  m->window.FinishDrawing();
  if (wait) m->window.Finish();
  m->audio.Update(engine, m->scene.camera.position);
  const Clock::time_point drawn = Clock::now();

  bool go = true;
  if (!m_shot && m_options.screenshotAt >= 0 && engine.time().unscaledTime + 1e-9 >= m_options.screenshotAt) {
    m_error = m->window.SavePng(m_options.screenshotFile);
    if (m_error.empty()) m_error = SaveRects(m->screens, m_options.screenshotFile + ".json");
    m_shot = m_error.empty();
    go = m_shot;
  }
  m->window.Present();
  HandleInput(engine);
  if (m_closed) go = false;
  // The next frame's cameras see the window as it is now, resized or not.
  if (m->window.height() > 0) {
    Visibility::Get().SetScreenAspect(static_cast<float>(m->window.width()) / static_cast<float>(m->window.height()));
  }

  const Clock::time_point end = Clock::now();
  const double render = Seconds(rendered - start), ui = Seconds(drawn - rendered);
  for (FrameSplit* s : {wait ? &m_waited : &m_split, &m_window}) {
    ++s->frames;
    s->simulation += simulation;
    s->render += render;
    s->ui += ui + Seconds(end - drawn);
    s->total += simulation + Seconds(end - start);
  }
  if (m_window.total >= 0.5) {
    const double n = static_cast<double>(m_window.frames);
    m_shownFps = static_cast<float>(n / m_window.total);
    m_shownSim = static_cast<float>(m_window.simulation / n * 1000);
    m_shownRender = static_cast<float>(m_window.render / n * 1000);
    m_shownUi = static_cast<float>(m_window.ui / n * 1000);
    m_window = {};
  }
  if (m_options.pace && go) {
    // The game's frame time, as the headless run steps it.
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(engine.HeadlessFrameTime()));
    const Clock::time_point due = start - std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(simulation)) + frame;
    if (due > Clock::now()) std::this_thread::sleep_until(due);
  }
  m_lastEnd = Clock::now();
  return go;
}

bool DesktopFront::DrawnRect(const GameObject* go, Rect& out) const { return m->screens.RectOf(go, out); }

// Goes through SDL's own queue, so HandleInput treats it like a real click. The zeroed `which`
// keeps it from being dropped as a touch's mouse copy.
void DesktopFront::QueueMouse(float x, float y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<int>(std::lround(x));
  e.button.y = static_cast<int>(std::lround(y));
  SDL_PushEvent(&e);
}

void DesktopFront::QueueKey(KeyCode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key == KeyCode::Escape ? SDLK_ESCAPE : SDL_GetKeyFromName(KeyCodeName(key).c_str());
  SDL_PushEvent(&e);
}

void DesktopFront::HandleInput(Engine& engine) {
  m->window.PollEvents([&](const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: m_closed = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) engine.QueueFocus(false);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) engine.QueueFocus(true);
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) m_closed = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        SetControl(engine, e.key.keysym.sym, down);
        if (down && !e.key.repeat) {
          // The back key of a phone is Escape here (and the Android back key, if any).
          SDL_Keycode k = e.key.keysym.sym == SDLK_AC_BACK ? SDLK_ESCAPE : e.key.keysym.sym;
          if (k == SDLK_ESCAPE && m->screens.CloseDropdown()) break;  // the open list is the top page
          if (auto code = KeyCodeFromName(SDL_GetKeyName(k))) engine.input().PressKey(*code, m_options.debugKeys);
        }
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        // A touch also arrives as a mouse press; the finger events below take it.
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        if (e.button.button == SDL_BUTTON_LEFT) m->screens.PointerDown(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        m->screens.PointerMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)); break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        if (e.button.button == SDL_BUTTON_LEFT) m->screens.PointerUp(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Touches come in the window's 0..1 range; each finger is a pointer of its own
        // (the mouse is pointer 0), so gas and steering are held at once.
        const float x = e.tfinger.x * static_cast<float>(m->window.width());
        const float y = e.tfinger.y * static_cast<float>(m->window.height());
        const int64_t finger = static_cast<int64_t>(e.tfinger.fingerId) + 1;
        if (e.type == SDL_FINGERDOWN) m->screens.PointerDown(x, y, finger);
        if (e.type == SDL_FINGERMOTION) m->screens.PointerMove(x, y, finger);
        if (e.type == SDL_FINGERUP) m->screens.PointerUp(x, y, finger);
        break;
      }
      default: break;
    }
  });
}

}  // namespace pc
