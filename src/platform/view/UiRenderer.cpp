/*
 * Draws ImGui's finished draw lists with OpenGL, or WebGL2 under Emscripten. Init links two
 * programs that share a vertex shader and sets up one vertex array with its buffers; it has to
 * succeed before Draw has anything to draw with. Draw uploads each list in turn and walks its
 * commands, setting the scissor and texture for each. Commands on the font texture go through
 * SplitRuns, so that solid shapes use the program that reads no texture.
 */
#include "platform/view/UiRenderer.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "imgui.h"
#include "platform/view/Gl.h"
#include "platform/view/GlProgram.h"

namespace pc {
namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPos, 0.0, 1.0);
})";

const char* kFlat = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; })";

const char* kTextured = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); })";

// SplitRuns reads the indices as uint16_t and the draw calls pass GL_UNSIGNED_SHORT, so an ImGui
// configured for 32-bit indices must fail here.
static_assert(sizeof(ImDrawIdx) == sizeof(uint16_t), "the screens' indices are 16-bit");

}  // namespace

// The GL context that owns these objects must still be current when this runs.
UiRenderer::~UiRenderer() {
  if (!m_flat.id) return;
  glDeleteProgram(m_flat.id);
  glDeleteProgram(m_textured.id);
  glDeleteVertexArrays(1, &m_vao);
  glDeleteBuffers(1, &m_vbo);
  glDeleteBuffers(1, &m_ibo);
}

// Returns an empty string on success, or the reason the shaders failed. Needs a current GL
// context.
std::string UiRenderer::Init() {
  std::string error;
  m_flat.id = LinkProgram(kVertex, kFlat, error);
  m_textured.id = LinkProgram(kVertex, kTextured, error);
  if (!error.empty()) return "the screens' shaders do not build: " + error;
  for (Program* p : {&m_flat, &m_textured}) {
    p->projection = glGetUniformLocation(p->id, "uProjection");
    // The flat program has no uTexture, so its location is -1, which GL ignores when Draw sets it.
    p->texture = glGetUniformLocation(p->id, "uTexture");
  }
  glGenVertexArrays(1, &m_vao);
  glGenBuffers(1, &m_vbo);
  glGenBuffers(1, &m_ibo);
  glBindVertexArray(m_vao);
  glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
  // The vertex array remembers the index buffer but not the GL_ARRAY_BUFFER binding, which is why
  // Draw binds m_vbo again and not m_ibo.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  PointAttributes(0);
  glBindVertexArray(0);
  return {};
}

// Takes a byte offset into the buffer bound to GL_ARRAY_BUFFER and changes the bound vertex array,
// so both must be bound first. The colour's four bytes are normalized to 0..1.
void UiRenderer::PointAttributes(size_t first) {
  constexpr GLsizei stride = sizeof(ImDrawVert);
  auto at = [first](size_t offset) { return reinterpret_cast<void*>(first + offset); };
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImDrawVert, uv)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(ImDrawVert, col)));
}

// Groups neighbouring triangles of one kind without reordering them, since blending depends on the
// order. Two flat triangles and then a glyph's give {0, 6, flat} and {6, 3, textured}. Indices
// count from the vertex that uvs points into.
void UiRenderer::SplitRuns(const float* uvs, size_t uvStride, const uint16_t* indices, uint32_t count, float whiteU,
                           float whiteV, std::vector<Run>& out) {
  out.clear();
  auto flat = [&](uint16_t i) {
    float uv[2];
    std::memcpy(uv, reinterpret_cast<const unsigned char*>(uvs) + static_cast<size_t>(i) * uvStride, sizeof uv);
    // The exact comparison works when whiteU and whiteV are the very values ImGui wrote for solid
    // shapes. One differing corner makes the whole triangle textured.
    return uv[0] == whiteU && uv[1] == whiteV;
  };
  for (uint32_t t = 0; t + 2 < count; t += 3) {
    const bool textured = !(flat(indices[t]) && flat(indices[t + 1]) && flat(indices[t + 2]));
    if (!out.empty() && out.back().textured == textured) {
      out.back().count += 3;
    } else {
      out.push_back({t, 3, textured});
    }
  }
}

