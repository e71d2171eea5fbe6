/*
 * Walks the widget tree once a frame, drawing it into ImGui lists and noting where things landed,
 * so that pointer input can later be matched against that same picture. Draw resets the records
 * and walks the scene roots, then the kept ones, with DrawObject handing a Frame of centre, size
 * and scale down from parent to child. SetWorldButtons, DrawAd and DrawFps build on those records,
 * so they belong after Draw in a frame. PointerDown, PointerMove and PointerUp search the records
 * between drawings and keep a Press per pointer across frames. Video textures are cached by name
 * and dropped once a drawing no longer uses them.
 */
#include "platform/view/ScreenView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "imgui.h"
#include "platform/engine/Engine.h"
#include "platform/engine/VideoPlayer.h"
#include "platform/physics/Physics.h"
#include "platform/ui/ImmediateGui.h"
#include "platform/ui/Widgets.h"
#include "platform/view/Gl.h"
#include "platform/view/SpriteShapes.h"
#include "platform/view/WorldView.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/WebProbe.h"
#endif

namespace pc {
namespace {

// The last 0.3 s of this are the fade-out, see DrawToasts.
constexpr double kToastSeconds = 2.5;

ImU32 Rgba(float r, float g, float b, float a) {
  // Clamped first, as a channel over 255 would spill into its neighbour in the packed colour.
  // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.
  auto c = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  return IM_COL32(c(r), c(g), c(b), c(a));
}
// The extra alpha multiplies the colour's own opacity, so a half-clear colour at alpha 0.5 comes
// out at a quarter.
ImU32 Rgba(Color c, float alpha) { return Rgba(c.r, c.g, c.b, c.a * alpha); }
// White at any alpha: drawn in the game's own look rather than as a colour.
bool Untinted(const Color& c) { return c.r == 1 && c.g == 1 && c.b == 1; }

// A graphic's colour as drawn: its fade counts into its opacity.
Color DrawnColor(const Graphic& g) {
  Color c = g.color;
  c.a = g.drawnAlpha();
  return c;
}

bool Inside(const Rect& r, float x, float y) {
  // Edges count as inside, so two touching rects both claim their shared edge and the search order
  // decides between them.
  return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

// A backdrop sized to the whole reference screen stretches with the window, as
// the full-screen pages are meant to.
bool CoversReference(Vector2 size) {
  // Both sides must reach the reference: 1280 x 700 is an ordinary element, not a backdrop.
  return size.x >= ScreenView::kReferenceWidth && size.y >= ScreenView::kReferenceHeight;
}

// An untinted image shows its sprite's own look: a button, a panel or a plain fill.
void DrawThemed(ImDrawList* dl, ImVec2 a, ImVec2 b, float scale, bool button, bool enabled, float alpha) {
  const float h = b.y - a.y;
  // Corners are 30% of the height, capped at 18 reference units: at scale 1 a 40 px face gets 12
  // px and a 100 px face gets 18.
  const float round = std::min(h * 0.3f, 18 * scale);
  if (button) {
    ImU32 top = enabled ? Rgba(1.0f, 0.66f, 0.12f, alpha) : Rgba(0.55f, 0.55f, 0.58f, alpha);
    ImU32 bottom = enabled ? Rgba(0.88f, 0.36f, 0.04f, alpha) : Rgba(0.38f, 0.38f, 0.42f, alpha);
    // The shadow goes down first, 4 units lower, so the face hides everything but a strip along
    // its bottom.
    dl->AddRectFilled(ImVec2(a.x, a.y + 4 * scale), ImVec2(b.x, b.y + 4 * scale), Rgba(0, 0, 0, 0.35f * alpha), round);
    // The dark colour fills the whole face and the light one then covers the upper 55%, which
    // leaves the lower rounded corners to this fill.
    dl->AddRectFilled(a, b, bottom, round);
    dl->AddRectFilled(a, ImVec2(b.x, a.y + h * 0.55f), top, round, ImDrawFlags_RoundCornersTop);
    dl->AddRect(a, b, Rgba(0.3f, 0.12f, 0.0f, alpha), round, 0, std::max(1.5f, 2.5f * scale));
  } else {
    // ImGui takes the corner colours clockwise from the upper left, so the first two are the top
    // edge and the last two the bottom.
    dl->AddRectFilledMultiColor(a, b, Rgba(0.13f, 0.22f, 0.42f, alpha), Rgba(0.13f, 0.22f, 0.42f, alpha),
                                Rgba(0.05f, 0.09f, 0.2f, alpha), Rgba(0.05f, 0.09f, 0.2f, alpha));
    dl->AddRect(a, b, Rgba(0.45f, 0.68f, 1.0f, alpha), round * 0.5f, 0, std::max(2.0f, 4 * scale));
  }
}

// The biggest size up to `size` at which the text fits the box.
float FitSize(ImFont* font, float size, float maxWidth, const char* text) {
  for (int i = 0; i < 6; ++i) {
    ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, 0, text);
    if (s.x <= maxWidth || size < 8) break;
    // Shrinks by the measured excess, at most by half a round, then measures again because glyph
    // widths need not scale exactly. Text 400 wide at size 40 in a box of 100 goes to 20, then 10.
    // Below size 8 it gives up, so very long text can still stick out.
    size *= std::max(0.5f, maxWidth / s.x);
  }
  return size;
}

void DrawLabel(ImDrawList* dl, ImVec2 a, ImVec2 b, const std::string& text, float size, ImU32 color, float alpha) {
  // A label scaled to nothing (a button growing in) shows nothing: ImGui would
  // take a size of 0 for its default size.
  if (text.empty() || size < 0.5f) return;
  ImFont* font = ImGui::GetFont();
  const float width = b.x - a.x;
  size = FitSize(font, size, std::max(width, 1.0f), text.c_str());
  ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
  // Centred on both axes. Only the width was fitted, so text taller than its box spills evenly
  // above and below.
  ImVec2 p((a.x + b.x - s.x) * 0.5f, (a.y + b.y - s.y) * 0.5f);
  float shadow = std::max(1.0f, size * 0.06f);
  dl->AddText(font, size, ImVec2(p.x + shadow, p.y + shadow), Rgba(0, 0, 0, 0.55f * alpha), text.c_str());
  dl->AddText(font, size, p, color, text.c_str());
}

}  // namespace

float ScreenView::Scale(float widthPx, float heightPx) {
  // The smaller ratio keeps the whole reference screen in view: 1920 x 720 gives min(1.5, 1) = 1.
  // The floor keeps Draw's divisions by the scale finite when the window has no size.
  return std::max(0.05f, std::min(widthPx / kReferenceWidth, heightPx / kReferenceHeight));
}

void ScreenView::Draw(Engine& engine, float widthPx, float heightPx) {
#ifdef __EMSCRIPTEN__
  WebProbe::SetScreens(this);
#endif
  // Toast ages are measured against this time, so callers of ShowToast must pass a `now` from the
  // same clock.
  m_now = engine.time().unscaledTime;
  m_width = widthPx;
  m_height = heightPx;
  // The records are rebuilt from here on, while m_presses and m_openDropdown stay, since a press
  // or an open list outlives a frame.
  m_hits.clear();
  m_worldHits.clear();
  m_drawn.clear();
  // An ad counts as shown only if DrawAd runs again after this, so it has to be drawn anew in each
  // frame it covers.
  m_adShown = false;
  m_adSkip = {};
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  const float s = Scale(widthPx, heightPx);
  // The root frame is the window itself. Its last member is the room beyond the reference screen:
  // 1600 x 720 has scale 1 and grows by 320 x 0 units, which anchored elements then share out.
  Frame screen{widthPx / 2, heightPx / 2, widthPx, heightPx, s,
               {widthPx / s - kReferenceWidth, heightPx / s - kReferenceHeight}};
  // The scene's screens first, the kept pop-ups and covers over them.
  for (GameObject* root : engine.SceneRoots()) {
    if (root->activeSelf()) DrawObject(dl, *root, screen, 1);
  }
  for (GameObject* root : engine.KeptRoots()) {
    if (root->activeSelf()) DrawObject(dl, *root, screen, 1);
  }
  // Immediate-mode labels count from the top-left corner of the reference screen.
  for (const GuiLabel& l : GUI::labels()) {
    // Labels from this frame and the one before are drawn: at frame 100 those of 99 still show and
    // those of 98 do not.
    if (l.frame < engine.time().frameCount - 1) continue;
    ImVec2 a(l.position.x * s, l.position.y * s);
    ImVec2 b(a.x + l.position.width * s, a.y + l.position.height * s);
    DrawLabel(dl, a, b, l.text, 22 * s, Rgba(l.color, 1), 1);
  }
  DrawToasts(dl, widthPx, heightPx, s);
  // Has to follow both root walks, because drawing a video is what marks it as still in use.
  DropUnseenVideos();
}

void ScreenView::SetWorldButtons(const WorldScene& scene, float widthPx, float heightPx) {
  // Cleared before the early return, so a scene without buttons leaves no old ones to press.
  m_worldHits.clear();
  if (scene.buttons.empty() || widthPx <= 0 || heightPx <= 0) return;
  const glm::mat4 viewProj = WorldView::ViewProjection(scene, static_cast<int>(widthPx), static_cast<int>(heightPx));
  // Window pixels (y down) to clip space, then back into the world.
  glm::mat4 fromWindow(1.0f);
  // Window pixels to -1 .. 1 with y turned over, depth left as it is. In an 800 x 600 window the
  // pixel (400, 150) becomes (0, 0.5).
  fromWindow[0][0] = 2 / widthPx, fromWindow[1][1] = -2 / heightPx;
  fromWindow[3][0] = -1, fromWindow[3][1] = 1;
  // Applied right to left: pixels to clip space, then to the world. It is kept because WorldTarget
  // needs it when the pointer arrives, after the scene is out of reach.
  const glm::mat4 windowToWorld = glm::inverse(viewProj) * fromWindow;
  std::memcpy(m_windowToWorld, glm::value_ptr(windowToWorld), sizeof m_windowToWorld);
  m_eye = scene.camera.position;
  for (const WorldButton& b : scene.buttons) {
    const glm::mat4 model = glm::make_mat4(b.model);
    // A box squashed flat (a pop-in from nothing) has no inside to click.
    if (std::abs(glm::determinant(model)) < 1e-12f) continue;
    const glm::mat4 m = viewProj * model;
    // The window rect round the shape's eight corners; a shape reaching behind
    // the eye or past the far plane is not where a click can find it.
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    bool seen = true;
    for (int i = 0; i < 8 && seen; ++i) {
      // The three low bits of i pick the corner of a unit cube centred on the origin: i = 5
      // (binary 101) is (+0.5, -0.5, +0.5).
      const glm::vec4 c = m * glm::vec4(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1);
      // Dividing by a w near or below zero would throw the corner to a wrong place on the window,
      // so one such corner rules out the whole button.
      if (c.w <= 1e-4f || c.z > c.w) {
        seen = false;
        break;
      }
      // The way back from clip space to pixels, y down again: 0.5 in a 600 px high window lands at
      // 150.
      const float x = (c.x / c.w * 0.5f + 0.5f) * widthPx, y = (0.5f - c.y / c.w * 0.5f) * heightPx;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    // A button partly in view stays, and its rect may then reach past the window's edges.
    if (!seen || x1 < 0 || y1 < 0 || x0 > widthPx || y0 > heightPx) continue;
    const Rect rect{x0, y0, x1 - x0, y1 - y0};
    WorldHit& hit = m_worldHits.emplace_back(WorldHit{rect, b.object, {}});
    // The inverse exists because flattened boxes were skipped above.
    std::memcpy(hit.toBox, glm::value_ptr(glm::inverse(model)), sizeof hit.toBox);
    // Listed with the screen objects too, so RectOf and DrawnRects find it and DrawFps can keep
    // off it.
    m_drawn.push_back({b.object, rect});
    // Its label stays under the screens: one that a screen element covers is not written.
    const bool covered = std::any_of(m_hits.begin(), m_hits.end(), [&](const Hit& h) {
      // Strict comparisons: rects that merely touch do not count as covering.
      return h.rect.x < rect.x + rect.width && rect.x < h.rect.x + h.rect.width && h.rect.y < rect.y + rect.height &&
             rect.y < h.rect.y + h.rect.height;
    });
    // m_hits holds just the elements that take the pointer, so a picture that lets presses through
    // does not suppress the label. A covered button loses its words but stays in m_worldHits.
    if (!b.label.empty() && !covered) {
      // The words fill most of the board's height: from the road a board is only a few pixels high.
      DrawLabel(ImGui::GetBackgroundDrawList(), ImVec2(x0, y0), ImVec2(x1, y1), b.label, (y1 - y0) * 0.6f,
                Rgba(1, 1, 1, 1), 1);
    }
  }
}

bool ScreenView::SolidBetween(Vector3 eye, Vector3 point) {
  const Vector3 way = point - eye;
  const float length = way.magnitude();
  // With the eye practically on the point there is no direction to divide out, and nothing can
  // stand between.
  if (length < 1e-4f) return false;
  RaycastHit hit;
  // Short of the point itself, so a surface the button rests on does not hide it.
  return PhysicsWorld::Get().Raycast(eye, way / length, length * 0.999f, hit);
}

GameObject* ScreenView::WorldTarget(float x, float y) const {
  // Without buttons m_windowToWorld may be unset or left from an earlier frame, so it must not be
  // used.
  if (m_worldHits.empty()) return nullptr;
  const glm::mat4 toWorld = glm::make_mat4(m_windowToWorld);
  // The same pixel at depth -1 and 1 gives the ends of the sight ray on the near and far planes.
  const glm::vec4 nearH = toWorld * glm::vec4(x, y, -1, 1), farH = toWorld * glm::vec4(x, y, 1, 1);
  if (std::abs(nearH.w) < 1e-9f || std::abs(farH.w) < 1e-9f) return nullptr;
  // `way` keeps its full length, so a share t of 0 is the near plane and 1 the far one.
  const glm::vec3 from = glm::vec3(nearH) / nearH.w, way = glm::vec3(farH) / farH.w - from;
  GameObject* best = nullptr;
  float bestT = FLT_MAX;
  for (const WorldHit& hit : m_worldHits) {
    // The window rect is a cheap first sieve. It is larger than a tilted box's outline, so the ray
    // test below still has to decide.
    if (!Inside(hit.rect, x, y) || !hit.object) continue;
    // Where the ray enters the box, as a share of the way from the near plane to the far one.
    const glm::mat4 toBox = glm::make_mat4(hit.toBox);
    // The point carries w = 1 and the direction w = 0, so the box's position shifts the first and
    // not the second. The mapping keeps shares along the ray, which makes `enter` comparable
    // between boxes and usable in the world again.
    const glm::vec3 o(toBox * glm::vec4(from, 1)), d(toBox * glm::vec4(way, 0));
    // Starting from 0 .. 1 limits hits to what lies between the near and far planes; a ray that
    // starts inside the box keeps enter at 0.
    float enter = 0, leave = 1;
    for (int axis = 0; axis < 3 && enter <= leave; ++axis) {
      if (std::abs(d[axis]) < 1e-12f) {
        // 2 is beyond the largest possible `leave`, so the loop ends and the box is rejected.
        if (std::abs(o[axis]) > 0.5f) enter = 2;  // alongside the box, never into it
        continue;
      }
      // Shares at which the ray crosses this axis's two faces: from -2 with step 4 they are 0.375
      // and 0.625. The box is hit where the spans of the three axes overlap.
      float t0 = (-0.5f - o[axis]) / d[axis], t1 = (0.5f - o[axis]) / d[axis];
      // A ray running towards the negative side meets the +0.5 face first.
      if (t0 > t1) std::swap(t0, t1);
      enter = std::max(enter, t0), leave = std::min(leave, t1);
    }
    // Farther boxes drop out before the costlier sight test; on a tie the earlier button stays.
    if (enter > leave || enter >= bestT) continue;
    const glm::vec3 p = from + way * enter;
    // A hidden button does not become the best, so a visible one farther along the ray can still
    // win. An empty sightBlocked hides nothing.
    if (sightBlocked && sightBlocked(m_eye, Vector3{p.x, p.y, p.z})) continue;
    best = hit.object.get();
    bestT = enter;
  }
  return best;
}

ScreenView::~ScreenView() {
#ifdef __EMSCRIPTEN__
  // Draw handed out this object's address, so it is withdrawn before the object goes.
  WebProbe::SetScreens(nullptr);
#endif
  // Deleting textures needs the GL context current, so the view has to go before the window's
  // context does.
  for (auto& [name, v] : m_videos) glDeleteTextures(1, &v.id);
}

unsigned ScreenView::VideoTexture(const std::string& texture) {
  const VideoPlayer* player = VideoPlayer::FromTexture(texture);
  if (!player || !player->isPrepared()) return 0;
  const VideoFrame& picture = player->picture();
  const size_t bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
  // GL reads width x height x 4 bytes whatever the buffer holds, so a short one must not reach the
  // upload: 640 x 360 needs 921600 bytes. On 0 the caller paints a plain rectangle.
  if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() < bytes) return 0;
  Video& v = m_videos[texture];
  // Set even when nothing is uploaded, or DropUnseenVideos would delete a paused video's texture
  // at the end of the frame.
  v.seen = true;
  if (!v.id) {
    glGenTextures(1, &v.id);
    glBindTexture(GL_TEXTURE_2D, v.id);
    // No mipmaps are uploaded, and with GL's default mipmapped filter the texture would be
    // incomplete and not show its picture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeating, GL's default, would blend opposite edges into each other under linear filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // A new entry has width 0 while the picture's is above 0, so the first picture gets past this
  // check and is uploaded.
  if (v.frame == player->frame() && v.seconds == picture.seconds && v.width == picture.width &&
      v.height == picture.height) {
    return v.id;  // the picture already on the texture
  }
  glBindTexture(GL_TEXTURE_2D, v.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // New storage is allocated for the first picture and on a change of size; otherwise the pixels
  // are replaced in place.
  if (v.width != picture.width || v.height != picture.height) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.rgba.data());
    v.width = picture.width;
    v.height = picture.height;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    picture.rgba.data());
  }
  v.frame = player->frame();
  v.seconds = picture.seconds;
  return v.id;
}

