/*
 * Turns a sprite's name into a small picture built from ImGui draw-list primitives. Draw rejects
 * boxes too small to see, picks a branch by name, and Middle fits a centred square into the box;
 * the shape helpers then place their corners in fractions of that square, so a picture scales
 * without being stretched. Shapes are laid down back to front, shadows and backings first, because
 * later ones cover earlier ones. Nothing is kept between calls: the wheel's turn, the tint and the
 * opacity all arrive as arguments.
 */
#include "platform/view/SpriteShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pc {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Channels are clamped before scaling, so a value above 1 cannot spill into the next byte; adding
// 0.5 rounds to nearest, so 0.5 becomes 128.
ImU32 Rgba(float r, float g, float b, float a) {
  auto c = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  return IM_COL32(c(r), c(g), c(b), c(a));
}
// The caller's alpha multiplies the colour's own, so a half-clear tint stays half as strong
// throughout a fade.
ImU32 Rgba(Color c, float alpha) { return Rgba(c.r, c.g, c.b, c.a * alpha); }

// A square of side `side` round the box's middle, in units of its side (x right, y down).
struct Square {
  ImVec2 centre;
  float side;
  ImVec2 operator()(float x, float y) const { return ImVec2(centre.x + x * side, centre.y + y * side); }
};

// The shorter side sets the size: a 200 by 100 box with a share of 0.7 gives a square of 70 round
// the same middle.
Square Middle(ImVec2 a, ImVec2 b, float share) {
  return {ImVec2((a.x + b.x) / 2, (a.y + b.y) / 2), std::min(b.x - a.x, b.y - a.y) * share};
}

// A five-pointed star, point up: its inner pentagon and one triangle per point
// (ImGui fills convex shapes only), then its outline, whose mitred points
// reach out about 1.7 strokes past the corners: the star is that much smaller.
void Star(ImDrawList* dl, const Square& sq, ImU32 fill, ImU32 line, float thickness) {
  // With a side of 100 and a stroke of 5 the radius is 0.5 - 0.085 = 0.415. The floor of 0.1 keeps
  // a very small star from shrinking to nothing or turning inside out.
  const float outer = std::max(0.1f, 0.5f - 1.7f * thickness / sq.side);
  ImVec2 p[10];
  // Even corners are the points and odd ones the notches, 36 degrees apart; starting at -90
  // degrees puts the first point at the top, since y grows downwards.
  for (int i = 0; i < 10; ++i) {
    const float angle = -kPi / 2 + static_cast<float>(i) * kPi / 5;
    const float radius = i % 2 == 0 ? outer : outer * 0.4f;
    p[i] = sq(radius * std::cos(angle), radius * std::sin(angle));
  }
  const ImVec2 inner[5] = {p[1], p[3], p[5], p[7], p[9]};
  dl->AddConvexPolyFilled(inner, 5, fill);
  // Each point sits between the notches on either side of it; the + 9 is a step back modulo 10, so
  // point 0 uses notches 9 and 1.
  for (int i = 0; i < 10; i += 2) dl->AddTriangleFilled(p[(i + 9) % 10], p[i], p[i + 1], fill);
  dl->AddPolyline(p, 10, line, ImDrawFlags_Closed, thickness);
}

void Padlock(ImDrawList* dl, const Square& sq, float alpha) {
  const float s = sq.side;
  // The shackle is one open path: up the left leg, over the top and down the right. Angles from pi
  // to 2 pi run over the top because y points down. Its legs end at 0.02, just below the body's
  // top edge at -0.02, so the body must be drawn afterwards to hide the ends.
  dl->PathLineTo(sq(-0.22f, 0.02f));
  dl->PathArcTo(sq(0, -0.2f), 0.22f * s, kPi, 2 * kPi, 16);
  dl->PathLineTo(sq(0.22f, 0.02f));
  dl->PathStroke(Rgba(0.82f, 0.84f, 0.9f, alpha), 0, std::max(2.0f, 0.1f * s));
  dl->AddRectFilled(sq(-0.38f, -0.02f), sq(0.38f, 0.46f), Rgba(0.96f, 0.74f, 0.18f, alpha), 0.08f * s);
  dl->AddRect(sq(-0.38f, -0.02f), sq(0.38f, 0.46f), Rgba(0.45f, 0.28f, 0.02f, alpha), 0.08f * s, 0,
              std::max(1.0f, 0.04f * s));
  dl->AddCircleFilled(sq(0, 0.16f), 0.07f * s, Rgba(0.3f, 0.17f, 0.0f, alpha), 12);
  dl->AddRectFilled(sq(-0.03f, 0.18f), sq(0.03f, 0.33f), Rgba(0.3f, 0.17f, 0.0f, alpha));
}

