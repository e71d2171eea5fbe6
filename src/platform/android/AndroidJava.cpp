/*
 * Keeps a table of Java-like classes in memory and lets the game call their static methods, read
 * static object fields and receive messages back. A call goes from AndroidJavaClass through the
 * handle's runtime check to CallStatic, which looks up class, method and parameter types, records
 * the call and runs the body. Messages go the other way: SendMessageToGame queues them and Update
 * hands them to game objects. Handles remember the epoch of the runtime they were opened in, so
 * one that outlives its runtime turns invalid instead of reaching the next.
 */
#include "platform/android/AndroidJava.h"

#include "platform/android/Plugins.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

// The runtime built last, or null once that one is destroyed. Handles reach the runtime through
// this pointer, so a handle going away late does not create a new one.
AndroidRuntime* g_live = nullptr;
// Raised by one for each runtime built, so the first has epoch 1 and no two in a process share a
// number.
uint64_t g_epochs = 0;

// The case numbers are positions in the JavaArg variant: an int sits at index 1 and gives
// JavaType::Int. Reordering the variant's alternatives means reordering these cases.
JavaType TypeOf(const JavaArg& a) {
  switch (a.index()) {
    case 0: return JavaType::String;
    case 1: return JavaType::Int;
    case 2: return JavaType::Float;
    case 3: return JavaType::Bool;
    default: return JavaType::Object;
  }
}

std::string Signature(const std::vector<JavaType>& types) {
  std::string out = "(";
  for (size_t i = 0; i < types.size(); ++i) out += (i ? ", " : "") + std::string(JavaTypeName(types[i]));
  return out + ")";
}

std::string SignatureOf(const std::vector<JavaArg>& args) {
  std::vector<JavaType> types;
  for (const JavaArg& a : args) types.push_back(TypeOf(a));
  return Signature(types);
}

}  // namespace

const char* JavaTypeName(JavaType type) {
  switch (type) {
    case JavaType::String: return "String";
    case JavaType::Int: return "int";
    case JavaType::Float: return "float";
    case JavaType::Bool: return "boolean";
    case JavaType::Object: return "Object";
  }
  return "?";
}

std::string JavaArgText(const JavaArg& arg) {
  // std::visit picks the overload for the type held, so a new alternative in JavaArg does not
  // compile until it has an overload here.
  struct {
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(int v) const { return std::to_string(v); }
    std::string operator()(float v) const { return std::to_string(v); }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(const JavaObjectRef& o) const {
      return o.id == 0 ? "null" : o.className + "@" + std::to_string(o.id);
    }
  } text;
  return std::visit(text, arg);
}

std::string JavaStaticCall::ArgsText() const {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + JavaArgText(args[i]);
  return out;
}

// ---- runtime

AndroidRuntime::AndroidRuntime() : m_epoch(++g_epochs) {
  // The plug-ins call DefineClass on this half-built runtime from their constructors. That works
  // because m_classes is declared before them and so already exists.
  m_webView = std::make_unique<WebViewPlugin>(*this);
  m_tools = std::make_unique<ToolsPlugin>(*this);
  JavaClassDef player;
  player.name = kPlayerClass;
  player.staticObjectFields["currentActivity"] = kActivityClass;
  DefineClass(std::move(player));
  g_live = this;
}

AndroidRuntime::~AndroidRuntime() {
  // A newer runtime may have taken the pointer already, and destroying the older one must not
  // clear it.
  if (g_live == this) g_live = nullptr;
}

AndroidRuntime& AndroidRuntime::current() { return Engine::current().System<AndroidRuntime>(); }

AndroidRuntime* AndroidRuntime::live() { return g_live; }

void AndroidRuntime::DefineClass(JavaClassDef def) {
  // The name is copied out first because def itself is moved into the map by the same call. A
  // class defined again under the same name replaces the earlier definition.
  std::string name = def.name;
  m_classes.insert_or_assign(std::move(name), std::move(def));
}

