/*
 * Checks how levels are read from JSON, on three kinds of input: the content in the source tree,
 * texts parsed straight from memory, and files written to a temporary folder. Parse turns one text
 * into a level or an error text, LoadFile does so for one file, and Load builds a table that is
 * asked by level number. Most tests start from kMinimal and change it by searching for exact
 * pieces of its text, so a change to its spacing or values has to be carried into those searches.
 * The log is shared by the whole process, so a test that counts its lines clears it before
 * loading.
 */
#include "scenes/LevelTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/engine/Log.h"
#include "support/TempDir.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// The path is fixed when the test is built, so the folder the test is started from does not
// matter.
fs::path ShippedContent() { return fs::path(PC_SOURCE_DIR) / "content"; }

// The smallest level the schema accepts.
const char* kMinimal = R"({
  "timeLimit": 60,
  "start": {"position": [0, 0.6, 3], "lookAt": [0, 0.6, 60]},
  "track": [{"kind": "box", "position": [0, -0.5, 50], "size": [12, 1, 100]}],
  "finish": {"position": [0, 2, 90], "size": [12, 6, 4]},
  "autopilot": [[0, 0.5, 10], [0, 0.5, 110]]
})";

// Walks the levels in order, checking each one alone and against the one before, while the sets
// and flags gather what only the levels together must show. A level that fails to load stops the
// test with its own error text, since the lines below read through the pointer.
TEST(LevelTableTest, ShippedLevelsAreCompleteAndGrowHarder) {
  LevelTable table = LevelTable::Load(ShippedContent());
  ASSERT_GE(table.count(), 10);
  EXPECT_EQ(LevelTable::CountFiles(ShippedContent()), table.count());
  std::set<LevelHazard::Kind> kinds;
  std::set<std::string> themes, colours;
  bool water = false, launch = false;
  // These starting values also bind level 1: its par must be above 0 and its time limit at most
  // twice its par.
  float previousPar = 0, previousSlack = 2;
  for (int n = 1; n <= table.count(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const LevelData* level = table.level(n);
    ASSERT_NE(level, nullptr) << table.error(n);
    EXPECT_EQ(level->number, n);
    ASSERT_TRUE(level->road) << "every level is a road";
    EXPECT_GE(level->savePoints.size(), 2u);
    EXPECT_LE(level->savePoints.size(), 4u);
    EXPECT_EQ(level->stars.size(), 3u);
    ASSERT_TRUE(level->glassTarget.has_value());
    EXPECT_GT(level->glassTarget->columns * level->glassTarget->rows, 0);
    EXPECT_FALSE(level->bystanders.empty());
    EXPECT_FALSE(level->failVolumes.empty());
    EXPECT_EQ(level->shareTarget.has_value(), n == 3 || n == 7) << "levels 3 and 7 keep the share marker";
    // Harder: a longer drive, with less time to spare over it.
    ASSERT_GT(level->par, 0);
    EXPECT_GT(level->par, previousPar);
    // Slack is the time limit as a multiple of par: 60 seconds over a par of 40 gives 1.5, and the
    // next level may then have 1.5 or less. Par must rise strictly, but slack may stay equal.
    const float slack = static_cast<float>(level->timeLimit) / level->par;
    EXPECT_LE(slack, previousSlack);
    previousPar = level->par;
    previousSlack = slack;
    themes.insert(level->theme);
    colours.insert(level->terrain.color);
    for (const LevelHazard& h : level->hazards) kinds.insert(h.kind);
    // Once set, the flag stays set, so one piece over water in one level is enough.
    for (const LevelRoadPiece& p : level->road->pieces) water = water || p.below == LevelRoadPiece::Below::Water;
    launch = launch || level->launch.has_value();
  }
  EXPECT_EQ(kinds.size(), 8u) << "every kind of hazard appears in some level";
  EXPECT_EQ(themes.size(), kLevelThemes.size()) << "every theme dresses some level";
  // A set drops duplicates, so its size equals the level count only when no two levels share a
  // colour. The colours are compared as written, so the same colour in other letter case would
  // pass as a different one.
  EXPECT_EQ(colours.size(), static_cast<size_t>(table.count())) << "each level has grass of its own colour";
  EXPECT_TRUE(water);
  EXPECT_TRUE(launch);
}

TEST(LevelTableTest, MinimalLevelReadsWithDefaults) {
  std::string error;
  // The level number comes from the caller, not from the text, which holds none; 4 is passed so
  // that a fixed 1 would show.
  auto level = LevelTable::Parse(kMinimal, "mini.json", 4, error);
  ASSERT_TRUE(level) << error;
  EXPECT_EQ(level->number, 4);
  EXPECT_EQ(level->timeLimit, 60);
  EXPECT_EQ(level->theme, "countryside");
  EXPECT_EQ(level->par, 0) << "a level not yet driven has no par";
  EXPECT_EQ(level->track[0].box.size, Vector3(12, 1, 100));
  EXPECT_EQ(level->track[0].box.rotation, Vector3(0, 0, 0));
  EXPECT_TRUE(level->savePoints.empty());
  EXPECT_FALSE(level->glassTarget.has_value());
  EXPECT_FALSE(level->launch.has_value());
}

// Puts a road, a terrain and a theme in the place of the box track, then reads back what each
// piece states and what it takes over from the piece before it.
TEST(LevelTableTest, ARoadReadsPieceByPieceEachKeepingTheWidthAndBankBeforeIt) {
  std::string text = kMinimal;
  const std::string track = R"("track": [{"kind": "box", "position": [0, -0.5, 50], "size": [12, 1, 100]}],)";
  // The searched text must match kMinimal to the letter, with the comma after it. If it were not
  // found, replace would throw for a position past the end.
  text.replace(text.find(track), track.size(), R"(
    "road": {"start": [1, 2, 3], "heading": 90, "width": 10, "pieces": [
      {"straight": 40},
      {"right": 90, "radius": 30, "bank": 8, "width": 8},
      {"straight": 20, "climb": -4},
      {"ramp": 12, "rise": 1.5},
      {"gap": 20},
      {"left": 45, "radius": 25, "below": "water", "barrier": "both"}]},
    "terrain": {"margin": 60, "hills": 0, "color": "#5A8c4d"}, "theme": "night",)");
  std::string error;
  auto level = LevelTable::Parse(text, "road.json", 1, error);
  ASSERT_TRUE(level) << error;
  EXPECT_TRUE(level->track.empty());
  ASSERT_TRUE(level->road);
  const LevelRoad& r = *level->road;
  EXPECT_EQ(r.start, Vector3(1, 2, 3));
  EXPECT_EQ(r.heading, 90);
  using Kind = LevelRoadPiece::Kind;
  using Below = LevelRoadPiece::Below;
  ASSERT_EQ(r.pieces.size(), 6u);
  EXPECT_EQ(r.pieces[0].kind, Kind::Straight);
  EXPECT_EQ(r.pieces[0].length, 40);
  EXPECT_EQ(r.pieces[0].width, 10) << "a piece without a width keeps the road's";
  EXPECT_EQ(r.pieces[1].kind, Kind::Right);
  EXPECT_EQ(r.pieces[1].angle, 90);
  EXPECT_EQ(r.pieces[1].radius, 30);
  EXPECT_EQ(r.pieces[2].bank, 8) << "a piece without a bank keeps the last piece's";
  // The width is carried on as the bank is: this piece names neither, and takes 8 from the bend
  // before it rather than the road's 10.
  EXPECT_EQ(r.pieces[2].width, 8);
  EXPECT_EQ(r.pieces[2].climb, -4);
  EXPECT_EQ(r.pieces[3].kind, Kind::Ramp);
  // 1.5 has an exact binary form, so comparing floats for equality holds here.
  EXPECT_EQ(r.pieces[3].rise, 1.5f);
  EXPECT_EQ(r.pieces[3].below, Below::Ground);
  EXPECT_EQ(r.pieces[4].kind, Kind::Gap);
  EXPECT_EQ(r.pieces[4].below, Below::Chasm) << "a gap has a chasm under it unless told";
  // No depth is written in this text, so 12 under the gap and 2 under the water piece below are
  // defaults that depend on what lies beneath.
  EXPECT_EQ(r.pieces[4].depth, 12);
  EXPECT_EQ(r.pieces[5].below, Below::Water);
  EXPECT_EQ(r.pieces[5].depth, 2);
  EXPECT_TRUE(r.pieces[5].barrierLeft && r.pieces[5].barrierRight);
  EXPECT_FALSE(r.pieces[4].barrierLeft || r.pieces[4].barrierRight);
  EXPECT_EQ(level->terrain.margin, 60);
  EXPECT_EQ(level->terrain.hills, 0);
  // The colour keeps the mixed case it was written in.
  EXPECT_EQ(level->terrain.color, "#5A8c4d");
  EXPECT_EQ(level->theme, "night");
  // A road is its own line for the autopilot: its waypoints may be left out.
  const std::string waypoints = R"(,
  "autopilot": [[0, 0.5, 10], [0, 0.5, 110]])";
  // The erased text begins with the comma that follows the finish, so what remains is still valid
  // JSON and only the missing waypoints are tested.
  text.erase(text.find(waypoints), waypoints.size());
  auto unguided = LevelTable::Parse(text, "road.json", 1, error);
  ASSERT_TRUE(unguided) << error;
  EXPECT_TRUE(unguided->autopilot.empty());
  // The old levels name no terrain and keep its defaults.
  auto minimal = LevelTable::Parse(kMinimal, "mini.json", 1, error);
  ASSERT_TRUE(minimal);
  EXPECT_FALSE(minimal->road);
  EXPECT_EQ(minimal->terrain.margin, LevelTerrain{}.margin);
}

