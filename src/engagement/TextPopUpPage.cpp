/*
 * Shows and hides the page for its subclasses, which supply the text through OpenText and register
 * themselves through Publish when Awake runs.
 */
#include "engagement/TextPopUpPage.h"

#include "platform/engine/Trace.h"
#include "platform/tween/Tween.h"

namespace pc {

void TextPopUpPage::Awake() {
  Publish();
  if (Page) Page->SetActive(false);
}

void TextPopUpPage::Open() {
  if (Page) Page->SetActive(true);
  std::string text = OpenText();
  if (Desc && !text.empty()) Desc->text = text;
  if (PopUp) {
    // The slide ends at the current position, so it is centred first.
    PopUp->transform().setLocalPosition(Vector3{0, 0, 0});
    (void)Tween::MoveFrom(PopUp.get()).y(1000).local().time(0.4f).ease(Ease::spring).Start();
  }
  Trace::Record("page", {{"name", typeName()}, {"open", true}});
}

void TextPopUpPage::Close() {
  // Checked before hiding, so closing a closed page records nothing.
  if (isOpen()) Trace::Record("page", {{"name", typeName()}, {"open", false}});
  if (Page) Page->SetActive(false);
}

}  // namespace pc
