/*
 * Locks the data folder without waiting, then records this process's id in a file inside it. The
 * id is written only once the lock is held, so a refused process can read the owner's. Each
 * failure releases what was opened before throwing, because no destructor runs for an object whose
 * constructor threw.
 */
#include "platform/engine/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/engine/PrefsBackend.h"

namespace pc {

namespace fs = std::filesystem;

DataFolderLock::DataFolderLock(const fs::path& folder) {
  std::error_code ec;
  // A failure here needs no check: the open below then fails too and reports it.
  fs::create_directories(folder, ec);
  const fs::path file = folder / kFileName;
  // No link is followed and nothing but a regular file is taken: a planted
  // link must not make the game write its process id into another file.
  m_fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  struct stat st {};
  const bool opened = m_fd >= 0 && fstat(m_fd, &st) == 0;
  if (!opened || !S_ISREG(st.st_mode)) {
    // A link gives ELOOP and a directory EISDIR; errno is read before close can change it.
    const bool notAFile = opened || errno == ELOOP || errno == EISDIR;
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    if (notAFile) throw PrefsFolderError("the lock file " + file.string() + " is not a regular file; remove it");
    throw PrefsFolderError("the data folder " + folder.string() + " cannot be written");
  }
  m_folder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_folder < 0) {
    Release();
    throw PrefsFolderError("the data folder " + folder.string() + " cannot be opened");
  }
  if (flock(m_folder, LOCK_EX | LOCK_NB) != 0) {
    char buf[32] = {};
    const ssize_t n = pread(m_fd, buf, sizeof buf - 1, 0);
    // The owner may hold the lock but not have written its id yet, so an empty text is possible.
    std::string pid = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    Release();
    throw PrefsInUseError("the data folder " + folder.string() + " is in use by another policecar (process " +
                          (pid.empty() ? std::string("id unknown") : pid) + "); close it first");
  }
  const std::string mine = std::to_string(getpid()) + "\n";
  // Without the truncation, "87" written over "4321" would leave a stray digit behind it.
  if (ftruncate(m_fd, 0) != 0 || pwrite(m_fd, mine.data(), mine.size(), 0) != static_cast<ssize_t>(mine.size())) {
    Release();
    throw PrefsFolderError("the data folder " + folder.string() + " cannot be written");
  }
}

DataFolderLock::~DataFolderLock() { Release(); }

void DataFolderLock::Release() {
  if (m_fd >= 0) close(m_fd);
  if (m_folder >= 0) close(m_folder);
  m_fd = -1;
  m_folder = -1;
}

}  // namespace pc
