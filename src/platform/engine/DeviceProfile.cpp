#include "platform/engine/DeviceProfile.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace pc {

DeviceProfile DeviceProfile::Load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("device profile " + file.string() + ": cannot be read");
  nlohmann::json j;
  try {
    in >> j;
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error("device profile " + file.string() + ": " + e.what());
  }
  if (!j.is_object()) throw std::runtime_error("device profile " + file.string() + ": not a JSON object");
  DeviceProfile p;
  try {
    p.name = j.value("name", file.stem().string());
    p.model = j.value("model", p.model);
    p.graphicsMemoryMB = j.value("graphicsMemoryMB", p.graphicsMemoryMB);
    p.systemMemoryMB = j.value("systemMemoryMB", p.systemMemoryMB);
    p.maxFrameRate = j.value("maxFrameRate", p.maxFrameRate);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error("device profile " + file.string() + ": " + e.what());
  }
  if (p.maxFrameRate <= 0) throw std::runtime_error("device profile " + file.string() + ": maxFrameRate must be above 0");
  return p;
}

}  // namespace pc
