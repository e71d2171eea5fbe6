#pragma once
// The game launched on memory prefs with the shipped content, then a ramp
// level chosen at the menu, as the level page does.

#include <filesystem>

#include "foundation/FoundationTestSupport.h"
#include "menus/Level_selection_UI.h"
#include "platform/engine/Engine.h"
#include "scenes/BuildList.h"

namespace pc::testing {

inline EngineOptions ShippedContent() {
  EngineOptions o;
  o.contentDir = std::filesystem::path(PC_SOURCE_DIR) / "content";
  return o;
}

// Boots, waits for the menu, chooses `level` and loads "Zantorel"; false when
// the menu or the level did not come.
inline bool OpenLevelFromMenu(Engine& engine, int level) {
  engine.SetBuildList(GameBuildList());
  engine.Boot();
  if (!StepUntilScene(engine, "MainMenu")) return false;
  Level_selection_UI::SelectedLevelTemp = level;
  return LoadAndWait(engine, "Zantorel");
}

}  // namespace pc::testing