// A video no longer drawn lets go of its texture.
void ScreenView::DropUnseenVideos() {
  for (auto it = m_videos.begin(); it != m_videos.end();) {
    if (!it->second.seen) {
      glDeleteTextures(1, &it->second.id);
      // erase returns the next entry, which is why the loop header does not advance.
      it = m_videos.erase(it);
    } else {
      // Reset for the next drawing. Being left out of a single one is enough to lose the texture,
      // and VideoTexture then makes it again.
      it->second.seen = false;
      ++it;
    }
  }
}

// Works out the object's frame from its parent's, paints its components, records its hit rect,
// then recurses, so children lie over their parent both in the picture and in m_hits. Without a
// RectTransform the object moves the centre and passes on the parent's size, scale and growth.
void ScreenView::DrawObject(ImDrawList* dl, GameObject& go, const Frame& parent, float alpha) {
  const Transform& t = go.transform();
  const Vector3 lp = t.localPosition();
  const Vector3 ls = t.localScale();
  Frame f = parent;
  auto* rt = go.GetComponent<RectTransform>();
  if (rt) {
    Vector2 amin = rt->anchorMin, amax = rt->anchorMax;
    // A full-screen element pinned to the centre is treated as anchored to all four edges: in a
    // 1600 x 720 window a 1280 x 720 page becomes 1600 wide.
    if (amin == Vector2(0.5f, 0.5f) && amax == amin && CoversReference(rt->sizeDelta)) {
      amin = {0, 0};
      amax = {1, 1};
    }
    // The span between the anchors is the share of the parent's growth this element takes: 0 to 1
    // takes it whole, equal anchors take none.
    Vector2 stretch{(amax.x - amin.x) * parent.grow.x, (amax.y - amin.y) * parent.grow.y};
    Vector2 size{rt->sizeDelta.x * ls.x + stretch.x, rt->sizeDelta.y * ls.y + stretch.y};
    // From the parent's centre to this one's, in reference units. Anchored at the right edge of a
    // parent grown by 320, it moves (1 - 0.5) * 320 = 160 right and keeps its distance to that
    // edge. With pivot x = 0 and width 200 the centre lies 100 right of the position.
    Vector2 offset{lp.x + ((amin.x + amax.x) * 0.5f - 0.5f) * parent.grow.x + (0.5f - rt->pivot.x) * size.x,
                   lp.y + ((amin.y + amax.y) * 0.5f - 0.5f) * parent.grow.y + (0.5f - rt->pivot.y) * size.y};
    f.cx = parent.cx + offset.x * parent.scale;
    // Reference y points up and window y down, hence the minus here and below.
    f.cy = parent.cy - offset.y * parent.scale;
    // Children and font sizes follow the x scale; the y scale acts on this element's own height.
    f.scale = parent.scale * ls.x;
    f.w = size.x * parent.scale;
    f.h = size.y * parent.scale;
    f.grow = stretch;
    // A resize since the layout counts as growth too: laid out 400 wide and now 500, it moves a
    // child anchored at its right edge by 50 units.
    if (rt->layoutSize.x > 0 && rt->layoutSize.y > 0) f.grow = f.grow + (rt->sizeDelta - rt->layoutSize);
  } else {
    f.cx = parent.cx + lp.x * parent.scale;
    f.cy = parent.cy - lp.y * parent.scale;
  }
  const ImVec2 a(f.cx - f.w / 2, f.cy - f.h / 2);
  const ImVec2 b(f.cx + f.w / 2, f.cy + f.h / 2);
  const Rect rect{a.x, a.y, f.w, f.h};
  // Recorded whether or not anything gets painted, so RectOf also answers for empty containers.
  if (rt) m_drawn.push_back({&go, rect});

  auto* button = go.GetComponent<Button>();
  const bool buttonLive = button && button->isActiveAndEnabled() && button->interactable;
  bool hittable = false;
  if (auto* image = go.GetComponent<Image>(); image && image->isActiveAndEnabled()) {
    const float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
    // The fill cuts from the right: 0.25 of a 200 px bar shows its left 50 px.
    const ImVec2 fb(a.x + (b.x - a.x) * fill, b.y);
    const float fade = image->fadeAlpha();
    if (f.w < 0.5f || f.h < 0.5f) {
      // Scaled to nothing (growing in): no outline or shadow dot either.
    } else if (go.name().ends_with("Border")) {
      // A border frames what is under it: a warning frame round the screen, a selection.
      const Color c = image->color == Color::white() ? Color(1.0f, 0.9f, 0.3f, 1) : image->color;
      dl->AddRect(a, b, Rgba(c, alpha * fade), 10 * f.scale, 0, std::max(3.0f, 8 * f.scale));
    } else if (SpriteShapes::Knows(image->sprite)) {
      // The themed face goes under the shape, and turns grey when the button cannot be pressed.
      if (button && SpriteShapes::OnButtonFace(image->sprite)) {
        DrawThemed(dl, a, b, f.scale, true, buttonLive, alpha * fade);
      }
      SpriteShapes::Draw(dl, image->sprite, a, b, image->color, alpha * fade, t.localEulerAngles().z);
    } else if (Untinted(image->color) && CoversReference(rt ? rt->sizeDelta : Vector2{})) {
      // An untinted page background: the game's own dusk backdrop.
      const float k = alpha * image->drawnAlpha();
      dl->AddRectFilledMultiColor(a, fb, Rgba(0.16f, 0.3f, 0.55f, k), Rgba(0.16f, 0.3f, 0.55f, k),
                                  Rgba(0.04f, 0.07f, 0.16f, k), Rgba(0.04f, 0.07f, 0.16f, k));
    } else if (Untinted(image->color)) {
      // Its alpha fades the themed face (a blinking or fading button), not a white patch.
      if (image->drawnAlpha() * alpha > 0.001f) {
        DrawThemed(dl, a, fb, f.scale, button != nullptr, !button || buttonLive, alpha * image->drawnAlpha());
      }
    } else if (image->drawnAlpha() * alpha > 0.001f) {
      dl->AddRectFilled(a, fb, Rgba(DrawnColor(*image), alpha), button ? std::min(f.h * 0.3f, 16 * f.scale) : 0);
    }
    // Independent of opacity: a fully clear image that is a raycast target still takes the
    // pointer.
    hittable = image->raycastTarget;
  }
  if (auto* raw = go.GetComponent<RawImage>(); raw && raw->isActiveAndEnabled()) {
    // An invisible raw image does not ask for its texture, so the texture is released at the end
    // of the frame unless something else shows that video.
    const unsigned video = raw->drawnAlpha() * alpha > 0.001f ? VideoTexture(raw->texture) : 0;
    if (video) {
      const Rect& uv = raw->uvRect;
      dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(video)), a, b, ImVec2(uv.x, uv.y),
                   ImVec2(uv.x + uv.width, uv.y + uv.height), Rgba(raw->color, alpha * raw->fadeAlpha()));
    } else {
      dl->AddRectFilled(a, b, Rgba(raw->color.r * 0.2f, raw->color.g * 0.2f, raw->color.b * 0.25f, raw->drawnAlpha() * alpha));
    }
    hittable = hittable || raw->raycastTarget;
  }
  if (auto* slider = go.GetComponent<Slider>(); slider && slider->isActiveAndEnabled()) {
    const float range = slider->maxValue - slider->minValue;
    // An empty range puts the knob at the left instead of dividing by zero; 2.5 in 0 .. 10 sits at
    // a quarter.
    const float k = range != 0 ? std::clamp((slider->value() - slider->minValue) / range, 0.0f, 1.0f) : 0;
    const float cy = (a.y + b.y) / 2, th = std::max(4.0f, f.h * 0.25f);
    dl->AddRectFilled(ImVec2(a.x, cy - th / 2), ImVec2(b.x, cy + th / 2), Rgba(0.05f, 0.08f, 0.15f, 0.9f * alpha), th / 2);
    dl->AddRectFilled(ImVec2(a.x, cy - th / 2), ImVec2(a.x + (b.x - a.x) * k, cy + th / 2),
                      Rgba(1.0f, 0.62f, 0.1f, alpha), th / 2);
    // The knob's centre runs over the full width, the same mapping PointerMove turns round, so a
    // dragged knob stays under the pointer.
    dl->AddCircleFilled(ImVec2(a.x + (b.x - a.x) * k, cy), std::max(6.0f, f.h * 0.45f), Rgba(1, 1, 1, alpha));
    // The slider's own state replaces what the images above decided for this object.
    hittable = slider->interactable;
  }
  if (auto* drop = go.GetComponent<Dropdown>(); drop && drop->isActiveAndEnabled()) {
    dl->AddRectFilled(a, b, Rgba(0.95f, 0.95f, 0.97f, alpha), 6 * f.scale);
    dl->AddRect(a, b, Rgba(0.2f, 0.3f, 0.5f, alpha), 6 * f.scale, 0, 2);
    const int v = drop->value();
    // A value outside the options shows an empty line instead of reading past the list.
    std::string shown = v >= 0 && v < static_cast<int>(drop->options.size()) ? drop->options[static_cast<size_t>(v)] : "";
    // The label leaves a square as wide as the box is high for the arrow.
    DrawLabel(dl, a, ImVec2(b.x - f.h, b.y), shown, f.h * 0.5f, Rgba(0.1f, 0.12f, 0.2f, alpha), alpha);
    const float m = f.h * 0.3f;
    dl->AddTriangleFilled(ImVec2(b.x - f.h + m, a.y + m * 1.2f), ImVec2(b.x - m, a.y + m * 1.2f),
                          ImVec2(b.x - f.h / 2, b.y - m * 1.2f), Rgba(0.2f, 0.3f, 0.5f, alpha));
    hittable = drop->interactable;
  }
  if (auto* scroll = go.GetComponent<ScrollRect>(); scroll && scroll->isActiveAndEnabled()) {
    const float k = std::clamp(scroll->horizontalNormalizedPosition, 0.0f, 1.0f);
    const float bar = std::max(4.0f, 8 * f.scale), knob = (b.x - a.x) * 0.2f;
    dl->AddRectFilled(ImVec2(a.x, b.y - bar), b, Rgba(0, 0, 0, 0.3f * alpha), bar / 2);
    // The knob takes a fifth of the bar and travels the rest: 500 px wide and half scrolled, it is
    // 100 wide and starts at 200.
    const float x = a.x + (b.x - a.x - knob) * k;
    dl->AddRectFilled(ImVec2(x, b.y - bar), ImVec2(x + knob, b.y), Rgba(1, 1, 1, 0.7f * alpha), bar / 2);
  }
  // A text out in the world is a world button's label, written where the button is drawn.
  if (auto* text = go.GetComponent<Text>(); text && rt && text->isActiveAndEnabled()) {
    DrawLabel(dl, a, b, text->text, static_cast<float>(text->fontSize) * f.scale, Rgba(DrawnColor(*text), alpha),
              alpha * text->drawnAlpha());
    // A text takes the pointer by itself only when it shares its object with a button.
    hittable = hittable || (text->raycastTarget && button);
  }
  // Pushed before the children, so Target, searching from the back, finds them first. The option
  // -1 means the object itself and not a row of its list.
  if (hittable) m_hits.push_back({rect, &go, -1});

  for (Transform* child : t.children()) {
    GameObject* c = child->gameObject();
    if (c->activeSelf()) DrawObject(dl, *c, f, alpha);
  }

  // An open drop-down lists its options over everything drawn so far.
  if (auto* drop = go.GetComponent<Dropdown>(); drop && m_openDropdown.get() == &go) {
    // The foreground list is painted over the whole background list, so elements drawn later
    // cannot cover the rows.
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    for (size_t i = 0; i < drop->options.size(); ++i) {
      // Rows are as high as the closed box: at 40 px, row 2 runs from 80 to 120 below it.
      ImVec2 oa(a.x, b.y + f.h * static_cast<float>(i)), ob(b.x, b.y + f.h * static_cast<float>(i + 1));
      bool chosen = static_cast<int>(i) == drop->value();
      fg->AddRectFilled(oa, ob, chosen ? Rgba(1.0f, 0.75f, 0.3f, 1) : Rgba(0.95f, 0.95f, 0.97f, 1));
      fg->AddRect(oa, ob, Rgba(0.2f, 0.3f, 0.5f, 1));
      DrawLabel(fg, oa, ob, drop->options[i], f.h * 0.5f, Rgba(0.1f, 0.12f, 0.2f, 1), 1);
      // A row's hit names the drop-down with the row's index, which is what PointerDown checks to
      // make a choice.
      m_hits.push_back({{oa.x, oa.y, ob.x - oa.x, ob.y - oa.y}, &go, static_cast<int>(i)});
    }
  }
}

