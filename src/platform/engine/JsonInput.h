#pragma once
// JSON that comes from outside the program (remote documents and their cache,
// ad and device profiles, content files, stored records) is read through
// here: nested no deeper than a limit, and turned back into text without
// recursion, so a hostile document costs a refusal rather than the stack.
// Platform code and scene loaders only: game code never sees the JSON library.
// Header only, as the libraries that read JSON are tested on their own.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Far deeper than any document of the game; deep enough to refuse a bomb early.
inline constexpr int kJsonMaxDepth = 64;

namespace detail {

// Empty when no array or object in `text` is nested deeper than `maxDepth`.
inline std::string JsonDepthProblem(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) {
        return "nested deeper than " + std::to_string(maxDepth) + " levels (at byte " + std::to_string(i) + ")";
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return {};
}

inline std::string JsonParseMessage(const char* what) {
  // "[json.exception.parse_error.101] parse error at line 2, column 5: ..." without the library's tag.
  std::string_view text(what);
  if (!text.empty() && text.front() == '[') {
    const auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return "not valid JSON: " + std::string(text);
}

}  // namespace detail

// Parses `text` into `out`. False, with `error` saying why and where ("not
// valid JSON: parse error at line 2, column 5: ..." or "nested deeper than 64
// levels (at byte 64)"), for text that is not JSON or nests deeper than
// `maxDepth`; `out` is then unchanged.
template <class Json>
bool ParseJsonInput(std::string_view text, Json& out, std::string* error, int maxDepth = kJsonMaxDepth) {
  std::string problem = detail::JsonDepthProblem(text, maxDepth);
  if (problem.empty()) {
    try {
      out = Json::parse(text);
      return true;
    } catch (const typename Json::exception& e) {
      problem = detail::JsonParseMessage(e.what());
    }
  }
  if (error) *error = std::move(problem);
  return false;
}

// The compact text of `value` (as dump() writes it, bad UTF-8 replaced),
// walked with a stack of its own instead of the call stack.
template <class Json>
std::string JsonToText(const Json& value) {
  constexpr auto kReplace = Json::error_handler_t::replace;
  struct Open {
    const Json* node;
    typename Json::const_iterator next;
    bool first;
  };
  std::string out;
  std::vector<Open> stack;
  auto emit = [&](const Json& v) {
    if (v.is_object() || v.is_array()) {
      out += v.is_object() ? '{' : '[';
      stack.push_back({&v, v.cbegin(), true});
    } else {
      out += v.dump(-1, ' ', false, kReplace);
    }
  };
  emit(value);
  while (!stack.empty()) {
    Open& top = stack.back();
    if (top.next == top.node->cend()) {
      out += top.node->is_object() ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (!top.first) out += ',';
    top.first = false;
    const Json& child = *top.next;
    if (top.node->is_object()) {
      out += Json(top.next.key()).dump(-1, ' ', false, kReplace);
      out += ':';
    }
    ++top.next;
    emit(child);  // may grow the stack: `top` is not used after this
  }
  return out;
}

}  // namespace pc
