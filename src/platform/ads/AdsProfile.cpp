/*
 * Turns JSON text into an AdsProfile, or into an error message that names the source and the
 * setting at fault. Every way of loading ends in ParseProfile, which starts from the default
 * profile and lets the readers overwrite just the keys that are present. The helpers take a value
 * together with its dotted path and call Fail on bad input; the exception climbs to ParseProfile,
 * which drops the half-filled profile and returns the message. Unknown keys are errors too, so a
 * misspelt setting cannot quietly keep its default.
 */
#include "platform/ads/AdsProfile.h"

#include "platform/engine/JsonInput.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace pc {
namespace {

using nlohmann::json;

// Thrown inside the parser only; Parse turns it into the returned error.
struct ProfileError {
  std::string message;
};

// Never returns, which lets a caller such as Fill end on it without a return value.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw ProfileError{path + ": " + what};
}

// Cuts long values to 40 bytes, 37 of text and three dots, so a whole object in the wrong place
// does not flood the message.
std::string Shown(const json& value) {
  std::string text = JsonToText(value);
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

// An empty path stands for the root, whose keys are named without a leading dot; deeper ones read
// like mediation.rewarded.fill.
std::string Join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

void CheckKeys(const json& object, const std::string& path, std::initializer_list<const char*> allowed) {
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    // Gathered in the same pass as the search, so the error can list every accepted name.
    std::string list;
    for (const char* name : allowed) {
      if (key == name) known = true;
      list += list.empty() ? "" : ", ";
      list += name;
    }
    if (!known) Fail(Join(path, key), "unknown setting (expected one of: " + list + ")");
  }
}

const json& Object(const json& value, const std::string& path) {
  if (!value.is_object()) Fail(path, "expected an object, got " + Shown(value));
  return value;
}

// allowZero separates times that may be instant, such as loadTime and skipAfter, from those that
// must last, such as showDuration and retryAfter.
double Seconds(const json& value, const std::string& path, bool allowZero) {
  if (!value.is_number() || !std::isfinite(value.get<double>())) {
    Fail(path, "expected a number of seconds, got " + Shown(value));
  }
  const double s = value.get<double>();
  if (s < 0 || (!allowZero && s == 0)) {
    Fail(path, std::string("expected seconds ") + (allowZero ? ">= 0" : "> 0") + ", got " + Shown(value));
  }
  return s;
}

bool Flag(const json& value, const std::string& path) {
  if (!value.is_boolean()) Fail(path, "expected true or false, got " + Shown(value));
  return value.get<bool>();
}

std::string Text(const json& value, const std::string& path) {
  if (!value.is_string()) Fail(path, "expected a text, got " + Shown(value));
  return value.get<std::string>();
}

std::string PlacementId(const json& value, const std::string& path) {
  std::string id = Text(value, path);
  if (id.empty() || id.size() > 64) Fail(path, "expected a placement id of 1 to 64 characters");
  // Read as unsigned char because isalnum is undefined for negative values, which bytes outside
  // ASCII can be in a plain char.
  for (unsigned char c : id) {
    if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') {
      Fail(path, "a placement id holds letters, digits, '_', '-' and '.' only, got " + Shown(value));
    }
  }
  return id;
}

// A number stays a Chance rule even at 0 or 1, so each load still takes a draw from the random
// generator, which "ready" and "empty" do not. Other words and numbers out of range share the Fail
// at the end.
FillRule Fill(const json& value, const std::string& path) {
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (text == "ready") return FillRule::Ready();
    if (text == "empty") return FillRule::Empty();
  } else if (value.is_number()) {
    const double p = value.get<double>();
    if (std::isfinite(p) && p >= 0 && p <= 1) return FillRule::Chance(p);
  }
  Fail(path, "expected \"ready\", \"empty\" or a fill probability from 0 to 1, got " + Shown(value));
}