void ScreenView::DrawToasts(ImDrawList* dl, float widthPx, float heightPx, float scale) {
  while (!m_toasts.empty() && m_now - m_toasts.front().shownAt > kToastSeconds) m_toasts.pop_front();
  float y = heightPx - 90 * scale;
  ImFont* font = ImGui::GetFont();
  // Newest first, so the latest toast sits lowest and older ones stack above it.
  for (auto it = m_toasts.rbegin(); it != m_toasts.rend(); ++it) {
    const float size = 26 * scale;
    ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, 0, it->text.c_str());
    const float pad = 18 * scale;
    ImVec2 a((widthPx - s.x) / 2 - pad, y - s.y - pad), b((widthPx + s.x) / 2 + pad, y + pad * 0.4f);
    const double age = m_now - it->shownAt;
    // Opaque until 0.3 s before the end: at an age of 2.35 s it is (2.5 - 2.35) / 0.3 = 0.5.
    const float alpha = static_cast<float>(std::clamp((kToastSeconds - age) / 0.3, 0.0, 1.0));
    dl->AddRectFilled(a, b, Rgba(0.1f, 0.1f, 0.1f, 0.85f * alpha), (b.y - a.y) / 2);
    dl->AddText(font, size, ImVec2(a.x + pad, a.y + pad * 0.7f), Rgba(1, 1, 1, alpha), it->text.c_str());
    y = a.y - 10 * scale;
  }
}

