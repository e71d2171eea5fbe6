/*
 * Turns two XML texts into replayed traffic cars. A download fills a static text; Start, or Update
 * when the reply comes late, passes it to prepareAICar, which parses it, spawns the car and sets
 * its ready flag. Step then moves the car one frame for each Update and destroys it after the
 * last. The two cars share all of this code and differ only in the fields handed in. A generation
 * number shared by the downloads decides whether a reply may still be stored.
 */
#include "levels/AiCars_Manager_kx.h"

#include <charconv>
#include <cmath>

#include "ads/AdManager.h"
#include "foundation/GameEnum.h"
#include "levels/M_PlayerController.h"
#include "menus/Level_selection_UI.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Random.h"
#include "platform/engine/Trace.h"
#include "platform/net/WebRequests.h"
#include "platform/net/XmlDocument.h"
#include "platform/physics/Collider.h"

namespace pc {

namespace {

// The result is a view into the caller's text, so that text must outlive it. Text of nothing but
// white space gives an empty view, which ReadVector then refuses as a number.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Each solid collider of an object and of those below it; allocates nothing, as it runs every frame.
template <class F>
void ForEachSolid(const GameObject& go, const F& f) {
  // Only triggers are left out; a disabled collider is still visited. SetSolid depends on this to
  // find the colliders it switched off, and MayTouch to go on measuring a car that is passing
  // through.
  for (const auto& component : go.components()) {
    if (auto* c = dynamic_cast<Collider*>(component.get()); c && !c->isTrigger) f(*c);
  }
  for (Transform* child : go.transform().children()) ForEachSolid(*child->gameObject(), f);
}

// The sphere round a collider's bounds, in the world; a radius of 0 for a shape without bounds.
float Sphere(const Collider& c, Vector3& at) {
  // The centre is scaled, then turned, then moved, in the order the transform itself applies. Half
  // the diagonal of the scaled box is a radius that holds the box at any rotation: a size of (2,
  // 4, 4) at scale 1 has the diagonal 6 and so the radius 3.
  Vector3 mid, size;
  const Transform& t = c.transform();
  at = t.position();
  if (!c.LocalBounds(mid, size)) return 0;
  const Vector3 scale = t.lossyScale();
  at += t.rotation() * Vector3::Scale(mid, scale);
  return Vector3::Scale(size, scale).magnitude() / 2;
}

// Whether two objects' solid colliders may touch: the spheres round two of them meet.
bool MayTouch(const GameObject& a, const GameObject& b) {
  // The spheres are larger than the boxes inside them, so this may say true for cars that are
  // already slightly apart. For a passing car that merely delays the moment it turns solid. A
  // collider without bounds counts as a point at its object's position.
  bool touch = false;
  ForEachSolid(a, [&](const Collider& one) {
    Vector3 at;
    const float r = Sphere(one, at);
    ForEachSolid(b, [&](const Collider& other) {
      Vector3 there;
      const float s = Sphere(other, there);
      touch = touch || Vector3::Distance(at, there) < r + s;
    });
  });
  return touch;
}

// Triggers keep their state, as ForEachSolid passes them by.
void SetSolid(GameObject& car, bool solid) {
  ForEachSolid(car, [solid](Collider& c) { c.setEnabled(solid); });
}

// The first three comma-separated parts as finite numbers, "." as the decimal point.
bool ReadVector(std::string_view text, Vector3& out) {
  // The first two parts must each be followed by a comma, while the third ends at a comma or at
  // the end of the text. So "1,2" is refused and "1,2,3,9" reads as (1, 2, 3). On failure the
  // parts already read stay in the output, which the caller must then ignore.
  for (int i = 0; i < 3; ++i) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos && i < 2) return false;
    std::string_view part = Trim(text.substr(0, comma));
    // std::from_chars takes a minus sign but no plus sign, so a plus has to go first.
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    float v = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    // The end check refuses leftovers such as the "f" of "1.5f". The finite check is needed as
    // well, because std::from_chars accepts "inf" and "nan".
    if (ec != std::errc() || end != part.data() + part.size() || !std::isfinite(v)) return false;
    out[i] = v;
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return true;
}

// Each child node counts as one frame whatever its name, and the index in the error starts at 0.
// After a failure the output still holds the frames before the bad one; ParseRecording discards
// them with the whole recording.
bool ReadFrames(XmlNode list, std::vector<Vector3>& out, std::string_view what, std::string& error) {
  out.clear();
  out.reserve(list.childCount());
  size_t i = 0;
  for (XmlNode frame = list.firstChild(); frame; frame = frame.nextSibling(), ++i) {
    Vector3 v;
    if (!ReadVector(frame.text(), v)) {
      error = std::string(what) + " frame " + std::to_string(i) + " does not give three finite numbers";
      return false;
    }
    out.push_back(v);
  }
  return true;
}

// Any number but 1 means the second car. The reference is to the static text itself, so writing
// through it is what Update notices.
std::string& TextOf(int car) {
  return car == 1 ? AiCars_Manager_kx::currentLV_Car1_XMLDATA : AiCars_Manager_kx::currentLV_Car2_XMLDATA;
}

}  // namespace