void AndroidRuntime::RemoveClass(std::string_view name) {
  auto it = m_classes.find(name);
  if (it != m_classes.end()) m_classes.erase(it);
}

void AndroidRuntime::RemoveMethod(std::string_view className, std::string_view method) {
  auto it = m_classes.find(className);
  if (it == m_classes.end()) return;
  auto m = it->second.staticMethods.find(method);
  if (m != it->second.staticMethods.end()) it->second.staticMethods.erase(m);
}

const JavaClassDef* AndroidRuntime::FindClass(std::string_view name) const {
  auto it = m_classes.find(name);
  return it == m_classes.end() ? nullptr : &it->second;
}

std::vector<JavaStaticCall> AndroidRuntime::CallsTo(std::string_view className, std::string_view method) const {
  std::vector<JavaStaticCall> out;
  for (const JavaStaticCall& c : m_calls) {
    if (c.className == className && c.method == method) out.push_back(c);
  }
  return out;
}

// Class and object handles are counted apart but draw ids from one counter, which also numbers the
// objects held in static fields. It starts at 1, leaving 0 for null.
uint64_t AndroidRuntime::OpenHandle(bool isClass) {
  (isClass ? m_classOpened : m_objectOpened)++;
  return m_nextId++;
}

void AndroidRuntime::ReleaseHandle(bool isClass) { (isClass ? m_classReleased : m_objectReleased)++; }

JavaCallResult AndroidRuntime::CallStatic(std::string_view className, std::string_view method,
                                          std::vector<JavaArg> args) {
  // Starts out as a success and is given an error by whichever check fails below. The arguments
  // are copied, since the body still needs them after the record has been moved away. Without an
  // engine the frame is 0.
  JavaStaticCall call{std::string(className), std::string(method), args, true, "",
                      Engine::exists() ? Engine::current().time().frameCount : 0};
  const JavaClassDef* cls = FindClass(className);
  const JavaClassDef::Method* m = nullptr;
  if (!cls) {
    call.error = "java.lang.ClassNotFoundException: " + std::string(className);
  } else if (auto it = cls->staticMethods.find(method); it == cls->staticMethods.end()) {
    call.error = "java.lang.NoSuchMethodError: no static method '" + std::string(method) + "' in class " +
                 std::string(className);
  } else {
    m = &it->second;
    // Types must match exactly, with no widening: an int passed to a method that takes a float is
    // refused with an error naming both signatures.
    bool matches = m->params.size() == args.size();
    for (size_t i = 0; matches && i < args.size(); ++i) matches = TypeOf(args[i]) == m->params[i];
    if (!matches) {
      call.error = "java.lang.NoSuchMethodError: no static method '" + std::string(method) + SignatureOf(args) +
                   "' in class " + std::string(className) + " (it takes " + Signature(m->params) + ")";
      // Cleared so that the body does not run on arguments it was not written for.
      m = nullptr;
    }
  }
  call.ok = call.error.empty();
  // Built before the record is moved into m_calls, which would leave call.error unspecified. The
  // result says whether the call was found and matched, not what the body did.
  JavaCallResult result{call.ok, call.error};
  // Recorded before the body runs, so a call the body makes lands after it.
  m_calls.push_back(std::move(call));
  if (m) m->body(args);
  return result;
}

JavaObjectRef AndroidRuntime::GetStaticObject(std::string_view className, std::string_view field,
                                              std::string& error) {
  const JavaClassDef* cls = FindClass(className);
  if (!cls) {
    error = "java.lang.ClassNotFoundException: " + std::string(className);
    return {};
  }
  auto it = cls->staticObjectFields.find(field);
  if (it == cls->staticObjectFields.end()) {
    error = "java.lang.NoSuchFieldError: no static field '" + std::string(field) + "' in class " +
            std::string(className);
    return {};
  }
  std::string key = std::string(className) + "." + std::string(field);
  // The first read of a field assigns its object id and later reads find the same one, so two
  // handles taken from one field refer to the same object.
  auto obj = m_fieldObjects.find(key);
  if (obj == m_fieldObjects.end()) obj = m_fieldObjects.emplace(key, m_nextId++).first;
  return {obj->second, it->second};
}

