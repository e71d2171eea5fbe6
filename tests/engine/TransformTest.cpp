// World and local values through parents that move, turn and scale, checked
// against plain 4x4 matrices built from the same numbers.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "platform/engine/Engine.h"

using namespace pc;

namespace {

// Builds chains of parented objects in the engine and, from the same poses, a product of 4x4
// matrices, then requires both to agree on world positions, points and rotations. A pose holds
// local values, with angles in degrees. The fixture creates the chain root first and multiplies
// the matrices in the same order, so its last object and its world matrix describe the same space.
// The tests read that object, write to it, move it between parents and change its ancestors. A
// last test checks Euler angles on their own.
struct Pose {
  Vector3 position, euler, scale;
};

// Euler angles as the engine applies them: z, then x, then y.
glm::mat4 Matrix(const Pose& p) {
  glm::mat4 t = glm::translate(glm::mat4(1), {p.position.x, p.position.y, p.position.z});
  glm::mat4 r = glm::eulerAngleYXZ(glm::radians(p.euler.y), glm::radians(p.euler.x), glm::radians(p.euler.z));
  glm::mat4 s = glm::scale(glm::mat4(1), {p.scale.x, p.scale.y, p.scale.z});
  // Read from right to left for a point: scaled first, then turned, then moved. Another order
  // would let the scale or the turn act on the position too.
  return t * r * s;
}

Vector3 Apply(const glm::mat4& m, Vector3 v) {
  // The 1 in w makes the translation count; with 0 the vector would be treated as a direction.
  glm::vec4 r = m * glm::vec4(v.x, v.y, v.z, 1);
  return {r.x, r.y, r.z};
}

::testing::AssertionResult Near(Vector3 got, Vector3 want, float tol = 1e-3f) {
  if ((got - want).magnitude() <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), want (" << want.x
                                       << ", " << want.y << ", " << want.z << ")";
}

// The same rotation: q and -q are.
::testing::AssertionResult SameRotation(Quaternion a, Quaternion b) {
  // For unit quaternions this is the cosine of half the angle between the rotations, so the limit
  // below lets through about 1.6 degrees. The absolute value makes q and -q equal.
  float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  if (dot > 1 - 1e-4f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ (|dot| = " << dot << ")";
}

// The name is more than a label: it becomes the test's suffix, and "uniform" in it switches on the
// check of the forward direction.
struct ChainCase {
  const char* name;
  std::vector<Pose> chain;  // root first; the last one is the object looked at
  Vector3 point;            // a point in the last object's space
};

struct TransformChain : ::testing::TestWithParam<ChainCase> {
  Engine engine;
  std::vector<GameObject*> objects;
  glm::mat4 world{1};
  void SetUp() override {
    GameObject* parent = nullptr;
    for (const Pose& p : GetParam().chain) {
      GameObject* go = GameObject::Create("N" + std::to_string(objects.size()), parent);
      go->transform().setLocalPosition(p.position);
      go->transform().setLocalEulerAngles(p.euler);
      go->transform().setLocalScale(p.scale);
      // Multiplying on the right puts the child inside its parent's space; the chain must
      // therefore be listed root first.
      world = world * Matrix(p);
      objects.push_back(go);
      parent = go;
    }
  }
  // Needs a chain of at least one pose, since back() on an empty vector is undefined.
  Transform& leaf() { return objects.back()->transform(); }
};

TEST_P(TransformChain, WorldValuesMatchTheMatrices) {
  const Vector3 point = GetParam().point;
  EXPECT_TRUE(Near(leaf().position(), Apply(world, {0, 0, 0})));
  EXPECT_TRUE(Near(leaf().TransformPoint(point), Apply(world, point)));
  // The world point comes from the matrix and not from TransformPoint, so matching errors in the
  // two methods cannot cancel out.
  EXPECT_TRUE(Near(leaf().InverseTransformPoint(Apply(world, point)), point));
  // Directions follow the world rotation (lengths aside, under scale).
  glm::mat3 basis(world);
  Vector3 fwd = leaf().forward();
  // The third column is where the local z axis ends up; normalizing removes the scale.
  glm::vec3 want = glm::normalize(basis[2]);
  // An uneven scale above a turned child can skew the matrix axes away from the pure rotation, so
  // the comparison is made for single objects and chains named as uniform.
  if (GetParam().chain.size() == 1 || std::string(GetParam().name).find("uniform") != std::string::npos) {
    EXPECT_TRUE(Near(fwd, {want.x, want.y, want.z}));
  }
}

TEST_P(TransformChain, SettingWorldValuesRoundTripsThroughLocal) {
  const Vector3 target{3.5f, -2.0f, 7.25f};
  // The setter takes a world value, so the engine has to work back through the parents to a local
  // one.
  leaf().setPosition(target);
  EXPECT_TRUE(Near(leaf().position(), target));
  const Quaternion turn = Quaternion::Euler({10, 250, -30});
  leaf().setRotation(turn);
  EXPECT_TRUE(SameRotation(leaf().rotation(), turn));
  // An object turns about its own origin, so its world position must survive setRotation.
  EXPECT_TRUE(Near(leaf().position(), target)) << "turning moved it";
}

TEST_P(TransformChain, ReparentingKeepsWorldOrLocalAsAsked) {
  Transform& t = leaf();
  Transform* home = t.parent();
  const Vector3 worldPos = t.position();
  const Quaternion worldRot = t.rotation();
  const Vector3 localPos = t.localPosition();
  GameObject* other = GameObject::Create("Other");
  other->transform().setLocalPosition({100, 0, 0});
  other->transform().setLocalEulerAngles({0, 90, 0});
  other->transform().setLocalScale({2, 2, 2});

  // Goes to a moved, turned and scaled parent, then to none, then back home, keeping the world
  // pose each time. For a chain of one, home is null as well. The cast gives the list a single
  // pointer type.
  for (Transform* to : {&other->transform(), static_cast<Transform*>(nullptr), home}) {
    t.SetParent(to, true);
    EXPECT_EQ(t.parent(), to);
    EXPECT_TRUE(Near(t.position(), worldPos)) << "worldPositionStays moved it";
    EXPECT_TRUE(SameRotation(t.rotation(), worldRot)) << "worldPositionStays turned it";
  }
  t.SetParent(&other->transform(), false);
  EXPECT_TRUE(Near(t.localPosition(), localPos)) << "worldPositionStays=false keeps the local values";
  // The same local position now means another place: (1, 2, 3) in the "root" case is doubled to
  // (2, 4, 6), turned to (6, 4, -2) and moved to (106, 4, -2).
  EXPECT_TRUE(Near(t.position(), other->transform().TransformPoint(localPos)));
}

// World values are cached once read: a later change anywhere above must reach them.
TEST_P(TransformChain, CachedWorldValuesFollowEveryChangeAbove) {
  const Vector3 point = GetParam().point;
  // A copy that has to be changed along with the engine's objects, as the expected matrix is
  // rebuilt from it after each step.
  std::vector<Pose> poses = GetParam().chain;
  auto matches = [&](const char* after) {
    glm::mat4 m{1};
    for (const Pose& p : poses) m = m * Matrix(p);
    EXPECT_TRUE(Near(leaf().TransformPoint(point), Apply(m, point))) << after;
    EXPECT_TRUE(Near(leaf().position(), Apply(m, {0, 0, 0}))) << after;
    EXPECT_TRUE(Near(leaf().InverseTransformPoint(Apply(m, point)), point)) << after;
  };
  // This read fills the caches; without it the later checks could pass on values computed for the
  // first time.
  matches("the first read");
  Transform& root = objects.front()->transform();
  poses.front().position = {-4, 1, 9};
  root.setLocalPosition(poses.front().position);
  matches("moving the root");
  poses.front().euler = {0, -60, 15};
  root.setLocalEulerAngles(poses.front().euler);
  matches("turning the root");
  poses.front().scale = {1.5f, 1.5f, 1.5f};
  root.setLocalScale(poses.front().scale);
  matches("scaling the root");
  // Half the size is the second of three levels, but the object itself in a chain of two and the
  // root in a chain of one.
  const size_t mid = poses.size() / 2;
  poses[mid].position = poses[mid].position + Vector3{0, 2, -1};
  objects[mid]->transform().setLocalPosition(poses[mid].position);
  matches("moving a middle level");
}

const Pose kUnit{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};

// In "turned_parent" the point (0, 0, 2) is (1, 0, 2) in the parent's space, and the parent's 90
// degrees about y take it to (2, 0, -1). The deep chain's scales multiply to 1 * 2 * 2 * 0.25 = 1.
// Names may hold only letters, digits and underscores, and must differ.
INSTANTIATE_TEST_SUITE_P(
    Chains, TransformChain,
    ::testing::Values(
        ChainCase{"root", {{{1, 2, 3}, {30, 45, 60}, {2, 2, 2}}}, {1, 1, 1}},
        ChainCase{"moved_parent", {{{5, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {{0, 1, 0}, {0, 0, 0}, {1, 1, 1}}}, {0, 0, 1}},
        ChainCase{"turned_parent", {{{0, 0, 0}, {0, 90, 0}, {1, 1, 1}}, {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}}}, {0, 0, 2}},
        ChainCase{"uniform_scaled_turned_parent",
                  {{{1, 2, 3}, {20, -35, 10}, {3, 3, 3}}, {{1, -1, 2}, {0, 15, 5}, {0.5f, 0.5f, 0.5f}}},
                  {2, 0, -1}},
        ChainCase{"stretched_parent_turned_child",
                  {{{0, 0, 0}, {0, 0, 0}, {2, 1, 1}}, {{1, 0, 0}, {0, 90, 0}, {1, 1, 1}}},
                  {1, 0, 0}},
        ChainCase{"three_levels_stretched_turned",
                  {{{1, 0, 0}, {0, 30, 0}, {2, 1, 0.5f}}, {{0, 1, 0}, {45, 90, 0}, {1, 3, 1}}, {{1, 2, 3}, {10, 20, 30}, {1, 1, 2}}},
                  {0.5f, -1, 2}},
        ChainCase{"uniform_deep_chain", {kUnit, {{0, 0, 1}, {0, 90, 0}, {2, 2, 2}}, {{0, 0, 1}, {0, 90, 0}, {2, 2, 2}},
                                        {{0, 0, 1}, {90, 0, 0}, {0.25f, 0.25f, 0.25f}}},
                  {1, 1, 1}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(EulerAngles, RoundTripAndMatchTheZThenXThenYOrder) {
  // With x at 90 or 270 the y and z turns share one axis, so several triples give the same
  // rotation: (90, 40, 20) equals (90, 20, 0).
  const Vector3 angles[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 20, 30},
                            {80, 200, 300}, {350, 10, 180}, {45, 270, 90}, {90, 40, 20}, {270, 130, 0}};
  for (Vector3 e : angles) {
    SCOPED_TRACE(::testing::Message() << e.x << " " << e.y << " " << e.z);
    Quaternion q = Quaternion::Euler(e);
    Vector3 back = q.eulerAngles();
    // Compares rotations and not angles, because the triple read back may differ from the one put
    // in.
    EXPECT_TRUE(SameRotation(Quaternion::Euler(back), q)) << "eulerAngles gave another rotation";
    // The range is half open: a full turn must read as 0, not 360.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(back[i] >= 0 && back[i] < 360) << back[i];
    // Exact equality, so both ways of reading the yaw have to agree to the last bit.
    EXPECT_EQ(q.eulerY(), back.y) << "the yaw alone is the same number";
    glm::mat4 m = glm::eulerAngleYXZ(glm::radians(e.y), glm::radians(e.x), glm::radians(e.z));
    EXPECT_TRUE(Near(q * Vector3{1, 2, 3}, Apply(m, {1, 2, 3})));
  }
}

}  // namespace
