/*
 * Shows the contact strip in chosen levels and opens a chat link with a prepared message.
 * openContactUs builds the message from the stored progress, escapes it, appends it to chatLink
 * and hands the result to OutsideLinks, which decides whether it may open. ThanksInLevels is
 * static and must be filled before a limited strip is enabled, as the check runs only then.
 */
#include "engagement/ZVKContactUS.h"

#include <algorithm>

#include "engagement/OutsideLinks.h"
#include "foundation/PrefKeys.h"
#include "platform/engine/Application.h"
#include "menus/Level_selection_UI.h"

namespace pc {

void ZVKContactUS::OnEnable() {
  if (!onlyInSomeLevels) return;
  const int level = Level_selection_UI::SelectedLevelTemp;
  // An empty list hides the strip in every level.
  if (std::find(ThanksInLevels.begin(), ThanksInLevels.end(), level) == ThanksInLevels.end()) hideNow();
}

std::string ZVKContactUS::Message(std::string_view productName, int car, int level, int unlocked) {
  // Car 2, level 5 and 7 unlocked levels give the line C2_L5_T7.
  return std::string(productName) + "\nC" + std::to_string(car) + "_L" + std::to_string(level) + "_T" +
         std::to_string(unlocked) + "\nHello Zantorel..!\n";
}

std::string ZVKContactUS::Escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // Unsigned, so that bytes from 128 up give a valid index into kHex. A line break, 10, splits
  // into 0 and 10 and becomes %0A.
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void ZVKContactUS::openContactUs() {
  if (isInRewardMode) return;
  const std::string message = Message(Application::productName(), PrefKeys::SelectedCar.Get(),
                                      PrefKeys::CurrentLevel.Get(), PrefKeys::TotalUnlockedLevels.Get());
  // The text is escaped as a whole, so a line break or an & in the product name stays part of the
  // message. chatLink must not carry a query of its own.
  whatsappLink = chatLink + "?text=" + Escape(message);
  OutsideLinks::OpenRemote(whatsappLink, "ZVKContactUS");
}

void ZVKContactUS::showNow() { gameObject()->SetActive(true); }
void ZVKContactUS::hideNow() { gameObject()->SetActive(false); }

void ZVKContactUS::switchToReward() {
  if (writeReview) writeReview->SetActive(false);
  if (giveReward) giveReward->SetActive(true);
  isInRewardMode = true;
}

void ZVKContactUS::switchToWriting() {
  if (writeReview) writeReview->SetActive(true);
  if (giveReward) giveReward->SetActive(false);
  isInRewardMode = false;
}

void ZVKContactUS::ResetForLaunch() {
  ThanksInLevels.clear();
  whatsappLink.clear();
}

}  // namespace pc
