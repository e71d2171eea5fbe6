#pragma once
// The remote keys in the order they are read, each with the rule that decides
// whether its value applies and the write into the field it tunes.

#include <span>
#include <string_view>

namespace pc {

struct RemoteRow {
  const char* key;
  // The field (or the action) the value goes to, as the log names it.
  const char* target;
  // Whether the value is used at all (non-empty, a minimum length, ...).
  bool (*applies)(std::string_view value);
  // Writes the value into its target; false when the value does not parse,
  // and then the target keeps what it held. Throws when the target is gone.
  bool (*apply)(std::string_view value);
  // Runs after the row whatever became of its value; may be null.
  void (*after)();
};

std::span<const RemoteRow> RemoteRowTable();

struct RemoteReadResult {
  int applied = 0;
  int refused = 0;
};

}  // namespace pc
