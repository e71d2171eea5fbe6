#pragma once
// A house video placement: a button with a raw image on a screen, shown only
// on the levels the remote list names.

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class ZVKVideoAdButton : public Behaviour {
 public:
  const char* typeName() const override { return "ZVKVideoAdButton"; }

  // The placement meant for exit requests when a screen has two.
  bool HighPriority = false;
  Ref<RectTransform> myRect;
  Ref<RawImage> myRawImage;
  Ref<Button> myButton;
  Ref<GameObject> adSymbol;
  // Size from the remote "YURect"; (0, 0) keeps the screen's size.
  static inline Vector2 VideoSizeFromYU{0, 0};

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void showVideoImage();
  void hideVideoImage();
  void MDclickOnVideoad();
  void delayAdsymbleshow();
};

}  // namespace pc
