// A prefs file that will not open is moved aside with an error in the log and
// a fresh store begins; a data folder that cannot be written is an error the
// caller sees.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "prefs/PrefsTestSupport.h"

using namespace pc;
using namespace pc::testing;

namespace {

// A real store with enough rows to fill many pages.
void WriteRealStore(const fs::path& dir) {
  auto backend = OpenSqlitePrefs(dir);
  std::vector<PrefChange> changes;
  for (int i = 0; i < 400; ++i) {
    changes.push_back({"key" + std::to_string(i), PrefValue(std::string(200, static_cast<char>('a' + i % 26)))});
  }
  ASSERT_TRUE(backend->Commit(changes));
}

void Overwrite(const fs::path& file, std::streamoff at, const std::string& bytes) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(at);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct BrokenFile {
  const char* name;
  void (*make)(const fs::path& dir);
};

const BrokenFile kBroken[] = {
    {"not a database",
     [](const fs::path& dir) { std::ofstream(dir / "prefs.db") << "InGameCoins=1000\nthis is not a database\n"; }},
    {"damaged in the middle",
     [](const fs::path& dir) {
       WriteRealStore(dir);
       const auto size = static_cast<std::streamoff>(fs::file_size(dir / "prefs.db"));
       Overwrite(dir / "prefs.db", size / 2 - 3000, std::string(6000, '\xA5'));
     }},
    {"cut short",
     [](const fs::path& dir) {
       WriteRealStore(dir);
       fs::resize_file(dir / "prefs.db", fs::file_size(dir / "prefs.db") / 3);
     }},
    {"a folder", [](const fs::path& dir) { fs::create_directory(dir / "prefs.db"); }},
};

struct PrefsRecovery : ::testing::TestWithParam<BrokenFile> {};

TEST_P(PrefsRecovery, ABrokenFileIsMovedAsideAndAFreshStoreBegins) {
  TempDir dir;
  GetParam().make(dir.path());
  Log::Clear();
  std::unique_ptr<PrefsBackend> backend;
  ASSERT_NO_THROW(backend = OpenSqlitePrefs(dir.path()));
  EXPECT_TRUE(Log::Contains("moved aside")) << "the player's data went without a word";
  EXPECT_GE(Log::Count(LogLevel::Error), 1);
  EXPECT_TRUE(backend->LoadAll().empty());

  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    if (e.path().filename().string().starts_with("prefs.db.broken-")) ++aside;
  }
  EXPECT_EQ(aside, 1) << "the broken file is kept for a look";

  // The fresh store works and lasts.
  ASSERT_TRUE(backend->Commit({{"InGameCoins", PrefValue(250)}}));
  backend.reset();
  Log::Clear();
  EXPECT_EQ(ToMap(OpenSqlitePrefs(dir.path())->LoadAll()), (PrefMap{{"InGameCoins", 250}}));
  EXPECT_FALSE(Log::Contains("moved aside"));
}

INSTANTIATE_TEST_SUITE_P(Files, PrefsRecovery, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenFile>& i) {
                           std::string n = i.param.name;
                           for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return n;
                         });

TEST(PrefsFolder, AnEmptyFileIsAFreshDatabaseNotABrokenOne) {
  TempDir dir;
  std::ofstream(dir.path() / "prefs.db").flush();
  Log::Clear();
  auto backend = OpenSqlitePrefs(dir.path());
  EXPECT_FALSE(Log::Contains("moved aside"));
  EXPECT_TRUE(backend->LoadAll().empty());
}

TEST(PrefsFolder, AFolderThatCannotBeWrittenThrows) {
  TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  for (const fs::path& folder : {dir.path() / "file", dir.path() / "file" / "data", dir.path() / "file" / "a" / "b"}) {
    SCOPED_TRACE(folder.string());
    EXPECT_THROW(OpenSqlitePrefs(folder), PrefsFolderError);
  }
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "file")) << "the file in the way was touched";
}

}  // namespace

namespace {

TEST(PrefsRecoveryTwice, ASecondBrokenFileDoesNotReplaceTheFirstOneMovedAside) {
  TempDir dir;
  for (int round = 0; round < 3; ++round) {
    std::ofstream(dir.path() / "prefs.db") << "broken " << round << "\n";
    Log::Clear();
    OpenSqlitePrefs(dir.path());
    EXPECT_TRUE(Log::Contains("moved aside"));
  }
  std::set<std::string> kept;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    if (!e.path().filename().string().starts_with("prefs.db.broken-")) continue;
    std::ifstream in(e.path());
    std::string line;
    std::getline(in, line);
    kept.insert(line);
  }
  EXPECT_EQ(kept, (std::set<std::string>{"broken 0", "broken 1", "broken 2"}));
}

}  // namespace
