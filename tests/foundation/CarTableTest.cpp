// The car table: the shipped cars, and what a damaged or missing file turns into.
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/CarTable.h"
#include "platform/engine/Log.h"
#include "support/TempDir.h"

using namespace pc;
using pc::testing::TempDir;

namespace {

// Makes the parent folders first, since an output stream creates none and would write nothing
// without them. The stream is a temporary, so the file is complete and closed before Load reads
// it.
void Write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(CarTable, TheShippedCarsStartFreeAndRiseInPrice) {
  Log::Clear();
  auto cars = CarTable::Load(std::filesystem::path(PC_SOURCE_DIR) / "content");
  ASSERT_GE(cars.size(), 6u);
  EXPECT_EQ(cars[0].price, 0);
  EXPECT_EQ(cars[0].name, "Patrol");
  // Starts at 1 because each price is compared with the one before it; equal prices fail too.
  for (size_t i = 1; i < cars.size(); ++i) {
    EXPECT_GT(cars[i].price, cars[i - 1].price) << "car " << i;
    EXPECT_GT(cars[i].stats.speed, 0.f);
    EXPECT_LE(cars[i].stats.speed, 1.f);
  }
  EXPECT_EQ(Log::Count(LogLevel::Error), 0) << "the shipped files have no bad field";
}

TEST(CarTable, ABadFieldKeepsItsDefaultAndNamesFileAndField) {
  TempDir dir;
  Write(dir.path() / "cars/car0.json", R"({"name": "Starter", "price": 0, "wheels": {"radius": "big"}})");
  // Four fields are bad in different ways: 2.5 is a number but not whole, -3 is out of range, the
  // size has two entries of three, and no style is called tank. The speed and livery beside them
  // must still be read.
  Write(dir.path() / "cars/car1.json", R"({"name": "Fast", "price": 2.5, "stats": {"speed": 0.9},
      "body": {"mass": -3, "size": [1, 2]}, "showroom": {"style": "tank", "livery": [1, 1, 1]}})");
  Write(dir.path() / "cars/car2.json", "{ not json");
  Write(dir.path() / "cars/car4.json", R"({"name": "Unreached"})");  // after the gap at 3
  Log::Clear();

  auto cars = CarTable::Load(dir.path());
  // Cars 0 to 2 count, the unreadable car2 included, and the search stops at the missing car3.
  ASSERT_EQ(cars.size(), 3u);
  // Wheel and body fields fall back to the plain CarSpec value, while price, style and name fall
  // back to CarTable::Default for that car's index.
  const CarSpec defaults;
  EXPECT_EQ(cars[0].name, "Starter");
  EXPECT_EQ(cars[0].wheels.radius, defaults.wheels.radius);
  EXPECT_TRUE(Log::Contains("car0.json: field \"wheels.radius\" not a number"));

  EXPECT_EQ(cars[1].name, "Fast");
  EXPECT_FLOAT_EQ(cars[1].stats.speed, 0.9f);
  EXPECT_EQ(cars[1].price, CarTable::Default(1).price);
  EXPECT_TRUE(Log::Contains("car1.json: field \"price\" not a whole number"));
  EXPECT_EQ(cars[1].body.mass, defaults.body.mass);
  EXPECT_TRUE(Log::Contains("car1.json: field \"body.mass\" outside"));
  EXPECT_EQ(cars[1].body.size, defaults.body.size);
  EXPECT_TRUE(Log::Contains("car1.json: field \"body.size\" not a list of 3 numbers"));
  EXPECT_EQ(cars[1].showroom.style, CarTable::Default(1).showroom.style) << "a model's shape the game has not";
  EXPECT_TRUE(Log::Contains("car1.json: field \"showroom.style\" \"tank\" is none of the known ones"));
  EXPECT_EQ(cars[1].showroom.livery, Vector3(1, 1, 1));

  EXPECT_EQ(cars[2].name, CarTable::Default(2).name);
  EXPECT_TRUE(Log::Contains("car2.json: not JSON"));
}

TEST(CarTable, AnEmptyFolderGivesTheBuiltInCarsAndAPaidStarterIsFree) {
  TempDir dir;
  Log::Clear();
  auto cars = CarTable::Load(dir.path());
  ASSERT_EQ(cars.size(), static_cast<size_t>(CarTable::kDefaultCount));
  EXPECT_EQ(cars[0].price, 0);
  EXPECT_GT(cars[5].price, cars[4].price);
  EXPECT_TRUE(Log::Contains("no car in"));

  Write(dir.path() / "cars/car0.json", R"({"price": 500})");
  Log::Clear();
  // One file is enough to replace the whole built-in set: the table holds a single car, and its
  // price of 500 becomes 0.
  cars = CarTable::Load(dir.path());
  ASSERT_EQ(cars.size(), 1u);
  EXPECT_EQ(cars[0].price, 0);
  EXPECT_TRUE(Log::Contains("car 0 is the free starter"));
}

}  // namespace
