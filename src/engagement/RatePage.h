#pragma once
// The rate page: the player lights stars; four or five lead to the store
// page (with coins 2 s later), fewer to a thank-you. Either way the game
// counts as rated from then on.

#include <functional>
#include <vector>

#include "engagement/TextPopUpPage.h"

namespace pc {

class RatePage : public TextPopUpPage {
 public:
  const char* typeName() const override { return "RatePage"; }
  static inline Ref<RatePage> instance;

  std::vector<Ref<GameObject>> FillStars;
  Ref<GameObject> RateBtn;
  Ref<GameObject> ThankYouBtn;

  // Heard once the player has rated. Subscribers are held with their owner
  // and skipped once it has gone.
  using RateSuccessCheck = std::function<void()>;
  static void Subscribe(Object* owner, RateSuccessCheck fn);
  static void Unsubscribe(Object* owner);

  void Open() override;
  void StarClick(int StarCount);
  void RateClick();
  void ThankYouClick();

  static void ResetForLaunch();

 protected:
  std::string OpenText() const override;
  void Publish() override { instance = this; }

 private:
  static void RateSuccessCallBack();
  struct Subscriber {
    Ref<Object> owner;
    RateSuccessCheck fn;
  };
  static inline std::vector<Subscriber> s_subscribers;
};

}  // namespace pc