void UiRenderer::Draw(const ImDrawData& data, uintptr_t fontTexture, float whiteU, float whiteV) {
  const int fbWidth = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
  const int fbHeight = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
  // A window with no area gives a zero-sized framebuffer; leaving here also leaves the GL state
  // untouched.
  if (!m_flat.id || fbWidth <= 0 || fbHeight <= 0 || data.TotalIdxCount == 0) return;

  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha uses a source factor of one so that coverage builds up: 0.5 over 0.5 leaves 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, 0, fbWidth, fbHeight);
  // ImGui's coordinates: from the display's top left, y down.
  const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
  const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
  // Stored column by column. It takes l to -1 and r to 1, and t to 1 and b to -1, which turns y
  // the right way up for GL.
  const float projection[16] = {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r), (t + b) / (b - t), 0, 1};
  for (const Program* p : {&m_flat, &m_textured}) {
    glUseProgram(p->id);
    glUniformMatrix4fv(p->projection, 1, GL_FALSE, projection);
    glUniform1i(p->texture, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(m_vao);
  glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
  const unsigned* current = nullptr;
  auto use = [&](const Program& p) {
    if (current != &p.id) glUseProgram(p.id);
    current = &p.id;
  };

  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    // Each list replaces the contents of the same two buffers; draws already issued still use the
    // data they were given.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert)),
                 list.VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx)),
                 list.IdxBuffer.Data, GL_STREAM_DRAW);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) {
        // ImDrawCallback_ResetRenderState is a marker value, not a real function, and must not be
        // called.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(&list, &cmd);
        continue;
      }
      // Clip rectangles come in display units: at a scale of 2, x from 10 to 60 becomes pixels 20
      // to 120.
      const float x0 = (cmd.ClipRect.x - l) * data.FramebufferScale.x, y0 = (cmd.ClipRect.y - t) * data.FramebufferScale.y;
      const float x1 = (cmd.ClipRect.z - l) * data.FramebufferScale.x, y1 = (cmd.ClipRect.w - t) * data.FramebufferScale.y;
      if (x1 <= x0 || y1 <= y0 || cmd.ElemCount == 0) continue;
      // GL counts the scissor's rows from the bottom.
      glScissor(static_cast<int>(x0), static_cast<int>(static_cast<float>(fbHeight) - y1), static_cast<int>(x1 - x0),
                static_cast<int>(y1 - y0));
      const uintptr_t texture = reinterpret_cast<uintptr_t>(cmd.GetTexID());
      glBindTexture(GL_TEXTURE_2D, static_cast<unsigned>(texture));
      const ImDrawIdx* indices = list.IdxBuffer.Data + cmd.IdxOffset;
      if (texture == fontTexture) {
        // A command's indices are relative to its VtxOffset, so the texture coordinates are read
        // from that vertex on.
        SplitRuns(&list.VtxBuffer.Data[cmd.VtxOffset].uv.x, sizeof(ImDrawVert), indices, cmd.ElemCount, whiteU, whiteV,
                  m_runs);
      } else {
        // A picture (the house video): every pixel reads it.
        m_runs.assign(1, Run{0, cmd.ElemCount, true});
      }
      for (const Run& run : m_runs) {
        use(run.textured ? m_textured : m_flat);
#ifdef __EMSCRIPTEN__
        // WebGL2 has no base vertex: the attributes start at the command's first vertex instead.
        PointAttributes(cmd.VtxOffset * sizeof(ImDrawVert));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>((cmd.IdxOffset + run.first) * sizeof(ImDrawIdx)));
#else
        // The base vertex is added to every index, which lets 16-bit indices reach past vertex
        // 65535 in a long list. A run's start counts from the command's IdxOffset, so the two are
        // summed before being turned into bytes.
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_SHORT,
                                 reinterpret_cast<void*>((cmd.IdxOffset + run.first) * sizeof(ImDrawIdx)),
                                 static_cast<GLint>(cmd.VtxOffset));
#endif
      }
    }
  }
  // Earlier state is not restored: depth testing, stencil testing and face culling stay off, and
  // later drawing that needs them must enable them again.
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glUseProgram(0);
}

}  // namespace pc
