#include "platform/view/WorldView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/view/Gl.h"
#include "platform/view/GlProgram.h"

namespace pc {
namespace {

// ViewProjection and Draw both apply this limit; they have to agree, or the sky's lower edge would
// not meet the end of the drawn ground.
constexpr float kLowQualityFar = 350;
// Slightly below 0, so that flat things placed at height 0 win the depth test against the ground.
constexpr float kGroundY = -0.02f;
// A surface's pattern (the fragment shader's PATTERN).
constexpr int kPlain = 0, kStripes = 1, kGrid = 2;

// The world is left-handed, y up, a camera looking along +z, as the game's
// objects are placed.
const char* kVertex = R"(#version 330 core
// A surface is drawn twice, shadowed inside its shadow rectangles and then plain: the depth test
// keeps the first only if both programs put every corner at the very same depth.
invariant gl_Position;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
uniform mat4 uViewProj, uModel, uShadowMatrix;
uniform vec3 uSunDir;
out vec3 vWorld;
out vec3 vShadow;
out vec3 vColor;
out float vDiffuse;
void main() {
  vColor = aColor;
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  // Faces are flat, so the sun's light per corner is the light per pixel.
  vDiffuse = max(dot(normalize(mat3(uModel) * aNormal), -uSunDir), 0.0);
  // The sun's projection is orthographic: no division, and the map's 0..1 range is in the matrix.
  vShadow = (uShadowMatrix * w).xyz;
  gl_Position = uViewProj * w;
})";

// Shadow mode and fog are compiled in: a software renderer runs every branch
// of a shader, taken or not. Hard shadows take one nearest sample of the map,
// soft ones filter it; outside the map its border reads as lit.
const char* kFragment = R"(
in vec3 vWorld;
in vec3 vShadow;
in vec3 vColor;
in float vDiffuse;
uniform vec3 uColor, uCamPos, uFogColor;
uniform float uFogDensity, uTexOffset, uAlpha;
uniform sampler2DShadow uShadow;
out vec4 fragColor;
void main() {
  // The surface's pattern, averaged over the pixel it falls in, so that far away it blends
  // instead of shimmering: how much of the pixel's footprint [p - w/2, p + w/2] lies in the
  // bands [n, n + band) of period 1. Stripes (PATTERN 1) darken half of each period along the
  // surface, scrolled by the texture offset; the ground's grid (2) has lines 6 % of a cell wide
  // on the cells' edges, along x and z. Each pattern is a program of its own, so a plain
  // surface pays for none of it.
#if PATTERN == 1
  float p = (vWorld.z + vWorld.x * 0.15) * 0.25 + uTexOffset;
  float w = max(fwidth(p), 1e-4);
  vec2 e = vec2(p - 0.5 * w, p + 0.5 * w);
  vec2 inside = floor(e) * 0.5 + min(fract(e), 0.5);
  float shade = 1.0 - 0.15 * (inside.y - inside.x) / w;
#elif PATTERN == 2
  vec2 p = vWorld.xz * 0.1 + 0.03;
  vec2 w = max(fwidth(p), vec2(1e-4));
  vec4 e = vec4(p - 0.5 * w, p + 0.5 * w);
  vec4 inside = floor(e) * 0.06 + min(fract(e), 0.06);
  vec2 covered = (inside.zw - inside.xy) / w;
  float shade = 1.0 - 0.1 * (covered.x + covered.y - covered.x * covered.y);
#else
  float shade = 1.0;
#endif
#if SHADOWS == 0
  float lit = vDiffuse;
#elif defined(GL_ES)
  // No border colour in GLSL ES: beyond the map's edges (and past its far plane) nothing casts.
  bool inMap = all(greaterThanEqual(vShadow, vec3(0.0))) && all(lessThanEqual(vShadow.xy, vec2(1.0)));
  float lit = vDiffuse * (inMap ? texture(uShadow, vec3(vShadow.xy, vShadow.z - 0.0015)) : 1.0);
#else
  float lit = vDiffuse * texture(uShadow, vec3(vShadow.xy, vShadow.z - 0.0015));
#endif
  vec3 c = uColor * vColor * shade * (0.42 + 0.68 * lit);
#if FOG
  float d = length(vWorld - uCamPos) * uFogDensity;
  c = mix(uFogColor, c, clamp(exp(-d * d), 0.0, 1.0));
#endif
  fragColor = vec4(c, uAlpha);
})";

// Reads the position at location 0 only, so it can draw the same vertex arrays as the world's
// programs.
const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uLightViewProj, uModel;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); })";

// Nothing to output: the rasteriser writes the depth, and the shadow framebuffer has no colour
// buffer.
const char* kShadowFragment = R"(#version 330 core
void main() {})";

// The sky: a band from the top of the screen down to where the ground ends, shaded by how high
// each pixel looks from the horizon up, with the sun's disc and its glow where the light comes from.
const char* kSkyVertex = R"(#version 330 core
uniform float uBottom;
uniform mat4 uInverse;
out vec4 vFar;
void main() {
  vec2 p = vec2(float(gl_VertexID & 1) * 2.0 - 1.0, (gl_VertexID & 2) != 0 ? 1.0 : uBottom);
  // The far plane's point behind the corner, kept homogeneous: divided per pixel it is exact.
  vFar = uInverse * vec4(p, 1.0, 1.0);
  gl_Position = vec4(p, 0.999, 1.0);
})";

const char* kSkyFragment = R"(#version 330 core
in vec4 vFar;
uniform vec3 uTop, uHorizon, uEye, uSun;
out vec4 fragColor;
void main() {
  vec3 d = normalize(vFar.xyz / vFar.w - uEye);
  vec3 c = mix(uHorizon, uTop, smoothstep(0.0, 0.55, d.y));
  float toSun = max(dot(d, -uSun), 0.0);
  c += vec3(1.0, 0.85, 0.55) * (0.35 * pow(toSun, 24.0));
  c = mix(c, vec3(1.0, 0.97, 0.86), smoothstep(0.9985, 0.9992, toSun));
  fragColor = vec4(c, 1.0);
})";

// Particles: soft round spots (and streaks), faded by their colour's alpha.
const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aCorner;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vCorner;
void main() {
  vColor = aColor;
  vCorner = aCorner;
  gl_Position = uViewProj * vec4(aPos, 1.0);
})";

// Full strength out to half the radius, half at 0.75 and nothing from 1 on, so the quad's corners,
// at about 1.41, stay invisible.
const char* kParticleFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vCorner;
out vec4 fragColor;
void main() { fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.5, 1.0, length(vCorner)))); })";

