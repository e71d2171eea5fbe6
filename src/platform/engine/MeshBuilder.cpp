/*
 * Turns simple solids into one coloured triangle mesh. The solid methods work out corners in the
 * builder's frame and a rough outward direction, and pass them on, directly or through Quad, to
 * Triangle, which settles the winding, applies the pose and appends to m_mesh. Append bypasses
 * that path and copies ready triangles. The pose is shared state: it affects what is added after
 * SetPose, not what is already in the mesh, and it outlives Take. Triangles built here share no
 * vertices, so each face keeps its own flat colour.
 */
#include "platform/engine/MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace pc {

namespace {

constexpr float kTau = 6.2831853f;

Vector3 Scaled(Vector3 a, Vector3 s) { return {a.x * s.x, a.y * s.y, a.z * s.z}; }

}  // namespace

void MeshBuilder::SetPose(Vector3 position, Quaternion rotation, Vector3 scale) {
  m_position = position;
  m_rotation = rotation;
  m_scale = scale;
}

// Scale comes first, then rotation, then position: with scale (2, 1, 1), no rotation and position
// (5, 0, 0), local (1, 0, 0) lands at x = 7.
Vector3 MeshBuilder::Place(Vector3 local) const { return m_position + m_rotation * Scaled(local, m_scale); }

MeshFilter::Mesh MeshBuilder::Take() {
  MeshFilter::Mesh out = std::move(m_mesh);
  // Starts the next model from an empty mesh, so its indices begin at 0 again.
  m_mesh = {};
  return out;
}

// The facing test runs on the corners before the pose is applied, so `outward` belongs to the
// builder's frame. Its length does not matter, only which side of the face it points to.
void MeshBuilder::Triangle(Vector3 a, Vector3 b, Vector3 c, Vector3 outward, Color color) {
  // The view lights a face along -(b - a) x (c - a): turn the corners until that looks outward.
  if (Vector3::Dot(Vector3::Cross(b - a, c - a), outward) > 0) std::swap(b, c);
  const int base = static_cast<int>(m_mesh.vertices.size());
  for (Vector3 p : {a, b, c}) {
    m_mesh.vertices.push_back(Place(p));
    m_mesh.colors.push_back(color);
  }
  // A mirroring scale turns the faces inside out.
  const bool mirrored = m_scale.x * m_scale.y * m_scale.z < 0;
  m_mesh.triangles.insert(m_mesh.triangles.end(), {base, mirrored ? base + 2 : base + 1, mirrored ? base + 1 : base + 2});
}

void MeshBuilder::Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward, Color color) {
  Triangle(a, b, c, outward, color);
  Triangle(a, c, d, outward, color);
}

void MeshBuilder::Box(Vector3 centre, Vector3 size, Color color) {
  BevelBox(centre, size, 0, color);
}

void MeshBuilder::BevelBox(Vector3 centre, Vector3 size, float bevel, Color color) {
  const float hz = size.z / 2, hy = size.y / 2;
  // The cap at 0.9 of the smaller half keeps the eight outline points apart: with size.y 1 and
  // size.z 2, a bevel of 0.6 becomes 0.45 and leaves a side 0.1 high.
  const float b = std::clamp(bevel, 0.0f, std::min(hz, hy) * 0.9f);
  std::vector<Vector2> outline;
  if (b <= 0) {
    outline = {{-hz, -hy}, {hz, -hy}, {hz, hy}, {-hz, hy}};
  } else {
    outline = {{-hz + b, -hy}, {hz - b, -hy}, {hz, -hy + b}, {hz, hy - b},
               {hz - b, hy},   {-hz + b, hy}, {-hz, hy - b}, {-hz, -hy + b}};
  }
  // An outline point holds z in its x member, hence centre.z is added to p.x.
  for (Vector2& p : outline) p = {p.x + centre.z, p.y + centre.y};
  Prism(outline, centre.x - size.x / 2, centre.x + size.x / 2, color);
}

void MeshBuilder::Prism(const std::vector<Vector2>& outline, float x0, float x1, Color ends,
                        const std::vector<Color>& edges) {
  const size_t n = outline.size();
  if (n < 3) return;
  Vector2 mid;
  for (const Vector2& p : outline) mid = mid + p * (1.0f / static_cast<float>(n));
  const float xm = (x0 + x1) / 2;
  const Vector3 inside{xm, mid.y, mid.x};
  auto at = [&](size_t k, float x) { return Vector3{x, outline[k].y, outline[k].x}; };
  // The two ends: fans over the convex outline.
  for (size_t k = 1; k + 1 < n; ++k) {
    Triangle(at(0, x0), at(k, x0), at(k + 1, x0), {-1, 0, 0}, ends);
    Triangle(at(0, x1), at(k, x1), at(k + 1, x1), {1, 0, 0}, ends);
  }
  for (size_t k = 0; k < n; ++k) {
    const size_t j = (k + 1) % n;
    // A repeated point would give a side with no area and no direction.
    if (outline[k] == outline[j]) continue;
    const Vector3 a = at(k, x0), b = at(j, x0), c = at(j, x1), d = at(k, x1);
    // Points from the mean of the outline to the middle of this edge. For a convex outline that is
    // outward whichever way round the points run.
    const Vector3 outward = (a + b) * 0.5f - Vector3{x0, inside.y, inside.z};
    // `edges` may be shorter than the outline; the sides beyond it take `ends`.
    Quad(a, b, c, d, {0, outward.y, outward.z}, k < edges.size() ? edges[k] : ends);
  }
}

