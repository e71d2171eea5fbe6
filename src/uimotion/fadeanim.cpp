/*
 * Runs two independent effects from Start: the image's alpha swings without end between its scene
 * value and 0.7, and the element slides from DestinationPos to its rest place. The slide repeats
 * through messages: its completion calls OnMoveUpComplete, which restores the rest place and calls
 * SlideIn again.
 */
#include "uimotion/fadeanim.h"

#include "platform/engine/GameObject.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"

namespace pc {

fadeanim::fadeanim() {
  OnMessage("SpriteFade", [this](const MessageArg& a) {
    if (auto* v = std::get_if<float>(&a)) SpriteFade(*v);
  });
  OnMessage("OnMoveUpComplete", [this](const MessageArg&) { OnMoveUpComplete(); });
}

void fadeanim::Start() {
  // Must be read before the first slide displaces the element.
  _Initpos = transform().localPosition();
  Image* image = GetComponent<Image>();
  if (!image) throw NullReferenceError("fadeanim on " + gameObject()->path() + " has no image");
  // The completion names a method this component does not answer.
  Tween::Value(gameObject(), image->color.a, 0.7f)
      .time(timeForAnim)
      .delay(0.8f)
      .ease(Ease::linear)
      .loop(LoopType::pingPong)
      .onUpdate("SpriteFade")
      .onComplete("OnSpriteFadeComplete")
      .Start();
  SlideIn();
}

void fadeanim::SlideIn() {
  Tween::MoveFrom(gameObject(), DestinationPos)
      .local()
      .time(timeForAnim)
      .delay(0.8f)
      .ease(Ease::linear)
      .onComplete("OnMoveUpComplete")
      .Start();
}

void fadeanim::SpriteFade(float value) {
  Image* image = GetComponent<Image>();
  if (!image) throw NullReferenceError("fadeanim on " + gameObject()->path() + " has no image");
  image->color.a = value;
}

void fadeanim::OnMoveUpComplete() {
  // Each pass has to begin from rest, as MoveFrom ends where the element stood when it was
  // started.
  transform().setLocalPosition(_Initpos);
  SlideIn();
}

}  // namespace pc
