#include "platform/cloud/RemoteConfig.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <mutex>

#include "platform/cloud/DataFiles.h"
#include "platform/cloud/Worker.h"
#include "platform/engine/JsonInput.h"
#include "platform/engine/Log.h"
#include "platform/engine/MoveAside.h"
#include "platform/engine/WallClock.h"

namespace pc {
namespace {

// Looked up by a view of the key, so reading a value builds no key.
using Values = std::map<std::string, std::string, std::less<>>;

// Serves both directions, ToString and ParseDependencyStatus, so a new status needs a row here or
// it prints as "Other" and cannot be parsed.
constexpr std::pair<DependencyStatus, const char*> kStatusNames[] = {
    {DependencyStatus::Available, "Available"},
    {DependencyStatus::Disabled, "Disabled"},
    {DependencyStatus::Invalid, "Invalid"},
    {DependencyStatus::Missing, "Missing"},
    {DependencyStatus::PermissionDenied, "PermissionDenied"},
    {DependencyStatus::UpdateRequired, "UpdateRequired"},
    {DependencyStatus::Updating, "Updating"},
    {DependencyStatus::Other, "Other"},
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for negative char values, which bytes above 127 can
    // be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The game's clock, which a headless run and QA move: read on the main loop's thread, when a fetch is asked for.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(WallClock::Now().time_since_epoch()).count();
}

// Strings come out without quotes, and numbers, arrays and objects as JSON text. A null becomes
// empty text, which GetValue's caller cannot tell from a key that is not held.
std::string ValueText(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string: return value.get<std::string>();
    case nlohmann::json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::null: return "";
    default: return JsonToText(value);
  }
}

// Keeps scheme, host and path: a query or user part may carry a token.
std::string ForLog(std::string_view source) {
  const auto scheme = source.find("://");
  if (scheme == std::string_view::npos) return std::string(source);
  std::string_view rest = source.substr(scheme + 3);
  const auto at = rest.find('@');
  const auto slash = rest.find('/');
  // An at sign ends the user part only when it comes before the first slash; a later one belongs
  // to the path and stays.
  if (at != std::string_view::npos && (slash == std::string_view::npos || at < slash)) rest.remove_prefix(at + 1);
  const auto query = rest.find_first_of("?#");
  return std::string(source.substr(0, scheme + 3)) + std::string(rest.substr(0, query));
}

bool IsHttp(std::string_view source) {
  auto lower = [](std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
  };
  return lower(source, "http://") || lower(source, "https://");
}

// Generations count fetches, one a launch at most; this is a bound no device
// reaches, and a cached number above it is damage, not history.
constexpr int64_t kMaxGeneration = int64_t{1} << 53;

struct Document {
  int64_t generation = 0;
  int64_t fetchedAt = 0;
  Values values;
};

// Load reads these same field names back, so a renamed field must change in both places.
nlohmann::json ToJson(const Document& doc) {
  return {{"generation", doc.generation}, {"fetchedAt", doc.fetchedAt}, {"values", doc.values}};
}

}  // namespace

const char* ToString(DependencyStatus status) {
  for (const auto& [value, name] : kStatusNames) {
    if (value == status) return name;
  }
  return "Other";
}

// An unknown name leaves *status as it was.
bool ParseDependencyStatus(std::string_view text, DependencyStatus* status) {
  for (const auto& [value, name] : kStatusNames) {
    if (EqualsNoCase(text, name)) {
      *status = value;
      return true;
    }
  }
  return false;
}

struct LocalRemoteConfig::Impl {
  RemoteConfigSettings settings;
  mutable std::mutex mutex;  // guards everything below; the worker and the main loop share it
  // Never changed once made: activating shares the fetched document instead of copying every key.
  std::shared_ptr<const Document> fetched = std::make_shared<Document>();
  std::shared_ptr<const Document> active = std::make_shared<Document>();
  Values overrides;
  std::vector<std::pair<LogLevel, std::string>> pendingLog;
  std::atomic<bool> logWaiting{false};  // pendingLog holds lines: a frame without any takes no lock
  // Dependency checks asked and not yet taken by the worker, and the task the next one completes.
  struct Check {
    std::shared_ptr<ServiceTask<DependencyStatus>> task;
    CheckCallback onDone;
  };
  std::vector<Check> checks;
  std::shared_ptr<ServiceTask<DependencyStatus>> spareCheck = std::make_shared<ServiceTask<DependencyStatus>>();
  // Declared last so that it stops, and its jobs finish, before the rest goes.
  Worker worker;

