/*
 * Compiles a vertex and a fragment shader and links them into a program, which the caller owns. A
 * failure shows in the error text, not in the return value: a program name comes back either way.
 * In the browser each source part is first translated to GLSL ES.
 */
#include "platform/view/GlProgram.h"

#include <string_view>

#include "platform/view/Gl.h"

namespace pc {
namespace {

#ifdef __EMSCRIPTEN__
// WebGL2 takes GLSL ES 3.00: the same shaders with its version line and precisions.
constexpr std::string_view kDesktopVersion = "#version 330 core\n";
// GLSL ES gives sampler2DShadow no default precision, so a shader using one would not compile
// without this line.
constexpr std::string_view kEsVersion =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";

std::string EsDialect(std::string_view text) {
  // A part that does not open with the version line, such as a body whose header carries it,
  // passes unchanged.
  if (text.substr(0, kDesktopVersion.size()) != kDesktopVersion) return std::string(text);
  return std::string(kEsVersion) + std::string(text.substr(kDesktopVersion.size()));
}
#endif

unsigned Compile(unsigned type, const char* source, std::string& error, const std::string& header) {
  unsigned s = glCreateShader(type);
#ifdef __EMSCRIPTEN__
  const std::string esHeader = EsDialect(header), esSource = EsDialect(source);
  const char* parts[2] = {esHeader.c_str(), esSource.c_str()};
#else
  const char* parts[2] = {header.c_str(), source};
#endif
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok && error.empty()) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = log;
  }
  return s;
}

}  // namespace

unsigned LinkProgram(const char* vertex, const char* fragment, std::string& error, const std::string& fragmentHeader) {
  unsigned v = Compile(GL_VERTEX_SHADER, vertex, error, {});
  unsigned f = Compile(GL_FRAGMENT_SHADER, fragment, error, fragmentHeader);
  unsigned p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Only marks the shader: GL keeps it until the program it is attached to is deleted.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok && error.empty()) {
    char log[1024];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = log;
  }
  return p;
}

}  // namespace pc
