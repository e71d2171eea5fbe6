// A prefs file that will not open is moved aside with an error in the log and
// a fresh store begins; a data folder that cannot be written is an error the
// caller sees.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <limits>
#include <set>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "prefs/PrefsTestSupport.h"

using namespace pc;
using namespace pc::testing;

namespace {

// A real store with enough rows to fill many pages.
void WriteRealStore(const fs::path& dir) {
  // The 400 values of 200 bytes come to 80,000 bytes, so the file has many pages for callers to
  // damage. The backend closes when this function returns, and callers alter the file only after
  // that.
  auto backend = OpenSqlitePrefs(dir);
  std::vector<PrefChange> changes;
  for (int i = 0; i < 400; ++i) {
    changes.push_back({"key" + std::to_string(i), PrefValue(std::string(200, static_cast<char>('a' + i % 26)))});
  }
  // A failed ASSERT returns from this helper alone, and the caller's next statement still runs.
  ASSERT_TRUE(backend->Commit(changes));
}

// Opening with in and out together keeps the existing contents. With out alone the file would be
// truncated, and the test would see a short file instead of a damaged one.
void Overwrite(const fs::path& file, std::streamoff at, const std::string& bytes) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(at);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One way to spoil a store: make gets an empty folder and leaves something unusable at prefs.db. A
// plain function pointer is enough because the lambdas capture nothing.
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
       // The damage is centred on the middle: in a file of 90,000 bytes it covers 42,000 to
       // 47,999. The header at the start stays intact, so a look at the header alone would not
       // find it.
       Overwrite(dir / "prefs.db", size / 2 - 3000, std::string(6000, '\xA5'));
     }},
    {"cut short",
     [](const fs::path& dir) {
       WriteRealStore(dir);
       // The first page survives and still looks like a database, but two thirds of what it refers
       // to is gone.
       fs::resize_file(dir / "prefs.db", fs::file_size(dir / "prefs.db") / 3);
     }},
    {"a folder", [](const fs::path& dir) { fs::create_directory(dir / "prefs.db"); }},
};

struct PrefsRecovery : ::testing::TestWithParam<BrokenFile> {};

TEST_P(PrefsRecovery, ABrokenFileIsMovedAsideAndAFreshStoreBegins) {
  TempDir dir;
  GetParam().make(dir.path());
  // Cleared after make, since building a real store also goes through OpenSqlitePrefs and could
  // log lines of its own.
  Log::Clear();
  std::unique_ptr<PrefsBackend> backend;
  // The backend is declared outside the macro so that it outlives the check. The ASSERT stops the
  // test here, before a null backend could be used below.
  ASSERT_NO_THROW(backend = OpenSqlitePrefs(dir.path()));
  EXPECT_TRUE(Log::Contains("moved aside")) << "the player's data went without a word";
  EXPECT_GE(Log::Count(LogLevel::Error), 1);
  EXPECT_TRUE(backend->LoadAll().empty());

  int aside = 0;
  // Entries are counted by name and not by kind, so the folder case is held to the same rule as
  // the files.
  for (const auto& e : fs::directory_iterator(dir.path())) {
    if (e.path().filename().string().starts_with("prefs.db.broken-")) ++aside;
  }
  EXPECT_EQ(aside, 1) << "the broken file is kept for a look";

  // The fresh store works and lasts.
  ASSERT_TRUE(backend->Commit({{"InGameCoins", PrefValue(250)}}));
  // Closing the first backend makes the check below read what reached the disk. The log is cleared
  // because the first open left its "moved aside" line there.
  backend.reset();
  Log::Clear();
  EXPECT_EQ(ToMap(OpenSqlitePrefs(dir.path())->LoadAll()), (PrefMap{{"InGameCoins", 250}}));
  EXPECT_FALSE(Log::Contains("moved aside"));
}

INSTANTIATE_TEST_SUITE_P(Files, PrefsRecovery, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenFile>& i) {
                           // GoogleTest accepts only letters, digits and underscores here, so "cut
                           // short" becomes "cut_short". The cast matters because isalnum is
                           // undefined for negative char values.
                           std::string n = i.param.name;
                           for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return n;
                         });

