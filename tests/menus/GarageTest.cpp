// The garage of the main menu on the shipped cars: price and lock display,
// buying with coins, choosing, the guards against double taps and bad saved
// values, the music level and the mute toggle.
#include <gtest/gtest.h>

#include <limits>

#include "MenuTestSupport.h"
#include "ads/AdManager.h"
#include "foundation/CarTable.h"
#include "foundation/PrefKeys.h"
#include "menus/CarSelection_Mini_kx.h"
#include "menus/UI_manager.h"
#include "menus/carSelectionUI.h"
#include "menus/car_details_kx.h"
#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Rendering.h"
#include "support/ScriptedAds.h"

using namespace pc;
using namespace pc::testing;

namespace {

const std::string kPage = "Canvas/CarSelection/";

// Expected prices and statistics are read from the shipped table itself, so a change to its
// numbers mostly needs no change here.
std::vector<CarSpec> Cars() { return CarTable::Load(std::filesystem::path(PC_SOURCE_DIR) / "content"); }

TEST(Garage, AFreshInstallOpensTheCarPageOnTheFreeStarterAtHighQuality) {
  MenuLaunch m;
  EXPECT_TRUE(m.Active(kPage));
  EXPECT_FALSE(m.Active("Canvas/MenuPanel"));
  EXPECT_EQ(PrefKeys::QualityNew.Get(), 4);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 4);
  EXPECT_EQ(GraphicsSettings::renderPipeline(), "PIPELINE_HIGH");
  EXPECT_EQ(CarSelection_Mini_kx::carIndex, 0);
  EXPECT_TRUE(m.Active("Showroom/Cars/Car0"));
  EXPECT_FALSE(m.Active(kPage + "LockOverlay"));
  EXPECT_EQ(m.TextAt(kPage + "Coins/CoinsText"), "0");
  // Analytics is not installed in this bare launch; nothing else may complain.
  for (const LogLine& l : Log::Lines()) {
    if (l.text.starts_with("fire not inited")) continue;
    EXPECT_NE(l.level, LogLevel::Error) << l.text;
  }
}

TEST(Garage, EachCarShowsItsPriceAndLockUntilOwnedAndTheArrowsStopAtTheEnds) {
  const auto cars = Cars();
  // The second argument fills the saved values before the menu starts. Car 2 is owned this way,
  // while car 0 is open without any saved key.
  MenuLaunch m({}, [] { CarOwnedKey::Mark(2); });
  const int last = static_cast<int>(cars.size()) - 1;
  for (int i = 0; i <= last; ++i) {
    ASSERT_EQ(m.TapAt(kPage + "MiniCars/Car" + std::to_string(i)), TapResult::Pressed);
    const bool locked = i != 0 && i != 2;
    EXPECT_EQ(m.Active(kPage + "LockOverlay"), locked) << "car " << i;
    EXPECT_EQ(m.Active(kPage + "PriceText"), locked) << "car " << i;
    EXPECT_EQ(m.TextAt(kPage + "PriceText"), std::to_string(cars[i].price)) << "car " << i;
    EXPECT_EQ(m.Active("Showroom/Cars/Car" + std::to_string(i)), true) << "car " << i;
    EXPECT_EQ(m.At(kPage + "PreviousButton").GetComponent<Button>()->interactable, i != 0) << "car " << i;
    EXPECT_EQ(m.At(kPage + "NextButton").GetComponent<Button>()->interactable, i != last) << "car " << i;
  }
  // The last car is the one in view, so the earlier ones must have been hidden as the taps moved
  // along the row.
  for (int i = 0; i < last; ++i) EXPECT_FALSE(m.Active("Showroom/Cars/Car" + std::to_string(i)));
}

