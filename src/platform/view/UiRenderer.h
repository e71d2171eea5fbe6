#pragma once
// Draws a frame's ImGui draw lists with OpenGL 3.3, blended over the world.
// Most of the screens' pixels are flat shapes (panels, buttons, bars) whose
// corners all sit on the font atlas' white texel: those runs of triangles are
// drawn by a program that reads no texture, and only the glyphs and pictures
// sample theirs. A software renderer pays for every texture read per pixel,
// so this halves what the screens cost it; the picture is the same.

#include <cstdint>
#include <string>
#include <vector>

struct ImDrawData;

namespace pc {

class UiRenderer {
 public:
  UiRenderer() = default;
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;
  ~UiRenderer();

  // Compiles the programs (needs a current context); empty on success, else the GL error.
  std::string Init();
  // `fontTexture` is the atlas whose white texel marks the flat shapes; `whiteU`, `whiteV` that texel.
  void Draw(const ImDrawData& data, uintptr_t fontTexture, float whiteU, float whiteV);

  // A run of a draw command's triangles that all read their texture or all do not.
  struct Run {
    uint32_t first;  // index into the command's indices
    uint32_t count;
    bool textured;
    bool operator==(const Run&) const = default;
  };
  // Splits `count` indices (whole triangles) into runs, in drawing order. A triangle is flat
  // when its three corners' texture coordinates are the white texel's.
  static void SplitRuns(const float* uvs, size_t uvStride, const uint16_t* indices, uint32_t count, float whiteU,
                        float whiteV, std::vector<Run>& out);

 private:
  // The bound vertex array's attributes over the vertex buffer, from the byte `first` on.
  static void PointAttributes(size_t first);
  struct Program {
    unsigned id = 0;
    int projection = -1, texture = -1;
  };
  Program m_flat, m_textured;
  unsigned m_vao = 0, m_vbo = 0, m_ibo = 0;
  std::vector<Run> m_runs;  // reused
};

}  // namespace pc
