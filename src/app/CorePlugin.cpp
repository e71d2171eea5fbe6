// What the command brings itself: its sub-commands, the scenario verbs that
// need only the engine, and the watch on saving.

namespace pc {

void RegisterCoreCommands();
void RegisterScenarioBuiltins();
void RegisterSaveWatch();
void RegisterSimulateCommand();

void RegisterCorePlugin() {
  RegisterCoreCommands();
  RegisterScenarioBuiltins();
  RegisterSaveWatch();
  RegisterSimulateCommand();
}

}  // namespace pc
