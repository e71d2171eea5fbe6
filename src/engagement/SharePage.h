#pragma once
// The share page: one button that opens the share sheet and pays the share
// coins 2 s later, whether or not the player goes through with it.

#include "engagement/TextPopUpPage.h"

namespace pc {

class SharePage : public TextPopUpPage {
 public:
  const char* typeName() const override { return "SharePage"; }
  static inline Ref<SharePage> instance;

  Ref<GameObject> CloseBtn;

  void Open() override;
  void ShareClick();

 protected:
  std::string OpenText() const override;
  void Publish() override { instance = this; }
};

}  // namespace pc
