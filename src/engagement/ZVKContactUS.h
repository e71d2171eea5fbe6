#pragma once
// The contact strip: "write to us" on a chat service with the player's
// car and levels in the message, or, in reward mode, the reward picture.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace pc {

class ZVKContactUS : public Behaviour {
 public:
  const char* typeName() const override { return "ZVKContactUS"; }

  bool onlyInSomeLevels = false;
  bool isInRewardMode = false;
  Ref<GameObject> writeReview;
  Ref<GameObject> giveReward;
  // Levels in which a strip set to show only in some levels appears (remote "tinlevels").
  static inline std::vector<int> ThanksInLevels;
  static inline std::string whatsappLink;
  // The maker's click-to-chat address (the chat service with the maker's number).
  std::string chatLink = "https://wa.me/15550100123";

  void OnEnable() override;
  void openContactUs();
  void showNow();
  void hideNow();
  void switchToReward();
  void switchToWriting();

  // The message for the player's car, level and unlocked levels.
  static std::string Message(std::string_view productName, int car, int level, int unlocked);
  // Percent-escapes everything but letters, digits and -_.~
  static std::string Escape(std::string_view text);
  static void ResetForLaunch();
};

}  // namespace pc
