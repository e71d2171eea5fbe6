#include "engagement/OutsideLinks.h"

#include <filesystem>
#include <string>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

int CountFiles(const char* folder, const char* stem, int first, int fallback) {
  if (!Engine::exists()) return fallback;
  const std::filesystem::path dir = Engine::current().contentDir() / folder;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return fallback;
  int n = 0;
  while (std::filesystem::is_regular_file(dir / (std::string(stem) + std::to_string(first + n) + ".json"), ec)) ++n;
  return n;
}

}  // namespace

bool OutsideLinks::IsOpenable(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://", "market://"}) {
    if (StartsWithNoCase(url, scheme) && url.size() > scheme.size()) {
      // A link is one word: control characters and blanks have no place in it.
      for (char c : url) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
      }
      return true;
    }
  }
  return false;
}

bool OutsideLinks::OpenRemote(std::string_view url, std::string_view what) {
  if (!IsOpenable(url)) {
    Debug::LogWarning(std::string(what) + ": \"" + std::string(url.substr(0, 200)) +
                      "\" is not an http, https or market link; not opened");
    return false;
  }
  Application::OpenURL(url);
  return true;
}

// Without a car table in the content folder the game has its six built-in cars.
int ShippedContent::CarCount() { return CountFiles("cars", "car", 0, 6); }

// Without level files the game has the ten built-in ramp levels.
int ShippedContent::LevelCount() { return CountFiles("levels", "level", 1, 10); }

}  // namespace pc
