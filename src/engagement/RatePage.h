#pragma once
// The rate page, as far as the ad policy opens it: shown with its text.

#include "engagement/TextPopUpPage.h"

namespace pc {

class RatePage : public TextPopUpPage {
 public:
  const char* typeName() const override { return "RatePage"; }
  static inline Ref<RatePage> instance;

 protected:
  std::string OpenText() const override;
  void Publish() override { instance = this; }
};

}  // namespace pc
