#pragma once
// Appends JSON texts without building a document: the analytics commit writes
// every record twice (queue and log file) and must stay cheap. Text that is
// not valid UTF-8 is written with U+FFFD in place of each bad byte, so the
// output is always valid JSON.

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

void AppendJsonString(std::string& out, std::string_view text);
void AppendJsonNumber(std::string& out, int64_t value);
// Not-a-number and the infinities, which JSON cannot carry, are written as null.
void AppendJsonNumber(std::string& out, double value);

}  // namespace pc
