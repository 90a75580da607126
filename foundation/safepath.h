#pragma once
#include <string>

// Names that come from outside (archives, update lists, scripts, requests, module answers, the
// shared memory) are resolved here before they touch the file system. A name is accepted only
// when it stays strictly inside the root it is joined to, whatever the file system would make of
// it: no "..", no rooted, drive, UNC or device paths, no alternate data streams, no trailing dots
// or blanks (Windows drops them, so "a." would name "a"), no wildcards or control bytes.
// Walks are double-byte aware: a Shift-JIS trail byte 0x5C ("\") or 0x7C ("|") belongs to its
// character and is not a separator.

// One name without separators ("readme.txt", "master").
bool IsSafeNameComponent(const std::string& name);

// A relative path of safe components separated by "\" or "/"; one trailing separator is allowed
// (a folder). The empty path is refused: it would name the root itself.
bool IsSafeRelativePath(const std::string& path);

// Joins root and a relative path from outside input: on success `path` receives root + "\" +
// the relative path with "\" separators (the root's own trailing "\" is not doubled) and the
// result is true; a refused name leaves `path` alone and gives false.
bool ResolveInsideRoot(const std::string& root, const std::string& relative, std::string& path);