// A corner: position, normal and colour (white for the built-in shapes, which their shape's colour tints).
constexpr int kCornerFloats = 9;
void Push(std::vector<float>& v, glm::vec3 p, glm::vec3 n, const Color& c = Color{1, 1, 1, 1}) {
  v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b});
}

// The built-in shapes wind each face counter-clockwise about its outward normal.
void BoxMesh(std::vector<float>& v, std::vector<unsigned>& idx) {
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const glm::vec3& n : normals) {
    glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 w = glm::cross(n, u);
    unsigned base = static_cast<unsigned>(v.size() / kCornerFloats);
    for (int i = 0; i < 4; ++i) {
      float a = (i == 0 || i == 3) ? -0.5f : 0.5f, b = (i < 2) ? -0.5f : 0.5f;
      Push(v, n * 0.5f + u * a + w * b, n);
    }
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

// A unit-diameter wheel whose axle is x.
void CylinderMesh(std::vector<float>& v, std::vector<unsigned>& idx) {
  const int n = 20;
  for (int side = -1; side <= 1; side += 2) {
    unsigned centre = static_cast<unsigned>(v.size() / kCornerFloats);
    Push(v, {side * 0.5f, 0, 0}, {static_cast<float>(side), 0, 0});
    for (int i = 0; i <= n; ++i) {
      float a = 6.2831853f * i / n;
      Push(v, {side * 0.5f, std::cos(a) * 0.5f, std::sin(a) * 0.5f}, {static_cast<float>(side), 0, 0});
    }
    for (int i = 0; i < n; ++i) {
      if (side > 0) idx.insert(idx.end(), {centre, centre + 1 + i, centre + 2 + i});
      else idx.insert(idx.end(), {centre, centre + 2 + i, centre + 1 + i});
    }
  }
  unsigned base = static_cast<unsigned>(v.size() / kCornerFloats);
  for (int i = 0; i <= n; ++i) {
    float a = 6.2831853f * i / n;
    glm::vec3 r(0, std::cos(a), std::sin(a));
    Push(v, glm::vec3(-0.5f, 0, 0) + r * 0.5f, r);
    Push(v, glm::vec3(0.5f, 0, 0) + r * 0.5f, r);
  }
  for (int i = 0; i < n; ++i) {
    unsigned a = base + 2 * i;
    idx.insert(idx.end(), {a, a + 3, a + 1, a, a + 2, a + 3});
  }
}

// Rings run from the top pole (phi = 0) to the bottom one, 13 rings of 19 points with the seam
// repeated. At the poles a ring is a single point, so one triangle of each quad there has no area
// and draws nothing.
void SphereMesh(std::vector<float>& v, std::vector<unsigned>& idx) {
  const int rings = 12, segments = 18;
  for (int r = 0; r <= rings; ++r) {
    float phi = 3.14159265f * r / rings;
    for (int s = 0; s <= segments; ++s) {
      float th = 6.2831853f * s / segments;
      glm::vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
      Push(v, n * 0.5f, n);
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // b lies straight below a on the next ring, one full row of segments + 1 vertices later.
      unsigned a = r * (segments + 1) + s, b = a + segments + 1;
      idx.insert(idx.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  }
}

// Forward and up come from the same rotation, so they stay at right angles and lookAtLH gets a
// valid up even when the camera looks straight down.
glm::mat4 ViewProj(const WorldCamera& c, float aspect) {
  glm::quat q(c.rotation.w, c.rotation.x, c.rotation.y, c.rotation.z);
  glm::vec3 eye(c.position.x, c.position.y, c.position.z);
  glm::vec3 fwd = q * glm::vec3(0, 0, 1), up = q * glm::vec3(0, 1, 0);
  glm::mat4 view = glm::lookAtLH(eye, eye + fwd, up);
  // The field of view is vertical and in degrees. The clamps keep the matrix usable for odd
  // cameras: the near plane is 0.3, so a far clip of 0 is raised to 10.
  glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(std::clamp(c.fieldOfView, 5.0f, 170.0f)), aspect, 0.3f,
                                         std::max(c.farClip, 10.0f));
  return proj * view;
}

int ShadowSize(ShadowResolution r) {
  switch (r) {
    case ShadowResolution::Low: return 512;
    case ShadowResolution::Medium: return 1024;
    case ShadowResolution::High: return 2048;
    case ShadowResolution::VeryHigh: return 4096;
  }
  // Reached only by a value outside the enum, which gets the medium size.
  return 1024;
}

}  // namespace

WorldView::~WorldView() {
  // This is the first program Init makes; while it is 0 there is nothing to free, and no GL call
  // is made.
  if (!m_programs[0][0][0].id) return;
  for (Mesh* m : {&m_box, &m_cylinder, &m_sphere, &m_plane}) Drop(*m);
  for (auto& [key, m] : m_meshes) Drop(m);
  for (auto& byFog : m_programs) {
    for (auto& byPattern : byFog) {
      for (const Program& p : byPattern) glDeleteProgram(p.id);
    }
  }
  glDeleteProgram(m_shadowProgram);
  glDeleteProgram(m_skyProgram);
  glDeleteProgram(m_particleProgram);
  glDeleteVertexArrays(1, &m_particleVao);
  glDeleteBuffers(1, &m_particleVbo);
  glDeleteVertexArrays(1, &m_emptyVao);
  // The shadow map is created by the first frame that casts shadows, so it may not exist yet.
  if (m_shadowFbo) glDeleteFramebuffers(1, &m_shadowFbo);
  if (m_shadowTex) glDeleteTextures(1, &m_shadowTex);
}

// Resetting the mesh clears its ids, so dropping it a second time does nothing.
void WorldView::Drop(Mesh& m) {
  if (m.vao) glDeleteVertexArrays(1, &m.vao);
  if (m.vbo) glDeleteBuffers(1, &m.vbo);
  if (m.ibo) glDeleteBuffers(1, &m.ibo);
  m = Mesh{};
}

std::string WorldView::Init() {
  std::string error;
  for (int shadows = 0; shadows < 3 && error.empty(); ++shadows) {
    for (int fog = 0; fog < 2 && error.empty(); ++fog) {
      for (int pattern = 0; pattern < 3 && error.empty(); ++pattern) {
        const std::string header = "#version 330 core\n#define SHADOWS " + std::to_string(shadows) + "\n#define FOG " +
                                   std::to_string(fog) + "\n#define PATTERN " + std::to_string(pattern) + "\n";
        Program& p = m_programs[shadows][fog][pattern];
        p.id = LinkProgram(kVertex, kFragment, error, header);
        p.viewProj = glGetUniformLocation(p.id, "uViewProj");
        p.model = glGetUniformLocation(p.id, "uModel");
        p.shadowMatrix = glGetUniformLocation(p.id, "uShadowMatrix");
        p.sunDir = glGetUniformLocation(p.id, "uSunDir");
        p.color = glGetUniformLocation(p.id, "uColor");
        p.camPos = glGetUniformLocation(p.id, "uCamPos");
        p.fogColor = glGetUniformLocation(p.id, "uFogColor");
        p.fogDensity = glGetUniformLocation(p.id, "uFogDensity");
        p.texOffset = glGetUniformLocation(p.id, "uTexOffset");
        p.shadow = glGetUniformLocation(p.id, "uShadow");
        p.alpha = glGetUniformLocation(p.id, "uAlpha");
      }
    }
  }
  if (error.empty()) m_shadowProgram = LinkProgram(kShadowVertex, kShadowFragment, error);
  if (error.empty()) m_skyProgram = LinkProgram(kSkyVertex, kSkyFragment, error);
  if (error.empty()) m_particleProgram = LinkProgram(kParticleVertex, kParticleFragment, error);
  if (!error.empty()) return "the world's shaders do not build: " + error;
  m_particleViewProj = glGetUniformLocation(m_particleProgram, "uViewProj");
  glGenVertexArrays(1, &m_particleVao);
  glGenBuffers(1, &m_particleVbo);
  glBindVertexArray(m_particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, m_particleVbo);
  constexpr GLsizei stride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(7 * sizeof(float)));
  glBindVertexArray(0);
  m_shadowModel = glGetUniformLocation(m_shadowProgram, "uModel");
  m_shadowViewProj = glGetUniformLocation(m_shadowProgram, "uLightViewProj");
  m_skyTop = glGetUniformLocation(m_skyProgram, "uTop");
  m_skyHorizon = glGetUniformLocation(m_skyProgram, "uHorizon");
  m_skyBottom = glGetUniformLocation(m_skyProgram, "uBottom");
  m_skyInverse = glGetUniformLocation(m_skyProgram, "uInverse");
  m_skyEye = glGetUniformLocation(m_skyProgram, "uEye");
  m_skySun = glGetUniformLocation(m_skyProgram, "uSun");
  glGenVertexArrays(1, &m_emptyVao);
  std::vector<float> v;
  std::vector<unsigned> i;
  BoxMesh(v, i);
  m_box = Build(v, i);
  v.clear(), i.clear();
  CylinderMesh(v, i);
  m_cylinder = Build(v, i);
  v.clear(), i.clear();
  SphereMesh(v, i);
  m_sphere = Build(v, i);
  v.clear(), i.clear();
  Push(v, {-0.5f, 0, -0.5f}, {0, 1, 0});
  Push(v, {0.5f, 0, -0.5f}, {0, 1, 0});
  Push(v, {0.5f, 0, 0.5f}, {0, 1, 0});
  Push(v, {-0.5f, 0, 0.5f}, {0, 1, 0});
  m_plane = Build(v, {0, 1, 2, 0, 2, 3});
  return {};
}