void ScreenView::DrawAd(const AdOnScreen& ad, float widthPx, float heightPx) {
  // On the foreground list, the ad covers the screens and toasts, which Draw puts on the
  // background one.
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const float s = Scale(widthPx, heightPx);
  dl->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(widthPx, heightPx), Rgba(0.1f, 0.05f, 0.25f, 1),
                              Rgba(0.25f, 0.05f, 0.3f, 1), Rgba(0.02f, 0.02f, 0.08f, 1), Rgba(0.02f, 0.02f, 0.08f, 1));
  DrawLabel(dl, ImVec2(0, heightPx * 0.30f), ImVec2(widthPx, heightPx * 0.45f), ad.network, 72 * s,
            Rgba(1, 1, 1, 1), 1);
  DrawLabel(dl, ImVec2(0, heightPx * 0.47f), ImVec2(widthPx, heightPx * 0.55f),
            (ad.placement == "rewarded" ? std::string("Rewarded video") : std::string("Advertisement")), 34 * s,
            Rgba(0.8f, 0.8f, 1, 1), 1);
  char count[32];
  // Rounded up, so 4.2 s reads 5 and the count reaches 0 only when the time is over.
  std::snprintf(count, sizeof count, "%d", static_cast<int>(std::ceil(std::max(0.0, ad.secondsLeft))));
  const ImVec2 c(widthPx - 70 * s, 70 * s);
  dl->AddCircleFilled(c, 40 * s, Rgba(0, 0, 0, 0.6f), 32);
  dl->AddCircle(c, 40 * s, Rgba(1, 1, 1, 0.9f), 32, 3 * s);
  DrawLabel(dl, ImVec2(c.x - 40 * s, c.y - 40 * s), ImVec2(c.x + 40 * s, c.y + 40 * s), count, 34 * s,
            Rgba(1, 1, 1, 1), 1);
  m_adShown = true;
  // Stays empty until the skip is ready; the pointer methods read a width of 0 as nothing to
  // press.
  m_adSkip = {};
  if (ad.skippable) {
    ImVec2 a(widthPx - 260 * s, heightPx - 110 * s), b(widthPx - 40 * s, heightPx - 40 * s);
    const bool ready = ad.skipIn <= 0;
    const float k = ready ? 1.0f : 0.45f;
    dl->AddRectFilled(a, b, Rgba(0, 0, 0, 0.6f), 8 * s);
    dl->AddRect(a, b, Rgba(1, 1, 1, 0.9f * k), 8 * s, 0, 2 * s);
    char label[32];
    if (ready) {
      std::snprintf(label, sizeof label, "Skip  >|");
      m_adSkip = {a.x, a.y, b.x - a.x, b.y - a.y};
    } else {
      std::snprintf(label, sizeof label, "Skip in %d", static_cast<int>(std::ceil(ad.skipIn)));
    }
    DrawLabel(dl, a, b, label, 30 * s, Rgba(1, 1, 1, k), 1);
  }
}

