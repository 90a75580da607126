// The input box's rules that need no window: the skin of each mode, where the edit field goes on
// the skin, the text a SEND plays and the TEACH dialogue with the conversation module.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The box's modes: SEND plays the text, COMMUNICATE talks to the ghost, TEACH teaches it a word.
enum tinputmode : uint8_t { inputsend = 0, inputcommunicate = 1, inputteach = 2 };

// "balloonc0.png", "balloonc1.png" or "balloonc2.png" (any other mode gives SEND's).
std::string InputBoxSkinName(int mode);

// The edit field's place in a box of `boxwidth` x `boxheight`: the description's "communicatebox.x",
// ".y" and ".width" (`haswidth` false: the box's width less twice the field's left). Each is kept
// inside the box: the field starts inside it, is at least 1 wide and ends at its right edge at
// the latest; its top leaves room for `fieldheight` where the box is that high.
struct tinputfield {
    int32_t left = 8;
    int32_t top = 8;
    int32_t width = 1;
};
tinputfield PlaceInputField(int32_t boxwidth, int32_t boxheight, int32_t fieldheight, int32_t x, int32_t y,
                            bool haswidth, int32_t width);

// The script a SEND plays: the typed text without any "\-" (the quit tag).
std::string InputBoxSendScript(const std::string& text);

// The TEACH dialogue. The first text of a round is the word ("Word: "), each further one a
// reference ("Reference0: ", "Reference1: " ...) added to the same request, for as long as the
// module answers that it wants more.
class tteachsequence {
public:
    // The request to send for the text typed now (lines closed by an empty line).
    std::string Request(const std::string& text);
    // The status of the module's answer to it. "311" (more wanted): the next text is the next
    // reference; "312": the box empties; "200": the round ends, the next text is a new word. True
    // when the box is emptied; any other status leaves box and round as they are.
    bool Answered(const std::string& status);
    // How many texts the round holds so far (0: the next text is a new word).
    int32_t Count() const { return count_; }

private:
    // The round's lines (name, value): the word, then the references.
    std::vector<std::pair<std::string, std::string>> lines_;
    int32_t count_ = 0;
};
