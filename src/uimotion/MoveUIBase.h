#pragma once
// A screen element that slides in from a side, pops, pulses, grows or fades
// in when played forward, and slides or fades back out when reversed.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"

namespace pc {

class MoveUIBase : public Behaviour {
 public:
  const char* typeName() const override { return "MoveUIBase"; }
  MoveUIBase();

  bool xDir = false;
  bool yDir = false;
  bool left = false;
  bool up = false;
  bool scale = false;
  bool scaleF = false;
  bool ScaleFromZero = false;
  bool ScaleToVal = false;
  bool popup = false;
  bool directPlay = false;
  float time = 0;
  float delay = 0;
  float revdelay = 0;
  float alphaVal = 0;
  float _val = 0;
  Ease effectType = Ease::easeInQuad;
  LoopType loopType = LoopType::none;
  int addValue = 0;
  Vector3 _pos{};
  bool alphaFade = false;
  bool moveToPos = false;
  bool IsText = false;
  Color _textColor = Color::white();

  void Awake() override;

  void CallStart();
  void Call();
  void Reverse();
  void CallWithReverse();
  // Back where the entrance starts, so it plays again as on creation: off its
  // rest place by `addValue`, a fading element transparent, a growing one at
  // the scale it had on creation (the size it grows to).
  void Rewind();
  void enableObj();
  void TextFade(float value);
  void SpriteFade(float value);
  void OnTextFadeComplete();
  void OnSpriteFadeComplete();
  void OnTextFadeReverseComplete();
  void OnSpriteFadeReverseComplete();

 private:
  Text& text() const;
  Image& image() const;
  float PresentAlpha() const;
  // Time, loop and ease of the element, with the given delay.
  void Play(TweenBuilder builder, float startDelay);
  void Keep(TweenHandle handle);
  Vector3 m_restScale{1, 1, 1};
  // What it started and has not seen end: a rewind ends them, a replay is not
  // a repeat of a request still running.
  std::vector<TweenHandle> m_playing;
};

}  // namespace pc