void ScreenView::DrawFps(float fps, float simMs, float renderMs, float uiMs) {
  char line[128];
  std::snprintf(line, sizeof line, "%.0f fps  sim %.2f ms  render %.2f ms  ui %.2f ms", fps, simMs, renderMs, uiMs);
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  ImFont* font = ImGui::GetFont();
  // As large as the screens are drawn, so it finds room in a small window too.
  const float k = std::min(1.0f, Scale(m_width, m_height));
  const float size = std::max(10.0f, 18 * k), margin = 6 * k, pad = 6 * k;
  const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, 0, line);
  const float w = s.x + 2 * pad, h = s.y + 2 * pad;
  // What the line must leave readable and pressable: the controls and texts, not the pages under them.
  std::vector<Rect> keepClear;
  for (const Drawn& d : m_drawn) {
    // Larger than a quarter of the window counts as a page: at 1280 x 720 that is above 230400
    // square pixels. Without this a full-screen button would rule out every place.
    if (d.rect.width * d.rect.height > m_width * m_height / 4) continue;
    const GameObject* go = d.object;
    if (go->GetComponent<Button>() || go->GetComponent<Slider>() || go->GetComponent<Dropdown>() ||
        go->GetComponent<Text>()) {
      keepClear.push_back(d.rect);
    }
  }
  // Along the top, then the bottom, then the rows between, each from the left.
  const float xs[] = {margin, (m_width - w) / 2, m_width - w - margin};
  std::vector<float> ys = {margin, m_height - h - margin};
  // Rows one line height apart, stopping short of the bottom row already in the list.
  for (float y = margin + h; y < m_height - 2 * h - margin; y += h) ys.push_back(y);
  std::vector<ImVec2> places;
  for (float y : ys) {
    // A line wider than the window starts at the left edge instead of outside it.
    for (float x : xs) places.emplace_back(std::max(0.0f, x), y);
  }
  float bestCovered = FLT_MAX;
  for (const ImVec2& p : places) {
    float covered = 0;
    for (const Rect& r : keepClear) {
      const float ox = std::min(p.x + w, r.x + r.width) - std::max(p.x, r.x);
      const float oy = std::min(p.y + h, r.y + r.height) - std::max(p.y, r.y);
      // Both overlaps must be positive: two negative ones, from a rect apart on both axes, would
      // multiply into a false area.
      if (ox > 0 && oy > 0) covered += ox * oy;
    }
    // Strictly less, so a tie keeps the earlier place. If no place is free, the one covering the
    // least area is used.
    if (covered < bestCovered) {
      bestCovered = covered;
      m_fpsRect = {p.x, p.y, w, h};
    }
    if (covered == 0) break;
  }
  const ImVec2 a(m_fpsRect.x, m_fpsRect.y), b(a.x + w, a.y + h);
  dl->AddRectFilled(a, b, Rgba(0, 0, 0, 0.6f), 4);
  dl->AddText(font, size, ImVec2(a.x + pad, a.y + pad), Rgba(0.6f, 1, 0.6f, 1), line);
}