void MeshBuilder::Cylinder(Vector3 centre, float radius, float length, int axis, int segments, Color side,
                           Color caps) {
  segments = std::max(segments, 3);
  // In the cylinder's frame its axis is u; (v, w) span the round.
  auto frame = [axis](float u, float v, float w) {
    // The axes are permuted cyclically, and an axis other than 0 or 1 is taken as z.
    return axis == 0 ? Vector3{u, v, w} : axis == 1 ? Vector3{w, u, v} : Vector3{v, w, u};
  };
  const float h = length / 2;
  for (int i = 0; i < segments; ++i) {
    const float a0 = kTau * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(segments);
    const float v0 = std::cos(a0) * radius, w0 = std::sin(a0) * radius;
    const float v1 = std::cos(a1) * radius, w1 = std::sin(a1) * radius;
    // The direction at the middle angle is square to this flat segment.
    const Vector3 out = frame(0, std::cos((a0 + a1) / 2), std::sin((a0 + a1) / 2));
    Quad(centre + frame(-h, v0, w0), centre + frame(-h, v1, w1), centre + frame(h, v1, w1), centre + frame(h, v0, w0),
         out, side);
    Triangle(centre + frame(h, 0, 0), centre + frame(h, v0, w0), centre + frame(h, v1, w1), frame(1, 0, 0), caps);
    Triangle(centre + frame(-h, 0, 0), centre + frame(-h, v0, w0), centre + frame(-h, v1, w1), frame(-1, 0, 0), caps);
  }
}

void MeshBuilder::Lathe(Vector3 centre, const std::vector<Vector2>& profile, int segments, Color color) {
  segments = std::max(segments, 3);
  for (size_t k = 0; k + 1 < profile.size(); ++k) {
    // A wall from (1, 0) to (1, 2) gives nr = 2 and ny = 0, straight out; a lid from (1, 2) to (0,
    // 2) gives nr = 0 and ny = 2 - 1 = 1, straight up. The same profile listed from the top down
    // would face inward.
    const Vector2 p = profile[k], q = profile[k + 1];
    // Outward in the profile's plane, for a profile climbing with the solid on its inner side.
    const float nr = q.y - p.y, ny = p.x - q.x;
    for (int i = 0; i < segments; ++i) {
      const float a0 = kTau * static_cast<float>(i) / static_cast<float>(segments);
      const float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(segments);
      const float am = (a0 + a1) / 2;
      auto ring = [&](Vector2 r, float a) { return centre + Vector3{std::cos(a) * r.x, r.y, std::sin(a) * r.x}; };
      const Vector3 outward{std::cos(am) * nr, ny, std::sin(am) * nr};
      const Vector3 a = ring(p, a0), b = ring(p, a1), c = ring(q, a1), d = ring(q, a0);
      // At radius 0 a ring shrinks to one point, so the triangle with two corners on it is left
      // out; a cone's tip keeps only the other one.
      if (p.x > 0) Triangle(a, b, c, outward, color);
      if (q.x > 0) Triangle(a, c, d, outward, color);
    }
  }
}

// Lays two quads over the same corners with opposite windings, four triangles in all.
void MeshBuilder::Card(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color color) {
  const Vector3 n = Vector3::Cross(b - a, c - a);
  Quad(a, b, c, d, n, color);
  Quad(a, b, c, d, -n, color);
}

void MeshBuilder::Append(const MeshFilter::Mesh& other, Vector3 position, Quaternion rotation, Vector3 scale,
                         const Color* tint) {
  // Indices in `other` count from 0 and are shifted past the vertices already here: with 10
  // present, index 2 becomes 12.
  const int base = static_cast<int>(m_mesh.vertices.size());
  for (size_t i = 0; i < other.vertices.size(); ++i) {
    m_mesh.vertices.push_back(Place(position + rotation * Scaled(other.vertices[i], scale)));
    // A vertex without a colour counts as white, and a tint leaves alpha alone.
    Color c = i < other.colors.size() ? other.colors[i] : Color::white();
    if (tint) c = {c.r * tint->r, c.g * tint->g, c.b * tint->b, c.a};
    m_mesh.colors.push_back(c);
  }
  // Copied triangles are not tested against an outward direction, so their winding must be flipped
  // when exactly one of the two scales mirrors; two mirrors cancel out.
  const bool mirrored = (scale.x * scale.y * scale.z < 0) != (m_scale.x * m_scale.y * m_scale.z < 0);
  for (size_t k = 0; k + 2 < other.triangles.size(); k += 3) {
    const int a = other.triangles[k], b = other.triangles[k + 1], c = other.triangles[k + 2];
    m_mesh.triangles.insert(m_mesh.triangles.end(), {base + a, base + (mirrored ? c : b), base + (mirrored ? b : c)});
  }
}

}  // namespace pc
