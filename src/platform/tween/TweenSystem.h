#pragma once
// Runs the tweens: a pool of cells (no allocation once warmed up), the live
// list in start order, and an index from object to its tweens for the
// per-object questions. Engine-owned: Engine::current().System<TweenSystem>().

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/tween/Tween.h"

namespace pc {

class TweenSystem final : public EngineSystem {
 public:
  TweenSystem();
  ~TweenSystem() override;

  void Update() override;
  // One pass on the given scaled delta time (Update uses Time::deltaTime()).
  void Advance(float dt);

  TweenHandle Start(const TweenRequest& request);
  bool Running(TweenHandle handle) const;
  void Stop(TweenHandle handle);
  void Stop(const GameObject* go);
  bool IsTweening(const GameObject* go) const;
  int Count(const GameObject* go) const;
  // Tweens waiting or running.
  int count() const { return m_liveCount; }
  // Cells made so far (the pool's high-water mark).
  size_t capacity() const { return m_chunks.size() * kChunk; }
  // Makes room for n tweens at once, so that starting them allocates nothing.
  void Reserve(size_t n);

 private:
  enum class State : uint8_t { Free, Waiting, Running, Finishing, Dead };
  enum class Property : uint8_t { None, Position, Scale, Rotation };
  static constexpr uint32_t kNone = 0xffffffffu;
  static constexpr size_t kChunk = 256;
  static constexpr size_t kPathRoom = 8;

  struct Cell {
    std::shared_ptr<Object::Cell> target;  // held here: a destroyed object drops the tween
    std::shared_ptr<Object::Cell> updateTarget;
    std::shared_ptr<Object::Cell> completeTarget;
    std::function<void(float)> updateFloat;
    std::function<void(Vector3)> updateVector;
    std::function<void()> complete;
    std::vector<Vector3> path;  // keeps its capacity across reuse
    Vector3 given{};
    Vector3 givenFrom{};
    Vector3 start{};
    Vector3 end{};
    double elapsed = 0;
    double delayLeft = 0;
    uint64_t id = 0;
    float time = 1;
    float delay = 0;
    uint32_t prevOnObject = kNone;
    uint32_t nextOnObject = kNone;
    uint16_t updateName = 0;
    uint16_t completeName = 0;
    TweenKind kind = TweenKind::MoveTo;
    Property property = Property::None;
    State state = State::Free;
    Ease ease = Ease::easeOutExpo;
    LoopType loop = LoopType::none;
    uint8_t axes = 0;
    bool local = false;
    bool backwards = false;  // on a ping-pong's return leg
    bool typed = false;      // has a typed callback or a path: never equal to another request
  };

  // Open addressing, linear probing: object cell -> first tween of that object.
  class ObjectIndex {
   public:
    uint32_t Find(const Object::Cell* key) const;
    void Set(const Object::Cell* key, uint32_t head);
    void Erase(const Object::Cell* key);
    void Reserve(size_t n);

   private:
    struct Slot {
      const Object::Cell* key = nullptr;
      uint32_t head = kNone;
    };
    size_t Home(const Object::Cell* key) const;
    std::vector<Slot> m_slots;
    size_t m_used = 0;
  };

  Cell& At(uint32_t index) { return (*m_chunks[index / kChunk])[index % kChunk]; }
  const Cell& At(uint32_t index) const { return (*m_chunks[index / kChunk])[index % kChunk]; }
  uint32_t Allocate();
  uint16_t Intern(std::string_view name);
  uint32_t FindEqual(const TweenRequest& r) const;
  void Link(uint32_t index);
  void Unlink(uint32_t index);
  void Kill(uint32_t index);
  void Compact();

  void Step(uint32_t index, float dt);
  void Begin(uint32_t index, GameObject* go);
  void TakeOver(uint32_t index, GameObject* go);
  // `dt` is the frame that ends the leg; a loop counts it toward its next leg.
  void EndLeg(uint32_t index, GameObject* go, float dt);
  Vector3 Read(const Cell& c, GameObject& go) const;
  void Write(const Cell& c, GameObject& go, Vector3 v, uint8_t axes) const;
  Vector3 Sample(Cell& c, float progress) const;
  Vector3 Final(const Cell& c, bool legEnd) const;
  void SendUpdate(uint32_t index, GameObject* go, Vector3 v);
  void SendComplete(uint32_t index, GameObject* go);

  std::vector<std::unique_ptr<std::array<Cell, kChunk>>> m_chunks;
  std::vector<uint32_t> m_free;
  std::vector<uint32_t> m_active;  // start order; dead cells leave at the end of a pass
  ObjectIndex m_index;
  std::deque<std::string> m_names{""};  // stable while a message is being sent
  int m_liveCount = 0;
  bool m_needsCompact = false;
};

}  // namespace pc