void AndroidRuntime::SendMessageToGame(std::string objectName, std::string method, std::string arg) {
  m_messages.push_back({std::move(objectName), std::move(method), std::move(arg)});
}

void AndroidRuntime::Update() {
  if (m_messages.empty()) return;
  // Swapping first means a message sent by a receiver during this loop lands in m_messages and
  // waits for the next Update, and the vector being walked does not change.
  m_due.swap(m_messages);
  for (const JavaMessage& m : m_due) {
    GameObject* target = GameObject::Find(m.objectName);
    if (!target) {
      Debug::LogWarning("SendMessage " + m.method + ": object " + m.objectName + " not found");
      continue;
    }
    Engine::current().Guard("plug-in message", [&] {
      if (!target->SendMessage(m.method, m.arg)) {
        Debug::LogWarning("SendMessage " + m.method + " has no receiver on " + m.objectName);
      }
    });
  }
  m_due.clear();
}

// ---- handles

JavaHandle::JavaHandle(std::string className, bool isClass, uint64_t objectId)
    : m_className(std::move(className)), m_isClass(isClass) {
  AndroidRuntime& rt = AndroidRuntime::current();
  uint64_t handleId = rt.OpenHandle(isClass);
  // A class handle is identified by its own handle id. An object handle takes the id of the object
  // it refers to, and its handle id serves for counting alone.
  m_id = isClass ? handleId : objectId;
  m_epoch = rt.epoch();
  m_open = true;
}

JavaHandle::JavaHandle(JavaHandle&& o) noexcept
    : m_className(std::move(o.m_className)),
      m_id(o.m_id),
      m_epoch(o.m_epoch),
      m_isClass(o.m_isClass),
      m_open(std::exchange(o.m_open, false)) {}

JavaHandle& JavaHandle::operator=(JavaHandle&& o) noexcept {
  if (this != &o) {
    // The handle held so far has to be counted as released before its fields are overwritten.
    Release();
    m_className = std::move(o.m_className);
    m_id = o.m_id;
    m_epoch = o.m_epoch;
    m_isClass = o.m_isClass;
    m_open = std::exchange(o.m_open, false);
  }
  return *this;
}

JavaHandle::~JavaHandle() { Release(); }

AndroidRuntime* JavaHandle::runtime() const {
  AndroidRuntime* rt = AndroidRuntime::live();
  // Null for a closed or moved-from handle, when no runtime is live, and when the live one has
  // another epoch than the one this handle was opened in.
  return m_open && rt && rt->epoch() == m_epoch ? rt : nullptr;
}

bool JavaHandle::valid() const { return runtime() != nullptr; }

void JavaHandle::Release() {
  // A stale handle is closed without being counted, since its runtime's counters are gone. Calling
  // this again does nothing because m_open is already false.
  if (AndroidRuntime* rt = runtime()) rt->ReleaseHandle(m_isClass);
  m_open = false;
}

AndroidJavaClass::AndroidJavaClass(std::string className) : JavaHandle(std::move(className), true, 0) {}

JavaCallResult AndroidJavaClass::Call(std::string_view method, std::vector<JavaArg> args) {
  AndroidRuntime* rt = runtime();
  if (!rt) return {false, "the handle to " + m_className + " is not open"};
  return rt->CallStatic(m_className, method, std::move(args));
}

AndroidJavaObject AndroidJavaClass::GetStaticObject(std::string_view field, std::string* error) {
  AndroidRuntime* rt = runtime();
  std::string err;
  JavaObjectRef ref;
  if (!rt) {
    err = "the handle to " + m_className + " is not open";
  } else {
    ref = rt->GetStaticObject(m_className, field, err);
  }
  // Written on success too, as an empty string, so an old error does not linger in the caller's
  // variable.
  if (error) *error = err;
  if (ref.id == 0) return {};
  return AndroidJavaObject(ref.className, ref.id);
}

}  // namespace pc
