// One process owns a data folder at a time; the second is refused with the
// first one's process id, and nothing is written through a planted link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "platform/engine/DataFolderLock.h"
#include "prefs/PrefsTestSupport.h"

using namespace pc;
using namespace pc::testing;

namespace {

TEST(DataFolderLock, ASecondHolderIsRefusedWithTheFirstOnesProcessIdUntilItLetsGo) {
  TempDir dir;
  const fs::path folder = dir.path() / "fresh" / "data";  // made when missing
  // Held in an optional so that reset() can let go of the folder in mid-test, while the TempDir
  // still stands.
  std::optional<DataFolderLock> first(std::in_place, folder);
  try {
    // Both holders live in this one process, so the id in the message must be getpid(). A lock
    // owned by the process as a whole, as POSIX record locks are, would let this one in.
    DataFolderLock second(folder);
    FAIL() << "two holders at once";
  } catch (const PrefsInUseError& e) {
    EXPECT_NE(std::string(e.what()).find("in use by another policecar (process " + std::to_string(getpid()) + ")"),
              std::string::npos)
        << e.what();
  }
  first.reset();
  EXPECT_NO_THROW(DataFolderLock again(folder));
}

TEST(DataFolderLock, TheLockHoldsWhenItsFileIsDeletedOrReplacedUnderTheHolder) {
  using Tamper = void (*)(const fs::path& file);
  const std::pair<const char*, Tamper> tampers[] = {
      {"deleted", [](const fs::path& file) { fs::remove(file); }},
      {"replaced", [](const fs::path& file) {
         std::ofstream(file.string() + ".new") << "1\n";
         // The rename puts a different file under the same name, so a lock resting on the old file
         // alone would not stop a second holder.
         fs::rename(file.string() + ".new", file);
       }},
  };
  for (const auto& [what, tamper] : tampers) {
    TempDir dir;
    std::optional<DataFolderLock> first(std::in_place, dir.path());
    tamper(dir.path() / DataFolderLock::kFileName);
    EXPECT_THROW(DataFolderLock second(dir.path()), PrefsInUseError) << "lock file " << what;
    first.reset();
    DataFolderLock again(dir.path());
    // Read while the new holder is alive: the planted "1" must be gone, leaving just the id and a
    // newline, such as "4321\n" for process 4321.
    std::ifstream in(dir.path() / DataFolderLock::kFileName);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::to_string(getpid()) + "\n") << what;
  }
}

TEST(DataFolderLock, ALockFileThatIsNotARegularFileIsRefusedAndNothingIsWrittenThroughIt) {
  TempDir dir;
  std::ofstream(dir.path() / "precious") << "keep me";
  // The link's target is a regular file, so a check that follows links would accept it.
  fs::create_symlink(dir.path() / "precious", dir.path() / DataFolderLock::kFileName);
  EXPECT_THROW(DataFolderLock lock(dir.path()), PrefsFolderError);
  std::ifstream in(dir.path() / "precious");
  // Comparing the whole text catches truncation as well as a written id.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");

  TempDir dir2;
  fs::create_directory(dir2.path() / DataFolderLock::kFileName);
  EXPECT_THROW(DataFolderLock lock(dir2.path()), PrefsFolderError);
}

}  // namespace
