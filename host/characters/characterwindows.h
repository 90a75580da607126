// The walks of the characters' windows ("\5" and "\4").
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// "\5" (walk_up) and "\4" on two character windows: the balloons that show are hidden (without
// fading) for the walk and shown again after it; each move sets the mover's left and repaints both
// character windows at once. Nothing happens unless both windows exist.
void WalkCharacterWindow(HWND mover, HWND other, bool walk_up, bool first_character, const std::vector<HWND>& balloons);
