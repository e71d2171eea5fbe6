#include "ads/AdManager.h"

#include "engagement/WelcomeGiftPage.h"
#include "foundation/PrefKeys.h"
#include "foundation/WebViewController.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace pc {

namespace {
constexpr int kMainMenuBuildIndex = 1;
}

void AdManager::Awake() {
  if (Loading) {
    Loading->SetActive(true);
  } else {
    Debug::LogError("AdManager: no Loading cover set");
  }
  instance = this;
  Application::setRunInBackground(true);
  OnMessage("OpenMenuSceneQuick", [this](const MessageArg&) { OpenMenuSceneQuick(); });
  OnMessage("GoToPush", [this](const MessageArg&) { GoToPush(); });
}

void AdManager::OnEnable() {
  m_sceneLoadedId =
      SceneManager::AddSceneLoaded([this](const SceneInfo& scene, LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
}

void AdManager::OnDisable() {
  if (m_sceneLoadedId != 0) SceneManager::RemoveSceneLoaded(m_sceneLoadedId);
  m_sceneLoadedId = 0;
}

void AdManager::Start() {
  if (PrefKeys::IsGotWelcomeGift.Has()) {
    OpenMenuSceneQuick();
  } else {
    // Stored before the page shows, so a kill during the first launch never greets twice.
    PrefKeys::IsGotWelcomeGift.Mark();
    if (WelcomeGiftPage::instance) {
      WelcomeGiftPage::instance->Open();
    } else {
      Debug::LogError("AdManager: no WelcomeGiftPage to open");
    }
    Invoke("OpenMenuSceneQuick", 0.5f, [this] { OpenMenuSceneQuick(); });
  }
  SessionCount = PrefKeys::SessionCount.Get();
  PrefKeys::SessionCount.Set(SessionCount + 1);
  gameObject()->setName("AdManager");
}

void AdManager::OpenMenuSceneQuick() { SceneManager::LoadSceneAsync(kMainMenuBuildIndex); }

void AdManager::OnSceneLoaded(const SceneInfo& scene, LoadSceneMode mode) {
  Debug::Log(ToString(mode));
  if (scene.buildIndex == kMainMenuBuildIndex && Loading) Loading->SetActive(false);
}

void AdManager::GoToPush() { SceneManager::LoadScene("PushController"); }

void AdManager::ShowToast(std::string_view text) { WebViewController::ShowToastMsg(text); }

}  // namespace pc
