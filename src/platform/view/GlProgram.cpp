/*
 * Compiles a vertex and a fragment shader and links them into one program. The program's id is
 * returned even when a step fails, so callers must look at the error text and not at the id.
 */
#include "platform/view/GlProgram.h"

#include "platform/view/Gl.h"

namespace pc {
namespace {

unsigned Compile(unsigned type, const char* source, std::string& error, const std::string& header) {
  unsigned s = glCreateShader(type);
  // The header is a separate first string because GLSL wants its version line before other code.
  // The vertex shader gets an empty header and must carry its own.
  const char* parts[2] = {header.c_str(), source};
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
  // An attached shader is only flagged here; GL frees it together with the program.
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
