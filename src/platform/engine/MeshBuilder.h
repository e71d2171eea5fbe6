#pragma once
// Builds a model's mesh from simple solids (boxes, bevelled boxes, prisms from
// an outline, cylinders, solids of revolution), each painted in its own colours
// and placed by a pose, so a car, a hazard or a tree is one mesh drawn at once.
// Every face looks outward as MeshFilter wants it: along -(b - a) x (c - a).

#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Rendering.h"

namespace pc {

class MeshBuilder {
 public:
  // Where the next solids go: their coordinates are in this frame.
  void SetPose(Vector3 position, Quaternion rotation = {}, Vector3 scale = Vector3::one());
  void ResetPose() { SetPose({}); }

  void Box(Vector3 centre, Vector3 size, Color color);
  // A box whose four edges along x are cut at 45 degrees by `bevel` metres.
  void BevelBox(Vector3 centre, Vector3 size, float bevel, Color color);
  // A solid across x from x0 to x1 whose cross-section is the convex outline (z, y), in either
  // order round; edge k (from point k to k + 1) is painted edges[k] when given, else `ends`.
  void Prism(const std::vector<Vector2>& outline, float x0, float x1, Color ends, const std::vector<Color>& edges = {});
  // A closed cylinder along axis 0 (x), 1 (y) or 2 (z); its two ends painted `caps`.
  void Cylinder(Vector3 centre, float radius, float length, int axis, int segments, Color side, Color caps);
  // A solid turned about the y axis through `centre`: the profile's points are (radius, height)
  // from the bottom up; a radius of 0 closes it there.
  void Lathe(Vector3 centre, const std::vector<Vector2>& profile, int segments, Color color);
  // A flat quad seen from both sides (a flag, a sign, a leaf).
  void Card(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color color);
  // A flat quad of corners a, b, c, d in order round, seen from the side `outward` points to.
  void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward, Color color);
  // Another mesh placed by the current pose, then by its own (an instance merged in).
  void Append(const MeshFilter::Mesh& other, Vector3 position, Quaternion rotation = {},
              Vector3 scale = Vector3::one(), const Color* tint = nullptr);

  const MeshFilter::Mesh& mesh() const { return m_mesh; }
  MeshFilter::Mesh Take();

 private:
  Vector3 Place(Vector3 local) const;
  // A triangle turned to face `outward` (in the builder's frame).
  void Triangle(Vector3 a, Vector3 b, Vector3 c, Vector3 outward, Color color);

  MeshFilter::Mesh m_mesh;
  Vector3 m_position;
  Quaternion m_rotation;
  Vector3 m_scale = Vector3::one();
};

}  // namespace pc
