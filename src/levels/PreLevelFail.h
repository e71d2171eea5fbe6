#pragma once
// The page shown before a failure becomes final: continue after one
// rewarded video, skip the level after several, or decline.

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Widgets.h"
#include "services/AwaitedFields.h"

namespace pc {

class PreLevelFail : public Behaviour {
 public:
  const char* typeName() const override { return "PreLevelFail"; }

  // Videos needed to skip the level; the remote value replaces it.
  static inline int& requiredVideosToLC = awaited::PreLevelFail::requiredVideosToLC;

  int currentVideoCount = 0;
  Ref<Text> videoCounter, watchVideoMessage;
  Ref<GameObject> WatchVideoToLC;
  Ref<Image> img;
  // Why the run is about to fail, filled from the recorded cause at each showing.
  Ref<Text> reasonText;

  static const char* ReasonLine(awaited::failCoz cause);

  void OnEnable() override;
  void OnDisable() override { CancelInvoke(); }

  void saveButton();
  void NothanksButton() { delayFailPage(); }
  void watch5VideosButtonClick();
  void delayFailPage();
};

}  // namespace pc
