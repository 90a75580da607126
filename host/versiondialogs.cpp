/*
 * Keeps its own copy of a small icon and builds the text of the version dialog from its fields.
 * The destructor destroys the last icon copy it holds.
 */
#include "host/versiondialogs.h"

tversiondialogs::tversiondialogs() = default;

tversiondialogs::~tversiondialogs()
{
    if (icon_)
        DestroyIcon(icon_);
}

void tversiondialogs::SetSmallIcon(HICON icon)
{
    // The icon is copied before the old copy is destroyed, so passing in the icon already held
    // still works.
    HICON copy = icon ? CopyIcon(icon) : nullptr;
    if (icon_)
        DestroyIcon(icon_);
    icon_ = copy;
}

std::string tversiondialogs::Text() const
{
    std::string text = applicationtitle + "\r\n";
    text += versionvalue + " " + testvalue + " period " + phasevalue + "\r\n\r\n";
    text += builddatevalue + "\r\n";
    text += std::to_string(uniquecodelines) + " steps unique code.\r\n\r\n";
    text += author + "\r\n";
    // The second author's line appears only when it is not empty.
    if (!author2.empty())
        text += author2 + "\r\n";
    text += "All rights reserved.\r\n";
    return text;
}
