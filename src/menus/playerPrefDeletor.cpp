/*
 * Wipes the whole preferences store on start, leaving a warning in the log beforehand.
 */
#include "menus/playerPrefDeletor.h"

#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"

namespace pc {

void playerPrefDeletor::Start() {
  Debug::LogWarning("playerPrefDeletor: deleting every saved key");
  PrefsStore::DeleteAll();
}

}  // namespace pc