WorldView::Mesh WorldView::Build(const std::vector<float>& vertices, const std::vector<unsigned>& indices) {
  Mesh m;
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(),
               GL_STATIC_DRAW);
  constexpr GLsizei stride = kCornerFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glBindVertexArray(0);
  m.count = static_cast<int>(indices.size());
  for (size_t k = 0; k + kCornerFloats - 1 < vertices.size(); k += kCornerFloats) {
    for (int a = 0; a < 3; ++a) {
      m.lo[a] = std::min(m.lo[a], vertices[k + a]);
      m.hi[a] = std::max(m.hi[a], vertices[k + a]);
    }
  }
  return m;
}

const WorldView::Mesh& WorldView::MeshFor(const WorldShape& s) {
  switch (s.kind) {
    case WorldShape::Kind::Box: return m_box;
    case WorldShape::Kind::Cylinder: return m_cylinder;
    case WorldShape::Kind::Sphere: return m_sphere;
    case WorldShape::Kind::Mesh: break;
  }
  const size_t vertexCount = s.vertices ? s.vertices->size() : 0, indexCount = s.triangles ? s.triangles->size() : 0;
  const size_t colorCount = s.colors ? s.colors->size() : 0;
  auto it = m_meshes.find(s.meshKey);
  if (it != m_meshes.end()) {
    // Built once; rebuilt only when the collider's geometry changed size.
    if (it->second.vertexCount == vertexCount && it->second.indexCount == indexCount &&
        it->second.colorCount == colorCount) {
      it->second.usedInFrame = m_frame;
      return it->second;
    }
    Drop(it->second);
    m_meshes.erase(it);
  }
  std::vector<float> v;
  std::vector<unsigned> idx;
  if (s.vertices && s.triangles) {
    // Flat faces: each triangle gets its own corners and normal.
    const auto& p = *s.vertices;
    const auto& t = *s.triangles;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
      int a = t[i], b = t[i + 1], c = t[i + 2];
      int n = static_cast<int>(p.size());
      if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
      glm::vec3 pa(p[a].x, p[a].y, p[a].z), pb(p[b].x, p[b].y, p[b].z), pc(p[c].x, p[c].y, p[c].z);
      glm::vec3 normal = glm::cross(pb - pa, pc - pa);
      float len = glm::length(normal);
      normal = len > 0 ? normal / len : glm::vec3(0, 1, 0);
      // Left-handed winding: the cross product points inward.
      normal = -normal;
      unsigned base = static_cast<unsigned>(v.size() / kCornerFloats);
      // A model's corners may carry colours of their own (its parts painted in one mesh).
      const bool painted = s.colors && s.colors->size() == p.size();
      const Color white{1, 1, 1, 1};
      Push(v, pa, normal, painted ? (*s.colors)[static_cast<size_t>(a)] : white);
      Push(v, pb, normal, painted ? (*s.colors)[static_cast<size_t>(b)] : white);
      Push(v, pc, normal, painted ? (*s.colors)[static_cast<size_t>(c)] : white);
      idx.insert(idx.end(), {base, base + 1, base + 2});
    }
  }
  Mesh m = Build(v, idx);
  if (m.count && m.lo[0] < m.hi[0] && m.lo[2] < m.hi[2]) {
    // Each face's heights count in every cell its extent touches.
    Heights& h = m.heights;
    constexpr int n = Heights::kCells;
    h.x0 = m.lo[0], h.z0 = m.lo[2], h.x1 = m.hi[0], h.z1 = m.hi[2];
    std::fill(std::begin(h.low), std::end(h.low), 1e30f);
    std::fill(std::begin(h.high), std::end(h.high), -1e30f);
    const float sx = n / (h.x1 - h.x0), sz = n / (h.z1 - h.z0);
    auto cell = [](float t) { return std::clamp(static_cast<int>(std::floor(t)), 0, Heights::kCells - 1); };
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      const float* a = &v[idx[t] * kCornerFloats];
      const float* b = &v[idx[t + 1] * kCornerFloats];
      const float* c = &v[idx[t + 2] * kCornerFloats];
      const float lowY = std::min({a[1], b[1], c[1]}), highY = std::max({a[1], b[1], c[1]});
      const int i0 = cell((std::min({a[0], b[0], c[0]}) - h.x0) * sx);
      const int i1 = cell((std::max({a[0], b[0], c[0]}) - h.x0) * sx);
      const int j0 = cell((std::min({a[2], b[2], c[2]}) - h.z0) * sz);
      const int j1 = cell((std::max({a[2], b[2], c[2]}) - h.z0) * sz);
      for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
          h.low[j * n + i] = std::min(h.low[j * n + i], lowY);
          h.high[j * n + i] = std::max(h.high[j * n + i], highY);
        }
      }
    }
    m.hasHeights = true;
  }
  m.vertexCount = vertexCount;
  m.indexCount = indexCount;
  m.colorCount = colorCount;
  m.usedInFrame = m_frame;
  return m_meshes.emplace(s.meshKey, m).first->second;
}