// Eleven pieces of 2 km: one too many.
std::string LongRoad() {
  std::string pieces;
  // Only the first piece goes without a comma before it. The sum is 11 x 2000 m = 22 km, against a
  // limit of 20 km.
  for (int i = 0; i < 11; ++i) pieces += std::string(i ? ", " : "") + R"({"straight": 2000})";
  return pieces;
}

// Each bad file names the file and the field at fault.
TEST(LevelTableTest, BadFilesNameTheFileAndField) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Returns kMinimal with one top-level field set to the given value. A field already there has
  // its value replaced; one that is missing, such as "par", is added before the last closing
  // brace. The search takes the first match at whatever depth, so a key like "position" would
  // change the one inside "start".
  auto with = [](const std::string& key, const std::string& value) {
    std::string text = kMinimal;
    const std::string probe = "\"" + key + "\": ";
    const size_t at = text.find(probe);
    if (at == std::string::npos) return text.substr(0, text.rfind('}')) + ", " + probe + value + "}";
    size_t end = at + probe.size();
    // Finds where the old value ends by counting open brackets. For "start" the commas inside the
    // object are passed at depth 1 or 2, and the comma after its closing brace, at depth 0, ends
    // it; for "timeLimit" the first comma does. Brackets within quoted text would be counted too,
    // so the values in kMinimal must not contain them.
    int depth = 0;
    for (; end < text.size(); ++end) {
      const char c = text[end];
      if (c == '[' || c == '{') ++depth;
      if (c == ']' || c == '}') {
        // A closing bracket at depth 0 belongs to the object around the field. This is how the
        // value of the last field, "autopilot", ends, as no comma follows it.
        if (depth == 0) break;
        --depth;
      }
      if (c == ',' && depth == 0) break;
    }
    return text.substr(0, at + probe.size()) + value + text.substr(end);
  };
  // Several values sit right at or just past a limit: a radius of 6 is exactly half of a width of
  // 12, and must be more than that; a climb of 20 does not fit in a length of 10. The road cases
  // leave the track of kMinimal in place.
  const Case cases[] = {
      {"{ not json", "lv.json: not valid JSON"},
      {"[1, 2]", "lv.json: (top level) must be an object"},
      {with("timeLimit", "60.5"), "lv.json: timeLimit must be whole seconds"},
      {with("timeLimit", "0"), "lv.json: timeLimit must be whole seconds"},
      {with("timeLimit", "\"60\""), "lv.json: timeLimit must be a number"},
      {with("start", "{\"position\": [0, 0, 0]}"), "lv.json: start.lookAt is missing"},
      {with("start", "{\"position\": [0, 0], \"lookAt\": [0, 0, 1]}"), "lv.json: start.position must be an array of 3"},
      {with("start", "{\"position\": [1, 1, 1], \"lookAt\": [1, 1, 1]}"), "lv.json: start.lookAt must differ"},
      {with("track", "[]"), "lv.json: track needs at least one piece"},
      {with("track", "[{\"kind\": \"loop\", \"position\": [0, 0, 0]}]"), "lv.json: track[0].kind must be"},
      {with("track", "[{\"kind\": \"box\", \"position\": [0, 0, 0], \"size\": [1, 0, 1]}]"),
       "lv.json: track[0].size must be above 0"},
      {with("track", "[{\"kind\": \"box\", \"position\": [0, 1e9, 0]}]"),
       "lv.json: track[0].position[1] must be a finite"},
      {with("hazards", "[{\"kind\": \"dragon\", \"position\": [0, 0, 0]}]"),
       "lv.json: hazards[0].kind \"dragon\" is not"},
      {with("hazards", "[{\"kind\": \"ufo\", \"position\": [0, 0, 0], \"path\": [[0, 0, 0]]}]"),
       "lv.json: hazards[0].path needs at least 2 points"},
      {with("stars", "{}"), "lv.json: stars must be an array"},
      {with("autopilot", "[[0, 0, 0]]"), "lv.json: autopilot needs at least 2 waypoints"},
      {with("finish", "7"), "lv.json: finish must be an object"},
      {with("shareTarget", "{\"size\": [2, 4, 1]}"), "lv.json: shareTarget.position is missing"},
      {std::string(20, '[') + std::string(20, ']'), "lv.json: nested deeper than 16"},
      {with("road", R"({"pieces": []})"), "lv.json: road.pieces must hold 1 to 400 pieces"},
      {with("road", R"({"pieces": [{"straight": 10, "left": 90}]})"), "lv.json: road.pieces[0] must name one kind"},
      {with("road", R"({"pieces": [{"straigth": 10}]})"),
       "lv.json: road.pieces[0].straigth is not a field of a road piece"},
      {with("road", R"({"pieces": [{"straight": 0}]})"), "lv.json: road.pieces[0].straight must be metres above 0"},
      {with("road", R"({"width": 12, "pieces": [{"straight": 5}, {"right": 90, "radius": 6}]})"),
       "lv.json: road.pieces[1].radius must be more than half the road's width"},
      {with("road", R"({"pieces": [{"left": 30}]})"), "lv.json: road.pieces[0].radius is missing"},
      {with("road", R"({"pieces": [{"ramp": 10}]})"), "lv.json: road.pieces[0].rise is missing"},
      {with("road", R"({"pieces": [{"straight": 10, "climb": 20}]})"),
       "lv.json: road.pieces[0].climb must be metres within the piece's length"},
      {with("road", R"({"pieces": [{"straight": 10, "below": "lava"}]})"), "lv.json: road.pieces[0].below must be"},
      {with("road", R"({"pieces": [{"straight": 10, "depth": 3}]})"),
       "lv.json: road.pieces[0].depth belongs to a piece over a chasm or water"},
      {with("road", R"({"pieces": [{"straight": 10, "barrier": "middle"}]})"),
       "lv.json: road.pieces[0].barrier must be"},
      {with("terrain", R"({"color": "green"})"), "lv.json: terrain.color must be a colour written #rrggbb"},
      {with("theme", R"("jungle")"), "lv.json: theme must be one of \"harbour\", \"countryside\""},
      {with("theme", "3"), "lv.json: theme must be a text"},
      {with("par", "-3"), "lv.json: par must be seconds from 0 to 3600"},
      {with("autopilot", "[]"), "lv.json: autopilot needs at least 2 waypoints"},
      {with("road", R"({"pieces": [)" + LongRoad() + "]}"),
       "lv.json: road.pieces must add up to at most 20 km of road"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so a message left by the case before cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(LevelTable::Parse(c.text, "lv.json", 1, error)) << c.text;
    // Searching backwards from position 0 can match only there, so this asks whether the error
    // starts with the expected text. The expected texts may therefore stop short of the full
    // message.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error << "\nfor: " << c.text;
  }
}

