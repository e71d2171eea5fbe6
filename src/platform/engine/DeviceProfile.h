#pragma once
// The device the game believes it runs on (memory, model, frame-rate cap),
// from a JSON profile in content/devices/.

#include <filesystem>
#include <string>

namespace pc {

struct DeviceProfile {
  std::string name = "desktop";
  std::string model = "Desktop PC";
  int graphicsMemoryMB = 4096;
  int systemMemoryMB = 16384;
  int maxFrameRate = 60;

  // Throws std::runtime_error naming the file and the fault.
  static DeviceProfile Load(const std::filesystem::path& file);
};

struct SystemInfo {
  static int graphicsMemorySize();
  static int systemMemorySize();
  static std::string deviceModel();
  static int maxFrameRate();
};

}  // namespace pc