// A balance equal to the price is the smallest that can buy, so the comparison has to accept
// equality. The test then follows the purchase through its timed steps up to the loaded scene.
TEST(Garage, BuyingWithExactlyThePriceLeavesZeroWritesCoinsBeforeTheKeyAndStartsTheCarJump) {
  const int price = Cars()[1].price;
  MenuLaunch m({}, [price] { PrefKeys::InGameCoins.Set(price); });
  m.TapAt(kPage + "MiniCars/Car1");
  // Marks the end of the trace so far, so that just the writes made by the purchase are collected
  // below.
  const size_t from = m.engine->trace().events().size();
  ASSERT_EQ(m.TapAt(kPage + "BuyButton"), TapResult::Pressed);
  EXPECT_EQ(PrefKeys::InGameCoins.Get(), 0);
  EXPECT_TRUE(CarOwnedKey::Has(1));
  EXPECT_EQ(m.TextAt(kPage + "Coins/CoinsText"), std::to_string(price)) << "the balance counts down from the price";
  EXPECT_TRUE(m.Active(kPage + "Purchased"));
  EXPECT_TRUE(m.Active(kPage + "BuyAnimation"));
  EXPECT_EQ(m.Count("banner"), 1);
  std::vector<std::string> written;
  const auto& events = m.engine->trace().events();
  for (size_t i = from; i < events.size(); ++i) {
    if (events[i].kind == "pref") written.push_back(events[i].FieldText("key"));
  }
  // The coins go first and the ownership key "1" second. The chosen car is not among these writes;
  // it is stored later, by the time the car jump is loaded.
  ASSERT_EQ(written, (std::vector<std::string>{"InGameCoins", "1"}));
  // A second tap, while the choice is on its way, starts nothing more.
  m.TapAt(kPage + "BuyButton");
  m.TapAt(kPage + "SelectButton");
  // The banner plays out over the garage (in at 1.7 s, out from 3.1 s to
  // 3.6 s) before the loading cover and, half a second later, the car jump.
  m.Seconds(3);
  EXPECT_EQ(m.engine->activeScene().name, "MainMenu");
  EXPECT_EQ(m.TextAt(kPage + "Coins/CoinsText"), "0");
  EXPECT_TRUE(m.Active(kPage + "BuyAnimation"));
  EXPECT_FALSE(m.Active("Canvas/FakeLoading"));
  EXPECT_EQ(m.At(kPage + "BuyAnimation/Top").GetComponent<RectTransform>()->anchoredPosition(), (Vector2{0, -128}))
      << "the banner stands flown in";
  EXPECT_TRUE(m.Active(kPage + "Purchased")) << "the news of the purchase went before the banner came";
  // That makes 3.7 s since the press, just after the banner has left at 3.6 s.
  m.Seconds(0.7);
  EXPECT_TRUE(m.Active("Canvas/FakeLoading"));
  EXPECT_FALSE(m.Active(kPage + "Purchased")) << "the pop-up stays over the loading cover";
  EXPECT_EQ(m.engine->activeScene().name, "MainMenu");
  // At 4.3 s the car jump, due at about 4.1 s, has loaded.
  m.Seconds(0.6);
  EXPECT_EQ(m.engine->activeScene().name, "Zantorel_carJump");
  EXPECT_EQ(PrefKeys::SelectedCar.Get(), 1);
  // Waiting on would expose a second load or a second payment started by the extra taps.
  m.Seconds(2);
  EXPECT_EQ(m.Loads("Zantorel_carJump"), 1);
  EXPECT_EQ(PrefKeys::InGameCoins.Get(), 0);
}

// The trace is searched for any saved-value write from the tap onwards, which is stricter than
// comparing the balance: writing the same 10 back would also fail.
TEST(Garage, ShortOfCoinsVibratesShowsThePopUpForAMomentAndWritesNothing) {
  MenuLaunch m({}, [] { PrefKeys::InGameCoins.Set(10); });
  m.TapAt(kPage + "MiniCars/Car3");
  const int vibrations = m.engine->app().vibrations;
  const size_t from = m.engine->trace().events().size();
  m.TapAt(kPage + "BuyButton");
  EXPECT_EQ(m.engine->app().vibrations, vibrations + 1);
  EXPECT_TRUE(m.Active(kPage + "NotEnoughCoins"));
  const auto& events = m.engine->trace().events();
  for (size_t i = from; i < events.size(); ++i) EXPECT_NE(events[i].kind, "pref") << events[i].FieldText("key");
  EXPECT_FALSE(CarOwnedKey::Has(3));
  // The pop-up's three stages add up to 1.2 s, which leaves 0.3 s to spare.
  m.Seconds(1.5);  // 0.2 s delay, 0.5 s tween, then 0.5 s
  EXPECT_FALSE(m.Active(kPage + "NotEnoughCoins"));
  EXPECT_EQ(PrefKeys::InGameCoins.Get(), 10);
  EXPECT_EQ(m.engine->activeScene().name, "MainMenu");
}

