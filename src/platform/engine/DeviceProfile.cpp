/*
 * Reads a device profile from a small JSON file into a DeviceProfile, starting from the struct's
 * defaults and replacing just the fields that the file has. Load checks kind, size, syntax and
 * shape in turn, and each failure throws with the file's name in front.
 */
#include "platform/engine/DeviceProfile.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "platform/engine/JsonInput.h"

namespace pc {
namespace {

using nlohmann::json;

// The largest profile there is reason for; anything larger is not one.
constexpr std::size_t kMaxBytes = 64 * 1024;

const char* TypeName(const json& v) { return v.is_number() ? "number" : v.type_name(); }

}  // namespace

DeviceProfile DeviceProfile::Load(const std::filesystem::path& file) {
  const std::string where = "device profile " + file.string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) throw std::runtime_error(where + ": not a regular file");
  // When file_size fails it returns the largest value of its type, so that case is refused here
  // too.
  if (std::filesystem::file_size(file, ec) > kMaxBytes) {
    throw std::runtime_error(where + ": larger than " + std::to_string(kMaxBytes) + " bytes");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(where + ": cannot be read");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  json j;
  std::string error;
  if (!ParseJsonInput(text, j, &error)) throw std::runtime_error(where + ": " + error);
  if (!j.is_object()) throw std::runtime_error(where + ": not a JSON object");

  DeviceProfile p;
  // The file's stem stands in as the name until a "name" field replaces it.
  p.name = file.stem().string();
  auto text_field = [&](const char* field, std::string& out) {
    if (!j.contains(field)) return;
    const json& v = j[field];
    if (!v.is_string()) {
      throw std::runtime_error(where + ": field " + field + " must be a text, not a " + TypeName(v));
    }
    out = v.get<std::string>();
  };
  auto int_field = [&](const char* field, int& out, int min) {
    if (!j.contains(field)) return;
    const json& v = j[field];
    // The value is read as 64 bits and range-checked before the cast, so 3000000000 is refused
    // instead of wrapping. A fraction such as 2.5 fails the first test and is not converted.
    if (!v.is_number_integer() || v.get<int64_t>() < min || v.get<int64_t>() > std::numeric_limits<int>::max()) {
      throw std::runtime_error(where + ": field " + field + " must be a whole number from " + std::to_string(min) +
                               " to " + std::to_string(std::numeric_limits<int>::max()) + ", not " +
                               (v.is_number() ? JsonToText(v) : std::string("a ") + TypeName(v)));
    }
    out = static_cast<int>(v.get<int64_t>());
  };
  text_field("name", p.name);
  text_field("model", p.model);
  int_field("graphicsMemoryMB", p.graphicsMemoryMB, 0);
  int_field("systemMemoryMB", p.systemMemoryMB, 0);
  int_field("maxFrameRate", p.maxFrameRate, 1);
  return p;
}

}  // namespace pc
