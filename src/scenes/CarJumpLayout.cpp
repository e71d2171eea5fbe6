/*
 * Loads the car-jump layout from JSON by starting with the built-in defaults and overwriting the
 * values that pass their checks. A file that fails as a whole returns those defaults untouched,
 * while a bad field is logged and loses only itself. Reader holds the path so that its messages
 * can name the file.
 */
#include "scenes/CarJumpLayout.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/engine/JsonInput.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

using json = nlohmann::json;

constexpr const char* kFile = "scenes/Zantorel_carJump.json";
// 1,048,576 bytes; a file of exactly this size is still read.
constexpr size_t kMaxBytes = 1 << 20;

struct Reader {
  std::string file;
  void Bad(const std::string& field, const std::string& why) {
    Log::Error(file + ": " + field + " " + why + "; its default is used");
  }
  // A finite number within [lo, hi]; anything else keeps the default.
  void Number(const json& j, const char* key, float& out, float lo, float hi, const std::string& where = "") {
    // An absent key is no error: the default stays and nothing is logged.
    if (!j.contains(key)) return;
    const json& v = j[key];
    std::string field = where + key;
    if (!v.is_number()) return Bad(field, "is not a number");
    double d = v.get<double>();
    // Both bounds are allowed: for roadWidth 2 and 200 pass, 200.5 is refused. Checking the double
    // before narrowing also stops a value such as 1e300 from reaching the float.
    if (!std::isfinite(d) || d < lo || d > hi) {
      return Bad(field, "is " + v.dump() + ", outside " + std::to_string(lo) + " to " + std::to_string(hi));
    }
    out = static_cast<float>(d);
  }
  void Vec(const json& j, const char* key, Vector3& out, float limit) {
    if (!j.contains(key)) return;
    const json& v = j[key];
    if (!v.is_array() || v.size() != 3) return Bad(key, "is not three numbers");
    // Filled aside and copied only when all three parts pass, so [1, 2, "x"] leaves `out` whole
    // instead of half overwritten.
    Vector3 r;
    for (int i = 0; i < 3; ++i) {
      if (!v[static_cast<size_t>(i)].is_number()) return Bad(key, "is not three numbers");
      double d = v[static_cast<size_t>(i)].get<double>();
      if (!std::isfinite(d) || std::fabs(d) > limit) return Bad(key, "holds " + v.dump() + ", not finite metres within " + std::to_string(limit));
      r[i] = static_cast<float>(d);
    }
    out = r;
  }
};

}  // namespace

CarJumpLayout CarJumpLayout::Load(const std::filesystem::path& contentDir) {
  CarJumpLayout layout;
  std::filesystem::path path = contentDir / kFile;
  Reader r{path.string()};
  std::error_code ec;
  // An empty contentDir is refused first, since the path would otherwise be relative to the
  // working directory. The `ec` overloads report failure without throwing.
  if (contentDir.empty() || !std::filesystem::is_regular_file(path, ec)) {
    Log::Warning(path.string() + " is missing; the built-in car-jump layout is used");
    return layout;
  }
  // If the size cannot be read, file_size returns the largest uintmax_t, so that failure is
  // refused here too.
  if (std::filesystem::file_size(path, ec) > kMaxBytes) {
    Log::Error(path.string() + " is larger than 1 MB; the built-in car-jump layout is used");
    return layout;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  json j;
  std::string why;
  // Depth is bounded by the layout's own shape; a deeper file is refused before it is built.
  if (!ParseJsonInput(text, j, &why, 16) || !j.is_object()) {
    // `why` is empty when the text parsed but its top level is something else, such as [1].
    Log::Error(path.string() + ": " + (why.empty() ? std::string("not a JSON object") : why) +
               "; the built-in car-jump layout is used");
    return layout;
  }
  constexpr float kFar = 5000;
  r.Vec(j, "carStart", layout.carStart, kFar);
  r.Number(j, "roadWidth", layout.roadWidth, 2, 200);
  if (j.contains("ramps")) {
    const json& ramps = j["ramps"];
    // A list of the wrong length is dropped whole, so both ramps keep their defaults.
    if (!ramps.is_array() || ramps.size() != 2) {
      r.Bad("ramps", "is not a list of two ramps");
    } else {
      for (size_t i = 0; i < 2; ++i) {
        std::string where = "ramps[" + std::to_string(i) + "].";
        if (!ramps[i].is_object()) {
          r.Bad(where, "is not an object");
          // Skips this ramp only; the other is still read.
          continue;
        }
        // Written in place over this ramp's own defaults: if ramps[1] omits "height", it stays 11,
        // not the first ramp's 8.
        Ramp& ramp = layout.ramps[i];
        r.Number(ramps[i], "startZ", ramp.startZ, 10, kFar, where);
        r.Number(ramps[i], "length", ramp.length, 5, 500, where);
        r.Number(ramps[i], "height", ramp.height, 0.5f, 200, where);
        r.Number(ramps[i], "width", ramp.width, 2, 200, where);
      }
    }
  }
  r.Number(j, "firstZone", layout.firstZone, 0, kFar);
  // The lower bound keeps the step between zones above zero.
  r.Number(j, "spacing", layout.spacing, 1, 100);
  r.Number(j, "farthest", layout.farthest, 10, kFar);
  r.Number(j, "zoneHeight", layout.zoneHeight, 1, 1000);
  r.Number(j, "zoneWidth", layout.zoneWidth, 2, 1000);
  r.Number(j, "markWidth", layout.markWidth, 1, 1000);
  r.Number(j, "groundZoneHeight", layout.groundZoneHeight, 0.1f, 100);
  r.Number(j, "waterLength", layout.waterLength, 1, kFar);
  r.Number(j, "endPlotDistance", layout.endPlotDistance, 1, kFar);
  r.Number(j, "catchAllHeight", layout.catchAllHeight, 10, kFar);
  r.Number(j, "maxFlyboost", layout.maxFlyboost, 100, 100000);
  r.Vec(j, "shot1", layout.shot1, kFar);
  r.Vec(j, "shot2", layout.shot2, kFar);
  // At least 0.1, so a shot can never have a zero or negative duration.
  r.Number(j, "shotDuration", layout.shotDuration, 0.1f, 30);
  return layout;
}

}  // namespace pc
