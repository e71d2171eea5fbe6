/*
 * Boots an engine on the repository's content folder for each test and steps it until the main
 * menu is the active scene. The helpers then drive that one engine frame by frame and read its
 * scene tree and its trace. A derived fixture with its own SetUp has to call this one first,
 * because the engine does not exist before it.
 */
#pragma once
// The whole game booted on an in-memory store, stepped to the main menu, for
// the engagement tests: the kept pop-ups and the menu's engagement page exist.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Trace.h"
#include "scenes/BuildList.h"

namespace pc::testing {

class EngagementGame : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineOptions options;
    options.contentDir = std::filesystem::path(PC_SOURCE_DIR) / "content";
    engine = std::make_unique<Engine>(std::move(options));
    engine->SetBuildList(GameBuildList());
    engine->Boot();
    ASSERT_TRUE(StepUntil([&] { return engine->activeScene().name == "MainMenu"; }));
  }

  // The condition is checked before each step, so one that already holds costs no frame.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
    for (int i = 0; i < maxFrames && !done(); ++i) engine->Step();
    return done();
  }
  // Unscaled time keeps this loop moving even when the game's time scale is 0.
  void Seconds(double s) {
    const double end = engine->time().unscaledTime + s;
    while (engine->time().unscaledTime < end) engine->Step();
  }
  void Back() {
    engine->input().PressKey(KeyCode::Escape);
    engine->Step();
  }
  bool LoadScene(const std::string& name) {
    SceneManager::LoadScene(name);
    for (int i = 0; i < 3; ++i) engine->Step();
    return engine->activeScene().name == name;
  }
  GameObject* At(const char* path) { return engine->FindPath(path); }
  bool Active(const char* path) {
    GameObject* go = At(path);
    return go && go->activeInHierarchy();
  }
  // With no field given, every event of the kind counts; otherwise the field's text must equal the
  // value.
  int Count(std::string_view kind, std::string_view field = {}, std::string_view value = {}) {
    int n = 0;
    for (const TraceEvent& e : engine->trace().events()) {
      n += e.kind == kind && (field.empty() || e.FieldText(field) == value);
    }
    return n;
  }

  std::unique_ptr<Engine> engine;
};

}  // namespace pc::testing