TEST(Garage, BadSavedValuesAndShortListsLogAndFallBack) {
  // Index 99 lies beyond the car list. It has to be reported and replaced by car 0, not used to
  // look up a car.
  MenuLaunch m({}, [] { PrefKeys::SelectedCar.Set(99); });
  EXPECT_TRUE(Log::Contains("stored Selected_Car 99"));
  EXPECT_EQ(CarSelection_Mini_kx::carIndex, 0);
  EXPECT_TRUE(m.Active("Showroom/Cars/Car0"));

  UI_manager& ui = *UI_manager::_instance;
  // Two prices cover cars 0 and 1, so car 4 has to take its price from the built-in defaults.
  ui.carCost.resize(2);  // fewer prices than cars
  m.TapAt(kPage + "MiniCars/Car4");
  EXPECT_EQ(m.TextAt(kPage + "PriceText"), std::to_string(CarTable::Default(4).price));

  // Fewer statistics than cars: the bars of the others show the defaults.
  car_details_kx& details = *carSelectionUI::max->currentCarDetails;
  // This list feeds the speed bar. Index 4 is past both shortened lists, while the acceleration
  // list keeps its full length, so that bar must still show the car's own value and log nothing.
  details.torcs.resize(2);
  details.suspensions.resize(3);
  Log::Clear();
  m.TapAt(kPage + "MiniCars/Car4");
  m.Seconds(0.6);
  EXPECT_TRUE(Log::Contains("no speed for car 4"));
  EXPECT_TRUE(Log::Contains("no suspension for car 4"));
  EXPECT_FALSE(Log::Contains("no acceleration for car 4"));
  EXPECT_NEAR(m.At(kPage + "CarDetails/Speed").transform().localScale().x, CarSpec::Stats{}.speed, 1e-5);
  EXPECT_NEAR(m.At(kPage + "CarDetails/Suspension").transform().localScale().x, CarSpec::Stats{}.suspension, 1e-5);
  EXPECT_NEAR(m.At(kPage + "CarDetails/Acceleration").transform().localScale().x, Cars()[4].stats.acceleration, 1e-5);

  CarSelection_Mini_kx::carIndex = 40;  // beyond the showroom
  Log::Clear();
  // The bad index is set behind the menu's back; the check itself has to notice it, log it and
  // return the view to car 0.
  ui.Buy_Check();
  EXPECT_TRUE(Log::Contains("viewed car 40 is not in the showroom"));
  EXPECT_EQ(CarSelection_Mini_kx::carIndex, 0);
}

// A bare UI_manager without the menu around it has no cars at all. Each of these calls would
// otherwise index an empty list, and none may mark car 0 as owned.
TEST(Garage, AnEmptyShowroomLogsInsteadOfFailing) {
  Engine engine;
  Log::Clear();
  GameObject* go = GameObject::Create("UI_manager");
  auto* ui = go->AddComponent<UI_manager>();
  engine.Step(0.02);
  EXPECT_TRUE(Log::Contains("the showroom has no car"));
  ui->Buy_Check();
  ui->setThisCarToUnlockWatchVideo();
  ui->CheckPriceAndLock_kx();
  EXPECT_TRUE(Log::Contains("no car to buy in an empty showroom"));
  EXPECT_FALSE(CarOwnedKey::Has(0));
}

// The balance starts 50 below the largest int, so adding 100 would overflow. It stops at the
// maximum instead, and the saved value, the label and the manager's own total must agree on it.
TEST(Garage, CoinPaymentsSaturateAtTheLargestBalance) {
  MenuLaunch m({}, [] { PrefKeys::InGameCoins.Set(std::numeric_limits<int>::max() - 50); });
  carSelectionUI::max->AddVideoRewardCoins(100);
  EXPECT_EQ(PrefKeys::InGameCoins.Get(), std::numeric_limits<int>::max());
  EXPECT_EQ(m.TextAt(kPage + "Coins/CoinsText"), std::to_string(std::numeric_limits<int>::max()));
  EXPECT_EQ(UI_manager::_instance->totalCoins, std::numeric_limits<int>::max());
}

