// The engine's static calls, each on the running engine.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/engine/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Trace.h"

namespace pc {
namespace {
// Asked anew on every call and not cached, so a call lands on whichever engine is current at that
// moment.
Engine& E() { return Engine::current(); }
const TimeState& T() { return Engine::current().time(); }
}  // namespace

// ---- Time
float Time::time() { return static_cast<float>(T().inFixedStep ? T().fixedTime : T().time); }
// Inside a fixed step the clock reads fixedTime, so the same game code works in both kinds of
// update. time() makes the same choice but narrows it to float, which loses fine steps as the
// value grows.
double Time::timeAsDouble() { return T().inFixedStep ? T().fixedTime : T().time; }
// Follows the same switch as time(), so speed times deltaTime matches the step being run.
float Time::deltaTime() { return T().inFixedStep ? T().fixedDeltaTime : T().deltaTime; }
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
float Time::unscaledDeltaTime() { return T().unscaledDeltaTime; }
float Time::realtimeSinceStartup() { return static_cast<float>(T().unscaledTime); }
float Time::fixedTime() { return static_cast<float>(T().fixedTime); }
float Time::fixedDeltaTime() { return T().fixedDeltaTime; }
void Time::setFixedDeltaTime(float seconds) {
  // Zero, negative and NaN values fail this test and leave the old step in place.
  if (seconds > 0) E().time().fixedDeltaTime = seconds;
}
float Time::timeScale() { return T().timeScale; }
void Time::setTimeScale(float scale) {
  // Unlike the fixed step, zero is accepted here; a negative or NaN scale keeps the old one.
  if (scale >= 0) E().time().timeScale = scale;
}
int Time::frameCount() { return static_cast<int>(T().frameCount); }
float Time::maximumDeltaTime() { return T().maximumDeltaTime; }

// ---- Random
int RandomSource::RangeInt(int min, int max) {
  // The upper bound is exclusive: (0, 3) gives 0, 1 or 2. An empty or reversed range returns min
  // without a draw, which also keeps max - 1 from falling below min, as the distribution requires.
  if (max <= min) return min;
  std::uniform_int_distribution<int> d(min, max - 1);
  return d(m_gen);
}
float RandomSource::RangeFloat(float min, float max) {
  if (max <= min) return min;
  std::uniform_real_distribution<float> d(min, max);
  return d(m_gen);
}
// Both overloads and value() draw from the engine's one generator, so an extra draw anywhere
// shifts the results of those after it.
int Random::Range(int min, int max) { return E().random().RangeInt(min, max); }
float Random::Range(float min, float max) { return E().random().RangeFloat(min, max); }
float Random::value() { return E().random().RangeFloat(0, 1); }
void Random::InitState(uint64_t seed) { E().random().Seed(seed); }

// ---- Input
std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
  std::string n(name);
  // The parameter is unsigned char because tolower is undefined for negative char values.
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
  if (n == "back" || n == "escape" || n == "esc") return KeyCode::Escape;
  if (n == "space") return KeyCode::Space;
  if (n == "return" || n == "enter") return KeyCode::Return;
  if (n == "backspace") return KeyCode::Backspace;
  if (n == "tab") return KeyCode::Tab;
  if (n == "up") return KeyCode::UpArrow;
  if (n == "down") return KeyCode::DownArrow;
  if (n == "left") return KeyCode::LeftArrow;
  if (n == "right") return KeyCode::RightArrow;
  // Relies on A to Z being consecutive in KeyCode: "c" is 2 past 'a', so it gives A + 2, which is
  // C. The digits below rely on Alpha0 to Alpha9 in the same way.
  if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (n[0] - 'a'));
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (n[0] - '0'));
  }
  return std::nullopt;
}
// Names given here read back through KeyCodeFromName, which ignores case, so "C" works as well as
// "c". The exception is "none", which that function answers with nullopt.
std::string KeyCodeName(KeyCode key) {
  int k = static_cast<int>(key);
  if (key >= KeyCode::A && key <= KeyCode::Z) return std::string(1, static_cast<char>('A' + k - static_cast<int>(KeyCode::A)));
  if (key >= KeyCode::Alpha0 && key <= KeyCode::Alpha9) return std::string(1, static_cast<char>('0' + k - static_cast<int>(KeyCode::Alpha0)));
  switch (key) {
    case KeyCode::Escape: return "back";
    case KeyCode::Space: return "space";
    case KeyCode::Return: return "return";
    case KeyCode::Backspace: return "backspace";
    case KeyCode::Tab: return "tab";
    case KeyCode::UpArrow: return "up";
    case KeyCode::DownArrow: return "down";
    case KeyCode::LeftArrow: return "left";
    case KeyCode::RightArrow: return "right";
    default: return "none";
  }
}
// The match is exact, unlike KeyCodeFromName: "Gas" gives nullopt. "left" and "right" are names in
// both functions, for a control here and an arrow key there.
std::optional<Control> ControlFromName(std::string_view name) {
  if (name == "gas") return Control::Gas;
  if (name == "brake") return Control::Brake;
  if (name == "left") return Control::Left;
  if (name == "right") return Control::Right;
  if (name == "handbrake") return Control::Handbrake;
  return std::nullopt;
}
// Holds are a set, not a count: two presses of one control end with a single release. EndFrame
// leaves them alone, so a control stays held until it is released here.
void InputState::SetHeld(Control c, bool held) {
  if (held) {
    m_held.insert(c);
  } else {
    m_held.erase(c);
  }
}
bool Input::GetKeyDown(KeyCode key) { return E().input().KeyDown(key); }
bool Input::GetDebugKeyDown(KeyCode key) { return E().input().DebugKeyDown(key); }
bool Input::GetControl(Control c) { return E().input().Held(c); }
float Input::GetAxis(std::string_view axis) {
  const InputState& in = E().input();
  // Opposite controls cancel: gas and brake together give 1 - 1 = 0. An unknown axis name also
  // reads 0.
  if (axis == "Vertical") return (in.Held(Control::Gas) ? 1.0f : 0.0f) - (in.Held(Control::Brake) ? 1.0f : 0.0f);
  if (axis == "Horizontal") return (in.Held(Control::Right) ? 1.0f : 0.0f) - (in.Held(Control::Left) ? 1.0f : 0.0f);
  return 0;
}

