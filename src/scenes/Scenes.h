#pragma once
// The builders of the game's scenes, one file each.

namespace pc {

void BuildBootScene();
void BuildMainMenuScene();
void BuildZantorelScene();
void BuildZantorelCarJumpScene();
void BuildPushControllerScene();

}  // namespace pc
