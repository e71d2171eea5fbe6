#pragma once
// The share page, as far as the ad policy opens it: shown with its text.

#include "engagement/TextPopUpPage.h"

namespace pc {

class SharePage : public TextPopUpPage {
 public:
  const char* typeName() const override { return "SharePage"; }
  static inline Ref<SharePage> instance;

 protected:
  std::string OpenText() const override;
  void Publish() override { instance = this; }
};

}  // namespace pc