// A single word gives that outcome the whole weight. An object gives relative weights that need
// not add up to 1: finished 3 and skipped 1 means that about three shows in four are watched to
// the end.
OutcomeWeights Outcome(const json& value, const std::string& path) {
  if (value.is_string()) {
    if (auto outcome = ParseAdOutcome(value.get<std::string>())) return OutcomeWeights::Always(*outcome);
    Fail(path, "expected \"finished\", \"skipped\" or \"failed\", got " + Shown(value));
  }
  if (!value.is_object()) {
    Fail(path, "expected an outcome or an object of outcome weights, got " + Shown(value));
  }
  CheckKeys(value, path, {"finished", "skipped", "failed"});
  // Starts from zeros instead of the struct's default of finished 1, so a weight left out counts
  // as nothing: an object holding just skipped 1 gives finished no share.
  OutcomeWeights w{0, 0, 0};
  auto weight = [&](const char* key, double& out) {
    if (!value.contains(key)) return;
    const json& v = value.at(key);
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0) {
      Fail(Join(path, key), "expected a weight >= 0, got " + Shown(v));
    }
    out = v.get<double>();
  };
  weight("finished", w.finished);
  weight("skipped", w.skipped);
  weight("failed", w.failed);
  // The weights are later used as the range of a random draw, which needs a positive width.
  if (w.finished + w.skipped + w.failed <= 0) Fail(path, "at least one outcome weight must be above 0");
  return w;
}

// Ignores case, so "rewardedVideo" and "MyReward" both count.
bool ContainsReward(const std::string& id) {
  std::string lower;
  for (unsigned char c : id) lower += static_cast<char>(std::tolower(c));
  return lower.find("reward") != std::string::npos;
}

// Expects out to hold defaults already and changes only what the JSON names. The accepted keys
// depend on network and placement, so a setting that has no effect there, such as clicked on a
// rewarded video, is an error.
void ReadPlacement(const json& value, const std::string& path, AdNetwork network, AdPlacement placement,
                   PlacementProfile& out) {
  Object(value, path);
  const bool mediation = network == AdNetwork::Mediation;
  if (mediation && placement == AdPlacement::Interstitial) {
    CheckKeys(value, path,
              {"fill", "loadTime", "showDuration", "skipAfter", "outcome", "duplicateClose", "clicked"});
  } else if (mediation) {
    CheckKeys(value, path,
              {"fill", "loadTime", "showDuration", "skipAfter", "outcome", "duplicateClose", "placementId",
               "rewardOrder", "rewardName", "rewardAmount"});
  } else {
    CheckKeys(value, path,
              {"fill", "loadTime", "showDuration", "skipAfter", "outcome", "duplicateClose", "placementId"});
  }

  if (value.contains("fill")) out.fill = Fill(value.at("fill"), Join(path, "fill"));
  if (value.contains("loadTime")) out.loadTime = Seconds(value.at("loadTime"), Join(path, "loadTime"), true);
  // Has to be read before skipAfter, which is checked against it.
  if (value.contains("showDuration")) {
    out.showDuration = Seconds(value.at("showDuration"), Join(path, "showDuration"), false);
  }
  if (value.contains("skipAfter")) {
    out.skipAfter = Seconds(value.at("skipAfter"), Join(path, "skipAfter"), true);
    if (out.skipAfter > out.showDuration) {
      Fail(Join(path, "skipAfter"), "a skip cannot come after the end of the ad (showDuration " +
                                        Shown(json(out.showDuration)) + ")");
    }
  } else {
    // A default skip time can outlast a shortened ad. It is clamped, not refused, because the
    // profile did not ask for it: an interstitial with showDuration 2 gets its default skipAfter
    // of 3 lowered to 2.
    out.skipAfter = std::min(out.skipAfter, out.showDuration);
  }
  if (value.contains("outcome")) out.outcome = Outcome(value.at("outcome"), Join(path, "outcome"));
  if (value.contains("duplicateClose")) {
    out.duplicateClose = Flag(value.at("duplicateClose"), Join(path, "duplicateClose"));
  }
  if (value.contains("clicked")) out.clicked = Flag(value.at("clicked"), Join(path, "clicked"));
  if (value.contains("placementId")) out.placementId = PlacementId(value.at("placementId"), Join(path, "placementId"));
  if (value.contains("rewardOrder")) {
    const std::string p = Join(path, "rewardOrder");
    const std::string text = Text(value.at("rewardOrder"), p);
    auto order = ParseRewardOrder(text);
    if (!order) Fail(p, "expected \"before-close\", \"after-close\", \"missing\" or \"twice\", got " + Shown(text));
    out.rewardOrder = *order;
  }
  if (value.contains("rewardName")) out.rewardName = Text(value.at("rewardName"), Join(path, "rewardName"));
  if (value.contains("rewardAmount")) {
    const json& v = value.at("rewardAmount");
    // Checked as 64 bits before the narrowing to int, so a large number cannot wrap into the
    // range. An unsigned value beyond int64_t turns negative here and is refused as well.
    if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 1000000) {
      Fail(Join(path, "rewardAmount"), "expected a whole number from 0 to 1000000, got " + Shown(v));
    }
    out.rewardAmount = v.get<int>();
  }
}

