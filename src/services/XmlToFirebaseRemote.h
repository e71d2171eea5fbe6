/*
 * Holds compile-time strings and nothing else, so there is no state and no instance is needed. The
 * text on the right is the key itself and often differs from the constant's name: a constant can
 * be renamed within the code, but its string has to stay equal to the key the back end uses.
 */
#pragma once
// The remote-configuration key names, one constant per key.

namespace pc {

// Static constexpr members are implicitly inline, so many sources can include this header without
// a separate definition.
struct XmlToFirebaseRemote {
  static constexpr const char* RateInLvls = "rinlevels";
  static constexpr const char* ThanksInLvls = "tinlevels";
  static constexpr const char* videoExitButton = "vExitBtn";
  static constexpr const char* fixedFrameUpdate = "fixedFrameUpdate";
  static constexpr const char* ShareInLvls = "sinlevels";
  static constexpr const char* RateCoins = "rcoins";
  static constexpr const char* ShareCoins = "scoins";
  // This key and the next begin with a capital, unlike "rcoins" or "scoins"; an exact text
  // comparison depends on that.
  static constexpr const char* RotationType = "RotationType";
  static constexpr const char* RotationRewardType = "RotationRewardType";
  static constexpr const char* RateDesc = "rtdehtml";
  static constexpr const char* ShareDesc = "shde";
  static constexpr const char* Addelay = "Addelay";
  static constexpr const char* urlFB = "urlFB";
  static constexpr const char* AdInpages = "Ainpages";
  static constexpr const char* exita = "exita";
  static constexpr const char* ingameexita = "ingexita";
  static constexpr const char* linkto = "linkto";
  static constexpr const char* videoYURect = "YURect";
  // "fexit" is also the beginning of "fexit2" and "fexitAd", so keys have to be compared whole,
  // not by prefix.
  static constexpr const char* fexit = "fexit";
  static constexpr const char* fexit2 = "fexit2";
  static constexpr const char* exitmessage = "exitmessage";
  static constexpr const char* fexitAd = "fexitAd";
  static constexpr const char* onEPageShownAd = "onEPageShownAd";
  static constexpr const char* needUpgradeCarWatchVideo = "needUpgradeCarWatchVideo";
  static constexpr const char* needtoWaitRate = "needtoWaitRate";
  static constexpr const char* ZvkVInThisPage = "ZvkVInThisPage";
  static constexpr const char* XMLServerLink = "xmlServerLink";
  static constexpr const char* VForNextLevel = "VForNextLevel";
  static constexpr const char* showLockLvs = "showLockLvs";
  static constexpr const char* showLockCars = "showLockCars";

  // Named by the back end, read by nothing in this game.
  static constexpr const char* lcaddelay = "lcaddelay";
  static constexpr const char* lfaddelay = "lfaddelay";
  static constexpr const char* prelfdelay = "prelfdelay";
  static constexpr const char* upldelay = "upldelay";
  // The string stops at "OnE" although the constant's name runs on to "OnExit".
  static constexpr const char* AdmobIsImpOnExit = "AdmobIsImpOnE";
  static constexpr const char* videoYULink = "YULink";
  static constexpr const char* videoLink = "videoLink";
  static constexpr const char* directLevel = "directLevel";
  // Name and string differ in wording and spelling, so use the constant instead of retyping the
  // key.
  static constexpr const char* ingameWentMaxTrials = "ingameMaxTrails";
};

}  // namespace pc
