#include "engagement/RatePage.h"

#include "ads/AdManager.h"

namespace pc {

std::string RatePage::OpenText() const { return AdManager::instance ? AdManager::instance->RateDesc : std::string(); }

}  // namespace pc
