/*
 * Reads the numbered level files into checked level data and answers questions about the set.
 * Loading counts the files, reads each one under a size limit, parses the JSON and hands its root
 * to a chain of small readers, one per kind of object. Those readers pass a dotted path down with
 * the value and throw at the first fault, so a level is either complete or absent; the parser
 * turns the throw into an error text. The table keeps a slot for a level that fails, with its
 * error, so that later levels keep their numbers. Lookups take numbers from 1.
 */
#include "scenes/LevelTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/engine/JsonInput.h"
#include "platform/engine/Log.h"

namespace pc {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Thrown with the dotted path of the field at fault; caught once per file.
struct FieldError {
  // Built up on the way down, for example "hazards[2].path[0][1]" for the second coordinate of a
  // path's first point.
  std::string field;
  // Worded to follow the field's name in one sentence, as in "timeLimit is missing".
  std::string what;
};

// An empty path stands for the file's top level and adds no leading dot.
std::string Join(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}
std::string Index(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Returns a reference into the parsed document, so the result is good only while the root lives.
const json& Need(const json& obj, const std::string& path, std::string_view key) {
  auto it = obj.find(key);
  if (it == obj.end()) throw FieldError{Join(path, key), "is missing"};
  return *it;
}

float Number(const json& v, const std::string& field) {
  if (!v.is_number()) throw FieldError{field, "must be a number"};
  // The range is tested as a double, before narrowing: 1e300 would not fit a float. Callers can
  // rely on a finite value.
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > 1e6) throw FieldError{field, "must be a finite number within 1e6"};
  return static_cast<float>(d);
}

Vector3 Vec(const json& v, const std::string& field) {
  if (!v.is_array() || v.size() != 3) throw FieldError{field, "must be an array of 3 numbers"};
  return {Number(v[0], Index(field, 0)), Number(v[1], Index(field, 1)), Number(v[2], Index(field, 2))};
}

// The fallback stands in for a missing field only; a field that is present but malformed still
// throws.
Vector3 VecOr(const json& obj, const std::string& path, std::string_view key, Vector3 fallback) {
  auto it = obj.find(key);
  return it == obj.end() ? fallback : Vec(*it, Join(path, key));
}

float NumberOr(const json& obj, const std::string& path, std::string_view key, float fallback) {
  auto it = obj.find(key);
  return it == obj.end() ? fallback : Number(*it, Join(path, key));
}

const json& Object(const json& v, const std::string& field) {
  if (!v.is_object()) throw FieldError{field, "must be an object"};
  return v;
}

// A missing list reads as empty; anything but an array is a fault.
const json& ListOr(const json& obj, const std::string& path, std::string_view key) {
  // Static because the function returns a reference, which must outlive the call.
  static const json empty = json::array();
  auto it = obj.find(key);
  if (it == obj.end()) return empty;
  if (!it->is_array()) throw FieldError{Join(path, key), "must be an array"};
  return *it;
}

// Reads just the fields of a box and ignores others, which lets a track piece keep its kind beside
// them in the same object.
LevelBox Box(const json& v, const std::string& field) {
  Object(v, field);
  LevelBox b;
  if (auto it = v.find("name"); it != v.end()) {
    if (!it->is_string()) throw FieldError{Join(field, "name"), "must be a text"};
    b.name = it->get<std::string>();
  }
  b.position = Vec(Need(v, field, "position"), Join(field, "position"));
  b.size = VecOr(v, field, "size", b.size);
  for (int i = 0; i < 3; ++i) {
    // The default size goes through the same test. Zero is refused as well as a negative size.
    if (!(b.size[i] > 0)) throw FieldError{Join(field, "size"), "must be above 0 on every axis"};
  }
  b.rotation = VecOr(v, field, "rotation", {});
  return b;
}

std::vector<Vector3> Points(const json& list, const std::string& field) {
  std::vector<Vector3> out;
  for (size_t i = 0; i < list.size(); ++i) out.push_back(Vec(list[i], Index(field, i)));
  return out;
}

std::vector<LevelBox> Boxes(const json& list, const std::string& field) {
  std::vector<LevelBox> out;
  for (size_t i = 0; i < list.size(); ++i) out.push_back(Box(list[i], Index(field, i)));
  return out;
}

// Compares against ToString, so the spelling lives in one place. A new kind must be added both to
// this list and to ToString, or files cannot name it. The match is exact, including case.
LevelHazard::Kind HazardKind(const json& v, const std::string& field) {
  if (!v.is_string()) throw FieldError{field, "must be a text"};
  const std::string s = v.get<std::string>();
  for (auto k : {LevelHazard::Kind::Hang, LevelHazard::Kind::Vertical, LevelHazard::Kind::RotateObject,
                 LevelHazard::Kind::SpringPlatform, LevelHazard::Kind::Ufo, LevelHazard::Kind::Helicopter,
                 LevelHazard::Kind::Jet, LevelHazard::Kind::Propeller}) {
    if (s == ToString(k)) return k;
  }
  throw FieldError{field, "\"" + s + "\" is not a hazard kind"};
}

LevelHazard Hazard(const json& v, const std::string& field) {
  Object(v, field);
  LevelHazard h;
  // The kind is settled first because the check on the path below depends on it.
  h.kind = HazardKind(Need(v, field, "kind"), Join(field, "kind"));
  h.position = Vec(Need(v, field, "position"), Join(field, "position"));
  h.size = VecOr(v, field, "size", h.size);
  h.rotateSpeed = NumberOr(v, field, "rotateSpeed", h.rotateSpeed);
  h.speed = NumberOr(v, field, "speed", h.speed);
  h.duration = NumberOr(v, field, "duration", h.duration);
  h.path = Points(ListOr(v, field, "path"), Join(field, "path"));
  // These three kinds cannot do without a path of two points; for the others a path may be absent
  // or shorter.
  const bool needsPath = h.kind == LevelHazard::Kind::Ufo || h.kind == LevelHazard::Kind::Helicopter ||
                         h.kind == LevelHazard::Kind::Jet;
  if (needsPath && h.path.size() < 2) throw FieldError{Join(field, "path"), "needs at least 2 points"};
  return h;
}

constexpr float kMostRoad = 20000;  // metres

// Both ends of the range are allowed, and the fallback is checked like a written value, so a
// default outside its own range would make the field compulsory.
float Within(const json& obj, const std::string& path, std::string_view key, float fallback, float lo, float hi,
             const char* what) {
  const float v = NumberOr(obj, path, key, fallback);
  if (!(v >= lo && v <= hi)) throw FieldError{Join(path, key), what};
  return v;
}

std::string Text(const json& v, const std::string& field) {
  if (!v.is_string()) throw FieldError{field, "must be a text"};
  return v.get<std::string>();
}

// A hand-written piece with a misspelt field would quietly lose it: every field must be known.
void OnlyKnown(const json& obj, const std::string& path, std::initializer_list<std::string_view> known) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (std::find(known.begin(), known.end(), it.key()) == known.end()) {
      throw FieldError{Join(path, it.key()), "is not a field of a road piece"};
    }
  }
}

