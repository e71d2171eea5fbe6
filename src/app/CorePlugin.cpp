// What the command brings itself: its sub-commands and the scenario verbs
// that need only the engine.

namespace pc {

void RegisterCoreCommands();
void RegisterScenarioBuiltins();

void RegisterCorePlugin() {
  RegisterCoreCommands();
  RegisterScenarioBuiltins();
}

}  // namespace pc