// ---- Application
bool Application::isFocused() { return E().app().focused; }
bool Application::isPaused() { return E().app().paused; }
void Application::Quit() {
  // Only raises a flag, so the caller's code after Quit() still runs.
  E().app().quitRequested = true;
  Trace::Record("quit", {});
}
bool Application::quitRequested() { return E().app().quitRequested; }
void Application::OpenURL(std::string_view url) {
  E().app().openedUrls.emplace_back(url);
  Trace::Record("url", {{"url", url}});
}
const std::vector<std::string>& Application::openedUrls() { return E().app().openedUrls; }
void Application::Vibrate() {
  E().app().vibrations++;
  Trace::Record("vibrate", {});
}
bool Application::runInBackground() { return E().app().runInBackground; }
void Application::setRunInBackground(bool on) { E().app().runInBackground = on; }
bool Application::fullScreen() { return E().app().fullScreen; }
void Application::setFullScreen(bool on) { E().app().fullScreen = on; }
int Application::targetFrameRate() { return E().app().targetFrameRate; }
void Application::setTargetFrameRate(int rate) { E().app().targetFrameRate = rate; }
// Queued on the engine, unlike the setters above, which write the app state at once.
void Application::SetFocus(bool hasFocus) { E().QueueFocus(hasFocus); }

// ---- SystemInfo
int SystemInfo::graphicsMemorySize() { return E().device().graphicsMemoryMB; }
int SystemInfo::systemMemorySize() { return E().device().systemMemoryMB; }
std::string SystemInfo::deviceModel() { return E().device().model; }
int SystemInfo::maxFrameRate() { return E().device().maxFrameRate; }

// ---- SceneManager
const char* ToString(LoadSceneMode) { return "Single"; }
void SceneManager::LoadScene(std::string_view name) { E().LoadScene(name); }
void SceneManager::LoadScene(int buildIndex) { E().LoadScene(buildIndex); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) { return E().LoadSceneAsync(name); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) { return E().LoadSceneAsync(buildIndex); }
SceneInfo SceneManager::GetActiveScene() { return E().activeScene(); }
int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(E().buildList().size()); }
int SceneManager::AddSceneLoaded(SceneLoadedFn fn) { return E().AddSceneLoaded(std::move(fn)); }
void SceneManager::RemoveSceneLoaded(int id) {
  // Makes removal a no-op when there is no engine, so an owner that is torn down late can still
  // call it.
  if (Engine::exists()) E().RemoveSceneLoaded(id);
}

// ---- Prefab and object calls
GameObject* Instantiate(const Prefab& prefab, Transform* parent) { return E().Instantiate(prefab, parent); }
GameObject* Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation, Transform* parent) {
  // Placed before Awake runs, as the engine does.
  Prefab placed(prefab.name(), [&prefab, position, rotation](GameObject& root) {
    // The prefab's own build goes first so that the caller's pose overrides the one it sets. The
    // prefab is captured by reference, so this wrapper must not be kept beyond the call.
    prefab.build()(root);
    root.transform().setPosition(position);
    root.transform().setRotation(rotation);
  });
  GameObject* go = E().Instantiate(placed, parent);
  // Under a parent the pose is written again, so the caller's values stand whatever the attachment
  // did to the first ones.
  if (go && parent) {
    go->transform().setPosition(position);
    go->transform().setRotation(rotation);
  }
  return go;
}
void Destroy(Object* object) { E().Destroy(object); }
void Destroy(Object* object, float delay) {
  if (!object) return;
  // The timer holds the object's cell and not the raw pointer, because the object may be gone
  // before the delay ends; the cell is tested again when the timer fires.
  auto cell = object->cell();
  // Due on the engine's time clock, not the unscaled one: at time 10 a delay of 2.5 is due at
  // 12.5. A negative delay counts as 0.
  E().scheduler().Schedule(nullptr, "Destroy", E().time().time + std::max(0.0f, delay), -1, [cell] {
    if (cell->object) Engine::current().Destroy(cell->object);
  });
}
void DontDestroyOnLoad(GameObject* object) { E().DontDestroyOnLoad(object); }