// Width and bank are carried from piece to piece: they come in as the previous piece's values,
// serve as defaults, and go out as this piece's. On a road of width 10, a piece that says 8 makes
// the following pieces 8 wide too, until one says otherwise. Climb is not carried and starts at 0
// each time.
LevelRoadPiece RoadPiece(const json& v, const std::string& field, float& width, float& bank) {
  using Kind = LevelRoadPiece::Kind;
  using Below = LevelRoadPiece::Below;
  Object(v, field);
  OnlyKnown(v, field,
            {"straight", "left", "right", "ramp", "gap", "radius", "climb", "bank", "width", "rise", "below", "depth",
             "barrier"});
  LevelRoadPiece p;
  // Counts the kind names found, since the loop would otherwise let the last of several win.
  int kinds = 0;
  for (auto [key, kind] :
       {std::pair{"straight", Kind::Straight}, std::pair{"left", Kind::Left}, std::pair{"right", Kind::Right},
        std::pair{"ramp", Kind::Ramp}, std::pair{"gap", Kind::Gap}}) {
    if (!v.contains(key)) continue;
    ++kinds;
    p.kind = kind;
    const bool turn = kind == Kind::Left || kind == Kind::Right;
    const float amount = Number(v[key], Join(field, key));
    // A turn's amount is its angle in degrees and any other kind's is its length in metres, so the
    // limits differ.
    if (turn && !(amount > 0 && amount <= 360)) throw FieldError{Join(field, key), "must be degrees above 0, to 360"};
    if (!turn && !(amount > 0 && amount <= 2000)) throw FieldError{Join(field, key), "must be metres above 0, to 2000"};
    (turn ? p.angle : p.length) = amount;
  }
  // Catches both a piece without a kind and one with several, before the kind is relied on below.
  if (kinds != 1) throw FieldError{field, "must name one kind: straight, left, right, ramp or gap"};
  const bool turn = p.kind == Kind::Left || p.kind == Kind::Right;
  p.width = Within(v, field, "width", width, 3, 60, "must be metres from 3 to 60");
  p.bank = Within(v, field, "bank", bank, -45, 45, "must be degrees from -45 to 45");
  if (turn) {
    p.radius = Number(Need(v, field, "radius"), Join(field, "radius"));
    // The wider of the incoming and the own width counts. Coming from a width of 8 into a turn 12
    // wide, the radius must exceed 12 / 2 + 0.5 = 6.5, which keeps the road's inner edge away from
    // the turn's centre.
    if (!(p.radius > std::max(width, p.width) / 2 + 0.5f) || p.radius > 10000) {
      throw FieldError{Join(field, "radius"), "must be more than half the road's width, to 10000"};
    }
  } else if (v.contains("radius")) {
    throw FieldError{Join(field, "radius"), "belongs to a left or right turn"};
  }
  // The constant turns degrees into radians, giving the arc's length: radius 20 through 90 degrees
  // is about 31.4 metres, so such a turn may climb or fall by that much at most.
  const float along = turn ? p.radius * p.angle * 0.0174532925f : p.length;
  p.climb = Within(v, field, "climb", 0, -along, along, "must be metres within the piece's length either way");
  if (p.kind == Kind::Ramp) {
    p.rise = Number(Need(v, field, "rise"), Join(field, "rise"));
    // The smaller limit wins: a ramp 12 metres long may rise 12, one of 50 metres no more than 20.
    if (!(p.rise > 0 && p.rise <= std::min(20.0f, p.length))) {
      throw FieldError{Join(field, "rise"), "must be metres above 0, to 20 and to the ramp's length"};
    }
  } else if (v.contains("rise")) {
    throw FieldError{Join(field, "rise"), "belongs to a ramp"};
  }
  // What lies below depends on the kind unless the file says so; an explicit value replaces either
  // default.
  p.below = p.kind == Kind::Gap ? Below::Chasm : Below::Ground;
  if (auto it = v.find("below"); it != v.end()) {
    const std::string below = Text(*it, Join(field, "below"));
    if (below == "ground") {
      p.below = Below::Ground;
    } else if (below == "chasm") {
      p.below = Below::Chasm;
    } else if (below == "water") {
      p.below = Below::Water;
    } else {
      throw FieldError{Join(field, "below"), "must be \"ground\", \"chasm\" or \"water\""};
    }
  }
  // Has to follow the choice above, since a gap without a "below" field counts as a chasm and may
  // have a depth.
  if (p.below == Below::Ground && v.contains("depth")) {
    throw FieldError{Join(field, "depth"), "belongs to a piece over a chasm or water"};
  }
  if (p.below != Below::Ground) {
    // Without a depth of its own, water is 2 metres deep and a chasm 12.
    p.depth =
        Within(v, field, "depth", p.below == Below::Water ? 2.0f : 12.0f, 0.5f, 100, "must be metres from 0.5 to 100");
  }
  if (auto it = v.find("barrier"); it != v.end()) {
    const std::string side = Text(*it, Join(field, "barrier"));
    // The value "both" satisfies both lines; an unknown word satisfies neither, which is how the
    // check below finds it.
    p.barrierLeft = side == "left" || side == "both";
    p.barrierRight = side == "right" || side == "both";
    if (!p.barrierLeft && !p.barrierRight) {
      throw FieldError{Join(field, "barrier"), "must be \"left\", \"right\" or \"both\""};
    }
  }
  // Handed on only now, because the radius check above still needs the incoming width.
  width = p.width;
  bank = p.bank;
  return p;
}