std::optional<AiCars_Manager_kx::Recording> AiCars_Manager_kx::ParseRecording(std::string_view text,
                                                                            std::string& error) {
  // The size is tested before parsing, so an oversized text costs no parser time or memory. Texts
  // that did not come through DownloadRecording, such as the local test data, meet the limit here.
  if (text.size() > kMaxRecordingBytes) {
    error = "recording larger than " + std::to_string(kMaxRecordingBytes) + " bytes";
    return std::nullopt;
  }
  auto doc = XmlDocument::Parse(text, error);
  if (!doc) {
    error = "recording is not XML (" + error + ")";
    return std::nullopt;
  }
  XmlNode root = doc->root("allparent");
  if (!root) {
    error = "recording lacks \"allparent\"";
    return std::nullopt;
  }
  XmlNode pos = root.child("AllPOS"), rot = root.child("AllROT");
  if (!pos || !rot) {
    error = std::string("recording lacks \"") + (pos ? "AllROT" : "AllPOS") + "\"";
    return std::nullopt;
  }
  // Step uses one index for both lists, so they must be equally long. Two empty lists do pass;
  // prepareAICar then spawns nothing.
  if (pos.childCount() != rot.childCount()) {
    error = "AiCars Pos and Rots mismatch..!";
    return std::nullopt;
  }
  Recording r;
  if (!ReadFrames(pos, r.positions, "AllPOS", error) || !ReadFrames(rot, r.rotations, "AllROT", error)) {
    return std::nullopt;
  }
  return r;
}

// The answer depends on previousLevel at the time of the call. With previousLevel 3, level 3 gives
// "aicardata3c3" and "aicardata3c4", while level 4 gives "aicardata4c1" and "aicardata4c2".
std::pair<std::string, std::string> AiCars_Manager_kx::FileNamesFor(int level) {
  const std::string base = "aicardata" + std::to_string(level);
  if (level == previousLevel) return {base + "c3", base + "c4"};
  return {base + "c1", base + "c2"};
}

uint64_t AiCars_Manager_kx::BeginDownloads() { return ++s_generation; }

// The path is taken by value because the routine outlives the call that started it; a reference
// could dangle after the wait.
Routine AiCars_Manager_kx::DownloadRecording(int car, std::string path, uint64_t generation) {
  HttpOptions options;
  options.maxBodyBytes = kMaxRecordingBytes;
  const std::string url = xmlServerLink + path + mediaLinkText;
  HttpRequestHandle request = WebRequests::Get(url, options);
  co_await WaitForRequest(request);
  // This comes before the look at the result, so a superseded request neither stores its text nor
  // logs its failure as an error.
  if (generation != s_generation) {
    Debug::Log("AiCars: reply for " + path + " dropped, a later level asked for its own");
    co_return;
  }
  if (!request->ok()) {
    Debug::LogError("AiCars car " + std::to_string(car) + ": " + url + " failed: " + request->error());
    co_return;
  }
  // Reached only on success. After a failure the text stays as it was, and a car waiting on an
  // empty one goes on waiting.
  TextOf(car) = request->body();
}

void AiCars_Manager_kx::ResetForLaunch() {
  currentLV_Car1_XMLDATA.clear();
  currentLV_Car2_XMLDATA.clear();
  previousLevel = -1;
  mediaLinkText = ".xml?alt=media";
  ++s_generation;  // a download of the previous launch can never land in this one
}

void AiCars_Manager_kx::Awake() {
  mee = this;
  // A reference, so the test level assigned below is also written back to the level selection.
  int& selected = Level_selection_UI::SelectedLevelTemp;
  if (!AdManager::instance) {
    Debug::LogError("AiCars: no ad manager, the scene was started directly; testing level " +
                    std::to_string(TestingSelectedLevel));
    PrefsStore::SetInt(GameEnum::SelectedLevel, TestingSelectedLevel);
    selected = TestingSelectedLevel;
    auto [car1, car2] = FileNamesFor(selected);
    LoadAICarsData(car1, car2);
  }
  // This must follow FileNamesFor, which compares the level with the one before. Set earlier, it
  // would make every directly started level look like a replay.
  previousLevel = selected;
}

void AiCars_Manager_kx::LoadAICarsData(const std::string& Car1Link, const std::string& car2Link) {
  // Both downloads share one generation. With one each, the second would make the first car's
  // reply stale.
  const uint64_t generation = BeginDownloads();
  StartRoutine(DownloadRecording(1, Car1Link, generation));
  StartRoutine(DownloadRecording(2, car2Link, generation));
}