// An open ramp: a green start mark with a "go" arrow, unlike the padlock in shape and colour.
void StartMark(ImDrawList* dl, const Square& sq, float alpha) {
  const float s = sq.side;
  dl->AddRectFilled(sq(-0.5f, -0.5f), sq(0.5f, 0.5f), Rgba(0.18f, 0.7f, 0.3f, alpha), 0.18f * s);
  dl->AddRect(sq(-0.5f, -0.5f), sq(0.5f, 0.5f), Rgba(1, 1, 1, alpha), 0.18f * s, 0, std::max(1.5f, 0.06f * s));
  dl->AddTriangleFilled(sq(-0.15f, -0.26f), sq(-0.15f, 0.26f), sq(0.28f, 0), Rgba(1, 1, 1, alpha));
}

// The sound toggle's speaker, with waves when the sound plays and a cross when it is muted.
void Speaker(ImDrawList* dl, const Square& sq, bool muted, ImU32 color) {
  const float s = sq.side, line = std::max(2.0f, 0.07f * s);
  dl->AddRectFilled(sq(-0.4f, -0.13f), sq(-0.2f, 0.13f), color);
  // The cone begins 0.01 inside the box behind it, so no gap shows between the two.
  const ImVec2 cone[4] = {sq(-0.21f, -0.13f), sq(0.02f, -0.36f), sq(0.02f, 0.36f), sq(-0.21f, 0.13f)};
  dl->AddConvexPolyFilled(cone, 4, color);
  if (muted) {
    dl->AddLine(sq(0.14f, -0.14f), sq(0.4f, 0.14f), color, line);
    dl->AddLine(sq(0.14f, 0.14f), sq(0.4f, -0.14f), color, line);
    return;
  }
  // Both waves are quarter circles centred on the cone's mouth, spanning 45 degrees above and
  // below it.
  for (float radius : {0.17f, 0.32f}) {
    dl->PathArcTo(sq(0.02f, 0), radius * s, -kPi / 4, kPi / 4, 10);
    dl->PathStroke(color, 0, line);
  }
}

// A gold coin: its rim, a raised ring and a glint, so it reads as money at any size.
void Coin(ImDrawList* dl, const Square& sq, float alpha) {
  const float s = sq.side, r = 0.5f * s;
  // The shadow is offset down and right and goes first, so that only its edge shows from under the
  // rim.
  dl->AddCircleFilled(sq(0.03f, 0.04f), r, Rgba(0, 0, 0, 0.35f * alpha), 28);
  dl->AddCircleFilled(sq.centre, r, Rgba(0.78f, 0.5f, 0.04f, alpha), 28);
  dl->AddCircleFilled(sq.centre, r * 0.84f, Rgba(1.0f, 0.78f, 0.12f, alpha), 28);
  dl->AddCircle(sq.centre, r * 0.6f, Rgba(0.8f, 0.52f, 0.05f, alpha), 24, std::max(1.0f, 0.06f * s));
  dl->AddCircleFilled(sq(-0.16f, -0.18f), r * 0.14f, Rgba(1, 0.97f, 0.8f, 0.9f * alpha), 12);
}