void WorldView::DropUnusedMeshes() {
  // The meshes of objects gone (a scene unloaded) free their buffers.
  for (auto it = m_meshes.begin(); it != m_meshes.end();) {
    // m_frame goes up once per drawn frame, so the age is in frames and not in time. Meshes used
    // this frame have age 0.
    if (m_frame - it->second.usedInFrame > kMeshKeepFrames) {
      Drop(it->second);
      it = m_meshes.erase(it);
    } else {
      ++it;
    }
  }
}

// The size acts first along the shape's own axes, then the rotation, then the move. Unrotated at x
// = 10 with size 4, the unit box's corner at 0.5 lands on 0.5 * 4 + 10 = 12. The matrix is stored
// column by column, as GL reads it.
void WorldView::Compose(Vector3 position, Quaternion rotation, Vector3 size, float out[16]) {
  glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(position.x, position.y, position.z));
  m *= glm::mat4_cast(glm::quat(rotation.w, rotation.x, rotation.y, rotation.z));
  m = glm::scale(m, glm::vec3(size.x, size.y, size.z));
  std::memcpy(out, glm::value_ptr(m), sizeof(float) * 16);
}

bool WorldView::OutOfView(const WorldShape& s, const Mesh& mesh, const glm::mat4& viewProj) {
  const glm::vec3 lo = s.kind == WorldShape::Kind::Mesh ? glm::make_vec3(mesh.lo) : glm::vec3(-0.5f);
  const glm::vec3 hi = s.kind == WorldShape::Kind::Mesh ? glm::make_vec3(mesh.hi) : glm::vec3(0.5f);
  const glm::mat4 toClip = viewProj * glm::make_mat4(s.model);
  // Out when every corner of its box lies beyond the same side of the view.
  int outside[6] = {0, 0, 0, 0, 0, 0};
  for (int c = 0; c < 8; ++c) {
    const glm::vec4 p = toClip * glm::vec4(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z, 1);
    const float w = p.w;
    outside[0] += p.x < -w ? 1 : 0;
    outside[1] += p.x > w ? 1 : 0;
    outside[2] += p.y < -w ? 1 : 0;
    outside[3] += p.y > w ? 1 : 0;
    outside[4] += p.z < -w ? 1 : 0;
    outside[5] += p.z > w ? 1 : 0;
  }
  return std::any_of(std::begin(outside), std::end(outside), [](int n) { return n == 8; });
}

// Returns the squared distance, which sorts the same without a root. For a box of size 2 at the
// origin and an eye at x = 5, the local x of 2.5 is clamped to 0.5, goes back to 1 and gives 4 * 4
// = 16. An eye inside the bounds gives about 0, so that shape is drawn among the first.
float WorldView::NearestDistance(const WorldShape& s, const Mesh& mesh, Vector3 eye) {
  // The eye in the shape's own frame, clamped into its bounds, back in the world.
  const glm::mat4 model = glm::make_mat4(s.model);
  const glm::vec3 e(eye.x, eye.y, eye.z);
  const glm::vec3 local = glm::vec3(glm::inverse(model) * glm::vec4(e, 1));
  const glm::vec3 lo = s.kind == WorldShape::Kind::Mesh ? glm::vec3(mesh.lo[0], mesh.lo[1], mesh.lo[2]) : glm::vec3(-0.5f);
  const glm::vec3 hi = s.kind == WorldShape::Kind::Mesh ? glm::vec3(mesh.hi[0], mesh.hi[1], mesh.hi[2]) : glm::vec3(0.5f);
  if (!(lo.x <= hi.x)) return 0;  // an empty mesh
  const glm::vec3 nearest = glm::vec3(model * glm::vec4(glm::clamp(local, lo, hi), 1));
  const glm::vec3 d = nearest - e;
  return glm::dot(d, d);
}

float WorldView::SkyBottom(const glm::mat4& viewProj, const WorldCamera& camera) {
  // Where the ground ends (the far plane, in every direction on the level): the sky need not reach lower.
  const glm::quat q(camera.rotation.w, camera.rotation.x, camera.rotation.y, camera.rotation.z);
  glm::vec3 forward = q * glm::vec3(0, 0, 1);
  forward.y = 0;
  if (glm::length(forward) < 0.05f) return -1;  // looking straight up or down
  forward = glm::normalize(forward);
  const glm::vec3 right(forward.z, 0, -forward.x);
  const float reach = std::max(camera.farClip, 10.0f) * 0.9f;
  float bottom = 1;
  // Across the view and past its sides; a roll tilts the line, the lowest point counts.
  for (float side : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}) {
    glm::vec3 d = glm::normalize(forward + right * side);
    glm::vec4 clip = viewProj * glm::vec4(camera.position.x + d.x * reach, 0, camera.position.z + d.z * reach, 1);
    if (clip.w <= 0.01f) return -1;
    bottom = std::min(bottom, clip.y / clip.w);
  }
  return std::clamp(bottom - 0.04f, -1.0f, 1.0f);
}

void WorldView::EnsureShadowMap(int size) {
  if (m_shadowSize == size) return;
  if (!m_shadowFbo) glGenFramebuffers(1, &m_shadowFbo);
  if (!m_shadowTex) glGenTextures(1, &m_shadowTex);
  glBindTexture(GL_TEXTURE_2D, m_shadowTex);
#ifdef __EMSCRIPTEN__
  // WebGL2 has no border colour: the fragment shader reads outside the map as lit.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#else
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  const float farthest[4] = {1, 1, 1, 1};  // beyond the map nothing casts
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, farthest);
#endif
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTex, 0);
#ifdef __EMSCRIPTEN__
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
#else
  glDrawBuffer(GL_NONE);
