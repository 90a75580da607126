#pragma once
// The host's side of the image libraries: rulo.dll and pendra.dll loaded from the program folder
// at start-up, selvin.dll imported by name. Every picture arrives as a global block holding a BMP
// file image, which is read into the picture and freed.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/handles.h"

class TBitmap;

class TGraphic;

// Loads folder + "rulo.dll" (folder: the program folder with trailing "\" when empty) and looks
// up its entries; ends the program (ProgramEnd) when it cannot be loaded.
void BindRuloLibrary(const std::string& folder = std::string());
void BindPendraLibrary(const std::string& folder = std::string());
// Frees both libraries (the modules' end), after dropping the pictures decoded ahead.
void UnbindImageLibraries();

// Pictures decoded on worker threads ahead of their load (a few workers, none on a single
// processor). `PrefetchImageFiles` takes paths as LoadImageFile and LoadImageThroughRulo do,
// each resolved to the file those would read; `PrefetchPngFiles` takes paths as LoadPngImage
// does. The later load of the same file takes the decoded block, waiting while it is being
// decoded; a picture whose decoding failed, or whose file changed since, is loaded as without
// it. Returns at once.
void PrefetchImageFiles(const std::vector<std::string>& paths);
void PrefetchPngFiles(const std::vector<std::string>& paths);
// What to decode ahead, found by reading files: runs `find` on a worker thread, then queues
// what it returns as the two functions above do.
struct tpicturestoprefetch {
    std::vector<std::string> imagefiles;  // as PrefetchImageFiles
    std::vector<std::string> pngfiles;    // as PrefetchPngFiles
};
void PrefetchPicturesFrom(std::function<tpicturestoprefetch()> find);
// Frees every picture decoded ahead that no load took, after waiting for those under way (the
// end of the start, when every picture it needs is loaded).
void DropPrefetchedPictures();
// The pictures decoded ahead and not taken, and the number taken so far.
struct tprefetchcounts {
    size_t held = 0;
    size_t heldbytes = 0;
    size_t taken = 0;
};
tprefetchcounts PrefetchCounts();
// Waits until no picture is queued or being decoded ahead.
void WaitForPrefetches();

// Loads the ".pnr" form of the path when that file exists, else the ".png" form when that
// exists; `used` receives the file loaded, empty when neither exists (the picture is then left
// as it was). Failures of the library or of the reader are not caught.
void LoadImageFile(TGraphic& picture, const std::string& path, std::string& used);
// The same for pictures of downloaded folders, where a damaged file is one that is missing:
// false, the picture emptied and `used` empty, when neither file exists or it cannot be read.
bool LoadImageFileOrNothing(TBitmap& picture, const std::string& path, std::string& used);
// Reads the ".pnr" form, else the ".png" form, else the path as given, through rulo.dll.
bool LoadImageThroughRulo(TGraphic& picture, const std::string& path, int32_t* value);
// A PNG through pendra.dll. Returns the block, or null on any failure, the picture then left
// empty.
tglobalblock LoadPngImage(TGraphic& picture, const std::string& path);
// The opaque part of a BMP file image in memory, through pendra.dll; null when the image cannot
// be read.
tregion RegionFromBmpImage(const void* image, size_t size);
// A JPEG through selvin.dll. Failures are not caught.
void LoadJpegFile(TGraphic& picture, const std::string& path);
