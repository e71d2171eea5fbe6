/*
 * Gives the services their file access: whole files are replaced in one step, read back under a
 * size limit, and the folder that holds them is created. All three entry points report failure
 * through the return value and fill the optional error text only if the caller passed one. Writing
 * goes through a temporary file whose descriptor is closed before the rename.
 */
#include "platform/cloud/DataFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace pc {
namespace {

std::string Errno(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

bool WriteAll(int fd, std::string_view text) {
  // One write may take only part of the text, so the view shrinks by what was taken. An
  // interrupted call is simply repeated.
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text, std::string* error) {
  // A fresh name each time (mkstemp creates it exclusively): a file or link
  // planted under a fixed temporary name is never opened, let alone written.
  std::string name = path.string() + ".tmp-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  const std::filesystem::path temp = name;
  // mkostemp creates the file readable by its owner alone; this lets other users read the final
  // file too.
  if (fd >= 0) ::fchmod(fd, 0644);
  if (fd < 0) {
    if (error) *error = Errno("cannot create", temp);
    return false;
  }
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  // The message is built before close and unlink, which may overwrite errno.
  if (!written && error) *error = Errno("cannot write", temp);
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    if (error) *error = Errno("cannot replace", path);
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself is durable only once the folder entry is synced.
  const int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::optional<std::string> ReadFileCapped(const std::filesystem::path& path, std::size_t maxBytes,
                                          std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = "no such file: " + path.string();
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path.string();
    return std::nullopt;
  }
  std::string text;
  char chunk[16384];
  // The last, short read fails yet still delivers bytes, hence the gcount test. A file of 20000
  // bytes arrives as 16384 and then 3616.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    // Checked before appending, so the text never outgrows the limit; a file of exactly maxBytes
    // passes.
    if (text.size() + static_cast<std::size_t>(in.gcount()) > maxBytes) {
      if (error) *error = "file larger than " + std::to_string(maxBytes) + " bytes: " + path.string();
      return std::nullopt;
    }
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    if (error) *error = "cannot read " + path.string();
    return std::nullopt;
  }
  return text;
}

bool EnsureFolder(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    if (error) *error = "cannot create data folder " + folder.string() + (ec ? ": " + ec.message() : "");
    return false;
  }
  return true;
}

}  // namespace pc
