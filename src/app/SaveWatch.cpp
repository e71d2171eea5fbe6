// Tells the player when the progress cannot be saved. The prefs store keeps
// every value in memory and retries its commits; once a few in a row have
// failed, a toast says so, once each time saving starts to fail.

#include "app/GameHost.h"
#include "foundation/WebViewController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PrefsStore.h"

namespace pc {
namespace {

// A commit and two retries: the store's first back-off, a few frames.
constexpr int kFailuresBeforeTelling = 3;

class SaveWatch final : public EngineSystem {
 public:
  static constexpr const char* kDeviceFull = "Your progress cannot be saved: the device is full";
  static constexpr const char* kCannotSave = "Your progress cannot be saved";

  void FrameEnd() override {
    const std::optional<PrefsStore::SaveFailure> failure = Engine::current().prefs().saveFailure();
    if (!failure) {
      m_told = false;
      return;
    }
    if (m_told || failure->failures < kFailuresBeforeTelling) return;
    m_told = true;
    WebViewController::ShowToastMsg(failure->deviceFull ? kDeviceFull : kCannotSave);
  }

 private:
  bool m_told = false;
};

}  // namespace

void RegisterSaveWatch() {
  GameHost::AddInstaller("saves", [](GameHost& host) { host.engine().System<SaveWatch>(); });
}

}  // namespace pc
