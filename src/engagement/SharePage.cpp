#include "engagement/SharePage.h"

#include "ads/AdManager.h"

namespace pc {

std::string SharePage::OpenText() const { return AdManager::instance ? AdManager::instance->ShareDesc : std::string(); }

}  // namespace pc
