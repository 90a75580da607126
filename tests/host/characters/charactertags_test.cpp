/*
 * Tests the character walk helpers on plain numbers through a recording move callback, the text of
 * the talk request sent to another ghost, and the lookup of a peer's window in a list of
 * "name,number" lines. Each walk test checks both the count of moves returned and where the
 * recorded window ends.
 */
#include "host/characters/characterwalk.h"
#include "host/ghosts/ghosttalk.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/tstringlistex.h"

namespace {

// Runs a walk on plain numbers; `refuse_after` makes the window stop moving after that many moves.
struct twalkrecord {
    // Every left the callback returns, in order, refused moves included.
    std::vector<int> lefts;
    // -1 takes every move; n takes the first n and repeats the last left after that.
    int refuse_after = -1;
    int left = 0;
    // The callback captures `this`, so the record must outlive the walk. With refuse_after 10,
    // moves 11 on push the unchanged left.
    twalkmove Move()
    {
        return [this](int to) {
            if (refuse_after < 0 || static_cast<int>(lefts.size()) < refuse_after)
                left = to;
            lefts.push_back(left);
            return left;
        };
    }
};

TEST(CharacterWalk, WalkUpStepsFourPixelsUntilTheEdgesTouch)
{
    struct Case { int left, width, other_left, other_width, end, moves; };
    const Case cases[] = {
        {100, 200, 600, 200, 400, 75},    // 300 apart, to the right: touching exactly
        {100, 200, 601, 200, 404, 76},    // 301 apart: the last step overlaps by 3
        {900, 200, 300, 300, 600, 75},    // 300 apart, to the left
        {500, 200, 600, 200, 500, 0},     // overlapping already
        {100, 200, 300, 100, 100, 0},     // touching
    };
    for (const Case& c : cases) {
        twalkrecord r;
        r.left = c.left;
        EXPECT_EQ(WalkUpTo(c.left, c.width, c.other_left, c.other_width, r.Move()), c.moves) << c.left << " " << c.other_left;
        EXPECT_EQ(r.left, c.end) << c.left << " " << c.other_left;
        // Each recorded step, the last included, is exactly 4 pixels, so the helper never shortens
        // the final step.
        for (size_t i = 1; i < r.lefts.size(); ++i)
            EXPECT_EQ(std::abs(r.lefts[i] - r.lefts[i - 1]), 4);
    }
}

TEST(CharacterWalk, StepAwayMovesItsWidthUpToAMultipleOfFour)
{
    struct Case { int left, width, other_left, other_width; bool first; int end, moves; };
    const Case cases[] = {
        {400, 200, 600, 200, true, 200, 50},   // left of the other: away to the left
        {800, 200, 600, 200, true, 1000, 50},  // right of it: to the right
        {400, 201, 400, 201, true, 604, 51},   // equal centres: the first goes right, 4 x ceil(201 / 4)
        {400, 201, 400, 201, false, 196, 51},  // and the second left
        {400, 0, 600, 200, true, 400, 0},
    };
    for (const Case& c : cases) {
        twalkrecord r;
        r.left = c.left;
        EXPECT_EQ(StepAwayFrom(c.left, c.width, c.other_left, c.other_width, c.first, r.Move()), c.moves) << c.left;
        EXPECT_EQ(r.left, c.end) << c.left;
    }
}

// A window that will not move ends the walk after distance div 4 + 1 moves.
TEST(CharacterWalk, ARefusedMoveCannotKeepAWalkGoing)
{
    twalkrecord r;
    r.left = 100;
    r.refuse_after = 10;
    // Walking up to the other window covers 2300 - 300 = 2000 pixels, so 501 moves. Only the first
    // 10 move, each by 4: 100 + 40 = 140.
    EXPECT_EQ(WalkUpTo(100, 200, 2300, 200, r.Move()), 2000 / 4 + 1);
    EXPECT_EQ(r.left, 140);
    twalkrecord stuck;
    stuck.left = 3000;
    stuck.refuse_after = 0;
    // A window refused from the start still ends: the gap is 3000 - 200 = 2800, so 701 moves.
    EXPECT_EQ(WalkUpTo(3000, 200, 0, 200, stuck.Move()), 2800 / 4 + 1);
}

TEST(GhostTalk, RequestIsExactAndItsValuesStayOnTheirLines)
{
    tghosttalk talk;
    talk.to = "other";
    talk.sentence = "\\0hi\\e";
    talk.age = 3;
    talk.references[0] = "r0";
    talk.references[2] = "r\r\n2";
    talk.references[7] = "r7";
    EXPECT_EQ(GhostTalkRequest(talk, "Sakura", 5, 11, 12345),
              "COMMUNICATE SSTP/1.2\r\n"
              "Sender: Sakura\r\n"
              "Sentence: \\0hi\\e\x01Sakura\x01" "3\r\n"
              "Surface: 5\x01" "11\r\n"
              "Reference0: r0\r\n"
              "Reference2: r2\r\n"
              "Reference7: r7\r\n"
              "HWnd: 12345\r\n"
              "\r\n");
    // A sentence carrying its own CR LF and blank line must not end the request early, and a line
    // break in the sender is dropped, giving "Sx".
    talk.sentence = "a\r\nHWnd: 1\r\n\r\nb";
    const std::string request = GhostTalkRequest(talk, "S\nx", 0, 10, 7);
    EXPECT_EQ(request.find("\r\n\r\n"), request.size() - 4);
    EXPECT_NE(request.find("Sender: Sx\r\n"), std::string::npos);
}

TEST(GhostTalk, PeersAreFoundByTheirWholeName)
{
    // "other" is listed twice and the first entry wins. A short name only matches a whole name,
    // and a number with trailing letters finds nothing.
    tstringlistex peers;
    peers.Add("oth,1");
    peers.Add("other,4242");
    peers.Add("zero,0");
    peers.Add("bad,12x");
    peers.Add("other,99");
    EXPECT_EQ(FindPeerWindow(peers, "other"), 4242);
    EXPECT_EQ(FindPeerWindow(peers, "oth"), 1);
    EXPECT_EQ(FindPeerWindow(peers, "zero"), 0);
    EXPECT_EQ(FindPeerWindow(peers, "bad"), -1);
    EXPECT_EQ(FindPeerWindow(peers, "ot"), -1);
    EXPECT_EQ(FindPeerWindow(peers, ""), -1);
    EXPECT_EQ(FindPeerWindow(tstringlistex(), "other"), -1);
}

}  // namespace