// A hint arrow pointing right (or left, mirrored): a gold head on a short shaft.
void Arrow(ImDrawList* dl, const Square& sq, bool left, float alpha) {
  const float d = left ? -1.0f : 1.0f;
  const ImVec2 head[3] = {sq(d * 0.45f, 0), sq(d * 0.02f, -0.4f), sq(d * 0.02f, 0.4f)};
  const ImVec2 shaft[4] = {sq(-d * 0.45f, -0.15f), sq(d * 0.05f, -0.15f), sq(d * 0.05f, 0.15f), sq(-d * 0.45f, 0.15f)};
  // The first pass is the shadow and the second the gold arrow. The offset is added after
  // mirroring, so the shadow falls down and right for both directions.
  for (int pass = 0; pass < 2; ++pass) {
    const float o = pass == 0 ? 0.04f * sq.side : 0;
    const ImU32 c = pass == 0 ? Rgba(0, 0, 0, 0.4f * alpha) : Rgba(1.0f, 0.84f, 0.2f, alpha);
    ImVec2 h[3], s[4];
    for (int i = 0; i < 3; ++i) h[i] = ImVec2(head[i].x + o, head[i].y + o);
    for (int i = 0; i < 4; ++i) s[i] = ImVec2(shaft[i].x + o, shaft[i].y + o);
    // Mirroring x reverses the order in which the corners run round a shape; swapping these pairs
    // gives the left arrow the same winding as the right one.
    if (left) {
      std::swap(h[1], h[2]);
      std::swap(s[1], s[3]);
    }
    dl->AddConvexPolyFilled(s, 4, c);
    dl->AddConvexPolyFilled(h, 3, c);
  }
}

// Reads the segment count from the name, and returns 0 for anything that is not a wheel. One or
// two digits must follow the word and give 2 to 16: "wheel8" gives 8, while "wheel", "wheel1" and
// "wheel17" give 0. At least two segments means no wedge is wider than a half disc, which the
// convex fill in Wheel depends on.
int WheelSegments(std::string_view sprite) {
  if (!sprite.starts_with("wheel") || sprite.size() == 5 || sprite.size() > 7) return 0;
  int n = 0;
  for (char c : sprite.substr(5)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 2 && n <= 16 ? n : 0;
}

// Segments in turn of the game's colours round a gold rim and hub, the pointer above.
void Wheel(ImDrawList* dl, const Square& sq, int segments, float turnDegrees, float alpha) {
  const ImU32 colours[] = {Rgba(1.0f, 0.62f, 0.1f, alpha), Rgba(0.13f, 0.3f, 0.62f, alpha),
                           Rgba(0.86f, 0.22f, 0.2f, alpha), Rgba(0.2f, 0.62f, 0.3f, alpha)};
  const float r = 0.46f * sq.side, segment = 2 * kPi / static_cast<float>(segments);
  const float turn = turnDegrees * kPi / 180;
  dl->AddCircleFilled(sq(0.02f, 0.03f), 0.5f * sq.side, Rgba(0, 0, 0, 0.35f * alpha), 64);
  dl->AddCircleFilled(sq.centre, 0.5f * sq.side, Rgba(1.0f, 0.8f, 0.2f, alpha), 64);
  for (int i = 0; i < segments; ++i) {
    // Clockwise from the top on the screen (y down): x = sin, y = -cos.
    const float from = turn + segment * static_cast<float>(i), to = from + segment;
    // Fewer segments have longer arcs and get more steps: 8 segments take 6 each, and 16 take the
    // minimum of 4.
    const int steps = std::max(4, 48 / segments);
    dl->PathLineTo(sq.centre);
    for (int s = 0; s <= steps; ++s) {
      const float t = from + (to - from) * static_cast<float>(s) / static_cast<float>(steps);
      dl->PathLineTo(ImVec2(sq.centre.x + r * std::sin(t), sq.centre.y - r * std::cos(t)));
    }
    // Three colours repeat, and an odd count gives its last segment the fourth. With 7 segments
    // the last would otherwise take colour 0, the same as the first segment beside it.
    dl->PathFillConvex(colours[(segments % 2 && i == segments - 1) ? 3 : i % 3]);
    dl->AddLine(sq.centre, ImVec2(sq.centre.x + r * std::sin(from), sq.centre.y - r * std::cos(from)),
                Rgba(1, 1, 1, 0.8f * alpha), std::max(1.0f, 0.008f * sq.side));
  }
  dl->AddCircleFilled(sq.centre, 0.08f * sq.side, Rgba(1.0f, 0.85f, 0.3f, alpha), 24);
  dl->AddCircle(sq.centre, 0.08f * sq.side, Rgba(0.5f, 0.3f, 0.0f, alpha), 24, std::max(1.0f, 0.01f * sq.side));
  // The pointer ignores the turn. It reaches 0.06 of a side above the square, so a clip set
  // tightly to the box cuts its top off.
  const ImVec2 pointer[3] = {sq(-0.06f, -0.56f), sq(0.06f, -0.56f), sq(0, -0.43f)};
  dl->AddTriangleFilled(pointer[0], pointer[1], pointer[2], Rgba(1, 1, 1, alpha));
  dl->AddTriangle(pointer[0], pointer[1], pointer[2], Rgba(0.3f, 0.1f, 0.0f, alpha), std::max(1.0f, 0.01f * sq.side));
}

}  // namespace

