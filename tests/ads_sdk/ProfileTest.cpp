/*
 * Checks how JSON text becomes an AdsProfile and how bad input is refused. Parse takes text,
 * LoadFile a path and LoadNamed a plain name inside a content directory; each returns a result
 * that tests true with a profile or false with an error message. Good input is compared setting by
 * setting or against the built-in profile, while a table of bad input checks that the message
 * names the source and the fault. Some tests read the profile files in the source tree, so editing
 * those files can require a change here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "platform/ads/AdsProfile.h"

namespace pc {
namespace {

// PC_SOURCE_DIR has to be a string supplied by the build; starting from it makes the tests
// independent of the working directory.
std::filesystem::path ContentDir() { return std::filesystem::path(PC_SOURCE_DIR) / "content"; }

TEST(AdsProfileFiles, ShippedProfilesLoad) {
  for (const char* name : {"default", "no_fill", "flaky"}) {
    AdsProfileResult r = AdsProfile::LoadNamed(ContentDir(), name);
    // The profile is an optional that is dereferenced next, so a failed load must end the test
    // here and print its error.
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.profile->name, name);
  }
}

// Checks all four network and placement pairs for certain fill, a certain finish and a show that
// takes time, then pins a few single values.
TEST(AdsProfileFiles, DefaultFillsEverythingAndPlaysToTheEnd) {
  AdsProfileResult r = AdsProfile::LoadNamed(ContentDir(), "default");
  ASSERT_TRUE(r) << r.error;
  const AdsProfile& p = *r.profile;
  for (AdNetwork n : {AdNetwork::Mediation, AdNetwork::Second}) {
    for (AdPlacement pl : {AdPlacement::Interstitial, AdPlacement::Rewarded}) {
      SCOPED_TRACE(std::string(ToString(n)) + " " + ToString(pl));
      EXPECT_EQ(p.at(n).at(pl).fill, FillRule::Ready());
      // Fixed() holds a value when a single outcome is certain; the flaky profile in the next test
      // mixes outcomes and gets none.
      EXPECT_EQ(p.at(n).at(pl).outcome.Fixed(), AdOutcome::Finished);
      EXPECT_GT(p.at(n).at(pl).showDuration, 0);
    }
  }
  EXPECT_EQ(p.mediation.rewarded.rewardOrder, RewardOrder::BeforeClose);
  // These ids are the strings that Show takes on the second network.
  EXPECT_EQ(p.second.interstitial.placementId, "video");
  EXPECT_EQ(p.second.rewarded.placementId, "rewardedVideo");
  EXPECT_DOUBLE_EQ(p.mediation.rewarded.showDuration, 15.0);
}

// Pins values stored in the two files, so a change to either of them has to be repeated here.
TEST(AdsProfileFiles, NoFillAndFlakyHoldWhatTheirNamesSay) {
  AdsProfileResult noFill = AdsProfile::LoadNamed(ContentDir(), "no_fill");
  ASSERT_TRUE(noFill) << noFill.error;
  EXPECT_EQ(noFill.profile->mediation.rewarded.fill, FillRule::Empty());
  EXPECT_EQ(noFill.profile->second.interstitial.fill, FillRule::Empty());

  AdsProfileResult flaky = AdsProfile::LoadNamed(ContentDir(), "flaky");
  ASSERT_TRUE(flaky) << flaky.error;
  const AdsProfile& f = *flaky.profile;
  EXPECT_EQ(f.seed, 20240611u);
  EXPECT_EQ(f.mediation.rewarded.fill, FillRule::Chance(0.5));
  EXPECT_EQ(f.mediation.rewarded.rewardOrder, RewardOrder::AfterClose);
  EXPECT_FALSE(f.mediation.rewarded.outcome.Fixed().has_value());
  EXPECT_DOUBLE_EQ(f.mediation.rewarded.outcome.skipped, 0.2);
  EXPECT_TRUE(f.mediation.interstitial.clicked);
  EXPECT_TRUE(f.second.rewarded.duplicateClose);
  EXPECT_DOUBLE_EQ(f.second.retryAfter, 30.0);
}

// Comparing the whole profile shows that one nested setting leaves its neighbours and the other
// network as they were.
TEST(AdsProfileParse, OmittedSettingsKeepTheBuiltInValues) {
  AdsProfileResult r = AdsProfile::Parse(R"({"mediation": {"rewarded": {"loadTime": 0.5}}})");
  ASSERT_TRUE(r) << r.error;
  AdsProfile expected = AdsProfile::Default();
  // The name is the one other difference from Default(): with neither a name in the text nor a
  // source name passed in, Parse uses this one.
  expected.name = "ads profile";
  expected.mediation.rewarded.loadTime = 0.5;
  EXPECT_EQ(*r.profile, expected);
}

// Uses both forms that fill and outcome accept: fill as a chance or a word, outcome as a word or a
// set of weights.
TEST(AdsProfileParse, EverySettingIsRead) {
  AdsProfileResult r = AdsProfile::Parse(R"({
    "name": "custom", "seed": 99,
    "mediation": {
      "retryAfter": 4,
      "interstitial": {"fill": 0.25, "loadTime": 0, "showDuration": 8, "skipAfter": 2,
                       "outcome": "skipped", "clicked": true, "duplicateClose": true},
      "rewarded": {"fill": "empty", "rewardOrder": "twice", "placementId": "Bonus",
                   "rewardName": "Coins", "rewardAmount": 50,
                   "outcome": {"finished": 3, "failed": 1}}
    },
    "second": {"interstitial": {"placementId": "interstitialVideo"},
               "rewarded": {"placementId": "RewardVid", "outcome": "failed"}}
  })");
  ASSERT_TRUE(r) << r.error;
  const AdsProfile& p = *r.profile;
  EXPECT_EQ(p.name, "custom");
  EXPECT_EQ(p.seed, 99u);
  EXPECT_DOUBLE_EQ(p.mediation.retryAfter, 4);
  EXPECT_EQ(p.mediation.interstitial.fill, FillRule::Chance(0.25));
  // Zero is valid for a load time, while a show duration of zero is refused.
  EXPECT_DOUBLE_EQ(p.mediation.interstitial.loadTime, 0);
  EXPECT_DOUBLE_EQ(p.mediation.interstitial.showDuration, 8);
  EXPECT_DOUBLE_EQ(p.mediation.interstitial.skipAfter, 2);
  EXPECT_EQ(p.mediation.interstitial.outcome.Fixed(), AdOutcome::Skipped);
  EXPECT_TRUE(p.mediation.interstitial.clicked);
  EXPECT_TRUE(p.mediation.interstitial.duplicateClose);
  EXPECT_EQ(p.mediation.rewarded.fill, FillRule::Empty());
  EXPECT_EQ(p.mediation.rewarded.rewardOrder, RewardOrder::Twice);
  EXPECT_EQ(p.mediation.rewarded.placementId, "Bonus");
  EXPECT_EQ(p.mediation.rewarded.rewardName, "Coins");
  EXPECT_EQ(p.mediation.rewarded.rewardAmount, 50);
  // The weights stand in the order finished, skipped, failed. The omitted one becomes 0, so an ad
  // finishes three times in four and fails once in four.
  EXPECT_EQ(p.mediation.rewarded.outcome, (OutcomeWeights{3, 0, 1}));
  EXPECT_EQ(p.second.interstitial.placementId, "interstitialVideo");
  // On the second network the id must also suit its placement: "RewardVid" passes as rewarded,
  // while "bonus" is refused there. The mediation takes "Bonus" without complaint.
  EXPECT_EQ(p.second.rewarded.placementId, "RewardVid");
  EXPECT_EQ(p.second.rewarded.outcome.Fixed(), AdOutcome::Failed);
}

// The skip time comes out as 2, the length of the show. Without that limit, shortening a show
// could break the rule that a skip may not come after the end, which an explicit 5 s skip in a 4 s
// show does break.
TEST(AdsProfileParse, ShortShowWithoutSkipTimeSkipsNoLaterThanItsEnd) {
  AdsProfileResult r = AdsProfile::Parse(R"({"second": {"rewarded": {"showDuration": 2}}})");
  ASSERT_TRUE(r) << r.error;
  EXPECT_DOUBLE_EQ(r.profile->second.rewarded.skipAfter, 2);
}

// One refused input and the part of the message that identifies its fault.
struct BadProfile {
  const char* json;
  const char* error;  // a fragment the message must hold
};

// GoogleTest finds this through the argument's type, so it has to stay in the same namespace as
// BadProfile. It makes a failing case print its JSON.
void PrintTo(const BadProfile& c, std::ostream* os) { *os << c.json; }

class AdsProfileBad : public ::testing::TestWithParam<BadProfile> {};

// The second argument to Parse names the source, and the message must carry that name as well as
// the expected fragment.
TEST_P(AdsProfileBad, IsRefusedWithAClearMessage) {
  AdsProfileResult r = AdsProfile::Parse(GetParam().json, "bad.json");
  EXPECT_FALSE(r);
  // A refused input must not leave a partly filled profile behind.
  EXPECT_FALSE(r.profile.has_value());
  EXPECT_NE(r.error.find("bad.json"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find(GetParam().error), std::string::npos) << r.error;
}

// Covers broken syntax, unknown keys, wrong types, values out of range and settings put where they
// do not apply. Keys are case-sensitive, so "loadtime" is unknown. rewardOrder is accepted for the
// mediation's rewarded ad but refused for its interstitial and for the second network. Many
// fragments include the dotted path, such as mediation.rewarded.loadTime, which pins where the
// message points.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdsProfileBad,
    ::testing::Values(
        BadProfile{"{\"mediation\": ", "not valid JSON"},
        BadProfile{"", "not valid JSON"},
        BadProfile{"[1, 2]", "expected an object"},
        BadProfile{R"({"mediaton": {}})", "mediaton: unknown setting"},
        BadProfile{R"({"mediation": {"rewarded": {"loadtime": 1}}})", "mediation.rewarded.loadtime: unknown setting"},
        BadProfile{R"({"mediation": {"rewarded": {"loadTime": "3"}}})", "mediation.rewarded.loadTime: expected a number"},
        BadProfile{R"({"mediation": {"rewarded": {"loadTime": -1}}})", "expected seconds >= 0"},
        BadProfile{R"({"second": {"rewarded": {"showDuration": 0}}})", "second.rewarded.showDuration: expected seconds > 0"},
        BadProfile{R"({"second": {"rewarded": {"showDuration": 4, "skipAfter": 5}}})", "skipAfter: a skip cannot come after"},
        BadProfile{R"({"mediation": {"interstitial": {"fill": 1.5}}})", "mediation.interstitial.fill: expected \"ready\""},
        BadProfile{R"({"mediation": {"interstitial": {"fill": "full"}}})", "fill: expected \"ready\""},
        BadProfile{R"({"mediation": {"interstitial": {"outcome": "closed"}}})", "outcome: expected \"finished\""},
        BadProfile{R"({"mediation": {"interstitial": {"outcome": {"finished": 0}}}})", "at least one outcome weight"},
        BadProfile{R"({"mediation": {"interstitial": {"outcome": {"finished": -1, "skipped": 2}}}})", "outcome.finished: expected a weight"},
        BadProfile{R"({"mediation": {"interstitial": {"outcome": {"won": 1}}}})", "outcome.won: unknown setting"},
        BadProfile{R"({"mediation": {"rewarded": {"rewardOrder": "late"}}})", "rewardOrder: expected \"before-close\""},
        BadProfile{R"({"second": {"rewarded": {"rewardOrder": "twice"}}})", "second.rewarded.rewardOrder: unknown setting"},
        BadProfile{R"({"mediation": {"interstitial": {"rewardOrder": "twice"}}})", "interstitial.rewardOrder: unknown setting"},
        BadProfile{R"({"second": {"interstitial": {"clicked": true}}})", "second.interstitial.clicked: unknown setting"},
        BadProfile{R"({"mediation": {"interstitial": {"clicked": "yes"}}})", "clicked: expected true or false"},
        BadProfile{R"({"mediation": {"rewarded": {"rewardAmount": 1.5}}})", "rewardAmount: expected a whole number"},
        BadProfile{R"({"seed": -3})", "seed: expected a whole number"},
        BadProfile{R"({"second": {"retryAfter": 0}})", "second.retryAfter: expected seconds > 0"},
        BadProfile{R"({"second": {"interstitial": {"placementId": ""}}})", "placementId: expected a placement id"},
        BadProfile{R"({"second": {"interstitial": {"placementId": "../x"}}})", "placementId: a placement id holds"},
        BadProfile{R"({"second": {"interstitial": {"placementId": "RewardPlus"}}})", "would be taken for the rewarded"},
        BadProfile{R"({"second": {"rewarded": {"placementId": "bonus"}}})", "would be taken for the interstitial"},
        BadProfile{R"({"mediation": {"rewarded": 5}})", "mediation.rewarded: expected an object"}));

TEST(AdsProfileLoad, MissingFileIsAnErrorNamingIt) {
  const auto path = std::filesystem::temp_directory_path() / "pc_ads_missing_profile.json";
  // Clears away a leftover file, so that the path is certain to be missing.
  std::filesystem::remove(path);
  AdsProfileResult r = AdsProfile::LoadFile(path);
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find(path.string()), std::string::npos) << r.error;
}

// LoadFile falls back to the file name without its extension, where Parse on bare text uses a
// general name.
TEST(AdsProfileLoad, FileNameIsTheNameWhenTheProfileGivesNone) {
  const auto path = std::filesystem::temp_directory_path() / "pc_ads_unnamed.json";
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before it is loaded.
  std::ofstream(path) << R"({"second": {"interstitial": {"fill": "empty"}}})";
  AdsProfileResult r = AdsProfile::LoadFile(path);
  // Comes before the ASSERT, which returns at once on failure and would leave the file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.profile->name, "pc_ads_unnamed");
  EXPECT_EQ(r.profile->second.interstitial.fill, FillRule::Empty());
}

// Separators, dots, blanks and an empty name are refused, while the underscore in "no_fill" is
// accepted. Even "default.json" fails, since the caller gives the name without its extension.
TEST(AdsProfileLoad, NamedProfileIsAPlainNameNeverAPath) {
  for (const char* name : {"../default", "ads/default", "", "default.json", "a b"}) {
    AdsProfileResult r = AdsProfile::LoadNamed(ContentDir(), name);
    EXPECT_FALSE(r) << name;
    // A missing file would fail too, so the message is checked to show that the name itself was
    // refused.
    EXPECT_NE(r.error.find("not a plain name"), std::string::npos) << r.error;
  }
}

}  // namespace
}  // namespace pc