  void Defer(LogLevel level, std::string text) {
    std::lock_guard lock(mutex);
    pendingLog.emplace_back(level, std::move(text));
    logWaiting.store(true, std::memory_order_release);
  }

  std::filesystem::path File(const char* name) const { return settings.dataFolder / name; }
  bool persistent() const { return !settings.dataFolder.empty(); }

  // Main thread, at start: a missing file is a first run. A bad one is moved
  // aside with an error naming what is wrong, and the launch starts from the
  // defaults: the cache is outside input like any other file.
  Document Load(const char* name) {
    Document doc;
    std::string error;
    // The cap is 16 MiB, 16777216 bytes.
    auto text = ReadFileCapped(File(name), std::size_t{16} << 20, &error);
    if (!text) {
      std::error_code ec;
      // symlink_status does not follow links, so a dangling link counts as present and is refused,
      // while a plain missing file passes silently.
      if (std::filesystem::exists(std::filesystem::symlink_status(File(name), ec))) {
        Refuse(name, error);
      }
      return doc;
    }
    nlohmann::json json;
    std::string problem;
    if (!ParseJsonInput(*text, json, &problem)) {
      Refuse(name, problem);
      return doc;
    }
    auto count = [&](const char* field, int64_t* out) {
      // An absent field is accepted and leaves the number at 0.
      if (!json.contains(field)) return true;
      const nlohmann::json& v = json[field];
      // The type test comes first, so fractions and text are refused before any conversion. An
      // unsigned number of 2^63 or more turns negative in int64_t and fails the lower bound.
      if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > kMaxGeneration) {
        problem = std::string("field ") + field + " is not a whole number from 0 to 2^53";
        return false;
      }
      *out = v.get<int64_t>();
      return true;
    };
    if (!json.is_object()) {
      problem = "not a JSON object";
    } else if (!json.contains("values") || !json["values"].is_object()) {
      problem = "field values is not an object";
    } else if (count("generation", &doc.generation) && count("fetchedAt", &doc.fetchedAt)) {
      for (const auto& [key, value] : json["values"].items()) doc.values[key] = ValueText(value);
      return doc;
    }
    Refuse(name, problem);
    // Returns a new document, not doc: generation may already be filled in when fetchedAt proves
    // bad.
    return {};
  }

  void Refuse(const char* name, const std::string& why) {
    std::string error;
    const auto target = MoveAside(File(name), &error);
    Log::Error(std::string("remote config: ") + name + " is unreadable (" + why + "); " +
               (target.empty() ? "it could not be moved aside (" + error + ")"
                               : "moved aside to " + target.filename().string()) +
               "; starting from the defaults");
  }

  // Reads only the document and the data folder, which never change: no lock is needed.
  bool Save(const char* name, const Document& doc, std::string* error) const {
    // Memory-only mode reports success, so callers need no separate path. When writing, bytes that
    // are not valid UTF-8 are replaced instead of making dump throw.
    if (!persistent()) return true;
    // Shallow by construction (key to text), so the library's own dump is safe here.
    return WriteFileAtomically(File(name), ToJson(doc).dump(1, ' ', false, nlohmann::json::error_handler_t::replace), error);
  }

  // A new document is left in `toSave` for the caller to write once it has answered.
  FetchResult Fetch(std::chrono::seconds cacheLifetime, int64_t askedAtMs, std::shared_ptr<const Document>& toSave) {
    std::string source;
    Values extra;
    DependencyStatus status;
    {
      std::lock_guard lock(mutex);
      source = settings.source;
      extra = overrides;
      status = settings.dependencyStatus;
      if (status == DependencyStatus::Available && cacheLifetime.count() > 0 && fetched->generation > 0 &&
          askedAtMs - fetched->fetchedAt < std::chrono::duration_cast<std::chrono::milliseconds>(cacheLifetime).count()) {
        return {true, "", fetched->values.size(), true};
      }
    }
    FetchResult result;
    if (status != DependencyStatus::Available) {
      result.error = std::string("service unavailable: ") + ToString(status);
      return result;
    }
    std::string text;
    if (source.empty()) {
      if (extra.empty()) {
        result.error = "no remote source is set";
        return result;
      }
      text = "{}";
    } else if (IsHttp(source)) {
      HttpClient http;
      auto request = http.Get(source, settings.http);
      http.Wait(request, settings.http.timeout + std::chrono::seconds(1), &worker.stopping());
      if (!request->ok()) {
        result.error = request->error();
        return result;
      }
      text = request->body();
    } else {
      std::string path = source;
      if (path.rfind("file://", 0) == 0) {
        path.erase(0, 7);
      } else if (path.find("://") != std::string::npos) {
        result.error = "unsupported remote address " + ForLog(source);
        return result;
      }
      auto file = ReadFileCapped(path, settings.http.maxBodyBytes, &result.error);
      if (!file) return result;
      text = std::move(*file);
    }

    nlohmann::json json;
    std::string problem;
    if (!ParseJsonInput(text, json, &problem)) {
      result.error = "remote document refused: " + problem;
      return result;
    }
    if (!json.is_object()) {
      result.error = "remote document is not a JSON object";
      return result;
    }
    Values values;
    for (const auto& [key, value] : json.items()) values[key] = ValueText(value);
    for (auto& [key, value] : extra) values[key] = value;

    std::lock_guard lock(mutex);
    auto next = std::make_shared<const Document>(
        Document{std::min(std::max(fetched->generation, active->generation) + 1, kMaxGeneration), askedAtMs,
                 std::move(values)});
    toSave = next;
    fetched = std::move(next);
    result.ok = true;
    result.keys = fetched->values.size();
    return result;
  }
};