void ScreenView::ShowToast(std::string text, double now) {
  // Appended at the back, which keeps the deque in order of time for DrawToasts to expire from the
  // front. With a fourth toast the oldest goes, even if its time is not up.
  m_toasts.push_back({std::move(text), now});
  while (m_toasts.size() > 3) m_toasts.pop_front();
}

bool ScreenView::RectOf(const GameObject* go, Rect& out) const {
  for (const Drawn& d : m_drawn) {
    // Compares addresses without following them, so an object that was not drawn simply gives
    // false and leaves `out` as it was.
    if (d.object == go) {
      out = d.rect;
      return true;
    }
  }
  return false;
}

std::vector<std::pair<std::string, Rect>> ScreenView::DrawnRects() const {
  std::vector<std::pair<std::string, Rect>> out;
  out.reserve(m_drawn.size());
  // Follows the recorded pointers, so the objects of the last drawing must still exist when this
  // is called.
  for (const Drawn& d : m_drawn) out.emplace_back(d.object->path(), d.rect);
  return out;
}

GameObject* ScreenView::Target(float x, float y, int& option) const {
  // Backwards through the draw order, so the topmost element under the pointer is met first.
  for (auto it = m_hits.rbegin(); it != m_hits.rend(); ++it) {
    if (!Inside(it->rect, x, y)) continue;
    GameObject* go = it->object.get();
    // An emptied reference on top ends the search; the press does not fall through to what lay
    // beneath it.
    if (!go) return nullptr;
    // Written only on a screen hit, so callers start it at -1.
    option = it->option;
    // The press goes to the nearest control at or above what was hit.
    for (GameObject* g = go; g; g = g->parent()) {
      // A press on a picture or text inside a button thus reaches the button.
      if (g->GetComponent<Button>() || g->GetComponent<Slider>() || g->GetComponent<Dropdown>()) return g;
    }
    return go;  // a graphic without a control still stops the pointer
  }
  return WorldTarget(x, y);
}

