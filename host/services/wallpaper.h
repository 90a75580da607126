#pragma once
// The desktop side of the wallpaper: setting the picture and the tiling, behind a seam so that
// tests never change the desktop, and the conversion of a PNG or JPEG into the BMP file the
// desktop takes.
#include <string>

class twallpapersystem {
public:
    virtual ~twallpapersystem() = default;
    // The file becomes the desktop wallpaper (SetWallpaper).
    virtual bool SetWallpaper(const std::string& path);
    // "TileWallpaper" = "1" in the user's desktop settings.
    virtual void SetTiled();
};

// The one in use: the desktop's unless a test gave another.
twallpapersystem& WallpaperSystem();
// Tests give theirs; null goes back to the desktop's.
void SetWallpaperSystemForTests(twallpapersystem* system);

// Decodes exactly this file as a PNG (kind 2, through pendra.dll) or a JPEG (kind 3, through
// selvin.dll) into a BMP file image in `bmp`. False, and nothing thrown, when the file cannot be
// decoded: a damaged picture is an ordinary dropped file, never the end of the program.
bool DecodeToBmpImage(const std::string& path, int kind, std::string& bmp);
