#pragma once
// The game's side of the Android bridge, over a stand-in Java runtime: class
// and object handles (opened and released, and counted, as JNI local
// references are), static calls by name with typed arguments (each one
// recorded), static object fields, and messages the Java side sends back to
// objects of the game by name, delivered on the main loop.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/Engine.h"

namespace pc {

struct JavaObjectRef {
  uint64_t id = 0;  // 0: null
  std::string className;
  bool operator==(const JavaObjectRef&) const = default;
};

using JavaArg = std::variant<std::string, int, float, bool, JavaObjectRef>;
enum class JavaType { String, Int, Float, Bool, Object };

std::string JavaArgText(const JavaArg& arg);
const char* JavaTypeName(JavaType type);

struct JavaStaticCall {
  std::string className;
  std::string method;
  std::vector<JavaArg> args;
  bool ok = true;
  std::string error;
  int64_t frame = 0;
  std::string ArgsText() const;  // "a, 2, com.x@3"
};

struct JavaCallResult {
  bool ok = true;
  std::string error;
  explicit operator bool() const { return ok; }
};

// A class of the stand-in Java side.
struct JavaClassDef {
  struct Method {
    std::vector<JavaType> params;
    std::function<void(const std::vector<JavaArg>&)> body;
  };
  std::string name;
  std::map<std::string, Method, std::less<>> staticMethods;
  // Static fields holding an object: field name to the object's class.
  std::map<std::string, std::string, std::less<>> staticObjectFields;
};

// A message the Java side sends to a game object, as UnitySendMessage does.
struct JavaMessage {
  std::string objectName;
  std::string method;
  std::string arg;
};

class WebViewPlugin;
class ToolsPlugin;

// The Java side of one launch: its classes, the handles open into it, the
// calls made and the messages on their way back.
class AndroidRuntime final : public EngineSystem {
 public:
  static constexpr const char* kPlayerClass = "com.pcengine.player.GamePlayer";
  static constexpr const char* kActivityClass = "android.app.Activity";

  AndroidRuntime();
  ~AndroidRuntime() override;
  // The running engine's runtime (made on first use, with the standard plug-ins).
  static AndroidRuntime& current();
  // The live runtime, if any, without making one.
  static AndroidRuntime* live();

  void DefineClass(JavaClassDef def);
  void RemoveClass(std::string_view name);
  // Removes one static method (a plug-in built without it).
  void RemoveMethod(std::string_view className, std::string_view method);
  const JavaClassDef* FindClass(std::string_view name) const;

  WebViewPlugin& webView() { return *m_webView; }
  ToolsPlugin& tools() { return *m_tools; }

  // Handles opened into this runtime and released again.
  int classHandlesOpened() const { return m_classOpened; }
  int classHandlesReleased() const { return m_classReleased; }
  int objectHandlesOpened() const { return m_objectOpened; }
  int objectHandlesReleased() const { return m_objectReleased; }
  int openHandles() const { return m_classOpened - m_classReleased + m_objectOpened - m_objectReleased; }

  const std::vector<JavaStaticCall>& calls() const { return m_calls; }
  std::vector<JavaStaticCall> CallsTo(std::string_view className, std::string_view method) const;

  // Queued; reaches the object at the next frame's update.
  void SendMessageToGame(std::string objectName, std::string method, std::string arg);
  size_t pendingMessages() const { return m_messages.size(); }
  void Update() override;

  uint64_t epoch() const { return m_epoch; }

 private:
  friend class JavaHandle;
  friend class AndroidJavaClass;
  uint64_t OpenHandle(bool isClass);
  void ReleaseHandle(bool isClass);
  JavaCallResult CallStatic(std::string_view className, std::string_view method, std::vector<JavaArg> args);
  JavaObjectRef GetStaticObject(std::string_view className, std::string_view field, std::string& error);

  std::map<std::string, JavaClassDef, std::less<>> m_classes;
  std::unique_ptr<WebViewPlugin> m_webView;
  std::unique_ptr<ToolsPlugin> m_tools;
  std::vector<JavaStaticCall> m_calls;
  std::vector<JavaMessage> m_messages;
  std::vector<JavaMessage> m_due;  // kept between frames so a frame allocates nothing
  std::map<std::string, uint64_t, std::less<>> m_fieldObjects;  // one object per static field
  uint64_t m_epoch;
  uint64_t m_nextId = 1;
  int m_classOpened = 0;
  int m_classReleased = 0;
  int m_objectOpened = 0;
  int m_objectReleased = 0;
};

// A handle into the Java side, released when it goes (move-only). A handle
// kept past its launch is stale: it no longer counts and calls through it fail.
class JavaHandle {
 public:
  JavaHandle() = default;
  JavaHandle(JavaHandle&& o) noexcept;
  JavaHandle& operator=(JavaHandle&& o) noexcept;
  JavaHandle(const JavaHandle&) = delete;
  JavaHandle& operator=(const JavaHandle&) = delete;
  ~JavaHandle();

  // Open in the running launch's runtime.
  bool valid() const;
  const std::string& className() const { return m_className; }
  JavaObjectRef ref() const { return valid() ? JavaObjectRef{m_id, m_className} : JavaObjectRef{}; }
  void Release();

 protected:
  JavaHandle(std::string className, bool isClass, uint64_t objectId);
  AndroidRuntime* runtime() const;

  std::string m_className;
  uint64_t m_id = 0;
  uint64_t m_epoch = 0;
  bool m_isClass = false;
  bool m_open = false;
};

class AndroidJavaObject : public JavaHandle {
 public:
  AndroidJavaObject() = default;

 private:
  friend class AndroidJavaClass;
  AndroidJavaObject(std::string className, uint64_t id) : JavaHandle(std::move(className), false, id) {}
};

inline JavaArg ToJavaArg(std::string_view s) { return std::string(s); }
inline JavaArg ToJavaArg(const std::string& s) { return s; }
inline JavaArg ToJavaArg(const char* s) { return std::string(s); }
inline JavaArg ToJavaArg(int v) { return v; }
inline JavaArg ToJavaArg(float v) { return v; }
inline JavaArg ToJavaArg(bool v) { return v; }
inline JavaArg ToJavaArg(const JavaHandle& h) { return h.ref(); }

class AndroidJavaClass : public JavaHandle {
 public:
  AndroidJavaClass() = default;
  // Opens a class handle in the running engine's runtime; a class the Java
  // side lacks still gives a handle, and calls through it fail.
  explicit AndroidJavaClass(std::string className);

  template <class... A>
  JavaCallResult CallStatic(std::string_view method, const A&... args) {
    return Call(method, {ToJavaArg(args)...});
  }
  // An object held in a static field; invalid (with `error` set) when missing.
  AndroidJavaObject GetStaticObject(std::string_view field, std::string* error = nullptr);

 private:
  JavaCallResult Call(std::string_view method, std::vector<JavaArg> args);
};

}  // namespace pc