TEST(PrefsFolder, AnEmptyFileIsAFreshDatabaseNotABrokenOne) {
  TempDir dir;
  // Creates a file of zero bytes. SQLite takes such a file as a new, empty database, so it must
  // not count as broken.
  std::ofstream(dir.path() / "prefs.db").flush();
  Log::Clear();
  auto backend = OpenSqlitePrefs(dir.path());
  EXPECT_FALSE(Log::Contains("moved aside"));
  EXPECT_TRUE(backend->LoadAll().empty());
}

TEST(PrefsFolder, AFolderThatCannotBeWrittenThrows) {
  TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  // The regular file stands in for the data folder itself, then for its parent, then for its
  // grandparent, so creating missing folders has to fail at each depth.
  for (const fs::path& folder : {dir.path() / "file", dir.path() / "file" / "data", dir.path() / "file" / "a" / "b"}) {
    SCOPED_TRACE(folder.string());
    EXPECT_THROW(OpenSqlitePrefs(folder), PrefsFolderError);
  }
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "file")) << "the file in the way was touched";
}

}  // namespace

namespace {

// Each round overwrites the fresh store left by the round before, then has it moved aside. The
// rounds follow one another at once, so the names given to the moved files must differ even within
// moments.
TEST(PrefsRecoveryTwice, ASecondBrokenFileDoesNotReplaceTheFirstOneMovedAside) {
  TempDir dir;
  for (int round = 0; round < 3; ++round) {
    std::ofstream(dir.path() / "prefs.db") << "broken " << round << "\n";
    Log::Clear();
    // The returned backend is a temporary that closes at the end of this statement, before the
    // next round rewrites the file.
    OpenSqlitePrefs(dir.path());
    EXPECT_TRUE(Log::Contains("moved aside"));
  }
  std::set<std::string> kept;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    // Files are told apart by their first line and not by their name. Had one replaced another,
    // its "broken N" line would be missing from the set.
    if (!e.path().filename().string().starts_with("prefs.db.broken-")) continue;
    std::ifstream in(e.path());
    std::string line;
    std::getline(in, line);
    kept.insert(line);
  }
  EXPECT_EQ(kept, (std::set<std::string>{"broken 0", "broken 1", "broken 2"}));
}

}  // namespace

namespace {

// Reads the whole file unchanged, for byte comparisons. A file that cannot be opened gives an
// empty string.
std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool AnythingMovedAside(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    // Looks for the marker anywhere in the name, so a companion file such as the wal counts too if
    // it was moved.
    if (e.path().filename().string().find(".broken-") != std::string::npos) return true;
  }
  return false;
}

// A second connection, as another process would hold the file.
struct Holder {
  sqlite3* db = nullptr;
  explicit Holder(const fs::path& file, const char* sql) {
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  }
  // Closing a connection rolls back its open transaction, so a row inserted after BEGIN without a
  // COMMIT leaves nothing behind.
  ~Holder() { sqlite3_close(db); }
};

// One way to make a healthy store refuse to open. If make fills holder, that connection stays open
// during the attempt. inUse selects which of the two exception types is expected.
struct RefusedCase {
  const char* name;
  bool inUse;  // busy or locked, rather than cannot be opened or written
  void (*make)(const fs::path& dir, std::unique_ptr<Holder>& holder);
};

const RefusedCase kRefused[] = {
    {"locked by another process", true,
     [](const fs::path& dir, std::unique_ptr<Holder>& h) {
       // The transaction is left open on purpose: the lock lasts until the test resets the holder,
       // and the row is never committed.
       h = std::make_unique<Holder>(dir / "prefs.db", "BEGIN EXCLUSIVE; INSERT INTO prefs VALUES('x', 0, 1);");
     }},
    {"its wal file is a folder", false,
     [](const fs::path& dir, std::unique_ptr<Holder>&) { fs::create_directory(dir / "prefs.db-wal"); }},
    {"its wal file is a link", false,
     [](const fs::path& dir, std::unique_ptr<Holder>&) {
       // The link's target has known contents, so the test can tell whether anything was written
       // through the link.
       std::ofstream(dir / "elsewhere") << "not the game's";
       fs::create_symlink(dir / "elsewhere", dir / "prefs.db-wal");
     }},
    {"a trigger refuses writes", false,
     [](const fs::path& dir, std::unique_ptr<Holder>& h) {
       h = std::make_unique<Holder>(
           dir / "prefs.db", "CREATE TRIGGER no BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'refused'); END;");
       // Closes the connection, leaving no lock, just the trigger in the schema. It fires on
       // inserts into prefs, so an open meets it only by trying such a write itself.
       h.reset();
     }},
};

