#pragma once
// OpenGL 3.3 core entry points, linked from the system's GL library; in the
// browser, OpenGL ES 3.0 (WebGL2), whose shaders GlProgram rewrites.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif
