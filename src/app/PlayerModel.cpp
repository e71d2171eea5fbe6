/*
 * Turns a JSON list of segments into a PlayerModel and draws single players from it. Load reads a
 * file and hands its text to Parse, which checks each field through Reader and throws
 * PlayerModelError at the first one that does not fit, so a model is returned whole or not at all.
 * Draw takes three numbers from the SimRandom it is given, in a fixed order, so the same generator
 * state gives the same player.
 */
#include "app/PlayerModel.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/engine/JsonInput.h"

namespace pc {
namespace {

using Json = nlohmann::json;

// Keeps a reference to the file name, which must outlive it. Parse sets `where` before it reads a
// segment, so an error reads like "segments[2].share must be a number from 0 to 1"; a nested field
// is named without its object, as "segments[2].churnPerDay".
struct Reader {
  const std::string& file;
  std::string where;

  [[noreturn]] void Fail(const std::string& field, const std::string& why) const {
    throw PlayerModelError(file + ": " + where + field + " " + why);
  }
  double Probability(const Json& obj, const char* key, double fallback = 0) const {
    if (!obj.contains(key)) return fallback;
    const Json& v = obj[key];
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 || v.get<double>() > 1) {
      Fail(key, "must be a number from 0 to 1");
    }
    return v.get<double>();
  }
  // Both bounds are allowed, and so is low equal to high, which fixes the value for the whole
  // segment.
  Range Between(const Json& obj, const char* key, double min, double max, Range fallback) const {
    if (!obj.contains(key)) return fallback;
    const Json& v = obj[key];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
      Fail(key, "must be [low, high]");
    }
    Range r{v[0].get<double>(), v[1].get<double>()};
    if (!std::isfinite(r.low) || !std::isfinite(r.high) || r.low > r.high || r.low < min || r.high > max) {
      Fail(key, "must be [low, high] with " + Number(min) + " <= low <= high <= " + Number(max));
    }
    return r;
  }
  const Json& Object(const Json& obj, const char* key) const {
    // Returned by reference for a missing object, so it has to outlive the call; the fields then
    // looked up in it take their fallbacks.
    static const Json empty = Json::object();
    if (!obj.contains(key)) return empty;
    if (!obj[key].is_object()) Fail(key, "must be an object");
    return obj[key];
  }
  static std::string Number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
  }
};

}  // namespace

uint64_t SimRandom::Next() {
  uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly. The largest result is 1 - 2^-53, so
// Chance(1) always holds and Chance(0) never does.
double SimRandom::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

// IntBetween(2, 5) takes the remainder by 4 and gives 2 to 5. An empty or single-value range draws
// nothing, so it leaves the generator where it was.
int SimRandom::IntBetween(int low, int high) {
  if (high <= low) return low;
  return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1));
}

uint64_t SimRandom::Mix(uint64_t a, uint64_t b) {
  SimRandom r(a * 0xd1342543de82ef95ULL + b);
  r.Next();
  return r.Next();
}

PlayerModel PlayerModel::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PlayerModelError("cannot read the player model " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file.filename().string());
}

PlayerModel PlayerModel::Parse(std::string_view text, const std::string& name) {
  Json doc;
  std::string error;
  if (!ParseJsonInput(text, doc, &error)) throw PlayerModelError(name + ": " + error);
  Reader r{name, ""};
  if (!doc.is_object() || !doc.contains("segments") || !doc["segments"].is_array() || doc["segments"].empty()) {
    r.Fail("segments", "must be a list of at least one segment");
  }
  PlayerModel model;
  double shares = 0;
  for (size_t i = 0; i < doc["segments"].size(); ++i) {
    const Json& s = doc["segments"][i];
    r.where = "segments[" + std::to_string(i) + "].";
    if (!s.is_object()) r.Fail("", "must be an object");
    PlayerSegment seg;
    if (!s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty()) {
      r.Fail("name", "must be a text");
    }
    seg.name = s["name"].get<std::string>();
    seg.share = r.Probability(s, "share");
    const Json& skill = r.Object(s, "skill");
    seg.speedFactor = r.Between(skill, "speedFactor", 0.3, 2, seg.speedFactor);
    seg.mistakeRate = r.Between(skill, "mistakeRate", 0, 1, seg.mistakeRate);
    const Json& patience = r.Object(s, "patience");
    seg.levelsPerSession = r.Between(patience, "levelsPerSession", 0, 50, seg.levelsPerSession);
    seg.sessionsPerDay = r.Between(patience, "sessionsPerDay", 0, 20, seg.sessionsPerDay);
    seg.churnPerDay = r.Probability(patience, "churnPerDay");
    seg.churnPerInterstitial = r.Probability(patience, "churnPerInterstitial");
    seg.churnPerFail = r.Probability(patience, "churnPerFail");
    seg.watchRewarded = r.Probability(s, "watchRewarded");
    seg.notificationOpen = r.Probability(s, "notificationOpen");
    const Json& exit = r.Object(s, "exitPopUp");
    seg.exitStay = r.Probability(exit, "stay");
    seg.exitWatchVideo = r.Probability(exit, "watchVideo");
    seg.unexpectedLeave = r.Probability(s, "unexpectedLeave");
    seg.carJump = r.Probability(s, "carJump");
    shares += seg.share;
    model.m_segments.push_back(std::move(seg));
  }
  // Decimal shares such as 0.1 have no exact double, so a correct list may miss 1 by a rounding
  // error.
  if (std::fabs(shares - 1) > 1e-6) {
    throw PlayerModelError(name + ": the segments' shares add up to " + Reader::Number(shares) + ", not 1");
  }
  return model;
}

PlayerTraits PlayerModel::Draw(SimRandom& random) const {
  const double pick = random.Uniform();
  // The last segment stands in when rounding leaves the running sum just below the pick.
  const PlayerSegment* seg = &m_segments.back();
  double at = 0;
  for (const PlayerSegment& s : m_segments) {
    // With shares 0.5, 0.3 and 0.2, a pick of 0.6 passes the first segment (0.5) and stops at the
    // second (0.8).
    at += s.share;
    if (pick < at) {
      seg = &s;
      break;
    }
  }
  PlayerTraits t;
  t.segment = seg->name;
  // In steps of 0.05: players of a segment drive at a few speeds, so their drives repeat.
  const Range& speed = seg->speedFactor;
  // A draw of 0.93 becomes 18.6, then 19, then 0.95. The clamp matters when an end is no multiple
  // of 0.05: in [0.91, 0.93] a draw of 0.92 rounds to 0.9 and is brought back to 0.91.
  t.speedFactor = std::clamp(std::round(random.Between(speed.low, speed.high) * 20) / 20, speed.low, speed.high);
  t.mistakeRate = random.Between(seg->mistakeRate.low, seg->mistakeRate.high);
  t.minLevels = static_cast<int>(std::lround(seg->levelsPerSession.low));
  t.maxLevels = static_cast<int>(std::lround(seg->levelsPerSession.high));
  t.minSessions = static_cast<int>(std::lround(seg->sessionsPerDay.low));
  t.maxSessions = static_cast<int>(std::lround(seg->sessionsPerDay.high));
  // Assigns only the PlayerChances part, which the segment and the traits share as a base.
  static_cast<PlayerChances&>(t) = *seg;
  return t;
}

}  // namespace pc