TEST(Garage, MusicLevelInDecibelsAndTheMuteFaceFollowsThePauseAcrossReloads) {
  MenuLaunch m;
  UI_manager& ui = *UI_manager::_instance;
  struct Row {
    float slider, db;
  };
  // The level is 20 * log10(slider): 0.5 gives -6.0206 dB and 0.01 gives -40 dB. Zero has no
  // logarithm, so it maps to a floor of -80 dB.
  for (Row r : {Row{1, 0}, Row{0.5f, -6.0206f}, Row{0.01f, -40}, Row{0, -80}}) {
    ui.VolumeSlider(r.slider);
    // Starts at a value that no row expects, so a result left unwritten cannot pass.
    float db = 1;
    ASSERT_TRUE(AudioMixer::GetFloat("MusicVol", db));
    EXPECT_NEAR(db, r.db, 1e-3) << r.slider;
  }
  const std::string mute = "Canvas/SettingsPanel/MuteButton";
  ui.openSettings();
  EXPECT_EQ(m.At(mute).GetComponent<Image>()->sprite, "volume");
  m.TapAt(mute);
  EXPECT_TRUE(AudioListener::pause());
  EXPECT_EQ(m.At(mute).GetComponent<Image>()->sprite, "mute");
  // The pause belongs to the audio listener and outlives the scene. The rebuilt button must take
  // its picture from that state, not from its own default.
  SceneManager::LoadScene("MainMenu");
  m.Seconds(0.2);
  EXPECT_EQ(m.At(mute).GetComponent<Image>()->sprite, "mute");
  m.TapAt("Canvas/CarSelection/SettingsButton");
  m.TapAt(mute);
  EXPECT_FALSE(AudioListener::pause());
  EXPECT_EQ(m.At(mute).GetComponent<Image>()->sprite, "volume");
}

// Without the switch the row scrolls to the viewed car, 0.15 for car 3. With it, the same call
// goes to the far end at 1.0.
TEST(Garage, TheCarRowScrollsToTheViewedCarOrToTheLockedOnesWhenAskedRemotely) {
  MenuLaunch m;
  auto& scroll = *m.At(kPage + "MiniCars").GetComponent<ScrollRect>();
  for (bool lockedFirst : {false, true}) {
    CarSelection_Mini_kx::showLockedCarsFirst = lockedFirst;
    CarSelection_Mini_kx::mee->moveSliderToThisCar(3);
    EXPECT_FLOAT_EQ(scroll.horizontalNormalizedPosition, lockedFirst ? 1.0f : 0.15f);
  }
  // The switch is static, so leaving it on would change the scrolling in later tests.
  CarSelection_Mini_kx::showLockedCarsFirst = false;
}

// ---- statistic bars ---------------------------------------------------------------

struct Stat {
  const char* bar;
  const char* videoButton;
  // A pointer to member lets one loop compare each bar with its own field, as in
  // cars[c].stats.*s.value.
  float CarSpec::Stats::*value;
};
// The order matters: the video test picks the bars by index, with suspension at 2.
const Stat kStats[] = {
    {"Speed", "SpeedVideoButton", &CarSpec::Stats::speed},
    {"Acceleration", "AccelerationVideoButton", &CarSpec::Stats::acceleration},
    {"Suspension", "SuspensionVideoButton", &CarSpec::Stats::suspension},
};

// A bar's length is its x scale, which equals the statistic itself once the growth is over.
float BarLength(const MenuLaunch& m, const Stat& s) {
  return m.At(kPage + "CarDetails/" + s.bar).transform().localScale().x;
}

