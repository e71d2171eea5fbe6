#pragma once
// Draws the screens from the widget state after a frame (pages, images with
// colour, opacity and fill, texts, buttons, sliders, drop-downs, scroll views,
// toasts, immediate-mode labels) into the window's ImGui frame, laid out from
// the 1280 x 720 reference screen by the elements' anchors. Pointer input
// lands on the element drawn on top and reaches the game as a finger's press
// (Tap), a slider drag or a drop-down choice; where nothing on the screens
// takes it, a button floating in the world does. The view never changes a rule.

#include <deque>
#include <functional>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

struct ImDrawList;

namespace pc {

class Engine;
class GameObject;
struct WorldScene;

// A full-window ad placeholder's content.
struct AdOnScreen {
  std::string network;    // shown as the ad's title
  std::string placement;  // "interstitial", "rewarded"
  double secondsLeft = 0;
  bool skippable = false;  // the profile lets the player skip it
  double skipIn = 0;       // seconds until it may be skipped
};

class ScreenView {
 public:
  ScreenView() = default;
  ScreenView(const ScreenView&) = delete;
  ScreenView& operator=(const ScreenView&) = delete;
  ~ScreenView();

  static constexpr float kReferenceWidth = 1280;
  static constexpr float kReferenceHeight = 720;
  // Window pixels per reference unit.
  static float Scale(float widthPx, float heightPx);

  void Draw(Engine& engine, float widthPx, float heightPx);
  // After Draw: the buttons out in the world where the camera drew them this
  // frame. They take the pointer below every screen element, the nearest first.
  void SetWorldButtons(const WorldScene& scene, float widthPx, float heightPx);
  void DrawAd(const AdOnScreen& ad, float widthPx, float heightPx);
  // The frame-rate line, at the first corner or edge of the window where it
  // covers no control or text of the last drawing.
  void DrawFps(float fps, float simMs, float renderMs, float uiMs);
  const Rect& fpsRect() const { return m_fpsRect; }
  void ShowToast(std::string text, double now);

  // Pressed when the player taps the shown ad's skip control.
  std::function<void()> onAdSkip;
  // Whether something solid stands on the line from the eye to a point of a
  // button out in the world, hiding the button there; by default a ray
  // against the running engine's physics world (its colliders, not triggers).
  std::function<bool(Vector3 eye, Vector3 point)> sightBlocked = SolidBetween;
  static bool SolidBetween(Vector3 eye, Vector3 point);

  // Pointer in window pixels, y down. Down answers whether a screen element took it.
  // While an ad covers the window only its skip control takes the pointer. `pointer`
  // tells fingers apart (0: the mouse): each holds what it pressed, so one finger keeps
  // the gas down while another steers.
  bool PointerDown(float x, float y, int64_t pointer = 0);
  void PointerMove(float x, float y, int64_t pointer = 0);
  void PointerUp(float x, float y, int64_t pointer = 0);
  // The back key closes an open drop-down's list first; true when one was open.
  bool CloseDropdown();

  // The last drawn rect of the object (window pixels), for tests and the pointer.
  bool RectOf(const GameObject* go, Rect& out) const;
  // Every screen object of the last drawing by path, with its rect (window pixels).
  std::vector<std::pair<std::string, Rect>> DrawnRects() const;
  // Whether an ad covered the last drawing (and took its touches).
  bool adShown() const { return m_adShown; }

 private:
  struct Frame {
    float cx, cy;    // centre in window pixels
    float w, h;      // size in window pixels
    float scale;     // window pixels per reference unit
    Vector2 grow;    // how much larger than its reference size, in reference units
  };
  struct Hit {
    Rect rect;
    Ref<GameObject> object;
    int option = -1;  // an open drop-down's option
  };
  void DrawObject(ImDrawList* dl, GameObject& go, const Frame& parent, float alpha);
  void DrawToasts(ImDrawList* dl, float widthPx, float heightPx, float scale);
  GameObject* Target(float x, float y, int& option) const;
  // The GL texture holding the current picture of the video a raw image names; 0 when none.
  unsigned VideoTexture(const std::string& texture);
  void DropUnseenVideos();

  std::vector<Hit> m_hits;  // in draw order, the top one last
  // A button out in the world takes the pointer where a ray from the eye
  // through it meets its box first and nothing solid comes before.
  struct WorldHit {
    Rect rect;  // round the projected box
    Ref<GameObject> object;
    float toBox[16];  // world to the box's unit cube
  };
  std::vector<WorldHit> m_worldHits;
  float m_windowToWorld[16] = {};  // window pixels and depth (-1 .. 1) to the world
  Vector3 m_eye;
  // The button out in the world under the pointer, or null.
  GameObject* WorldTarget(float x, float y) const;
  struct Drawn {
    const GameObject* object;
    Rect rect;
  };
  std::vector<Drawn> m_drawn;
  struct Press {
    Ref<GameObject> pressed;
    bool fingerDown = false;   // the pressed object heard its pointer go down
    Ref<GameObject> dragging;  // a slider held down
  };
  std::map<int64_t, Press> m_presses;  // by pointer
  Ref<GameObject> m_openDropdown;
  struct Toast {
    std::string text;
    double shownAt;
  };
  std::deque<Toast> m_toasts;
  // A texture per video shown, refreshed when its player moves to a new picture.
  struct Video {
    unsigned id = 0;
    int width = 0, height = 0;
    int64_t frame = -1;
    double seconds = -1;
    bool seen = false;
  };
  std::unordered_map<std::string, Video> m_videos;
  bool m_adShown = false;  // an ad covered the last drawing
  Rect m_adSkip{};         // its skip control, when it can be pressed
  bool m_adSkipPressed = false;
  double m_now = 0;
  float m_width = 0, m_height = 0;
  Rect m_fpsRect{};
};

}  // namespace pc