bool ScreenView::PointerDown(float x, float y, int64_t pointer) {
  if (m_adShown) {
    // The skip fires on release, and only if the press began on it too. The ad swallows the press
    // wherever it lands.
    m_adSkipPressed = m_adSkip.width > 0 && Inside(m_adSkip, x, y);
    return true;
  }
  int option = -1;
  GameObject* go = Target(x, y, option);
  // A row of the open list was pressed: the choice is made at once, with no Press stored for the
  // later release.
  if (GameObject* open = m_openDropdown.get(); open && go == open && option >= 0) {
    open->GetComponent<Dropdown>()->setValue(option);
    m_openDropdown = nullptr;
    return true;
  }
  // A press anywhere else closes the list and then goes on as an ordinary press.
  m_openDropdown = nullptr;
  Press& press = m_presses[pointer];
  press = Press{};
  press.pressed = go;
  // False lets the caller use the press for something else; the stored empty Press makes the later
  // release do nothing.
  if (!go) return false;
  if (auto* slider = go->GetComponent<Slider>(); slider && slider->interactable && slider->isActiveAndEnabled()) {
    // Must be set before PointerMove, which looks the slider up in m_presses. The call moves the
    // knob to the pressed spot straight away.
    press.dragging = go;
    PointerMove(x, y, pointer);
  } else if (!go->GetComponent<Dropdown>()) {
    // Held down until the pointer lifts: a pedal drives as long as it is held.
    const TapResult r = FingerDown(*go);
    // Both results mean PointerUp owes this object a FingerUp; after other results none is sent.
    press.fingerDown = r == TapResult::Pressed || r == TapResult::NoButton;
  }
  return true;
}

