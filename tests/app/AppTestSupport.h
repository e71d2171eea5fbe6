/*
 * Builds a two-scene game in code and runs scenario text against it inside the test process.
 * RunText parses the text first; a valid scenario goes to RunScenario with the scenes of
 * TestBuildList, and the exit code and both output streams come back in a ScenarioRun. The boot
 * scene only counts the launch and asks for the menu, so a scenario has to step a few frames
 * before it can tap anything. What the scenes keep goes through PrefsStore, and so lasts over
 * launches on the same data folder.
 */
#pragma once
// A small game for the command's tests: one menu scene with a coin text, a
// button that pays coins and shows a toast, a locked button, a hidden page,
// and a launch counter kept in the prefs store.

#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support/TempDir.h"
#include "app/Scenario.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"
#include "platform/ui/Widgets.h"

namespace pc::testing {

// Counts launches in "Launches" and shows the count, as a boot object would.
class LaunchCounter : public Behaviour {
 public:
  void Start() override {
    // A key that is not stored reads as 0, so a fresh folder gives 1 and a second launch on the
    // same folder gives 2.
    int n = PrefsStore::GetInt("Launches") + 1;
    PrefsStore::SetInt("Launches", n);
    if (Text* t = GetComponent<Text>()) t->text = std::to_string(n);
  }
};

inline std::vector<SceneDef> TestBuildList() {
  return {
      {"Boot",
       [] {
         auto* counter = GameObject::Create("Launch");
         counter->AddComponent<Text>();
         counter->AddComponent<LaunchCounter>();
         SceneManager::LoadSceneAsync(1);
       }},
      {"Menu",
       [] {
         auto* canvas = GameObject::Create("Canvas");
         auto* coins = GameObject::Create("Coins", canvas);
         Text* coinText = coins->AddComponent<Text>();
         coinText->text = "1000";
         auto* play = GameObject::Create("Play", canvas);
         auto* pay = play->AddComponent<Button>();
         Ref<Text> coinRef = coinText;
         pay->onClick.AddListener([coinRef] {
           // The sum starts from the stored value, not from the text on screen: on a fresh store
           // the first tap changes the text from 1000 to 500, the second to 1000.
           PrefsStore::SetInt("InGameCoins", PrefsStore::GetInt("InGameCoins") + 500);
           coinRef->text = std::to_string(PrefsStore::GetInt("InGameCoins"));
           Trace::Record("toast", {{"text", "Already doubled this reward"}});
           Trace::Record("event", {{"name", "coinsDoubled"}});
           Debug::Log("paid 500 coins");
         });
         auto* locked = GameObject::Create("Locked", canvas);
         locked->AddComponent<Button>()->interactable = false;
         auto* page = GameObject::Create("Page", canvas);
         GameObject::Create("Close", page)->AddComponent<Button>();
         page->SetActive(false);
         auto* quit = GameObject::Create("Quit", canvas);
         quit->AddComponent<Button>()->onClick.AddListener([] { Application::Quit(); });
       }},
  };
}

inline ScenarioRunOptions TestRunOptions(const std::filesystem::path& dataDir = {}) {
  ScenarioRunOptions o;
  o.host.buildList = TestBuildList();
  o.host.runInstallers = false;
  o.host.dataDir = dataDir;
  return o;
}

struct ScenarioRun {
  int code = -1;
  std::string out;
  std::string err;
};

// A parse error returns early with kScenarioInvalid and its line number in err; no game is started
// and out stays empty.
inline ScenarioRun RunText(const std::string& text, ScenarioRunOptions options = TestRunOptions()) {
  ScenarioRun r;
  std::ostringstream out, err;
  auto parsed = ParseScenario(text, "test.scn");
  if (auto* e = std::get_if<ScenarioError>(&parsed)) {
    r.code = kScenarioInvalid;
    r.err = "line " + std::to_string(e->line) + ": " + e->message;
    return r;
  }
  r.code = RunScenario(std::get<Scenario>(parsed), options, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace pc::testing