void ReadNetwork(const json& value, const std::string& path, AdNetwork network, NetworkProfile& out) {
  Object(value, path);
  CheckKeys(value, path, {"interstitial", "rewarded", "retryAfter"});
  if (value.contains("interstitial")) {
    ReadPlacement(value.at("interstitial"), Join(path, "interstitial"), network, AdPlacement::Interstitial,
                  out.interstitial);
  }
  if (value.contains("rewarded")) {
    ReadPlacement(value.at("rewarded"), Join(path, "rewarded"), network, AdPlacement::Rewarded, out.rewarded);
  }
  if (value.contains("retryAfter")) out.retryAfter = Seconds(value.at("retryAfter"), Join(path, "retryAfter"), false);
  // Checked after both placements are read, since a profile may set one id and keep the default of
  // the other.
  if (network == AdNetwork::Second) {
    // The game tells the two placements apart by "reward" in the id.
    if (ContainsReward(out.interstitial.placementId)) {
      Fail(Join(path, "interstitial.placementId"),
           "\"" + out.interstitial.placementId + "\" contains \"reward\", so it would be taken for the rewarded placement");
    }
    if (!ContainsReward(out.rewarded.placementId)) {
      Fail(Join(path, "rewarded.placementId"),
           "\"" + out.rewarded.placementId + "\" lacks \"reward\", so it would be taken for the interstitial placement");
    }
  }
}

}  // namespace

OutcomeWeights OutcomeWeights::Always(AdOutcome outcome) {
  return {outcome == AdOutcome::Finished ? 1.0 : 0.0, outcome == AdOutcome::Skipped ? 1.0 : 0.0,
          outcome == AdOutcome::Failed ? 1.0 : 0.0};
}

// Each comparison adds 0 or 1. With exactly one positive weight the outcome is certain, so
// TakeOutcome needs no random draw: weights 0, 5, 0 give Skipped.
std::optional<AdOutcome> OutcomeWeights::Fixed() const {
  const int nonZero = (finished > 0) + (skipped > 0) + (failed > 0);
  if (nonZero != 1) return std::nullopt;
  if (finished > 0) return AdOutcome::Finished;
  return skipped > 0 ? AdOutcome::Skipped : AdOutcome::Failed;
}

// What is not set here comes from the member initialisers: fill is Ready, the outcome is finished
// and the seed is 1. The ids of the second network already meet the "reward" rule that ReadNetwork
// checks.
AdsProfile AdsProfile::Default() {
  AdsProfile p;
  p.mediation.interstitial.loadTime = 2.0;
  p.mediation.interstitial.showDuration = 5.0;
  p.mediation.interstitial.skipAfter = 3.0;

  p.mediation.rewarded.loadTime = 3.0;
  p.mediation.rewarded.showDuration = 15.0;
  p.mediation.rewarded.skipAfter = 5.0;
  p.mediation.rewarded.placementId = "DefaultRewardedVideo";
  p.mediation.rewarded.rewardName = "Virtual Item";
  p.mediation.rewarded.rewardAmount = 1;

  p.second.interstitial.loadTime = 2.0;
  p.second.interstitial.showDuration = 5.0;
  p.second.interstitial.skipAfter = 3.0;
  p.second.interstitial.placementId = "video";

  p.second.rewarded.loadTime = 3.0;
  p.second.rewarded.showDuration = 15.0;
  p.second.rewarded.skipAfter = 5.0;
  p.second.rewarded.placementId = "rewardedVideo";
  return p;
}

