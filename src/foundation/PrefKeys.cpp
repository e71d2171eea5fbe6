/*
 * Reads and writes the game's saved entries through PrefsStore, with one thin wrapper for each
 * kind of key. The key objects hold just a name and a default or mark, so a Get asks the store
 * afresh and nothing is cached here. Car ownership has no key object: its key name is built from
 * the car index on each call.
 */
#include "foundation/PrefKeys.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/engine/PrefsStore.h"

namespace pc {

int IntPrefKey::Get() const { return PrefsStore::GetInt(name, def); }
void IntPrefKey::Set(int value) const { PrefsStore::SetInt(name, value); }
int IntPrefKey::Add(int delta) const {
  // Summed in 64 bits so the addition cannot overflow before the clamp: 2147483647 plus 5 is
  // stored as 2147483647.
  const int64_t sum = static_cast<int64_t>(Get()) + delta;
  const int total = static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  Set(total);
  return total;
}
bool IntPrefKey::Has() const { return PrefsStore::HasKey(name); }
void IntPrefKey::Delete() const { PrefsStore::DeleteKey(name); }

std::string TextPrefKey::Get() const { return PrefsStore::GetString(name, def); }
void TextPrefKey::Set(std::string_view value) const { PrefsStore::SetString(name, value); }
bool TextPrefKey::Has() const { return PrefsStore::HasKey(name); }
void TextPrefKey::Delete() const { PrefsStore::DeleteKey(name); }

bool IntMarkKey::Has() const { return PrefsStore::HasKey(name); }
void IntMarkKey::Mark() const { PrefsStore::SetInt(name, mark); }
void IntMarkKey::Delete() const { PrefsStore::DeleteKey(name); }

bool TextMarkKey::Has() const { return PrefsStore::HasKey(name); }
void TextMarkKey::Mark() const { PrefsStore::SetString(name, mark); }
void TextMarkKey::Delete() const { PrefsStore::DeleteKey(name); }

std::string CarOwnedKey::Name(int carIndex) { return std::to_string(carIndex); }
bool CarOwnedKey::Has(int carIndex) { return PrefsStore::HasKey(Name(carIndex)); }
void CarOwnedKey::Mark(int carIndex) { PrefsStore::SetInt(Name(carIndex), mark); }

}  // namespace pc
