/*
 * Holds the input box's rules that need no window: it picks the skin per mode, clamps the edit
 * field into the skin, strips the quit tag from SEND text and builds the TEACH requests.
 * tteachsequence carries the round between calls: Request builds the text to send from every line
 * gathered so far, and Answered reads the module's status and moves count_ on or back to 0.
 */
#include "host/dialogs/inputbox.h"

#include <algorithm>

#include "foundation/texthelpers.h"
#include "host/modules/shiorirequest.h"

std::string InputBoxSkinName(int mode)
{
    // Any mode other than COMMUNICATE or TEACH falls back to SEND, so -1 or 7 both give
    // "balloonc0.png".
    const int m = mode == inputcommunicate || mode == inputteach ? mode : inputsend;
    return "balloonc" + std::to_string(m) + ".png";
}

tinputfield PlaceInputField(int32_t boxwidth, int32_t boxheight, int32_t fieldheight, int32_t x, int32_t y,
                            bool haswidth, int32_t width)
{
    // A box width or height of 0 or below counts as 1, so the clamp bounds below are never
    // reversed.
    const int64_t bw = std::max<int32_t>(boxwidth, 1);
    const int64_t bh = std::max<int32_t>(boxheight, 1);
    tinputfield field;
    field.left = static_cast<int32_t>(std::clamp<int64_t>(x, 0, bw - 1));
    field.top = static_cast<int32_t>(std::clamp<int64_t>(y, 0, std::max<int64_t>(0, bh - fieldheight)));
    // The default is computed in 64 bits: a huge left must not wrap it around.
    const int64_t wanted = haswidth ? static_cast<int64_t>(width) : bw - 2 * static_cast<int64_t>(x);
    // bw - left is at least 1 because left is at most bw - 1. Example: box 200 wide, x 8, no
    // width: 200 - 16 = 184, kept. With x 150 the default is -100, raised to 1.
    field.width = static_cast<int32_t>(std::clamp<int64_t>(wanted, 1, bw - field.left));
    return field;
}

std::string InputBoxSendScript(const std::string& text)
{
    return DeleteAll(text, "\\-");
}

std::string tteachsequence::Request(const std::string& text)
{
    // A count of 0 starts a new round, so the word's line replaces everything gathered before.
    // Otherwise the line is named from count_ - 1: after the word and one "311", count_ is 1 and
    // the text becomes Reference0.
    if (count_ == 0)
        lines_.assign(1, {"Word", text});
    else
        lines_.push_back({"Reference" + std::to_string(count_ - 1), text});
    ShioriRequest request("TEACH SHIORI/2.4");
    for (const auto& line : lines_)
        request.Add(line.first, line.second);
    return request.Text();
}

bool tteachsequence::Answered(const std::string& status)
{
    if (status == "311") {
        ++count_;
        return true;
    }
    if (status == "312")
        return true;
    if (status == "200") {
        count_ = 0;
        return true;
    }
    return false;
}