TEST(LevelTableTest, ABadFileEmptiesOnlyItsLevel) {
  testing::TempDir dir;
  // An output stream creates a file but not the folder it goes in.
  fs::create_directories(dir.path() / "levels");
  auto write = [&](int n, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the table loads it.
    std::ofstream(LevelTable::FileOf(dir.path(), n)) << text;
  };
  write(1, kMinimal);
  write(2, "{\"timeLimit\": 60}");
  write(3, kMinimal);
  write(5, kMinimal);  // after a missing number: not shipped
  Log::Clear();
  LevelTable table = LevelTable::Load(dir.path());
  // Counting stops at the first missing number, 4, so file 5 is left out. Level 2 is counted
  // although it does not load, which keeps level 3 under its own number.
  EXPECT_EQ(table.count(), 3);
  EXPECT_NE(table.level(1), nullptr);
  EXPECT_EQ(table.level(2), nullptr);
  EXPECT_NE(table.level(3), nullptr);
  // Numbers outside 1 to 3 give null rather than a neighbouring level.
  EXPECT_EQ(table.level(0), nullptr);
  EXPECT_EQ(table.level(4), nullptr);
  EXPECT_NE(table.error(2).find("level2.json: start is missing"), std::string::npos) << table.error(2);
  EXPECT_EQ(table.error(4), "level 4 is not shipped");
  // The one error is level 2's; neither the missing file 4 nor the file 5 behind it adds another.
  EXPECT_EQ(Log::Count(LogLevel::Error), 1);
  EXPECT_TRUE(Log::Contains("Level 2 does not load"));
}

