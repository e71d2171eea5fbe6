#pragma once
// The value forms of the remote keys: every remote value arrives as text and
// is read as one of these. A parser returns nothing for a value it refuses,
// never a part of one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace pc {

struct RemoteValues {
  // Characters, not bytes: a length rule counts what the live-ops engineer typed.
  static size_t Length(std::string_view text);
  // At every "_"; "a__b" has an empty middle part and "" has one empty part.
  static std::vector<std::string_view> Split(std::string_view text);
  // A decimal integer with an optional sign; blanks around it are allowed.
  static std::optional<int> Integer(std::string_view text);
  // A finite decimal number ("0.0166", "-2", "1e-2"); blanks around it are allowed.
  static std::optional<float> Decimal(std::string_view text);
  static std::optional<std::vector<int>> IntegerList(std::string_view text);
  static std::vector<std::string> TextList(std::string_view text);
  // "W_H": the first two parts as decimal numbers; later parts are ignored.
  static std::optional<Vector2> DecimalPair(std::string_view text);
  static std::string Lower(std::string_view text);
};

}  // namespace pc
