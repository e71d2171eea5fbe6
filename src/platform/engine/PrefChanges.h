#pragma once
// The prefs changes waiting for a commit, at most one per key: a later write
// or delete of a key replaces the earlier one where it stands, and a clear
// drops everything before it. A commit applies the whole set in one
// transaction, so the order between keys changes nothing and what it leaves
// is the state after the last frame added; a store that keeps refusing holds
// no more than one change per key it was given, however many frames it refuses.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/PrefsBackend.h"

namespace pc {

class PrefChanges {
 public:
  void Add(PrefChange change);
  // Adds `later`'s changes after these, as one Add each, and empties it.
  void Append(PrefChanges& later);
  void Clear();
  bool empty() const { return m_list.empty(); }
  std::size_t size() const { return m_list.size(); }
  const std::vector<PrefChange>& list() const { return m_list; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  std::vector<PrefChange> m_list;
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> m_index;  // key to its place in m_list
};

}  // namespace pc
