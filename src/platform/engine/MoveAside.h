#pragma once
// Damaged files in the data folder are kept for a look, never deleted: the
// file (and the SQLite journal files beside it) is renamed to
// <name>.broken-<seconds since the epoch>[-n], so a fresh one can begin.

#include <chrono>
#include <filesystem>
#include <string>

namespace pc {

// The name it now has, or an empty path with `error` set when it could not
// be moved. A link or a folder is renamed itself; nothing it points to is
// touched. Header only, as the libraries that keep stores are tested on their own.
inline std::filesystem::path MoveAside(const std::filesystem::path& file, std::string* error) {
  namespace fs = std::filesystem;
  const auto stamp =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::error_code ec;
  // An earlier broken file of the same second is kept too.
  fs::path target;
  for (int n = 0; n == 0 || fs::exists(fs::symlink_status(target, ec)); ++n) {
    target = file;
    target += ".broken-" + std::to_string(stamp) + (n > 0 ? "-" + std::to_string(n) : "");
  }
  // Only a journal file may be there, when that is what was wrong.
  std::error_code probe;
  ec.clear();
  if (fs::exists(fs::symlink_status(file, probe))) fs::rename(file, target, ec);
  if (ec) {
    if (error) *error = ec.message();
    return {};
  }
  for (const char* side : {"-wal", "-shm"}) {
    fs::path p = file;
    p += side;
    fs::path t = target;
    t += side;
    std::error_code sideEc;
    if (fs::exists(fs::symlink_status(p, sideEc))) fs::rename(p, t, sideEc);
  }
  return target;
}

}  // namespace pc