bool ScreenView::CloseDropdown() {
  const bool open = m_openDropdown.get() != nullptr;
  m_openDropdown = nullptr;
  return open;
}

void ScreenView::PointerMove(float x, float, int64_t pointer) {
  auto it = m_presses.find(pointer);
  GameObject* go = it == m_presses.end() ? nullptr : it->second.dragging.get();
  // Pointers that hold no slider end here, hovering ones included.
  if (!go) return;
  Rect r;
  // The rect comes from the last drawing, so a slider that was not drawn does not move.
  if (!RectOf(go, r) || r.width <= 0) return;
  auto* slider = go->GetComponent<Slider>();
  // Dragging past an end holds the end value. With left edge 100 and width 200, x = 150 gives
  // 0.25, or 2.5 on a slider of 0 .. 10.
  const float k = std::clamp((x - r.x) / r.width, 0.0f, 1.0f);
  slider->setValue(slider->minValue + k * (slider->maxValue - slider->minValue));
}

void ScreenView::PointerUp(float x, float y, int64_t pointer) {
  Press press;
  if (auto it = m_presses.find(pointer); it != m_presses.end()) {
    // Copied out and erased before anything is called, so code run by the release already finds
    // this pointer lifted. A pointer with no press leaves the empty Press, which does nothing.
    press = it->second;
    m_presses.erase(it);
  }
  GameObject* pressed = press.pressed.get();
  if (m_adShown) {
    const bool skip = m_adSkipPressed && m_adSkip.width > 0 && Inside(m_adSkip, x, y);
    m_adSkipPressed = false;
    if (skip && onAdSkip) onAdSkip();
    // A press that began on the game before the ad still lifts there, without a click.
    if (pressed && press.fingerDown) FingerUp(*pressed, false);
    return;
  }
  // The slider took its value while moving, so the release adds nothing.
  if (press.dragging.get()) return;
  if (!pressed) return;
  int option = -1;
  const bool over = Target(x, y, option) == pressed;  // slid off before letting go: no click
  if (auto* drop = pressed->GetComponent<Dropdown>()) {
    // The list opens on release, and the next Draw paints its rows and makes them pressable.
    if (over && drop->interactable && drop->isActiveAndEnabled()) m_openDropdown = pressed;
    return;
  }
  // Sent even after sliding off, so a held control is let go; `over` tells whether it counts as a
  // click.
  if (press.fingerDown) FingerUp(*pressed, over);
}

}  // namespace pc
