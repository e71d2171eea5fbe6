#pragma once
// The one place where subsystems plug into the command. Each subsystem has a
// registration function of its own (in src/app/<Name>Plugin.cpp) that adds
// its host installers (GameHost::AddInstaller), scenario verbs
// (ScenarioCommands::Register) and command-line options and sub-commands
// (CommandRegistry); Plugins.cpp lists those functions.

namespace pc {

// Runs every registration function once per process.
void RegisterPlugins();

}  // namespace pc
