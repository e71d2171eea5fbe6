#include "foundation/PrefKeys.h"

#include "platform/engine/PrefsStore.h"

namespace pc {

int IntPrefKey::Get() const { return PrefsStore::GetInt(name, def); }
void IntPrefKey::Set(int value) const { PrefsStore::SetInt(name, value); }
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
