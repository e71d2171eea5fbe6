/*
 * Holds the table that ties each remote key to the field or action it controls. The reader in
 * Firebase_Manager_kx fetches the text for a row, asks applies whether it should be used, lets
 * apply parse and store it, and then runs after if the row has one. The small helpers here supply
 * those steps: predicates choose which texts count, and the Into functions return false when
 * parsing fails, which the reader logs as refused. Rows write straight into static fields or the
 * live AdManager.
 */
#include "services/RemoteRows.h"

#include <array>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/ZVKVideoAdButton.h"
#include "ads/ZVK_VideoAd_kx.h"
#include "engagement/ExitPopUp.h"
#include "engagement/ZVKContactUS.h"
#include "foundation/PoliceCar_Gameconfigs.h"
#include "menus/CarSelection_Mini_kx.h"
#include "menus/Level_selection_UI.h"
#include "services/AwaitedFields.h"
#include "services/Firebase_Manager_kx.h"
#include "services/RemoteValues.h"
#include "services/XmlToFirebaseRemote.h"

namespace pc {
namespace {

using RV = RemoteValues;

bool NonEmpty(std::string_view v) { return !v.empty(); }
// Lets an empty text through as well, so rows using it can clear their target remotely, while
// NonEmpty rows keep the old value.
bool Always(std::string_view) { return true; }
template <size_t N>
bool AtLeast(std::string_view v) {
  // Looks only at the length: with N = 4, "true" passes and "no" does not.
  return RV::Length(v) >= N;
}

// Parses into a temporary first, so one bad entry leaves the old list whole. A good list replaces
// the old one instead of adding to it.
bool IntegerListInto(std::string_view v, std::vector<int>& target) {
  std::optional<std::vector<int>> parts = RV::IntegerList(v);
  if (!parts) return false;
  target = std::move(*parts);
  return true;
}

// Checks only that the text is an integer; zero and negative numbers are stored as they come.
bool IntegerInto(std::string_view v, int& target) {
  std::optional<int> n = RV::Integer(v);
  if (!n) return false;
  target = *n;
  return true;
}

bool TextInto(std::string_view v, std::string& target) {
  target.assign(v);
  return true;
}

// The remote text is not read, so a row using this can switch its flag on but not off.
bool SetTrue(bool& target) {
  target = true;
  return true;
}

// Looked up at each use, because the table is built before any AdManager object exists. The
// instance must be set by the time the rows are applied.
AdManager& Ads() { return *AdManager::instance; }

// A physics step of zero or less, or a frame rate of zero or less, would stall the game.
bool FixedFrameUpdate(std::string_view v) {
  std::vector<std::string_view> parts = RV::Split(v);
  // The first part is the physics step and the second the frame rate: 0.02 and 60 set a step of
  // 0.02 and a target of 60. Further parts are ignored.
  if (parts.size() < 2) return false;
  std::optional<float> step = RV::Decimal(parts[0]);
  if (!step || *step <= 0) return false;
  PoliceCar_Gameconfigs::myfixedDeltaTime = *step;
  std::optional<int> rate = RV::Integer(parts[1]);
  if (!rate || *rate <= 0) return false;
  PoliceCar_Gameconfigs::mytargetFrameRate = *rate;
  return true;
}

bool WaitRateOff(std::string_view v) {
  if (v.empty()) return false;
  // Lowercased first, so "No" and "FALSE" also match. The words are searched for anywhere in the
  // text, and a text with neither leaves the flag alone.
  std::string lower = RV::Lower(v);
  return lower.find("no") != std::string::npos || lower.find("false") != std::string::npos;
}

// Turns down a text containing lowercase "rew": "reward" does not load the interstitial, while
// "int" does.
bool ExitaLoads(std::string_view v) { return RV::Length(v) >= 2 && v.find("rew") == std::string_view::npos; }

bool VideoRect(std::string_view v) {
  std::optional<Vector2> size = RV::DecimalPair(v);
  if (!size) return false;
  ZVKVideoAdButton::VideoSizeFromYU = *size;
  return true;
}

// The size must match the number of rows, since missing ones would be filled with empty rows whose
// functions the reader still calls. Only the Addelay row has an after step: a delay of 30 sets
// LastAdShownTime to -30, as if an ad had been shown one full delay before time zero. It also runs
// when the remote delay was not used.
const std::array<RemoteRow, 30> kRows = {{
    {XmlToFirebaseRemote::RateInLvls, "AdManager.RatingPopInLevels", NonEmpty,
     [](std::string_view v) { return IntegerListInto(v, Ads().RatingPopInLevels); }, nullptr},
    {XmlToFirebaseRemote::ThanksInLvls, "ZVKContactUS.ThanksInLevels", NonEmpty,
     [](std::string_view v) { return IntegerListInto(v, ZVKContactUS::ThanksInLevels); }, nullptr},
    {XmlToFirebaseRemote::videoExitButton, "ExitPopUp.needNoVideo", AtLeast<3>,
     [](std::string_view) { return SetTrue(ExitPopUp::needNoVideo); }, nullptr},
    {XmlToFirebaseRemote::fixedFrameUpdate, "PoliceCar_Gameconfigs.myfixedDeltaTime/mytargetFrameRate", NonEmpty,
     FixedFrameUpdate, nullptr},
    {XmlToFirebaseRemote::ShareInLvls, "AdManager.SharingPopInLevels", NonEmpty,
     [](std::string_view v) { return IntegerListInto(v, Ads().SharingPopInLevels); }, nullptr},
    {XmlToFirebaseRemote::RateCoins, "AdManager.RateCoins", NonEmpty,
     [](std::string_view v) { return IntegerInto(v, Ads().RateCoins); }, nullptr},
    {XmlToFirebaseRemote::ShareCoins, "AdManager.ShareCoins", NonEmpty,
     [](std::string_view v) { return IntegerInto(v, Ads().ShareCoins); }, nullptr},
    {XmlToFirebaseRemote::RotationType, "AdManager.NormalAdsRotationType", NonEmpty,
     [](std::string_view v) { return IntegerListInto(v, Ads().NormalAdsRotationType); }, nullptr},
    {XmlToFirebaseRemote::RotationRewardType, "AdManager.RewardedVRotationType", NonEmpty,
     [](std::string_view v) { return IntegerListInto(v, Ads().RewardedVRotationType); }, nullptr},
    {XmlToFirebaseRemote::RateDesc, "AdManager.RateDesc", NonEmpty,
     [](std::string_view v) { return TextInto(v, Ads().RateDesc); }, nullptr},
    {XmlToFirebaseRemote::ShareDesc, "AdManager.ShareDesc", NonEmpty,
     [](std::string_view v) { return TextInto(v, Ads().ShareDesc); }, nullptr},
    {XmlToFirebaseRemote::Addelay, "AdManager.AdDelay", AtLeast<2>,
     [](std::string_view v) { return IntegerInto(v, Ads().AdDelay); },
     [] { Ads().LastAdShownTime = -static_cast<float>(Ads().AdDelay); }},
    {XmlToFirebaseRemote::urlFB, "AdManager.ShareUrl", NonEmpty,
     [](std::string_view v) { return TextInto(v, Ads().ShareUrl); }, nullptr},
    {XmlToFirebaseRemote::AdInpages, "AdManager.AdInPages", NonEmpty,
     [](std::string_view v) { return IntegerListInto(v, Ads().AdInPages); }, nullptr},
    {XmlToFirebaseRemote::exita, "AdController.LoadIronSourceInterstitial", ExitaLoads,
     [](std::string_view) {
       // This row starts an action instead of storing a value; the text only decides whether it
       // happens.
       AdController::instance->LoadIronSourceInterstitial();
       return true;
     },
     nullptr},
    {XmlToFirebaseRemote::ingameexita, "Firebase_Manager_kx.needAdOnIngameExit", Always,
     [](std::string_view v) { return TextInto(v, Firebase_Manager_kx::needAdOnIngameExit); }, nullptr},
    {XmlToFirebaseRemote::linkto, "ZVK_VideoAd_kx.ZVKVideoAdClickLink", Always,
     [](std::string_view v) { return TextInto(v, ZVK_VideoAd_kx::ZVKVideoAdClickLink); }, nullptr},
    {XmlToFirebaseRemote::videoYURect, "ZVKVideoAdButton.VideoSizeFromYU", AtLeast<4>, VideoRect, nullptr},
    {XmlToFirebaseRemote::fexit, "Firebase_Manager_kx.fullyExitLink", Always,
     [](std::string_view v) { return TextInto(v, Firebase_Manager_kx::fullyExitLink); }, nullptr},
    {XmlToFirebaseRemote::fexit2, "Firebase_Manager_kx.fullyExitLink2", Always,
     [](std::string_view v) { return TextInto(v, Firebase_Manager_kx::fullyExitLink2); }, nullptr},
    {XmlToFirebaseRemote::exitmessage, "Firebase_Manager_kx.exitmessage", Always,
     [](std::string_view v) { return TextInto(v, Firebase_Manager_kx::exitmessage); }, nullptr},
    {XmlToFirebaseRemote::fexitAd, "Firebase_Manager_kx.fullyExitAd", AtLeast<4>,
     [](std::string_view) { return SetTrue(Firebase_Manager_kx::fullyExitAd); }, nullptr},
    {XmlToFirebaseRemote::onEPageShownAd, "Firebase_Manager_kx.onExitpageShownAd", AtLeast<4>,
     [](std::string_view) { return SetTrue(Firebase_Manager_kx::onExitpageShownAd); }, nullptr},
    {XmlToFirebaseRemote::needUpgradeCarWatchVideo, "Firebase_Manager_kx.needUpgradeCarWatch", AtLeast<4>,
     [](std::string_view) { return SetTrue(Firebase_Manager_kx::needUpgradeCarWatch); }, nullptr},
    {XmlToFirebaseRemote::needtoWaitRate, "Firebase_Manager_kx.NeedtoWaitRate", WaitRateOff,
     [](std::string_view) {
       // Only ever clears the flag, which starts as true and is set back by ResetForLaunch.
       Firebase_Manager_kx::NeedtoWaitRate = false;
       return true;
     },
     nullptr},
    {XmlToFirebaseRemote::ZvkVInThisPage, "Firebase_Manager_kx.zvkVinThisLevels", AtLeast<2>,
     [](std::string_view v) {
       // Replaces the whole list. There is no parse failure to report, so the row counts as
       // applied whenever its text is long enough.
       Firebase_Manager_kx::zvkVinThisLevels = RV::TextList(v);
       return true;
     },
     nullptr},
    {XmlToFirebaseRemote::XMLServerLink, "AiCars_Manager_kx.xmlServerLink", NonEmpty,
     [](std::string_view v) { return TextInto(v, awaited::AiCars_Manager_kx::xmlServerLink); }, nullptr},
    {XmlToFirebaseRemote::VForNextLevel, "PreLevelFail.requiredVideosToLC", NonEmpty,
     [](std::string_view v) { return IntegerInto(v, awaited::PreLevelFail::requiredVideosToLC); }, nullptr},
    {XmlToFirebaseRemote::showLockLvs, "Level_selection_UI.needToShowLockedFirst", NonEmpty,
     [](std::string_view) { return SetTrue(Level_selection_UI::needToShowLockedFirst); }, nullptr},
    {XmlToFirebaseRemote::showLockCars, "CarSelection_Mini_kx.showLockedCarsFirst", NonEmpty,
     [](std::string_view) { return SetTrue(CarSelection_Mini_kx::showLockedCarsFirst); }, nullptr},
}};

}  // namespace

// The span points into a constant with static lifetime, so callers may keep it. Its order is the
// order in which the rows are applied.
std::span<const RemoteRow> RemoteRowTable() { return kRows; }

}  // namespace pc