LevelRoad Road(const json& v) {
  const std::string field = "road";
  Object(v, field);
  LevelRoad r;
  r.start = VecOr(v, field, "start", {});
  r.heading = Within(v, field, "heading", 0, -360, 360, "must be degrees from -360 to 360");
  r.width = Within(v, field, "width", r.width, 3, 60, "must be metres from 3 to 60");
  r.bank = Within(v, field, "bank", 0, -45, 45, "must be degrees from -45 to 45");
  const json& pieces = ListOr(v, field, "pieces");
  // A road without a list of pieces ends here too, as the missing list reads as empty.
  if (pieces.empty() || pieces.size() > 400) throw FieldError{"road.pieces", "must hold 1 to 400 pieces"};
  // These running values start from the road's own width and bank, already checked, and are
  // updated by each piece.
  float width = r.width, bank = r.bank, length = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    r.pieces.push_back(RoadPiece(pieces[i], Index("road.pieces", i), width, bank));
    const LevelRoadPiece& p = r.pieces.back();
    // Adds the straight and the arc form together, so the members that a kind does not use must
    // stay zero. The sum needs its own limit: 400 pieces of 2000 metres would each pass and make
    // 800 km.
    length += p.length + p.radius * p.angle * 0.0174532925f;
  }
  // The ground is shaped along the whole road as the level loads.
  if (length > kMostRoad) throw FieldError{"road.pieces", "must add up to at most 20 km of road"};
  return r;
}

