#pragma once
// A loading overlay that also asks for the house video on the screen below it.

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace pc {

class LoadingScreenAd : public Behaviour {
 public:
  const char* typeName() const override { return "LoadingScreenAd"; }

  static inline Ref<LoadingScreenAd> mee;
  Ref<GameObject> loadingImag;

  void Awake() override { mee = this; }
  static void showLoading();
  static void HideLoading();
};

}  // namespace pc
