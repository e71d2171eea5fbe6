#pragma once
// A pop-up page that slides in showing a remote text: what the rate and
// share pages have in common.

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class TextPopUpPage : public Behaviour {
 public:
  // The whole page, shown and hidden; the component itself stays on a live object.
  Ref<GameObject> Page;
  Ref<GameObject> PopUp;
  Ref<Text> Desc;

  void Awake() override;
  virtual void Open();
  void Close();
  bool isOpen() const { return Page && Page->activeSelf(); }

 protected:
  // The text the page shows when it opens; empty keeps the scene's text.
  virtual std::string OpenText() const = 0;
  virtual void Publish() = 0;
};

}  // namespace pc
