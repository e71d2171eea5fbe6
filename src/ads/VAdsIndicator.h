#pragma once
// The rewarded-video availability marks: one per network, and a waiting mark
// until either network has a video.

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace pc {

class VAdsIndicator : public Behaviour {
 public:
  const char* typeName() const override { return "VAdsIndicator"; }

  Ref<GameObject> ironSourceImage;
  Ref<GameObject> AmbraImage;
  Ref<GameObject> loadingImg;

  void OnEnable() override;
  void testAdsAvailble();
  void ShowAnyVideo();
};

}  // namespace pc