namespace {

// The fallback name holds until the text gives one. where goes in front of every error.
AdsProfileResult ParseProfile(std::string_view text, const std::string& where, const std::string& fallbackName) {
  json root;
  std::string error;
  if (!ParseJsonInput(text, root, &error)) return {std::nullopt, where + ": " + error};
  try {
    AdsProfile p = AdsProfile::Default();
    p.name = fallbackName;
    Object(root, "profile");
    CheckKeys(root, "", {"name", "description", "seed", "mediation", "second"});
    if (root.contains("name")) p.name = Text(root.at("name"), "name");
    // Only its type is checked; the profile has no field for it.
    if (root.contains("description")) Text(root.at("description"), "description");
    if (root.contains("seed")) {
      const json& seed = root.at("seed");
      // The JSON library keeps non-negative whole numbers as unsigned, so both -1 and 2.0 are
      // refused.
      if (!seed.is_number_unsigned()) Fail("seed", "expected a whole number >= 0, got " + Shown(seed));
      p.seed = seed.get<uint64_t>();
    }
    if (root.contains("mediation")) ReadNetwork(root.at("mediation"), "mediation", AdNetwork::Mediation, p.mediation);
    if (root.contains("second")) ReadNetwork(root.at("second"), "second", AdNetwork::Second, p.second);
    if (p.second.interstitial.placementId == p.second.rewarded.placementId) {
      Fail("second", "the two placements need different ids");
    }
    return {std::move(p), ""};
  } catch (const ProfileError& e) {
    // Both kinds of exception end here as a result without a profile, so callers have just the
    // returned error to look at.
    return {std::nullopt, where + ": " + e.message};
  } catch (const json::exception& e) {
    return {std::nullopt, where + ": " + e.what()};
  }
}

}  // namespace

// The source serves twice, as the prefix of errors and as the name of a profile that has none.
AdsProfileResult AdsProfile::Parse(std::string_view text, std::string_view source) {
  return ParseProfile(text, std::string(source), std::string(source));
}

AdsProfileResult AdsProfile::LoadFile(const std::filesystem::path& path) {
  constexpr std::uintmax_t kMaxBytes = 1 << 20;
  const std::string where = path.string();
  std::error_code ec;
  // Looked up before opening, so an oversized file is never read into memory. The error_code form
  // reports a missing file as a result instead of throwing.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return {std::nullopt, where + ": cannot read the ads profile (" + ec.message() + ")"};
  if (size > kMaxBytes) return {std::nullopt, where + ": an ads profile is at most 1 MiB"};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {std::nullopt, where + ": cannot open the ads profile"};
  std::ostringstream text;
  text << in.rdbuf();
  // A file flaky.json without a name setting becomes the profile "flaky".
  return ParseProfile(text.str(), where, path.stem().string());
}

AdsProfileResult AdsProfile::LoadNamed(const std::filesystem::path& contentDir, std::string_view name) {
  // Dots and slashes are not plain, so the path built below stays inside the ads folder; "../x" is
  // turned away here.
  bool plain = !name.empty() && name.size() <= 64;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '_' && c != '-') plain = false;
  }
  if (!plain) {
    return {std::nullopt, "ads profile name \"" + std::string(name) +
                              "\" is not a plain name (letters, digits, '-' and '_')"};
  }
  return LoadFile(contentDir / "ads" / (std::string(name) + ".json"));
}

}  // namespace pc
