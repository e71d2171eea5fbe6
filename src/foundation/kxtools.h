#pragma once
// The tools plug-in bridge: the system share sheet. Its class and activity
// handles are made on first use in a launch and kept.

#include <string_view>

#include "platform/android/AndroidJava.h"

namespace pc {

class kxtools {
 public:
  kxtools() = delete;
  static constexpr const char* kPluginClass = "com.zvk.kxplugins.kxtools";

  static void Share2020(std::string_view message, std::string_view tittle);

  static inline AndroidJavaClass AJC;
  static inline AndroidJavaObject Context;
};

}  // namespace pc
