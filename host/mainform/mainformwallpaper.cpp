#include "host/mainform/_mainform.h"
#include "foundation/atomicfile.h"
#include "foundation/filehelpers.h"
#include "host/services/imagefilekind.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "host/services/wallpaper.h"

bool Tmainform::SetWallpaperFile(const std::string& path, bool tile)
{
    if (tile)
        WallpaperSystem().SetTiled();
    if (!IsExistingFile(path))
        return false;
    const int kind = ImageFileKind(path);
    if (kind == imagenone)
        return false;
    // A PNG or JPEG is decoded before the ghost hears of a change: a damaged one is no wallpaper
    // and goes on as an ordinary dropped file.
    std::string bmp;
    if ((kind == imagepng || kind == imagejpeg) && !DecodeToBmpImage(path, kind, bmp))
        return false;

    RaiseAndPlay("OnWallpaperChange", {path});
    player().WaitScriptEnd();

    if (kind == imagebmp) {
        WallpaperSystem().SetWallpaper(path);
        return true;
    }
    if (kind == imagegif)
        return false;
    const std::string folder = ProgramFolder() + "temp";
    if (!FolderExists(folder))
        ForceFolders(folder);
    const std::string target = folder + "\\wallpaper.bmp";
    if (!WriteFileAtomic(target, bmp)) {
        DebugLog("the wallpaper picture could not be written: " + target);
        return false;
    }
    WallpaperSystem().SetWallpaper(target);
    return true;
}