LocalRemoteConfig::LocalRemoteConfig(RemoteConfigSettings settings) : m_impl(std::make_unique<Impl>()) {
  m_impl->settings = std::move(settings);
  if (m_impl->persistent()) {
    std::string error;
    if (!EnsureFolder(m_impl->settings.dataFolder, &error)) Log::Error("remote config: " + error);
    m_impl->active = std::make_shared<const Document>(m_impl->Load(kActiveFile));
    m_impl->fetched = std::make_shared<const Document>(m_impl->Load(kFetchedFile));
    // Without a fetched file the active values are the newest the device holds.
    if (m_impl->fetched->generation < m_impl->active->generation) m_impl->fetched = m_impl->active;
  }
  m_impl->checks.reserve(8);
  m_impl->worker.Start();
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
LocalRemoteConfig::~LocalRemoteConfig() = default;

// The task comes from a spare made ahead on the worker, and the call waits in a kept slot, so the job posted
// holds one pointer: asking allocates nothing on the caller's thread.
std::shared_ptr<const ServiceTask<DependencyStatus>> LocalRemoteConfig::CheckAndFixDependenciesAsync(
    CheckCallback onDone) {
  Impl* impl = m_impl.get();
  std::shared_ptr<ServiceTask<DependencyStatus>> task;
  {
    std::lock_guard lock(impl->mutex);
    task = std::move(impl->spareCheck);
    if (!task) task = std::make_shared<ServiceTask<DependencyStatus>>();
    impl->checks.push_back({task, std::move(onDone)});
  }
  impl->worker.Post([impl] {
    Impl::Check check;
    {
      std::lock_guard lock(impl->mutex);
      check = std::move(impl->checks.front());
      impl->checks.erase(impl->checks.begin());
    }
    impl->worker.SleepFor(impl->settings.checkDelay);
    DependencyStatus status;
    {
      std::lock_guard lock(impl->mutex);
      status = impl->settings.dependencyStatus;
    }
    check.task->Complete(status);
    if (check.onDone) check.onDone(status);
    std::lock_guard lock(impl->mutex);
    if (!impl->spareCheck) impl->spareCheck = std::make_shared<ServiceTask<DependencyStatus>>();
  });
  return task;
}

std::shared_ptr<const ServiceTask<FetchResult>> LocalRemoteConfig::FetchAsync(std::chrono::seconds cacheLifetime,
                                                                                FetchCallback onDone) {
  auto task = std::make_shared<ServiceTask<FetchResult>>();
  Impl* impl = m_impl.get();
  impl->worker.Post([impl, task, cacheLifetime, askedAt = NowMs(), onDone = std::move(onDone)] {
    std::shared_ptr<const Document> toSave;
    FetchResult result = impl->Fetch(cacheLifetime, askedAt, toSave);
    std::string source;
    {
      std::lock_guard lock(impl->mutex);
      source = ForLog(impl->settings.source);
    }
    if (result.ok) {
      impl->Defer(LogLevel::Info, "remote config: fetched " + std::to_string(result.keys) + " values" +
                                      (result.fromCache ? " (cached)" : source.empty() ? "" : " from " + source));
    } else {
      impl->Defer(LogLevel::Warning, "remote config: fetch failed (" + result.error + "); active values kept");
    }
    task->Complete(result);
    if (onDone) onDone(result);
    // Written after the answer, so no frame waits on the disk; an activation's write is queued behind it.
    std::string error;
    if (toSave && !impl->Save(kFetchedFile, *toSave, &error)) {
      impl->Defer(LogLevel::Error, "remote config: fetched values not saved: " + error);
    }
  });
  return task;
}

bool LocalRemoteConfig::Activate() {
  std::shared_ptr<const Document> next;
  {
    std::lock_guard lock(m_impl->mutex);
    if (m_impl->fetched->generation <= m_impl->active->generation) return false;
    next = m_impl->fetched;
    m_impl->active = next;
  }
  // Written on the worker, after the fetch's own save: the frame that activates waits on no disk.
  Impl* impl = m_impl.get();
  impl->worker.Post([impl, next] {
    std::string error;
    if (!impl->Save(kActiveFile, *next, &error)) {
      // Activated for this run all the same; the next run starts from the old values.
      impl->Defer(LogLevel::Error, "remote config: active values not saved: " + error);
    }
  });
  return true;
}

std::string LocalRemoteConfig::GetValue(std::string_view key) const {
  std::string out;
  ReadValue(key, out);
  return out;
}

void LocalRemoteConfig::ReadValue(std::string_view key, std::string& out) const {
  std::lock_guard lock(m_impl->mutex);
  auto it = m_impl->active->values.find(key);
  if (it == m_impl->active->values.end()) {
    out.clear();
  } else {
    out.assign(it->second);
  }
}

std::map<std::string, std::string> LocalRemoteConfig::ActiveValues() const {
  std::lock_guard lock(m_impl->mutex);
  return {m_impl->active->values.begin(), m_impl->active->values.end()};
}

std::map<std::string, std::string> LocalRemoteConfig::FetchedValues() const {
  std::lock_guard lock(m_impl->mutex);
  return {m_impl->fetched->values.begin(), m_impl->fetched->values.end()};
}

void LocalRemoteConfig::Pump() {
  if (!m_impl->logWaiting.load(std::memory_order_acquire)) return;
  std::vector<std::pair<LogLevel, std::string>> lines;
  {
    std::lock_guard lock(m_impl->mutex);
    lines.swap(m_impl->pendingLog);
    m_impl->logWaiting.store(false, std::memory_order_release);
  }
  for (auto& [level, text] : lines) Log::Write(level, text);
}

void LocalRemoteConfig::SetRemoteValue(std::string key, std::string value) {
  std::lock_guard lock(m_impl->mutex);
  // Shows up in GetValue only after a fetch that is not served from the cache, followed by
  // Activate.
  m_impl->overrides[std::move(key)] = std::move(value);
}

void LocalRemoteConfig::SetSource(std::string source) {
  std::lock_guard lock(m_impl->mutex);
  // A fetch that has already copied the old source carries on with it.
  m_impl->settings.source = std::move(source);
}

void LocalRemoteConfig::SetDependencyStatus(DependencyStatus status) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->settings.dependencyStatus = status;
}

}  // namespace pc