LevelTerrain Terrain(const json& v) {
  const std::string field = "terrain";
  Object(v, field);
  LevelTerrain t;
  t.margin = Within(v, field, "margin", t.margin, 40, 400, "must be metres from 40 to 400");
  t.hills = Within(v, field, "hills", t.hills, 0, 30, "must be metres from 0 to 30");
  if (auto it = v.find("color"); it != v.end()) {
    t.color = Text(*it, "terrain.color");
    // The length is tested first, so that the characters after the # are looked at only in a text
    // of seven.
    const bool hex = t.color.size() == 7 && t.color[0] == '#' &&
                     std::all_of(t.color.begin() + 1, t.color.end(),
                                 [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!hex) throw FieldError{"terrain.color", "must be a colour written #rrggbb"};
  }
  return t;
}

// Throws at the first fault, so the order of reading decides which one is reported. The road must
// be read before the track and the autopilot, whose rules are looser for a level that has one.
LevelData Read(const json& root, int number) {
  Object(root, "(top level)");
  LevelData d;
  d.number = number;
  // Empty, so that Join names top-level fields without a prefix.
  const std::string top;
  if (auto it = root.find("name"); it != root.end()) {
    if (!it->is_string()) throw FieldError{"name", "must be a text"};
    d.name = it->get<std::string>();
  }
  if (auto it = root.find("theme"); it != root.end()) {
    d.theme = Text(*it, "theme");
    if (std::find(kLevelThemes.begin(), kLevelThemes.end(), d.theme) == kLevelThemes.end()) {
      std::string names;
      for (std::string_view t : kLevelThemes) {
        names += (names.empty() ? "\"" : ", \"") + std::string(t) + "\"";
      }
      throw FieldError{"theme", "must be one of " + names};
    }
  }
  const json& limit = Need(root, top, "timeLimit");
  const float seconds = Number(limit, "timeLimit");
  // A value such as 60.0 passes and 60.5 does not. Whole numbers up to 3600 are exact in a float,
  // so the cast below loses nothing.
  if (seconds != std::floor(seconds) || seconds < 1 || seconds > 3600) {
    throw FieldError{"timeLimit", "must be whole seconds from 1 to 3600"};
  }
  d.timeLimit = static_cast<int>(seconds);
  d.par = Within(root, top, "par", 0, 0, 3600, "must be seconds from 0 to 3600");

  const json& start = Object(Need(root, top, "start"), "start");
  d.startPosition = Vec(Need(start, "start", "position"), "start.position");
  d.startLookAt = Vec(Need(start, "start", "lookAt"), "start.lookAt");
  // Two points this close give no usable direction from one to the other.
  if (Vector3::Distance(d.startPosition, d.startLookAt) < 0.001f) {
    throw FieldError{"start.lookAt", "must differ from start.position"};
  }

  if (auto it = root.find("road"); it != root.end()) d.road = Road(*it);
  if (auto it = root.find("terrain"); it != root.end()) d.terrain = Terrain(*it);
  const json& track = ListOr(root, top, "track");
  // Road and track may stand together, but one of them must be there.
  if (track.empty() && !d.road) throw FieldError{"track", "needs at least one piece, or the level a road"};
  for (size_t i = 0; i < track.size(); ++i) {
    const std::string field = Index("track", i);
    const json& p = Object(track[i], field);
    LevelPiece piece;
    const json& kind = Need(p, field, "kind");
    if (kind == "box") {
      piece.kind = LevelPiece::Kind::Box;
    } else if (kind == "ramp") {
      piece.kind = LevelPiece::Kind::Ramp;
    } else {
      throw FieldError{Join(field, "kind"), "must be \"box\" or \"ramp\""};
    }
    piece.box = Box(p, field);
    d.track.push_back(std::move(piece));
  }

  d.savePoints = Boxes(ListOr(root, top, "savePoints"), "savePoints");
  d.stars = Points(ListOr(root, top, "stars"), "stars");
  if (auto it = root.find("glassTarget"); it != root.end()) {
    const json& g = Object(*it, "glassTarget");
    LevelGlassTarget t;
    t.holder = Box(Need(g, "glassTarget", "holder"), "glassTarget.holder");
    // The cast drops a fraction before the range is checked, so 3.7 counts as 3.
    t.columns = static_cast<int>(NumberOr(g, "glassTarget", "columns", 3));
    t.rows = static_cast<int>(NumberOr(g, "glassTarget", "rows", 3));
    if (t.columns < 0 || t.columns > 16 || t.rows < 0 || t.rows > 16) {
      throw FieldError{"glassTarget", "columns and rows must be from 0 to 16"};
    }
    d.glassTarget = t;
  }
  if (auto it = root.find("launch"); it != root.end()) {
    const json& l = Object(*it, "launch");
    // A launch needs both its object and its stop; leaving out either fails the level.
    d.launch = LevelLaunch{Box(Need(l, "launch", "object"), "launch.object"),
                           Box(Need(l, "launch", "stop"), "launch.stop")};
  }
  if (auto it = root.find("shareTarget"); it != root.end()) d.shareTarget = Box(*it, "shareTarget");
  const json& hazards = ListOr(root, top, "hazards");
  for (size_t i = 0; i < hazards.size(); ++i) d.hazards.push_back(Hazard(hazards[i], Index("hazards", i)));
  d.bystanders = Points(ListOr(root, top, "bystanders"), "bystanders");
  d.placements = Points(ListOr(root, top, "placements"), "placements");
  d.water = Boxes(ListOr(root, top, "water"), "water");
  d.groundZones = Boxes(ListOr(root, top, "groundZones"), "groundZones");
  d.finish = Box(Need(root, top, "finish"), "finish");
  d.failVolumes = Boxes(ListOr(root, top, "failVolumes"), "failVolumes");
  d.autopilot = Points(ListOr(root, top, "autopilot"), "autopilot");
  // With a road the waypoints may be left out altogether, as the road itself gives the line to
  // drive. A single waypoint is refused in both cases, and a level without a road needs two.
  if (d.autopilot.size() < 2 && !(d.road && d.autopilot.empty())) {
    throw FieldError{"autopilot", "needs at least 2 waypoints"};
  }
  return d;
}

}  // namespace

