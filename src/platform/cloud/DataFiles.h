#pragma once
// Files the services keep in the data folder. Every path is the data folder
// joined with one of the services' own fixed file names, never outside text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// Writes `text` to a temporary file beside `path`, syncs it and renames it over
// `path`, so a reader sees the old file or the new one, never a torn one.
// Returns false (with `error` set) and leaves `path` untouched on failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text, std::string* error);

// Reads a whole file of at most `maxBytes`; nothing when it is missing,
// unreadable or larger (then `error` says which).
std::optional<std::string> ReadFileCapped(const std::filesystem::path& path, std::size_t maxBytes,
                                          std::string* error);

// Creates the data folder when missing; false with `error` when it cannot.
bool EnsureFolder(const std::filesystem::path& folder, std::string* error);

}  // namespace pc