TEST(PrefsRefused, AStoreThatIsOnlyLockedOrUnwritableIsLeftAsItWas) {
  for (const RefusedCase& c : kRefused) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(OpenSqlitePrefs(dir.path())->Commit({{"InGameCoins", PrefValue(4200)}}));
    std::unique_ptr<Holder> holder;
    c.make(dir.path(), holder);
    // Taken after make, so that changes made by the case itself, such as the added trigger, belong
    // to the baseline and only the refused open is measured.
    const std::string before = Bytes(dir.path() / "prefs.db");
    Log::Clear();
    try {
      OpenSqlitePrefs(dir.path());
      ADD_FAILURE() << "opened";
    } catch (const PrefsInUseError& e) {
      // Type and message must both fit the case: a busy store says "in use", an unusable one
      // "cannot be used".
      EXPECT_TRUE(c.inUse) << e.what();
      EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
    } catch (const PrefsFolderError& e) {
      EXPECT_FALSE(c.inUse) << e.what();
      EXPECT_NE(std::string(e.what()).find("cannot be used"), std::string::npos) << e.what();
    }
    // Released before the comparison, so that the lock is gone and the pending row is rolled back
    // when the bytes are read.
    holder.reset();
    EXPECT_FALSE(AnythingMovedAside(dir.path())) << "the player's progress was moved away";
    EXPECT_EQ(Bytes(dir.path() / "prefs.db"), before);
    if (fs::exists(dir.path() / "elsewhere")) {
      EXPECT_EQ(Bytes(dir.path() / "elsewhere"), "not the game's");
    }
  }
}

// Fifteen rows go in and five come out. Among the ten refused, 2147483648 and -2147483649 lie one
// beyond the int range, 1e300 is finite but too large for a float, and 'huge' is a text of
// 1,100,000 characters. 9e999 is read by SQLite as infinity, which a float can hold, so 'Loud'
// stays.
TEST(PrefsRows, RowsThatDoNotFitAreSkippedWithOneWarningAndTheRestLoads) {
  TempDir dir;
  {
    // A table without the NOT NULL the game's own schema has: the file is outside input.
    Holder h(dir.path() / "prefs.db",
             "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER, value);"
             "INSERT INTO prefs VALUES(NULL, 0, 5), ('big', 0, 2147483648), ('small', 0, -2147483649),"
             "('wordy', 0, 'abc'), ('odd kind', 9, 1), ('no kind', NULL, 1), ('far', 1, 1e300),"
             "('no text', 2, NULL), ('huge', 2, replace(hex(zeroblob(1100000)), '00', 'x')),"
             "(x'6b6579', 0, 1),"
             "('InGameCoins', 0, 1000), ('SessionCount', 0, 2147483647), ('Volume', 1, 0.5),"
             "('Loud', 1, 9e999), ('PlayerName', 2, 'Dee');");
  }
  Log::Clear();
  PrefMap loaded;
  ASSERT_NO_THROW(loaded = ToMap(OpenSqlitePrefs(dir.path())->LoadAll()));
  EXPECT_EQ(Diff(loaded, PrefMap{{"InGameCoins", 1000},
                                 {"SessionCount", INT_MAX},
                                 {"Volume", 0.5f},
                                 {"Loud", std::numeric_limits<float>::infinity()},
                                 {"PlayerName", std::string("Dee")}}),
            "");
  // Ten bad rows share one warning, which gives the total and names the row without a key as its
  // example.
  EXPECT_EQ(Log::Count(LogLevel::Warning), 1);
  EXPECT_TRUE(Log::Contains("skipped 10 stored rows that do not fit ((null): no key;"));
  EXPECT_FALSE(AnythingMovedAside(dir.path()));
}

TEST(PrefsFolder, APlantedProbeLinkIsNotFollowed) {
  TempDir dir;
  std::ofstream(dir.path() / "precious") << "keep me";
  fs::create_symlink(dir.path() / "precious", dir.path() / ".write-test");
  // The open has to succeed despite the link, since an exception would fail the test, and the
  // link's target must keep its bytes.
  OpenSqlitePrefs(dir.path());
  EXPECT_EQ(Bytes(dir.path() / "precious"), "keep me");
}

}  // namespace
