/*
 * Gives the desktop's wallpaper seam and the image conversion it needs. The default
 * twallpapersystem passes the picture to the global SetWallpaper helper and writes the tiling flag
 * under the user's desktop key. WallpaperSystem hands out a test's replacement while one is set.
 * DecodeToBmpImage loads a PNG or JPEG into a bitmap, saves it to a memory stream and returns the
 * stream's bytes, turning every caught exception into false.
 */
#include "host/services/wallpaper.h"

#include <windows.h>

#include "classlib/bitmap.h"
#include "core/exceptions.h"
#include "core/handles.h"
#include "core/programend.h"
#include "core/stream.h"
#include "foundation/imageloaders.h"
#include "foundation/systemhelpers.h"
#include "host/services/imagefilekind.h"

namespace {

twallpapersystem* test_system = nullptr;

}  // namespace

bool twallpapersystem::SetWallpaper(const std::string& path)
{
    // The qualified name reaches the global helper, not this virtual method, which would call
    // itself.
    return ::SetWallpaper(path);
}

void twallpapersystem::SetTiled()
{
    HKEY created = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &created,
                        nullptr) != ERROR_SUCCESS)
        return;
    const tregistrykey key(created);
    static const char one[] = "1";
    // sizeof counts the terminating zero, so two bytes are written, as REG_SZ data carries its
    // terminator.
    RegSetValueExA(key.get(), "TileWallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(one), sizeof one);
}

twallpapersystem& WallpaperSystem()
{
    // Built once and kept while a test system is set, so clearing the test pointer returns to the
    // same object.
    static twallpapersystem desktop;
    return test_system ? *test_system : desktop;
}

void SetWallpaperSystemForTests(twallpapersystem* system)
{
    test_system = system;
}

bool DecodeToBmpImage(const std::string& path, int kind, std::string& bmp)
{
    try {
        TBitmap picture;
        if (kind == imagepng) {
            // The file itself, never a ".pnr" or ".png" file beside it.
            if (!LoadPngImage(picture, path))
                return false;
        } else if (kind == imagejpeg) {
            LoadJpegFile(picture, path);
        } else {
            return false;
        }
        // An image that loads with no content fails, as does an empty saved stream below.
        if (picture.GetEmpty())
            return false;
        TMemoryStream stream;
        picture.SaveToStream(stream);
        bmp = stream.Bytes();
        return !bmp.empty();
    } catch (const Exception&) {
    } catch (const ProgramEnd&) {
    } catch (const std::exception&) {
    }
    // Reached only when an exception of one of the three kinds above was caught.
    return false;
}
