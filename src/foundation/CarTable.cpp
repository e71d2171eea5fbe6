/*
 * Builds the list of cars from numbered JSON files, laying each file's values over a built-in
 * default car. Load walks the indices and hands each file to ReadCar, which starts from Default
 * and passes the fields one by one through a FieldReader. A bad field or file costs only its own
 * values and a log line, so Load still returns a usable list whose positions match the file
 * numbers.
 */
#include "foundation/CarTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "platform/engine/ContentJson.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

// Each reader writes to `out` only after its checks have passed, so the value the caller put there
// beforehand serves as the default.
class FieldReader {
 public:
  FieldReader(const ContentJson& doc, const std::filesystem::path& file) : m_doc(doc), m_file(file) {}

  void Text(const char* field, std::string& out) {
    std::string error;
    if (auto v = m_doc.text(field, error); v && !v->empty()) {
      out = *v;
    } else {
      Fail(field, v ? "empty" : error);
    }
  }

  template <size_t N>
  void Choice(const char* field, std::string& out, const char* const (&allowed)[N]) {
    // Starts from the default, so when Text fails and has logged why, the default itself is
    // matched against the list and no second error follows. This holds as long as the default is
    // one of the allowed names.
    std::string read = out;
    Text(field, read);
    for (const char* a : allowed) {
      if (read == a) {
        out = read;
        return;
      }
    }
    Fail(field, "\"" + read + "\" is none of the known ones");
  }

  // `min` / `max` bound what the game can use; outside them the default stays.
  void Number(const char* field, float& out, double min, double max) {
    std::string error;
    auto v = m_doc.number(field, error);
    if (!v) return Fail(field, error);
    if (*v < min || *v > max) return Fail(field, "outside " + Range(min, max));
    out = static_cast<float>(*v);
  }

  void Int(const char* field, int& out, int min, int max) {
    std::string error;
    auto v = m_doc.number(field, error);
    if (!v) return Fail(field, error);
    if (*v != std::floor(*v)) return Fail(field, "not a whole number");
    // Compared as doubles before the cast, because converting a double beyond the int range is
    // undefined.
    if (*v < min || *v > max) return Fail(field, "outside " + Range(min, max));
    out = static_cast<int>(*v);
  }

  void Vec(const char* field, Vector3& out, double min, double max) {
    std::string error;
    auto v = m_doc.numbers(field, 3, error);
    if (!v) return Fail(field, error);
    // One entry out of range rejects the whole vector; defaults and read values are not mixed.
    for (double d : *v) {
      if (d < min || d > max) return Fail(field, "an entry outside " + Range(min, max));
    }
    out = {static_cast<float>((*v)[0]), static_cast<float>((*v)[1]), static_cast<float>((*v)[2])};
  }

 private:
  // to_string writes six decimals, so 0.01 arrives as "0.010000" and is cut to "0.01". For 100 the
  // cut stops at the point, leaving "100.", which then loses the point and keeps its own zeros.
  static std::string Range(double min, double max) {
    auto fmt = [](double d) {
      std::string s = std::to_string(d);
      s.erase(s.find_last_not_of('0') + 1);
      if (!s.empty() && s.back() == '.') s.pop_back();
      return s;
    };
    return fmt(min) + ".." + fmt(max);
  }
  void Fail(const char* field, const std::string& why) {
    Debug::LogError("car table: " + m_file.string() + ": field \"" + field + "\" " + why + "; using the default");
  }

  // Both are references, so the document and the path must outlive the reader.
  const ContentJson& m_doc;
  const std::filesystem::path& m_file;
};

