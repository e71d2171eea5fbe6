/*
 * Parses a JSON text into a document held behind Impl and reads typed values from it by dotted
 * path. ReadFile checks the file's kind and size before handing its text to Parse, which accepts
 * only an object of limited depth. The typed readers all resolve their path through Find and write
 * `error` only when they fail, so a caller should look at the returned value first.
 */
#include "platform/engine/ContentJson.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace pc {

struct ContentJson::Impl {
  nlohmann::json doc;

  // Walks one key per round: "wheels.radius" looks up "wheels", leaves "radius", looks that up and
  // ends with an empty path. An empty path gives the whole document. Arrays are not entered, and a
  // key that itself contains a dot cannot be reached. The pointer is valid as long as `doc` is.
  const nlohmann::json* Find(std::string_view path) const {
    const nlohmann::json* at = &doc;
    while (!path.empty()) {
      size_t dot = path.find('.');
      std::string key(path.substr(0, dot));
      if (!at->is_object()) return nullptr;
      auto it = at->find(key);
      if (it == at->end()) return nullptr;
      at = &*it;
      path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    }
    return at;
  }
};

ContentJson::ContentJson(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
ContentJson::~ContentJson() = default;

std::unique_ptr<ContentJson> ContentJson::Parse(std::string_view text, std::string& error) {
  auto impl = std::make_unique<Impl>();
  // Content nests a few levels at most; a deeper document is refused.
  constexpr int kMaxDepth = 32;
  bool tooDeep = false;
  auto limit = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    bool opens = event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
    if (opens && depth > kMaxDepth) tooDeep = true;
    // Returning false discards values but does not stop the parser, so the flag stays set and
    // everything after the first too deep level is dropped as well.
    return !tooDeep;
  };
  try {
    impl->doc = nlohmann::json::parse(text.begin(), text.end(), limit);
  } catch (const nlohmann::json::exception& e) {
    error = tooDeep ? "nested deeper than " + std::to_string(kMaxDepth) + " levels" : std::string("not JSON: ") + e.what();
    return nullptr;
  }
  // The parse can finish without an exception after values were dropped. This test comes before
  // the object test so that depth is the reason reported.
  if (tooDeep) {
    error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return nullptr;
  }
  if (!impl->doc.is_object()) {
    error = "not a JSON object";
    return nullptr;
  }
  return std::unique_ptr<ContentJson>(new ContentJson(std::move(impl)));
}

std::unique_ptr<ContentJson> ContentJson::ReadFile(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "not a regular file";
    return nullptr;
  }
  auto size = std::filesystem::file_size(file, ec);
  // The limit itself is allowed: 1048576 bytes pass, one more is refused. `ec` is tested first
  // because the size means nothing after an error.
  if (ec || size > kMaxFileBytes) {
    error = ec ? "cannot be read" : "larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return nullptr;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), error);
}

bool ContentJson::has(std::string_view path) const { return m_impl->Find(path) != nullptr; }

std::optional<double> ContentJson::number(std::string_view path, std::string& error) const {
  const auto* v = m_impl->Find(path);
  if (!v) {
    error = "missing";
    return std::nullopt;
  }
  if (!v->is_number()) {
    error = "not a number";
    return std::nullopt;
  }
  // Integers are accepted too and converted, so 5 reads as 5.0.
  double d = v->get<double>();
  if (!std::isfinite(d)) {
    error = "not a finite number";
    return std::nullopt;
  }
  return d;
}

std::optional<std::string> ContentJson::text(std::string_view path, std::string& error) const {
  const auto* v = m_impl->Find(path);
  if (!v) {
    error = "missing";
    return std::nullopt;
  }
  if (!v->is_string()) {
    error = "not a text";
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<std::vector<double>> ContentJson::numbers(std::string_view path, size_t count, std::string& error) const {
  const auto* v = m_impl->Find(path);
  if (!v) {
    error = "missing";
    return std::nullopt;
  }
  // The length must match exactly: with a count of 3, [1, 2] is refused, and so is [1, "a", 3] in
  // the loop below. No partial list is returned.
  if (!v->is_array() || v->size() != count) {
    error = "not a list of " + std::to_string(count) + " numbers";
    return std::nullopt;
  }
  std::vector<double> out;
  out.reserve(count);
  for (const auto& e : *v) {
    if (!e.is_number() || !std::isfinite(e.get<double>())) {
      error = "not a list of " + std::to_string(count) + " numbers";
      return std::nullopt;
    }
    out.push_back(e.get<double>());
  }
  return out;
}

}  // namespace pc
