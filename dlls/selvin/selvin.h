#pragma once
// selvin.dll, imported by name: JPEG files as BMP images in global blocks.
#include <windows.h>

#include <cstdint>

#ifdef SELVIN_BUILD
#define SELVIN_ENTRY __declspec(dllexport)
#else
#define SELVIN_ENTRY __declspec(dllimport)
#endif

extern "C" {
// A global block holding the BMP file image of the picture; *size receives its size in bytes.
// Null (size 0) on failure.
SELVIN_ENTRY HGLOBAL loadselvinplain(const char* path, int32_t* size);
}