// These texts are also the spellings that level files must use, so changing one breaks the files
// that name it.
const char* ToString(LevelHazard::Kind kind) {
  switch (kind) {
    case LevelHazard::Kind::Hang: return "hang";
    case LevelHazard::Kind::Vertical: return "vertical";
    case LevelHazard::Kind::RotateObject: return "rotateObject";
    case LevelHazard::Kind::SpringPlatform: return "SpringPlatform";
    case LevelHazard::Kind::Ufo: return "ufo";
    case LevelHazard::Kind::Helicopter: return "helicopter";
    case LevelHazard::Kind::Jet: return "jet";
    case LevelHazard::Kind::Propeller: return "propeller";
  }
  return "?";
}

fs::path LevelTable::FileOf(const fs::path& contentDir, int number) {
  return contentDir / "levels" / ("level" + std::to_string(number) + ".json");
}

// Stops at the first number without a file: with levels 1, 2 and 4 present the count is 2, and
// level 4 is not loaded. The error code keeps a failing lookup from throwing; it counts as absent.
int LevelTable::CountFiles(const fs::path& contentDir) {
  int n = 0;
  std::error_code ec;
  while (fs::exists(FileOf(contentDir, n + 1), ec)) ++n;
  return n;
}

// On failure returns nothing and sets the error, led by the source's name; on success the error is
// left untouched.
std::optional<LevelData> LevelTable::Parse(std::string_view text, std::string_view source, int number,
                                           std::string& error) {
  json root;
  // Depth is bounded by the schema; a deeper file is refused before it is built.
  std::string why;
  if (!ParseJsonInput(text, root, &why, 16)) {
    error = std::string(source) + ": " + why;
    return std::nullopt;
  }
  try {
    return Read(root, number);
  } catch (const FieldError& f) {
    error = std::string(source) + ": " + f.field + " " + f.what;
  } catch (const json::exception& e) {
    // Covers faults raised by the JSON library itself, so that they fail this one level rather
    // than escape to the caller.
    error = std::string(source) + ": " + e.what();
  }
  return std::nullopt;
}