// The longest drive is the autopilot's way from the start through its points to the finish, not the finish's
// distance alone: level 2's finish is nearest the start but its way winds furthest; a level that does not load
// counts for nothing.
TEST(LevelTableTest, TheLongestDriveFollowsTheAutopilotsWay) {
  testing::TempDir dir;
  fs::create_directories(dir.path() / "levels");
  auto write = [&](int n, const std::string& text) { std::ofstream(LevelTable::FileOf(dir.path(), n)) << text; };
  std::string winding = kMinimal;
  // The counts 29 here and 22 below are the lengths of the searched texts and must change with
  // them. From the start at z = 3, level 1's way is about 7 + 100 + 20 = 127 m; the winding one is
  // about 7 + 300 + 304 + 10 = 621 m, though its finish is 67 m from the start instead of 87 m.
  winding.replace(winding.find("[[0, 0.5, 10], [0, 0.5, 110]]"), 29, "[[0, 0.5, 10], [300, 0.5, 10], [0, 0.5, 60]]");
  winding.replace(winding.find("\"position\": [0, 2, 90]"), 22, "\"position\": [0, 2, 70]");
  write(1, kMinimal);
  write(2, winding);
  write(3, "{\"timeLimit\": 60}");
  Log::Clear();
  EXPECT_EQ(LevelTable::Load(dir.path()).LongestDrive(), 2);
  // Both levels now have the same text and so the same length; each Load call reads the files
  // anew.
  write(2, kMinimal);
  EXPECT_EQ(LevelTable::Load(dir.path()).LongestDrive(), 1) << "a tie goes to the first";
  // A road is driven along its middle, however near its finish lies to the start.
  std::string road = kMinimal;
  // The bend brings the road back beside its start: 100 + 30 x pi + 100 is about 294 m. The finish
  // and waypoints are still those of kMinimal, so measured by them level 3 would only tie with
  // level 1, and the answer would be 1.
  road.replace(road.find("\"track\""), 0, R"("road": {"pieces": [{"straight": 100}, {"right": 180, "radius": 30}, {"straight": 100}]}, )");
  write(3, road);
  EXPECT_EQ(LevelTable::Load(dir.path()).LongestDrive(), 3);
  // The number is tied to the shipped content, so a longer level added after the tenth changes it.
  EXPECT_EQ(LevelTable::Load(fs::path(PC_SOURCE_DIR) / "content").LongestDrive(), 10) << "the shipped levels' last";
}

TEST(LevelTableTest, OversizedOrMissingFilesAreRefusedUnread) {
  testing::TempDir dir;
  std::string error;
  EXPECT_FALSE(LevelTable::LoadFile(dir.path() / "none.json", 1, error));
  EXPECT_NE(error.find("not a readable file"), std::string::npos);
  const fs::path big = dir.path() / "big.json";
  // One byte over the limit. Blanks alone are not valid JSON either, so the message about size
  // shows that the size was what refused the file.
  std::ofstream(big) << std::string(LevelTable::kMaxFileBytes + 1, ' ');
  EXPECT_FALSE(LevelTable::LoadFile(big, 1, error));
  EXPECT_NE(error.find("larger than"), std::string::npos);
  EXPECT_FALSE(LevelTable::LoadFile(dir.path(), 1, error)) << "a folder is not a level file";
}

}  // namespace
}  // namespace pc