#endif
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  m_shadowSize = size;
  m_shadowFilter = 0;
}

bool WorldView::ShadowRects(const WorldScene& scene, const glm::mat4& viewProj, glm::vec3 sun, int widthPx,
                            int heightPx) {
  if (sun.y > -0.1f) return false;
  // The lowest surface a shadow can fall on: the ground hides all below it from an eye above it.
  const bool groundHides = scene.ground && scene.camera.position.y > kGroundY;
  float floor = groundHides ? kGroundY : 1e30f;
  auto corners = [&](const DrawItem& item, glm::vec3 out[8]) {
    const WorldShape& s = scene.shapes[item.shape];
    const glm::vec3 lo = s.kind == WorldShape::Kind::Mesh ? glm::make_vec3(item.mesh->lo) : glm::vec3(-0.5f);
    const glm::vec3 hi = s.kind == WorldShape::Kind::Mesh ? glm::make_vec3(item.mesh->hi) : glm::vec3(0.5f);
    const glm::mat4 model = glm::make_mat4(s.model);
    for (int c = 0; c < 8; ++c) {
      out[c] = glm::vec3(model * glm::vec4(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z, 1));
    }
  };
  glm::vec3 box[8];
  for (DrawItem& item : m_order) {
    corners(item, box);
    item.bottom = 1e30f, item.top = -1e30f;
    for (const glm::vec3& c : box) item.bottom = std::min(item.bottom, c.y), item.top = std::max(item.top, c.y);
    if (!groundHides) floor = std::min(floor, item.bottom);
  }
  // The map's filtering blurs a shadow's edge by a texel or two beyond the caster.
  const float margin = 2 * 120.0f / static_cast<float>(std::max(m_shadowSize, 1));
  glm::vec3 volume[16];
  for (DrawItem& item : m_order) {
    corners(item, box);
    item.onScreen = RectOf(viewProj, box, 8, widthPx, heightPx);
    glm::vec3 lo = box[0], hi = box[0];
    for (const glm::vec3& c : box) lo = glm::min(lo, c), hi = glm::max(hi, c);
    lo -= margin, hi += margin;
    float shade[4] = {lo.x, lo.z, hi.x, hi.z};
    for (int c = 0; c < 8; ++c) {
      const glm::vec3 p(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z);
      volume[c] = p;
      volume[8 + c] = p + sun * (std::max(p.y - floor + margin, 0.0f) / -sun.y);
      shade[0] = std::min(shade[0], volume[8 + c].x), shade[1] = std::min(shade[1], volume[8 + c].z);
      shade[2] = std::max(shade[2], volume[8 + c].x), shade[3] = std::max(shade[3], volume[8 + c].z);
    }
    item.shadow = RectOf(viewProj, volume, 16, widthPx, heightPx);
    std::copy(std::begin(shade), std::end(shade), item.shade);
    item.ground[0] = lo.x, item.ground[1] = lo.z, item.ground[2] = hi.x, item.ground[3] = hi.z;
    item.box[0] = lo.x, item.box[1] = lo.y, item.box[2] = lo.z;
    item.box[3] = hi.x, item.box[4] = hi.y, item.box[5] = hi.z;
  }
  m_viewProj = viewProj;
  m_sun = sun;
  m_width = widthPx, m_height = heightPx;
  return true;
}

WorldView::PixelRect WorldView::RectOf(const glm::mat4& viewProj, const glm::vec3* points, int n, int widthPx,
                                       int heightPx) {
  const float w = static_cast<float>(widthPx), h = static_cast<float>(heightPx);
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  auto add = [&](const glm::vec4& clip) {
    const float x = (clip.x / clip.w * 0.5f + 0.5f) * w, y = (clip.y / clip.w * 0.5f + 0.5f) * h;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  };
  // Nothing behind the eye is drawn: a hull reaching back past the camera (a road under it, a
  // camera inside a shadow) counts from where its edges cross the near plane.
  constexpr float kNear = 0.3f;
  glm::vec4 clip[kMostRectPoints];
  n = std::min(n, kMostRectPoints);
  bool behind = false;
  for (int i = 0; i < n; ++i) {
    clip[i] = viewProj * glm::vec4(points[i], 1);
    if (clip[i].w >= kNear) {
      add(clip[i]);
    } else if (std::isnan(clip[i].w)) {
      return {0, 0, widthPx, heightPx};
    } else {
      behind = true;
    }
  }
  for (int i = 0; behind && i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if ((clip[i].w >= kNear) == (clip[j].w >= kNear)) continue;
      add(glm::mix(clip[i], clip[j], (kNear - clip[i].w) / (clip[j].w - clip[i].w)));
    }
  }
  if (x0 > x1) return {};  // wholly behind
  return {static_cast<int>(std::clamp(std::floor(x0) - 1, 0.0f, w)),
          static_cast<int>(std::clamp(std::floor(y0) - 1, 0.0f, h)),
          static_cast<int>(std::clamp(std::ceil(x1) + 1, 0.0f, w)),
          static_cast<int>(std::clamp(std::ceil(y1) + 1, 0.0f, h))};
}

