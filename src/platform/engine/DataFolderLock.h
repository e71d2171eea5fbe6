#pragma once
// One process owns a data folder at a time: an exclusive flock on the folder
// itself, held for a launch (or a writing tool) and released by the kernel
// when the process ends, however it ends. A folder holding the stores cannot
// be removed from under its holder, where a lock file could be deleted and
// made again for a second process to lock beside the first. The file
// <folder>/policecar.lock holds the owner's process id so that a refused
// second process can name it.

#include <filesystem>

namespace pc {

class DataFolderLock {
 public:
  static constexpr const char* kFileName = "policecar.lock";

  // Creates the folder when missing and takes the lock. Throws
  // PrefsInUseError naming the holder's process id when another process holds
  // it, PrefsFolderError when the folder cannot be written.
  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  void Release();

  int m_folder = -1;  // the locked folder
  int m_fd = -1;      // the lock file
};

}  // namespace pc
