#pragma once
// Read-only view of a JSON content file (cars, levels) for game code, which
// never sees the JSON library itself. Fields are named by dotted paths
// ("wheels.radius"); a read that fails says which field and why.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class ContentJson {
 public:
  // Content files are small; anything larger is refused rather than parsed.
  static constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

  // Null with `error` set when the file cannot be read, is too large, is not
  // JSON or is not an object.
  static std::unique_ptr<ContentJson> ReadFile(const std::filesystem::path& file, std::string& error);
  static std::unique_ptr<ContentJson> Parse(std::string_view text, std::string& error);

  ~ContentJson();
  ContentJson(const ContentJson&) = delete;
  ContentJson& operator=(const ContentJson&) = delete;

  bool has(std::string_view path) const;
  // A finite number; nullopt with `error` when missing or of another kind.
  std::optional<double> number(std::string_view path, std::string& error) const;
  std::optional<std::string> text(std::string_view path, std::string& error) const;
  // An array of exactly `count` finite numbers.
  std::optional<std::vector<double>> numbers(std::string_view path, size_t count, std::string& error) const;

 private:
  struct Impl;
  explicit ContentJson(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace pc