// The bars restart from zero at each choice, even when the next car has lower values. They are
// read right after the tap, part-way at 0.2 s, and at 0.55 s, just past the half second.
TEST(Garage, TheStatisticBarsGrowFromNothingToTheViewedCarsValuesInHalfASecond) {
  const auto cars = Cars();
  MenuLaunch m;
  for (int c : {3, 1, 5}) {
    ASSERT_EQ(m.TapAt(kPage + "MiniCars/Car" + std::to_string(c)), TapResult::Pressed);
    for (const Stat& s : kStats) EXPECT_FLOAT_EQ(BarLength(m, s), 0) << s.bar << " of car " << c;
    m.Seconds(0.2);
    for (const Stat& s : kStats) {
      EXPECT_GT(BarLength(m, s), 0) << s.bar << " of car " << c;
      EXPECT_LT(BarLength(m, s), cars[c].stats.*s.value) << s.bar << " of car " << c;
    }
    m.Seconds(0.35);
    for (const Stat& s : kStats) EXPECT_NEAR(BarLength(m, s), cars[c].stats.*s.value, 1e-5) << s.bar << " of car " << c;
  }
  // A car tapped while the bars still grow towards the last one's values ends on its own.
  m.TapAt(kPage + "MiniCars/Car5");
  m.Seconds(0.1);
  // Growth left over from car 5 would end 0.4 s after this tap. Waiting 0.6 s lets it finish, so
  // it would show if it had not been stopped.
  m.TapAt(kPage + "MiniCars/Car0");
  m.Seconds(0.6);
  for (const Stat& s : kStats) EXPECT_NEAR(BarLength(m, s), cars[0].stats.*s.value, 1e-5) << s.bar;
}

// Each watched video adds 0.2 while the value is below 1: 0.5 becomes 0.7, then 0.9, then 1.1. The
// last step may pass 1, and the fourth video adds nothing.
TEST(Garage, AWatchedVideoRaisesOneStatisticByAFifthWhileItIsBelowOne) {
  const auto cars = Cars();
  MenuLaunch m;
  RewardedVideoAtHand ads;
  ASSERT_TRUE(AdManager::instance);
  ASSERT_NEAR(cars[0].stats.suspension, 0.5f, 1e-6) << "the starter's suspension is the case of 0.5";
  // Clearing the callback first proves that the one found afterwards was set by this tap. The test
  // then calls it in place of the ad and waits for the bar to grow again. A failed ASSERT in here
  // leaves just the lambda, not the whole test.
  auto video = [&](const Stat& s, bool watched) {
    AdManager::instance->RewardSuccessEvent = nullptr;
    ASSERT_EQ(m.TapAt(kPage + "CarDetails/" + s.videoButton), TapResult::Pressed);
    ASSERT_TRUE(AdManager::instance->RewardSuccessEvent) << s.videoButton << " asks for no video";
    AdManager::instance->RewardSuccessEvent(watched);
    m.Seconds(0.55);
  };
  const Stat& suspension = kStats[2];
  for (float expected : {0.7f, 0.9f, 1.1f, 1.1f}) {
    video(suspension, true);
    EXPECT_NEAR(BarLength(m, suspension), expected, 1e-5);
  }
  // A video not watched to the end raises nothing; the other bars never moved.
  video(kStats[0], false);
  EXPECT_NEAR(BarLength(m, kStats[0]), cars[0].stats.speed, 1e-5);
  EXPECT_NEAR(BarLength(m, kStats[1]), cars[0].stats.acceleration, 1e-5);
  // The raise belongs to the car it was watched for and lasts while the menu does.
  m.TapAt(kPage + "MiniCars/Car1");
  m.Seconds(0.55);
  EXPECT_NEAR(BarLength(m, suspension), cars[1].stats.suspension, 1e-5);
  m.TapAt(kPage + "MiniCars/Car0");
  m.Seconds(0.55);
  EXPECT_NEAR(BarLength(m, suspension), 1.1f, 1e-5);
  SceneManager::LoadScene("MainMenu");
  m.Seconds(0.6);
  m.TapAt(kPage + "MiniCars/Car0");
  m.Seconds(0.55);
  // The raise is not saved: after the reload the bar is back at the shipped 0.5.
  EXPECT_NEAR(BarLength(m, suspension), 0.5f, 1e-5);
}

}  // namespace
