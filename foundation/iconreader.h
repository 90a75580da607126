#pragma once
// Icons of character packages: an ".ico" file read into a system icon of the standard size.
#include <windows.h>

#include <string>

#include "core/handles.h"

// The image of the file that best fits width × height and the colour count, stretched to the
// system's icon size; null when the file is missing, malformed or holds no usable image.
ticonhandle LoadIconFromFile(const std::string& path, int width, int height, int colours);