// Keep this list in step with the branches of Draw, which draws nothing for a name it does not
// match.
bool SpriteShapes::Knows(std::string_view sprite) {
  return sprite == "star" || sprite == "starEmpty" || sprite == "lock" || sprite == "rampOpen" ||
         sprite == "coinIcon" || sprite == "arrowLeft" || sprite == "arrowRight" || WheelSegments(sprite) > 0 ||
         OnButtonFace(sprite);
}

bool SpriteShapes::OnButtonFace(std::string_view sprite) { return sprite == "volume" || sprite == "mute"; }

void SpriteShapes::Draw(ImDrawList* dl, std::string_view sprite, ImVec2 a, ImVec2 b, Color tint, float alpha,
                        float turnDegrees) {
  // Besides saving work, this keeps the square's side above zero, which Star divides by.
  if (b.x - a.x < 0.5f || b.y - a.y < 0.5f || alpha <= 0.001f) return;
  // White stands for no tint, so a star falls back to its gold and a padlock to its dark backing.
  const bool tinted = !(tint == Color::white());
  if (sprite == "star" || sprite == "starEmpty") {
    const Square sq = Middle(a, b, 1);
    const float thickness = std::max(1.5f, 0.05f * sq.side);
    if (sprite == "star") {
      const Color gold = tinted ? tint : Color(1.0f, 0.8f, 0.05f, 1);
      Star(dl, sq, Rgba(gold, alpha), Rgba(0.55f, 0.3f, 0.0f, alpha), thickness);
    } else {
      // The unlit star takes no tint. Its outline is 1.3 times as thick, which also makes Star
      // shrink the shape a little more.
      Star(dl, sq, Rgba(0.05f, 0.08f, 0.18f, 0.55f * alpha), Rgba(1.0f, 0.82f, 0.35f, alpha), thickness * 1.3f);
    }
  } else if (sprite == "lock") {
    // The veil it locks behind: its tint, or a dark backing of its own.
    if (tinted) {
      dl->AddRectFilled(a, b, Rgba(tint, alpha));
    } else {
      dl->AddRectFilled(a, b, Rgba(0, 0, 0, 0.45f * alpha), 0.15f * std::min(b.x - a.x, b.y - a.y));
    }
    // The padlock takes 0.7 of the shorter side and is left out below 4 pixels; the veil behind it
    // is still drawn.
    const Square sq = Middle(a, b, 0.7f);
    if (sq.side >= 4) Padlock(dl, sq, alpha);
  } else if (sprite == "rampOpen") {
    StartMark(dl, Middle(a, b, 1), alpha);
  } else if (sprite == "coinIcon") {
    Coin(dl, Middle(a, b, 1), alpha);
  } else if (const int segments = WheelSegments(sprite)) {
    Wheel(dl, Middle(a, b, 1), segments, turnDegrees, alpha);
  } else if (sprite == "arrowLeft" || sprite == "arrowRight") {
    Arrow(dl, Middle(a, b, 1), sprite == "arrowLeft", alpha);
  } else if (OnButtonFace(sprite)) {
    const Square sq = Middle(a, b, 0.75f);
    const float shadow = std::max(1.0f, 0.04f * sq.side);
    // The same speaker is drawn twice, first dark and shifted by at least a pixel, so the white
    // one stands out on a light button.
    Speaker(dl, {ImVec2(sq.centre.x + shadow, sq.centre.y + shadow), sq.side}, sprite == "mute", Rgba(0, 0, 0, 0.4f * alpha));
    Speaker(dl, sq, sprite == "mute", Rgba(1, 1, 1, alpha));
  }
}

}  // namespace pc
