#pragma once
// The walks of "\5" (walk up to the other character) and "\4" (step away from it), in moves of
// 4 pixels. `move` sets the moving window's left and returns the left the window really has
// afterwards, so a move the window system refuses or adjusts cannot keep a walk going: each walk
// makes at most distance div 4 + 1 moves.
#include <functional>

using twalkmove = std::function<int(int left)>;

// Moves left while the other's right edge (left + client width) is left of the mover's left,
// then right while the mover's right edge is left of the other's left, until they touch.
// Returns the number of moves.
int WalkUpTo(int left, int width, int other_left, int other_width, const twalkmove& move);

// Moves away from the other by the mover's own width, taken up to a multiple of 4: left when its
// centre is left of the other's, right when it is right of it; equal centres send the first
// character right and the second left. Returns the number of moves.
int StepAwayFrom(int left, int width, int other_left, int other_width, bool first_character, const twalkmove& move);
