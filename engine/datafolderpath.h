// Names that files may be written under: only below the data folder.
#pragma once

#include <string>

// True when name is a plain relative path: no "..", no root, drive, UNC or
// device name, no stream (":"), no control or wildcard byte, no component
// ending in a dot or blank. A "\" that is the second byte of a double-byte
// character is part of the name, not a separator.
bool IsSafeRelativeName(const std::string& name);

// True when path is the data folder followed by a safe relative name.
bool IsInsideDataFolder(const std::string& dataPath, const std::string& path);
