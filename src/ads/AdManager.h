#pragma once
// The session manager: lives for the whole process on the boot scene's
// session object, counts launches, greets the very first one with the
// welcome gift and moves on to the main menu.

#include <string_view>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneManager.h"

namespace pc {

class AdManager : public Behaviour {
 public:
  const char* typeName() const override { return "AdManager"; }

  static inline Ref<AdManager> instance;
  Ref<GameObject> Loading;  // full-screen cover until the main menu has loaded
  int SessionCount = 0;     // launches before this one

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  // Scheduled by name after the first launch's greeting.
  void OpenMenuSceneQuick();
  void OnSceneLoaded(const SceneInfo& scene, LoadSceneMode mode);
  void GoToPush();

  // Toasts of the ad code.
  static void ShowToast(std::string_view text);

 private:
  int m_sceneLoadedId = 0;
};

}  // namespace pc
