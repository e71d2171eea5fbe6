/*
 * Turns the text of a remote value into numbers, lists, pairs or lower-case text. The number
 * parsers trim blanks and must then use up the whole remainder, while the list and pair forms cut
 * the text at "_" first and hand the parts on. Nothing is kept between calls, so a refusal shows
 * only as an empty optional. The parts Split returns are views into the caller's text and must not
 * outlive it.
 */
#include "services/RemoteValues.h"

#include <charconv>
#include <cmath>

namespace pc {
namespace {

std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

size_t RemoteValues::Length(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) {
    // In UTF-8 a continuation byte has 10 as its top two bits, so counting the other bytes counts
    // characters: "é" is C3 A9 and adds 1.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::vector<std::string_view> RemoteValues::Split(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find('_', start);
    if (at == std::string_view::npos) {
      // After a trailing "_" start equals the size, where substr gives an empty part instead of
      // throwing: "a_" becomes "a" and "".
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::optional<int> RemoteValues::Integer(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars reads a minus but no plus, so the plus is stripped by hand; without this test
    // "+-5" would pass as -5.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end test refuses "12abc"; ec
  // refuses a number beyond int, such as 99999999999.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> RemoteValues::Decimal(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  float value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // from_chars also reads "inf" and "nan", which the finite test turns away.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::vector<int>> RemoteValues::IntegerList(std::string_view text) {
  std::vector<int> out;
  for (std::string_view part : Split(text)) {
    std::optional<int> v = Integer(part);
    // One bad part refuses the whole list; "" and "1_2_" are refused too, for their empty part.
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

std::vector<std::string> RemoteValues::TextList(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view part : Split(text)) out.emplace_back(part);
  return out;
}

std::optional<Vector2> RemoteValues::DecimalPair(std::string_view text) {
  std::vector<std::string_view> parts = Split(text);
  if (parts.size() < 2) return std::nullopt;
  std::optional<float> a = Decimal(parts[0]);
  std::optional<float> b = Decimal(parts[1]);
  if (!a || !b) return std::nullopt;
  return Vector2(*a, *b);
}

std::string RemoteValues::Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Changes ASCII letters only, whatever the locale, so the bytes of a multi-byte character stay
    // intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace pc
