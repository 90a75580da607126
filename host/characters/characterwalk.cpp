/*
 * Walks move a window in steps of 4 pixels through the move callback. Each step takes the left the
 * callback returns as the new position, and each walk returns how many moves it made.
 */
#include "host/characters/characterwalk.h"

int WalkUpTo(int left, int width, int other_left, int other_width, const twalkmove& move)
{
    // The edges are worked in long long, so left + width cannot overflow int.
    const long long other_right = static_cast<long long>(other_left) + other_width;
    const long long right = static_cast<long long>(left) + width;
    long long distance = 0;
    if (other_right < left)
        distance = left - other_right;
    else if (right < other_left)
        distance = other_left - right;
    // The cap bounds moves the window refuses. A distance of 10 allows 10 / 4 + 1 = 3 moves, which
    // cover 12 pixels.
    const long long limit = distance / 4 + 1;
    int moves = 0;
    while (other_right < left && moves < limit) {
        left = move(left - 4);
        ++moves;
    }
    while (static_cast<long long>(left) + width < other_left && moves < limit) {
        left = move(left + 4);
        ++moves;
    }
    return moves;
}

int StepAwayFrom(int left, int width, int other_left, int other_width, bool first_character, const twalkmove& move)
{
    const long long centre = static_cast<long long>(left) + width / 2;
    const long long other_centre = static_cast<long long>(other_left) + other_width / 2;
    // When the centres are equal, the first character moves right and the second moves left.
    int direction = first_character ? 4 : -4;
    if (centre < other_centre)
        direction = -4;
    else if (centre > other_centre)
        direction = 4;
    int moves = 0;
    // A width of 10 makes passes at 0, 4 and 8: three moves, or 12 pixels.
    for (int pass = 0; pass < width; pass += 4) {
        left = move(left + direction);
        ++moves;
    }
    return moves;
}
