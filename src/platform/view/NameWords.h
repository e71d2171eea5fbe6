#pragma once
// The window picks looks and sounds by the words in an object's or a clip's
// name: "Water_Plane" looks like water, "CarCrash" sounds like a crash.

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pc::view_names {

inline std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// True when the lower-case `name` holds any of `words`.
inline bool Has(const std::string& name, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (name.find(w) != std::string::npos) return true;
  }
  return false;
}

}  // namespace pc::view_names