void AiCars_Manager_kx::Start() {
  // Local test data replaces a text only when both conditions hold, and an empty test field leaves
  // that text alone.
  if (!AdManager::instance && runningInEditor) {
    if (!testingTrackData1.empty()) currentLV_Car1_XMLDATA = testingTrackData1;
    if (!testingTrackData2.empty()) currentLV_Car2_XMLDATA = testingTrackData2;
  }
  if (!currentLV_Car1_XMLDATA.empty()) {
    prepareAICar1();
  } else {
    waitTillCar1XML = true;
  }
  if (!currentLV_Car2_XMLDATA.empty()) {
    prepareAICar2();
  } else {
    waitTillCar2XML = true;
  }
}

void AiCars_Manager_kx::prepareAICar(int car) {
  auto& poses = car == 1 ? allAiPoses1 : allAiPoses2;
  auto& rots = car == 1 ? allAiRots1 : allAiRots2;
  auto& turns = car == 1 ? m_turns1 : m_turns2;
  // The lists are emptied before parsing, so a bad recording leaves no frames of an earlier one
  // behind.
  poses.clear();
  rots.clear();
  turns.clear();
  std::string error;
  auto recording = ParseRecording(TextOf(car), error);
  if (!recording) {
    Debug::LogError("AiCars car " + std::to_string(car) + ": " + error);
    return;
  }
  poses = std::move(recording->positions);
  rots = std::move(recording->rotations);
  turns.reserve(rots.size());
  for (const Vector3& r : rots) turns.push_back(Quaternion::Euler(r));
  // With fewer than two looks or two frames no car is made. The ready flag stays unset, and Step
  // skips this car.
  if (AICarsRefs.size() < 2 || poses.size() < 2) return;
  const Prefab& look = AICarsRefs[static_cast<size_t>(Random::Range(0, static_cast<int>(AICarsRefs.size())))];
  GameObject* node = Instantiate(look, poses[0], Quaternion::Euler(rots[0]), transform().root());
  node->setName(car == 1 ? "AiCar1" : "AiCar2");
  (car == 1 ? AiCar1 : AiCar2) = node;
  (car == 1 ? AiCar1AreReady : AiCar2AreReady) = true;
  // A recording that starts where the player's car stands would throw it across the road:
  // the traffic car drives through it until they are apart.
  const M_PlayerController* player = M_PlayerController::max.get();
  // Measured once the car stands at its first recorded pose and before its colliders are switched
  // off.
  const bool inside = player && MayTouch(*node, *player->gameObject());
  (car == 1 ? m_passing1 : m_passing2) = inside;
  if (inside) SetSolid(*node, false);
  Trace::Record("traffic", {{"car", car}, {"frames", static_cast<int64_t>(poses.size())}, {"look", look.name()}});
}

void AiCars_Manager_kx::Step(Ref<GameObject>& node, bool& ready, const std::vector<Vector3>& poses,
                             const std::vector<Quaternion>& turns, int& counter, bool& passing) {
  if (!ready) return;
  GameObject* car = node.get();
  // The car may have been destroyed by something else; clearing the flag ends the replay for good.
  if (!car) {
    ready = false;
    return;
  }
  const auto i = static_cast<size_t>(counter);
  car->transform().setPosition(poses[i]);
  car->transform().setRotation(turns[i]);
  if (passing) {
    const M_PlayerController* player = M_PlayerController::max.get();
    // Tested after the move, so it judges this frame's pose. Without a player car there is nothing
    // to pass through, and the car turns solid at once.
    if (!player || !MayTouch(*car, *player->gameObject())) {
      passing = false;
      SetSolid(*car, true);
      Trace::Record("trafficSolid", {{"car", car == AiCar1.get() ? 1 : 2}, {"frame", static_cast<int64_t>(counter)}});
    }
  }
  // With 3 poses the counter goes 1, 2, 3, and the third call both sets the last pose and destroys
  // the car. Clearing the flag in the same step keeps the index from running past the lists.
  if (++counter >= static_cast<int>(poses.size())) {
    Destroy(car);
    ready = false;
  }
}

void AiCars_Manager_kx::Update() {
  if (waitTillCar1XML && !currentLV_Car1_XMLDATA.empty()) {
    // The flag is cleared before the attempt, so an unreadable recording is tried and logged once,
    // not every frame.
    waitTillCar1XML = false;
    prepareAICar1();
  }
  if (waitTillCar2XML && !currentLV_Car2_XMLDATA.empty()) {
    waitTillCar2XML = false;
    prepareAICar2();
  }
  Step(AiCar1, AiCar1AreReady, allAiPoses1, m_turns1, ai1Counter, m_passing1);
  Step(AiCar2, AiCar2AreReady, allAiPoses2, m_turns2, ai2Counter, m_passing2);
}

void AiCars_Manager_kx::OnDestroy() {
  // A newer instance may already have taken the static over, and its entry must survive this one's
  // end.
  if (mee == this) mee = nullptr;
}

}  // namespace pc
