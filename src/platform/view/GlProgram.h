#pragma once
// Building a GL program from its two shaders' sources, for every renderer of the window.

#include <string>

namespace pc {

// Compiles and links a program (needs a current context). `fragmentHeader` goes before
// the fragment shader's source (its version line and switches). The first compile or link
// log lands in `error` when it is still empty, so a chain of builds reports the first fault.
unsigned LinkProgram(const char* vertex, const char* fragment, std::string& error,
                     const std::string& fragmentHeader = {});

}  // namespace pc
