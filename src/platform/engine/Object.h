#pragma once
// Base of everything the engine owns (objects and components), and Ref<T>,
// the weak handle game code keeps: it compares equal to null once its object
// has been destroyed, the way singletons' statics must.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace pc {

class Object {
 public:
  struct Cell {
    Object* object;
  };

  Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  const std::string& name() const { return m_name; }
  void setName(std::string name) { m_name = std::move(name); }
  uint64_t instanceId() const { return m_id; }
  // Destroy was asked for; the object goes at the end of the frame.
  bool destroyRequested() const { return m_destroyRequested; }
  const std::shared_ptr<Cell>& cell() const { return m_cell; }

 protected:
  std::string m_name;

 private:
  friend class Engine;
  friend class GameObject;
  std::shared_ptr<Cell> m_cell;
  uint64_t m_id;
  bool m_destroyRequested = false;
};

// Thrown when game code follows a null Ref; the engine catches it at the
// callback boundary, logs it and goes on with the next callback.
struct NullReferenceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: null converts implicitly, as in the engine API
  Ref(T* object) : m_cell(object ? object->cell() : nullptr) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : m_cell(other.cellPtr()) {}  // NOLINT

  T* get() const { return m_cell && m_cell->object ? static_cast<T*>(m_cell->object) : nullptr; }
  T* operator->() const {
    T* p = get();
    if (!p) throw NullReferenceError("the object of this reference has been destroyed or was never set");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  const std::shared_ptr<Object::Cell>& cellPtr() const { return m_cell; }

 private:
  std::shared_ptr<Object::Cell> m_cell;
};

}  // namespace pc