// ---- Audio
void AudioSource::Awake() {
  if (playOnAwake) Play();
}
void AudioSource::Play() {
  // An inactive or disabled source ignores the call: no play is counted or traced. Playing again
  // without a Stop counts as another play.
  if (!isActiveAndEnabled()) return;
  m_playing = true;
  m_plays++;
  Trace::Record("sound", {{"clip", clip}, {"object", gameObject()->name()}});
}
void AudioSource::Stop() { m_playing = false; }
// Keeps no position, so going on after a pause takes a new Play(), which is counted and traced
// again.
void AudioSource::Pause() { m_playing = false; }
bool AudioSource::isPlaying() const { return m_playing && isActiveAndEnabled(); }
// Enabling the source again does not resume it, since the flag is already cleared.
void AudioSource::OnDisable() { m_playing = false; }
bool AudioListener::pause() { return E().audio().paused; }
// One flag for the whole engine. Sources are not touched, so isPlaying() can still be true while
// the listener is paused.
void AudioListener::setPause(bool paused) { E().audio().paused = paused; }
float AudioListener::volume() { return E().audio().volume; }
void AudioListener::setVolume(float v) { E().audio().volume = v; }
bool AudioMixer::SetFloat(std::string_view name, float value) {
  // Clamping would turn an infinity into a limit and let NaN through to Gain(), so both are
  // refused and the earlier level stays.
  if (!std::isfinite(value)) {
    Log::Warning("mixer parameter " + std::string(name) + ": " + std::to_string(value) + " is not a level; kept");
    return false;
  }
  E().audio().mixer.insert_or_assign(std::string(name), std::clamp(value, kMinDecibels, kMaxDecibels));
  return true;
}
float AudioMixer::LinearToDecibels(float linear) {
  // Written as a negated test so that NaN also ends up as silence.
  if (!(linear > 0)) return kMinDecibels;  // silence, never minus infinity
  // A linear 0.1 is 20 * -1 = -20 dB, and 1 is 0 dB, before the limits apply.
  return std::clamp(20 * std::log10(linear), kMinDecibels, kMaxDecibels);
}
float AudioMixer::DecibelsToLinear(float decibels) {
  // The floor maps to exactly 0, so silence from LinearToDecibels comes back as silence and not as
  // a tiny gain.
  if (!(decibels > kMinDecibels)) return 0;
  return std::pow(10.0f, std::min(decibels, kMaxDecibels) / 20);
}
float AudioMixer::Gain(std::string_view name) {
  float db = 0;
  // A parameter that was never set has gain 1, not silence.
  return GetFloat(name, db) ? DecibelsToLinear(db) : 1.0f;
}
bool AudioMixer::GetFloat(std::string_view name, float& value) {
  auto& m = E().audio().mixer;
  auto it = m.find(name);
  // The caller's value is left untouched when the parameter is unknown.
  if (it == m.end()) return false;
  value = it->second;
  return true;
}

// ---- Rendering
Camera* Camera::main() {
  GameObject* go = E().FindWithTag("MainCamera");
  // A tagged object without a Camera gives nullptr; no other object is tried.
  return go ? go->GetComponent<Camera>() : nullptr;
}
int QualitySettings::GetQualityLevel() { return E().render().qualityLevel; }
void QualitySettings::SetQualityLevel(int level, bool) {
  auto& r = E().render();
  const int last = static_cast<int>(r.qualityNames.size()) - 1;
  // With three names, level 5 becomes 2 and is warned about. The clamp needs last to be at least
  // 0, so qualityNames must not be empty.
  const int clamped = std::clamp(level, 0, last);
  if (clamped != level) {
    Log::Warning("quality level " + std::to_string(level) + " is outside 0.." + std::to_string(last) + "; using " +
                 std::to_string(clamped));
  }
  r.qualityLevel = clamped;
  Trace::Record("quality", {{"level", r.qualityLevel}, {"name", r.qualityNames[static_cast<size_t>(clamped)]}});
}
const std::string& GraphicsSettings::renderPipeline() { return E().render().renderPipeline; }
void GraphicsSettings::setRenderPipeline(const RenderPipelineAsset& asset) {
  // Only the name is kept, so the asset need not outlive the call.
  E().render().renderPipeline = asset.name;
  Trace::Record("pipeline", {{"name", asset.name}});
}
// A name's position in this list is its quality level, counted from 0.
const std::vector<std::string>& QualitySettings::names() { return E().render().qualityNames; }
bool RenderSettings::fog() { return E().render().fog; }
void RenderSettings::setFog(bool on) { E().render().fog = on; }
float RenderSettings::fogDensity() { return E().render().fogDensity; }
void RenderSettings::setFogDensity(float d) { E().render().fogDensity = d; }

}  // namespace pc