WorldView::PixelRect WorldView::ShadowOn(const float caster[6], const float surface[6], glm::vec3 sun,
                                         const glm::mat4& viewProj, int widthPx, int heightPx, const Heights* heights,
                                         glm::vec3 offset) {
  if (!(sun.y < -0.1f)) return {0, 0, widthPx, heightPx};  // a low sun's shadows reach too far to bound
  glm::vec3 from, to;
  // A shadow on the surface falls between its lowest and highest point: each corner's line along the
  // light counts only through those heights, not down to the lowest ground of the level.
  auto sweep = [&](float floor, float ceiling) {
    // The light goes down: only the caster's part above the surface's lowest point shades it.
    glm::vec3 lo = glm::make_vec3(caster), hi = glm::make_vec3(caster + 3);
    if (hi.y < floor) return false;
    lo.y = std::max(lo.y, floor);
    from = glm::vec3(1e30f), to = glm::vec3(-1e30f);
    for (int c = 0; c < 8; ++c) {
      const glm::vec3 p(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z);
      for (float y : {std::min(p.y, ceiling), floor}) {
        const glm::vec3 q = p + sun * ((p.y - y) / -sun.y);
        from = glm::min(from, q), to = glm::max(to, q);
      }
    }
    // And within the surface's own bounds.
    from = glm::max(from, glm::make_vec3(surface)), to = glm::min(to, glm::make_vec3(surface + 3));
    return from.x <= to.x && from.y <= to.y && from.z <= to.z;
  };
  if (!sweep(surface[1], surface[4])) return {};
  if (heights) {
    // Then only through the heights of the surface's cells under that sweep (the ground around a
    // car, not the whole hillside its square of ground spans), which can only narrow it.
    constexpr int n = Heights::kCells;
    const float sx = n / std::max(heights->x1 - heights->x0, 1e-6f);
    const float sz = n / std::max(heights->z1 - heights->z0, 1e-6f);
    auto cell = [](float t) { return std::clamp(static_cast<int>(std::floor(t)), 0, Heights::kCells - 1); };
    const int i0 = cell((from.x - offset.x - heights->x0) * sx), i1 = cell((to.x - offset.x - heights->x0) * sx);
    const int j0 = cell((from.z - offset.z - heights->z0) * sz), j1 = cell((to.z - offset.z - heights->z0) * sz);
    float low = 1e30f, high = -1e30f;
    for (int j = j0; j <= j1; ++j) {
      for (int i = i0; i <= i1; ++i) {
        low = std::min(low, heights->low[j * n + i]);
        high = std::max(high, heights->high[j * n + i]);
      }
    }
    if (low > high) return {};  // no face there
    constexpr float kSlack = 0.05f;
    if (!sweep(std::max(surface[1], low + offset.y - kSlack), std::min(surface[4], high + offset.y + kSlack))) {
      return {};
    }
  }
  glm::vec3 corners[8];
  for (int c = 0; c < 8; ++c) {
    corners[c] = glm::vec3(c & 1 ? to.x : from.x, c & 2 ? to.y : from.y, c & 4 ? to.z : from.z);
  }
  return RectOf(viewProj, corners, 8, widthPx, heightPx);
}

void WorldView::DrawShapes(const WorldScene& scene, const Program* shadowed, const Program* lit) {
  const bool shadowPass = shadowed == nullptr;
  // The lowest quality draws plain surfaces.
  const bool patterns = scene.qualityLevel > 0;
  const Program* p = nullptr;
  auto use = [&](const Program& program) {
    if (p == &program) return;
    p = &program;
    glUseProgram(p->id);
  };
  auto draw = [&](const float* model, const Color& color, float offset, unsigned vao, int count) {
    glUniformMatrix4fv(p->model, 1, GL_FALSE, model);
    glUniform3f(p->color, color.r, color.g, color.b);
    glUniform1f(p->texOffset, offset);
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
  };
  // A surface samples the sun's map only where another shape's shadow can fall on it (a mesh
  // may shade itself; a closed built-in shape cannot), then is drawn whole without: the depth
  // test keeps what the first draws put there.
  // A caster shades a surface only from higher up than the map's depth bias reaches: 0.0015 of
  // the sun's 399 m depth range is 0.6 m along its light; taken as 0.5 m, to be safe.
  const float reach = 0.5f * std::abs(glm::normalize(glm::vec3(scene.sunDirection.x, scene.sunDirection.y,
                                                               scene.sunDirection.z)).y);
  auto drawShadowed = [&](int pattern, const PixelRect& where, const DrawItem* self, float bottom, auto&& drawWith) {
    if (shadowed != lit) {
      std::vector<PixelRect>& rects = m_shadowed;
      rects.clear();
      // A mesh only moved (a square of ground) has its heights where they are in the world.
      const Heights* surfaceHeights = nullptr;
      glm::vec3 surfaceOffset{};
      if (self && self->mesh->hasHeights) {
        const float* m = scene.shapes[self->shape].model;
        const float unmoved[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        bool moved = false;
        for (int k = 0; k < 12; ++k) moved = moved || std::abs(m[k] - unmoved[k]) > 1e-6f;
        if (!moved) surfaceHeights = &self->mesh->heights, surfaceOffset = {m[12], m[13], m[14]};
      }
      for (const DrawItem& caster : m_order) {
        if (&caster == self &&
            (scene.shapes[caster.shape].kind != WorldShape::Kind::Mesh || !scene.shapes[caster.shape].selfShadows)) {
          continue;
        }
        if (!caster.inMap || scene.shapes[caster.shape].alpha < 1) continue;
        if (caster.top <= bottom + reach) continue;
        // Its shadow falls on ground far from this surface (the big ground patches meet many such).
        if (self && (caster.shade[2] < self->ground[0] || caster.shade[0] > self->ground[2] ||
                     caster.shade[3] < self->ground[1] || caster.shade[1] > self->ground[3])) {
          continue;
        }
        const PixelRect falls = self ? ShadowOn(caster.box, self->box, m_sun, m_viewProj, m_width, m_height,
                                                surfaceHeights, surfaceOffset)
                                     : caster.shadow;
        PixelRect r{std::max(where.x0, falls.x0), std::max(where.y0, falls.y0), std::min(where.x1, falls.x1),
                    std::min(where.y1, falls.y1)};
        if (r.empty()) continue;
        // Overlapping rectangles become the one around both, so no pixel is drawn twice.
        for (bool merged = true; merged;) {
          merged = false;
          for (size_t k = 0; k < rects.size(); ++k) {
            const PixelRect& o = rects[k];
            if (o.x0 < r.x1 && r.x0 < o.x1 && o.y0 < r.y1 && r.y0 < o.y1) {
              r = {std::min(r.x0, o.x0), std::min(r.y0, o.y0), std::max(r.x1, o.x1), std::max(r.y1, o.y1)};
              rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(k));
              merged = true;
              break;
            }
          }
        }
        rects.push_back(r);
      }
      if (!rects.empty()) {
        glEnable(GL_SCISSOR_TEST);
        use(shadowed[pattern]);
        for (const PixelRect& r : rects) {
          glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
          drawWith();
        }
        glDisable(GL_SCISSOR_TEST);
      }
    }
    use(lit[pattern]);
    drawWith();
  };
  // The built-in shapes' outer faces come out clockwise on the screen and in the sun's map alike; a
  // mesh's faces look against their corners' cross product, so they come out the other way round.
  GLenum culled = GL_FRONT;
  glCullFace(culled);
  bool culling = false;
  glDisable(GL_CULL_FACE);
  for (const DrawItem& item : m_order) {
    const WorldShape& s = scene.shapes[item.shape];
    if (s.alpha < 1) continue;  // seen through: drawn over the rest, and casting no shadow
    // The built-in shapes are closed, so their far sides need not be drawn; a mesh may be open.
    const bool mesh = s.kind == WorldShape::Kind::Mesh, cull = !mesh || s.oneSided;
    if (cull != culling) {
      cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
      culling = cull;
    }
    if (cull && culled != (mesh ? GL_BACK : GL_FRONT)) {
      culled = mesh ? GL_BACK : GL_FRONT;
      glCullFace(culled);
    }
    if (shadowPass ? !item.inMap : !item.seen) continue;
    if (shadowPass) {
      glUniformMatrix4fv(m_shadowModel, 1, GL_FALSE, s.model);
      glBindVertexArray(item.mesh->vao);
      glDrawElements(GL_TRIANGLES, item.mesh->count, GL_UNSIGNED_INT, nullptr);
    } else {
      const int pattern = !patterns ? kPlain : s.grid ? kGrid : s.pattern ? kStripes : kPlain;
      const auto drawIt = [&] { draw(s.model, s.color, s.textureOffset, item.mesh->vao, item.mesh->count); };
      if (s.receivesShadows) {
        drawShadowed(pattern, item.onScreen, &item, item.bottom, drawIt);
      } else {
        use(lit[pattern]);
        drawIt();
      }
    }
  }
  glDisable(GL_CULL_FACE);
  if (scene.ground && !shadowPass) {
    // Last of the solid things: most of the ground is hidden by what stands on it.
    // It reaches past the fog and the far plane.
    glm::vec3 c(scene.camera.position.x, 0, scene.camera.position.z);
    glm::mat4 m = glm::scale(glm::translate(glm::mat4(1), glm::vec3(std::floor(c.x / 10) * 10, kGroundY,
                                                                     std::floor(c.z / 10) * 10)),
                             glm::vec3(4000, 1, 4000));
    const PixelRect everywhere{0, 0, 1 << 30, 1 << 30};
    drawShadowed(patterns ? kGrid : kPlain, everywhere, nullptr, kGroundY, [&] {
      draw(glm::value_ptr(m), Color{0.36f, 0.55f, 0.3f, 1}, 0, m_plane.vao, m_plane.count);
    });
  }
  glBindVertexArray(0);
}

