#pragma once
// The builders of the game's scenes, one file each.

namespace pc {

void BuildBootScene();
void BuildMainMenuScene();
void BuildZantorelScene();
// A new launch has played no ramp level yet.
void ForgetLevelPlays();
void BuildZantorelCarJumpScene();
void BuildPushControllerScene();

}  // namespace pc
