#pragma once
// The traffic cars of a ramp level: up to two cars that replay a recorded
// path, one recorded frame per rendered frame. The recordings are XML files
// downloaded while the level scene loads; their texts wait in statics that
// outlive the scene. A traffic car's solid colliders meet the player's car
// (its look decides what it meets), except while a car that appeared touching
// the player's car has not yet left it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "services/AwaitedFields.h"

namespace pc {

class AiCars_Manager_kx : public Behaviour {
 public:
  const char* typeName() const override { return "AiCars_Manager_kx"; }

  static inline Ref<AiCars_Manager_kx> mee;

  // Downloaded file texts; empty means not (yet) available.
  static inline std::string currentLV_Car1_XMLDATA;
  static inline std::string currentLV_Car2_XMLDATA;
  static inline int previousLevel = -1;
  // The folder the recordings come from (ends with "/"); the remote value replaces it.
  static inline std::string& xmlServerLink = awaited::AiCars_Manager_kx::xmlServerLink;
  static inline std::string mediaLinkText = ".xml?alt=media";

  // A recording larger than this is refused, downloaded or not.
  static constexpr size_t kMaxRecordingBytes = size_t{16} << 20;

  std::vector<Prefab> AICarsRefs;
  Ref<GameObject> AiCar1, AiCar2;
  bool AiCar1AreReady = false, AiCar2AreReady = false;
  std::vector<Vector3> allAiPoses1, allAiRots1, allAiPoses2, allAiRots2;
  int ai1Counter = 0, ai2Counter = 0;
  bool waitTillCar1XML = false, waitTillCar2XML = false;
  int TestingSelectedLevel = 1;
  std::string testingTrackData1, testingTrackData2;
  // The desktop editor's test mode uses the local recordings above.
  bool runningInEditor = false;

  struct Recording {
    std::vector<Vector3> positions;
    std::vector<Vector3> rotations;
  };
  // Locale-independent; an error names what is wrong and no recording is made.
  static std::optional<Recording> ParseRecording(std::string_view text, std::string& error);
  // "aicardata" + level + "c1"/"c2", or "c3"/"c4" when the level is played again.
  static std::pair<std::string, std::string> FileNamesFor(int level);
  // Each download started since supersedes those before it: an older reply is dropped.
  static uint64_t BeginDownloads();
  // Downloads one file into car `car`'s text, unless a later download began meanwhile.
  static Routine DownloadRecording(int car, std::string path, uint64_t generation);
  // Every static back to its first value, for a new launch in this process.
  static void ResetForLaunch();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void LoadAICarsData(const std::string& Car1Link, const std::string& car2Link);
  void prepareAICar1() { prepareAICar(1); }
  void prepareAICar2() { prepareAICar(2); }

 private:
  void prepareAICar(int car);
  void Step(Ref<GameObject>& node, bool& ready, const std::vector<Vector3>& poses,
            const std::vector<Quaternion>& turns, int& counter, bool& passing);
  // Each recorded frame's rotation made once, when the recording is read.
  std::vector<Quaternion> m_turns1, m_turns2;
  // The car appeared touching the player's car and passes through it until they are apart.
  bool m_passing1 = false, m_passing2 = false;

  static inline uint64_t s_generation = 0;
};

}  // namespace pc
