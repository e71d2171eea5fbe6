#pragma once
// The boot scene: the objects that live for the whole process. Each kept
// object has a builder of its own; BootParts.cpp lists them in build order,
// so another subsystem adds its objects with one line there.

#include <vector>

#include "platform/engine/GameObject.h"

namespace pc {

// What the builders of the boot scene share.
struct BootScene {
  GameObject* session = nullptr;      // carries AdManager; named "AdManager" once started
  GameObject* popUpCanvas = nullptr;  // kept screen root of the pop-up pages
};

using BootPart = void (*)(BootScene& boot);

// Builders of the foundation's kept objects.
void BuildSessionObject(BootScene& boot);
void BuildToastBridge(BootScene& boot);
void BuildPopUpCanvas(BootScene& boot);
void BuildWelcomeGiftPage(BootScene& boot);

// Every part, in build order (BootParts.cpp).
const std::vector<BootPart>& BootParts();

// A kept root of the boot scene: it survives every scene change.
GameObject* CreateKeptRoot(const char* name);
// A full-screen element under a screen root.
GameObject* CreateScreenObject(const char* name, GameObject* parent);

}  // namespace pc
