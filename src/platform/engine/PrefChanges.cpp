#include "platform/engine/PrefChanges.h"

#include <utility>

namespace pc {

void PrefChanges::Add(PrefChange change) {
  if (change.deleteAll) Clear();
  if (auto it = m_index.find(change.key); it != m_index.end()) {
    // A clear standing in that place stays: the clear, then this key's latest change.
    m_list[it->second].value = std::move(change.value);
    return;
  }
  m_index.emplace(change.key, m_list.size());
  m_list.push_back(std::move(change));
}

void PrefChanges::Append(PrefChanges& later) {
  if (m_list.empty()) {
    std::swap(m_list, later.m_list);
    std::swap(m_index, later.m_index);
  } else {
    for (PrefChange& c : later.m_list) Add(std::move(c));
  }
  later.Clear();
}

void PrefChanges::Clear() {
  m_list.clear();
  m_index.clear();
}

}  // namespace pc