std::optional<LevelData> LevelTable::LoadFile(const fs::path& file, int number, std::string& error) {
  std::error_code ec;
  const auto status = fs::status(file, ec);
  // Refuses a directory or other special file that happens to bear a level's name.
  if (ec || !fs::is_regular_file(status)) {
    error = file.string() + ": not a readable file";
    return std::nullopt;
  }
  const auto bytes = fs::file_size(file, ec);
  // Checked before reading, so an oversized file is never pulled into memory.
  if (ec || bytes > kMaxFileBytes) {
    error = file.string() + ": larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that could not be opened is caught here, its stream having failed without reaching the
  // end. An empty file gets past this and is left to the parser.
  if (!in && !in.eof()) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  return Parse(text.str(), file.string(), number, error);
}

// A level that fails is logged and does not stop the others from loading.
LevelTable LevelTable::Load(const fs::path& contentDir) {
  LevelTable table;
  const int n = CountFiles(contentDir);
  for (int number = 1; number <= n; ++number) {
    Slot slot;
    // Each slot starts with an empty error, which stays empty when the level loads.
    slot.data = LoadFile(FileOf(contentDir, number), number, slot.error);
    if (!slot.data) Log::Error("Level " + std::to_string(number) + " does not load: " + slot.error);
    // Pushed for a failed level too: the lookups rely on level n standing at index n - 1.
    table.m_levels.push_back(std::move(slot));
  }
  return table;
}

// Null means either a number outside the table or a level that failed to load; error() tells
// which. The pointer leads into the table's own storage and must not outlive it.
const LevelData* LevelTable::level(int number) const {
  if (number < 1 || number > count()) return nullptr;
  const auto& slot = m_levels[static_cast<size_t>(number - 1)];
  return slot.data ? &*slot.data : nullptr;
}

// Returns 1 even when no level has loaded, so the result still needs checking through level().
int LevelTable::LongestDrive() const {
  int best = 1;
  float longest = 0;
  for (int n = 1; n <= count(); ++n) {
    const LevelData* d = level(n);
    if (!d) continue;
    float length = 0;
    if (d->road) {
      // The autopilot drives the road's middle, start to end.
      for (const LevelRoadPiece& p : d->road->pieces) length += p.length + p.radius * p.angle * 0.0174532925f;
    } else {
      // Without a road the drive is summed from the start through the waypoints to the finish:
      // with points at 0, 50 and 120 metres on one line and the finish at 150, it is 150.
      Vector3 at = d->startPosition;
      for (const Vector3& next : d->autopilot) {
        length += Vector3::Distance(at, next);
        at = next;
      }
      length += Vector3::Distance(at, d->finish.position);
    }
    // Strictly greater, so of two equally long drives the lower number wins.
    if (length > longest) {
      longest = length;
      best = n;
    }
  }
  return best;
}

// Gives an empty text for a level that loaded.
std::string LevelTable::error(int number) const {
  if (number < 1 || number > count()) return "level " + std::to_string(number) + " is not shipped";
  return m_levels[static_cast<size_t>(number - 1)].error;
}

}  // namespace pc