glm::mat4 WorldView::ViewProjection(const WorldScene& scene, int widthPx, int heightPx) {
  // The lowest quality draws plain surfaces and not as far.
  WorldCamera camera = scene.camera;
  if (scene.qualityLevel <= 0) camera.farClip = std::min(camera.farClip, kLowQualityFar);
  // The max avoids dividing by a height of 0.
  return ViewProj(camera, static_cast<float>(widthPx) / static_cast<float>(std::max(heightPx, 1)));
}

void WorldView::Draw(const WorldScene& scene, int widthPx, int heightPx) {
  if (!m_programs[0][0][0].id || widthPx <= 0 || heightPx <= 0) return;
  ++m_frame;
  const glm::vec3 sun = glm::normalize(glm::vec3(scene.sunDirection.x, scene.sunDirection.y, scene.sunDirection.z));
  const glm::vec3 cam(scene.camera.position.x, scene.camera.position.y, scene.camera.position.z);
  const int shadowMode = scene.shadows == LightShadows::None ? 0 : scene.shadows == LightShadows::Hard ? 1 : 2;

  const glm::mat4 vp = ViewProjection(scene, widthPx, heightPx);
  // The sun's view: a box around the camera's surroundings.
  glm::quat q(scene.camera.rotation.w, scene.camera.rotation.x, scene.camera.rotation.y, scene.camera.rotation.z);
  glm::vec3 focus = cam + q * glm::vec3(0, 0, 25);
  glm::vec3 up = std::abs(sun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 lightVP = glm::orthoLH_NO(-60.0f, 60.0f, -60.0f, 60.0f, 1.0f, 400.0f) *
                            glm::lookAtLH(focus - sun * 200.0f, focus, up);
  // Nearest first, so that what is hidden behind is rejected by the depth test before it is shaded.
  m_order.clear();
  for (size_t i = 0; i < scene.shapes.size(); ++i) {
    const Mesh& mesh = MeshFor(scene.shapes[i]);
    if (!mesh.count) continue;
    // A shape out of view still matters for the shadow it casts into the view; one that casts
    // none matters only where the camera sees it (the ground's far patches).
    const bool seen = !OutOfView(scene.shapes[i], mesh, vp);
    if (!seen && !scene.shapes[i].castsShadow) continue;
    const bool inMap = shadowMode && scene.shapes[i].castsShadow && !OutOfView(scene.shapes[i], mesh, lightVP);
    if (!seen && !inMap) continue;
    m_order.push_back({NearestDistance(scene.shapes[i], mesh, scene.camera.position),
                       static_cast<uint32_t>(i),
                       &mesh,
                       {},
                       {},
                       0,
                       0,
                       {},
                       {},
                       {},
                       seen,
                       inMap});
  }
  // The ground after everything else (most of it is hidden by what stands on it), nearest first too.
  std::sort(m_order.begin(), m_order.end(), [&scene](const DrawItem& a, const DrawItem& b) {
    const bool groundA = !scene.shapes[a.shape].castsShadow, groundB = !scene.shapes[b.shape].castsShadow;
    if (groundA != groundB) return groundB;
    return a.distance < b.distance || (a.distance == b.distance && a.shape < b.shape);
  });

  // From clip space (-1..1) to the map's texture and depth range (0..1).
  const glm::mat4 toMap = glm::scale(glm::translate(glm::mat4(1), glm::vec3(0.5f)), glm::vec3(0.5f));
  const glm::mat4 shadowMatrix = toMap * lightVP;

  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  if (shadowMode) {
    EnsureShadowMap(ShadowSize(scene.shadowResolution));
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    glViewport(0, 0, m_shadowSize, m_shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(m_shadowProgram);
    glUniformMatrix4fv(m_shadowViewProj, 1, GL_FALSE, glm::value_ptr(lightVP));
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    DrawShapes(scene, nullptr, nullptr);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  glViewport(0, 0, widthPx, heightPx);
  // In fog the sky fades into the fog's colour; below the sky's band the horizon's colour shows.
  glm::vec3 skyTop(0.22f, 0.45f, 0.85f), skyHorizon(0.75f, 0.86f, 0.95f);
  if (scene.fog) {
    skyHorizon = skyTop = glm::mix(skyHorizon, glm::vec3(scene.fogColor.r, scene.fogColor.g, scene.fogColor.b), 0.8f);
  }
  glClearColor(skyHorizon.x, skyHorizon.y, skyHorizon.z, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The lowest quality draws plain surfaces and not as far.
  WorldCamera camera = scene.camera;
  if (scene.qualityLevel <= 0) camera.farClip = std::min(camera.farClip, kLowQualityFar);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowMode ? m_shadowTex : 0);
  if (shadowMode && m_shadowFilter != shadowMode) {
    // Hard: the nearest texel decides; soft: the four around are weighed (filtered comparison).
    const GLint filter = shadowMode == 1 ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    m_shadowFilter = shadowMode;
  }
  const Program* shadowed = m_programs[shadowMode][scene.fog ? 1 : 0];
  const Program* lit = m_programs[0][scene.fog ? 1 : 0];
  // Where no shadow can fall, nothing need sample the map: most of the window, mostly.
  if (shadowMode && !ShadowRects(scene, vp, sun, widthPx, heightPx)) lit = shadowed;
  for (const Program* family : {shadowed, lit}) {
    for (int pattern = 0; pattern < 3; ++pattern) {
      const Program& program = family[pattern];
      glUseProgram(program.id);
      glUniformMatrix4fv(program.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
      glUniformMatrix4fv(program.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
      glUniform3f(program.sunDir, sun.x, sun.y, sun.z);
      glUniform3f(program.camPos, cam.x, cam.y, cam.z);
      glUniform3f(program.fogColor, scene.fogColor.r, scene.fogColor.g, scene.fogColor.b);
      glUniform1f(program.fogDensity, scene.fog ? scene.fogDensity : 0.0f);
      glUniform1i(program.shadow, 0);
      glUniform1f(program.alpha, 1);
    }
  }
  DrawShapes(scene, shadowed, lit);
  // Sky last, only where nothing was drawn and only down to the ground's far edge.
  glUseProgram(m_skyProgram);
  glUniform3f(m_skyTop, skyTop.x, skyTop.y, skyTop.z);
  glUniform3f(m_skyHorizon, skyHorizon.x, skyHorizon.y, skyHorizon.z);
  // Below the band lies the ground, the plane or a scene's own, or the horizon's colour it was cleared to.
  const float bottom = SkyBottom(vp, camera);
  glUniform1f(m_skyBottom, bottom);
  const glm::mat4 inverse = glm::inverse(ViewProj(camera, static_cast<float>(widthPx) / static_cast<float>(heightPx)));
  glUniformMatrix4fv(m_skyInverse, 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform3f(m_skyEye, cam.x, cam.y, cam.z);
  glUniform3f(m_skySun, sun.x, sun.y, sun.z);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
  glBindVertexArray(m_emptyVao);
  if (bottom < 1) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  DrawTranslucent(scene, lit);
  DrawParticles(scene, vp);

  glDisable(GL_DEPTH_TEST);
  glUseProgram(0);
  DropUnusedMeshes();
}

void WorldView::DrawTranslucent(const WorldScene& scene, const Program* lit) {
  m_translucent.clear();
  for (const DrawItem& item : m_order) {
    if (scene.shapes[item.shape].alpha < 1 && item.seen) m_translucent.push_back(&item);
  }
  if (m_translucent.empty()) return;
  std::sort(m_translucent.begin(), m_translucent.end(),
            [](const DrawItem* a, const DrawItem* b) { return a->distance > b->distance; });
  const Program& p = lit[kPlain];
  glUseProgram(p.id);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glEnable(GL_CULL_FACE);
  for (const DrawItem* item : m_translucent) {
    const WorldShape& s = scene.shapes[item->shape];
    const bool mesh = s.kind == WorldShape::Kind::Mesh;
    glCullFace(mesh ? GL_BACK : GL_FRONT);
    mesh && !s.oneSided ? glDisable(GL_CULL_FACE) : glEnable(GL_CULL_FACE);
    glUniformMatrix4fv(p.model, 1, GL_FALSE, s.model);
    glUniform3f(p.color, s.color.r, s.color.g, s.color.b);
    glUniform1f(p.alpha, std::max(s.alpha, 0.0f));
    glBindVertexArray(item->mesh->vao);
    glDrawElements(GL_TRIANGLES, item->mesh->count, GL_UNSIGNED_INT, nullptr);
  }
  glUniform1f(p.alpha, 1);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

void WorldView::DrawParticles(const WorldScene& scene, const glm::mat4& viewProj) {
  if (scene.particles.empty()) return;
  const glm::quat q(scene.camera.rotation.w, scene.camera.rotation.x, scene.camera.rotation.y, scene.camera.rotation.z);
  // The camera's own right and up, so that round spots lie parallel to the screen.
  const glm::vec3 right = q * glm::vec3(1, 0, 0), up = q * glm::vec3(0, 1, 0);
  const glm::vec3 eye(scene.camera.position.x, scene.camera.position.y, scene.camera.position.z);
  std::vector<float>& v = m_particleVertices;
  v.clear();
  auto corner = [&v](glm::vec3 p, const Color& c, float u, float w) { v.insert(v.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a, u, w}); };
  for (const WorldParticle& p : scene.particles) {
    const glm::vec3 at(p.position.x, p.position.y, p.position.z), stretch(p.stretch.x, p.stretch.y, p.stretch.z);
    const float half = p.size * 0.5f;
    glm::vec3 a, b, c, d;  // corners: a b on one end, d c on the other
    // This compares a squared length, so a stretch shorter than 0.0001 counts as none.
    if (glm::dot(stretch, stretch) > 1e-8f) {
      // A streak is as wide as its size, turned to face the eye.
      glm::vec3 side = glm::cross(stretch, at - eye);
      // A streak that points straight at the eye has no sideways direction, so the camera's right
      // stands in and a division by zero is avoided.
      const float len = glm::length(side);
      side = len > 1e-6f ? side / len * half : right * half;
      a = at - side, b = at + side, c = at + stretch + side, d = at + stretch - side;
    } else {
      // A spot is centred on its position, whereas a streak starts there and extends along its
      // stretch.
      a = at - right * half - up * half, b = at + right * half - up * half;
      c = at + right * half + up * half, d = at - right * half + up * half;
    }
    // Two triangles, a b c and a c d. The ±1 corners tell the shader how far a pixel is from the
    // middle.
    corner(a, p.color, -1, -1), corner(b, p.color, 1, -1), corner(c, p.color, 1, 1);
    corner(a, p.color, -1, -1), corner(c, p.color, 1, 1), corner(d, p.color, -1, 1);
  }
  // One batch: seen through the depth of the solid world, adding none of their own.
  glUseProgram(m_particleProgram);
  glUniformMatrix4fv(m_particleViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glBindVertexArray(m_particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, m_particleVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Without depth writes, a particle cannot cut a hole into one drawn after it.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  // Nine floats per vertex and six vertices per particle, so 10 particles are 540 floats and 60
  // vertices.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / 9));
  // glClear obeys the depth mask too, so leaving it off would keep this frame's depths into the
  // next.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

}  // namespace pc
