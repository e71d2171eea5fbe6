/*
 * Turns the flags set on an element into tweens: Awake moves it to its starting place and fills in
 * unset values, CallStart or Call plays the entrance, and Reverse plays the way out. _val is
 * shared by several effects: a slide stores its rest coordinate there, while popup and ScaleToVal
 * read it as a scale. Fades run by message: the tween sends a name that the constructor has bound
 * to a setter here. Handles of started tweens gather in m_playing so that Rewind can stop them.
 */
#include "uimotion/MoveUIBase.h"

#include "platform/engine/GameObject.h"

namespace pc {

// These names must match the strings CallStart and Reverse pass to onUpdate and onComplete. A fade
// value that does not arrive as a float is ignored.
MoveUIBase::MoveUIBase() {
  m_playing.reserve(4);  // an entrance played in a level's frame allocates nothing
  OnMessage("TextFade", [this](const MessageArg& a) {
    if (auto* v = std::get_if<float>(&a)) TextFade(*v);
  });
  OnMessage("SpriteFade", [this](const MessageArg& a) {
    if (auto* v = std::get_if<float>(&a)) SpriteFade(*v);
  });
  OnMessage("OnTextFadeComplete", [this](const MessageArg&) { OnTextFadeComplete(); });
  OnMessage("OnSpriteFadeComplete", [this](const MessageArg&) { OnSpriteFadeComplete(); });
  OnMessage("OnTextFadeReverseComplete", [this](const MessageArg&) { OnTextFadeReverseComplete(); });
  OnMessage("OnSpriteFadeReverseComplete", [this](const MessageArg&) { OnSpriteFadeReverseComplete(); });
}

Text& MoveUIBase::text() const {
  Text* t = GetComponent<Text>();
  if (!t) throw NullReferenceError("MoveUIBase on " + gameObject()->path() + " has no text");
  return *t;
}

Image& MoveUIBase::image() const {
  Image* i = GetComponent<Image>();
  if (!i) throw NullReferenceError("MoveUIBase on " + gameObject()->path() + " has no image");
  return *i;
}

float MoveUIBase::PresentAlpha() const { return IsText ? text().color.a : image().color.a; }

void MoveUIBase::Play(TweenBuilder builder, float startDelay) {
  Keep(builder.time(time).delay(startDelay).loop(loopType).ease(effectType).Start());
}

void MoveUIBase::Keep(TweenHandle handle) {
  // Finished handles go first, so the list holds just what still runs plus the newcomer.
  std::erase_if(m_playing, [](const TweenHandle& h) { return !h.running(); });
  m_playing.push_back(handle);
}

void MoveUIBase::Awake() {
  m_restScale = transform().localScale();
  // Zero stands for unset in these fields, so none of them can be set to 0 on purpose; a scale of
  // 1 gives _val 0.5.
  if (_val == 0) _val = transform().localScale().x - 0.5f;
  if (addValue == 0) addValue = 1;
  if (alphaVal == 0) alphaVal = 1;
  if (time == 0) time = 1;
  const auto offset = static_cast<float>(addValue);
  // The scene position is the rest place: with x at 3, left set and addValue 1, _val keeps 3 and
  // the element starts at 2.
  if (xDir) {
    Vector3 p = transform().position();
    _val = p.x;
    p.x = left ? p.x - offset : p.x + offset;
    transform().setPosition(p);
  }
  if (yDir) {
    Vector3 p = transform().position();
    _val = p.y;
    p.y = up ? p.y + offset : p.y - offset;
    transform().setPosition(p);
  }
  // Playing comes first: a text that plays now fades from its scene alpha.
  if (directPlay) CallStart();
  if (IsText && alphaFade) {
    text().color = Color(_textColor.r, _textColor.g, _textColor.b, 0);
  } else {
    // Taken for every element but a fading text, so each of those needs an Image or Awake throws.
    _textColor = image().color;
  }
}

void MoveUIBase::CallStart() {
  GameObject* go = gameObject();
  // ScaleFromZero and ScaleToVal return early and rule out the rest; the effects below them can be
  // combined.
  if (ScaleFromZero) {
    Play(Tween::ScaleFrom(go).x(0).y(0), delay);
    return;
  }
  if (ScaleToVal) {
    Play(Tween::ScaleTo(go).x(_val).y(_val), delay);
    return;
  }
  if (popup) Play(Tween::ScaleFrom(go).x(_val).y(_val), delay);
  if (scale) Play(Tween::ScaleAdd(go).x(-0.5f).y(-0.5f), delay);
  if (scaleF) Play(Tween::ScaleTo(go).x(1).y(1), delay);
  if (alphaFade) {
    Keep(Tween::Value(go, PresentAlpha(), alphaVal)
             .time(time - 0.1f)
             .delay(delay)
             .ease(effectType)
             .onUpdate(IsText ? "TextFade" : "SpriteFade")
             .onComplete(IsText ? "OnTextFadeComplete" : "OnSpriteFadeComplete")
             .Start());
  }
  if (moveToPos) Play(Tween::MoveTo(go, _pos), delay);
  // A fading element does not slide from here; its move has to be started through Call or
  // CallWithReverse.
  if (!alphaFade) Call();
}

void MoveUIBase::Call() {
  if (xDir) Play(Tween::MoveTo(gameObject()).x(_val), delay);
  if (yDir) Play(Tween::MoveTo(gameObject()).y(_val), delay);
}

void MoveUIBase::Reverse() {
  GameObject* go = gameObject();
  // One unit off the rest place, whatever the slide-in distance was.
  if (xDir) Play(Tween::MoveTo(go).x(left ? _val - 1 : _val + 1), revdelay);
  if (yDir) Play(Tween::MoveTo(go).y(up ? _val + 1 : _val - 1), revdelay);
  if (alphaFade) {
    Keep(Tween::Value(go, PresentAlpha(), IsText ? 0.0f : _textColor.a)
             .time(time)
             .delay(revdelay)
             .ease(effectType)
             .onUpdate(IsText ? "TextFade" : "SpriteFade")
             .onComplete(IsText ? "OnTextFadeReverseComplete" : "OnSpriteFadeReverseComplete")
             .Start());
  }
  if (ScaleToVal) Play(Tween::ScaleTo(go).x(0).y(0), 0.1f);
}

void MoveUIBase::CallWithReverse() {
  if (xDir) Play(Tween::MoveTo(gameObject()).x(_val), delay);
  if (yDir) Play(Tween::MoveTo(gameObject()).y(_val), delay);
  // Counted from this call, not from the end of the slide: with time 1 and delay 0.5 the slide
  // ends at 1.5 s and Reverse comes at 2 s.
  Invoke("Reverse", time + 1, [this] { Reverse(); });
}

void MoveUIBase::Rewind() {
  // Tweens are stopped first, since a running one would write over the place, scale and alpha set
  // below.
  for (const TweenHandle& h : m_playing) h.Stop();
  m_playing.clear();
  const auto offset = static_cast<float>(addValue);
  Vector3 p = transform().position();
  if (xDir) p.x = left ? _val - offset : _val + offset;
  if (yDir) p.y = up ? _val + offset : _val - offset;
  if (xDir || yDir) transform().setPosition(p);
  if (ScaleFromZero || popup) transform().setLocalScale(m_restScale);
  if (alphaFade) (IsText ? text().color.a : image().color.a) = 0;
}

void MoveUIBase::enableObj() { image().setEnabled(true); }

void MoveUIBase::TextFade(float value) { text().color.a = value; }
void MoveUIBase::SpriteFade(float value) { image().color.a = value; }
void MoveUIBase::OnTextFadeComplete() { text().color.a = alphaVal; }
void MoveUIBase::OnSpriteFadeComplete() { image().color.a = alphaVal; }
void MoveUIBase::OnTextFadeReverseComplete() { text().color.a = 0; }
void MoveUIBase::OnSpriteFadeReverseComplete() { image().color.a = 0; }

}  // namespace pc