CarSpec ReadCar(const std::filesystem::path& file, int index) {
  // The default depends on the index: a car2.json without a price costs 3000, not the 0 of a plain
  // CarSpec.
  CarSpec car = CarTable::Default(index);
  std::string error;
  auto doc = ContentJson::ReadFile(file, error);
  if (!doc) {
    Debug::LogError("car table: " + file.string() + ": " + error + "; using the default car");
    return car;
  }
  FieldReader r(*doc, file);
  constexpr double kBig = 1e6;
  r.Text("name", car.name);
  r.Int("price", car.price, 0, std::numeric_limits<int>::max());
  r.Number("stats.speed", car.stats.speed, 0, 2);
  r.Number("stats.acceleration", car.stats.acceleration, 0, 2);
  r.Number("stats.suspension", car.stats.suspension, 0, 2);
  r.Vec("showroom.color", car.showroom.color, 0, 1);
  r.Vec("showroom.size", car.showroom.size, 0.01, 100);
  r.Choice("showroom.style", car.showroom.style, CarSpec::Showroom::kStyles);
  r.Vec("showroom.livery", car.showroom.livery, 0, 1);
  r.Vec("showroom.stripe", car.showroom.stripe, 0, 1);
  r.Number("body.mass", car.body.mass, 1, kBig);
  r.Vec("body.centerOfMass", car.body.centerOfMass, -100, 100);
  r.Vec("body.size", car.body.size, 0.01, 100);
  r.Number("wheels.radius", car.wheels.radius, 0.01, 10);
  r.Number("wheels.width", car.wheels.width, 0.01, 10);
  r.Number("wheels.frontZ", car.wheels.frontZ, -100, 100);
  r.Number("wheels.rearZ", car.wheels.rearZ, -100, 100);
  r.Number("wheels.halfTrack", car.wheels.halfTrack, 0.01, 100);
  r.Number("wheels.connectionY", car.wheels.connectionY, -100, 100);
  r.Number("suspension.restLength", car.suspension.restLength, 0, 10);
  r.Number("suspension.stiffness", car.suspension.stiffness, 0, kBig);
  r.Number("suspension.damping", car.suspension.damping, 0, kBig);
  r.Number("suspension.compression", car.suspension.compression, 0, kBig);
  r.Number("suspension.maxTravelCm", car.suspension.maxTravelCm, 0, 1000);
  r.Number("suspension.frictionSlip", car.suspension.frictionSlip, 0, kBig);
  r.Number("engine.torque", car.engine.torque, 0, kBig);
  r.Number("engine.maxSpeed", car.engine.maxSpeed, 0, 1000);
  r.Number("brake", car.brake, 0, kBig);
  r.Number("steering.maxAngle", car.steering.maxAngle, 0, 1.6);
  r.Number("steering.speed", car.steering.speed, 0, 100);
  return car;
}

}  // namespace

// Index 2 gives "Car 3", 3000 coins and the style "estate"; index 7 wraps round the six styles to
// "coupe". A negative index is free and takes the first style, as max keeps the array index from
// going below zero.
CarSpec CarTable::Default(int index) {
  CarSpec car;
  car.name = "Car " + std::to_string(index + 1);
  car.price = index <= 0 ? 0 : 1500 * index;
  const auto& styles = CarSpec::Showroom::kStyles;
  car.showroom.style = styles[static_cast<size_t>(std::max(index, 0)) % std::size(styles)];
  return car;
}

std::vector<CarSpec> CarTable::Load(const std::filesystem::path& contentDir) {
  std::vector<CarSpec> cars;
  const auto folder = contentDir / "cars";
  for (int i = 0; i < kMaxCars; ++i) {
    auto file = folder / ("car" + std::to_string(i) + ".json");
    std::error_code ec;
    // The first gap ends the list: with car0, car1 and car3 present, two cars are read. Passing
    // `ec` makes a file system error count as a missing file instead of throwing.
    if (!std::filesystem::exists(file, ec)) break;
    cars.push_back(ReadCar(file, i));
  }
  // Filling an empty list here is also what makes the access to cars[0] below valid.
  if (cars.empty()) {
    Debug::LogError("car table: no car in " + folder.string() + " (car0.json missing); using the " +
                    std::to_string(kDefaultCount) + " built-in cars");
    for (int i = 0; i < kDefaultCount; ++i) cars.push_back(Default(i));
  }
  if (cars[0].price != 0) {
    Debug::LogError("car table: car 0 is the free starter; its price " + std::to_string(cars[0].price) +
                    " is read as 0");
    cars[0].price = 0;
  }
  return cars;
}

}  // namespace pc
