/*
 * Reads a picture's region from its cached file while "surface.txt" still holds the picture file's
 * write stamp under `key`; otherwise it makes the region with `make` and writes it back. An
 * unreadable cached region, or one that leaves the picture, is made again, and writes that fail
 * are only logged.
 */
#include "host/characters/regioncache.h"

#include <utility>

#include "core/exceptions.h"
#include "core/programend.h"
#include "foundation/filehelpers.h"
#include "foundation/systemhelpers.h"
#include "foundation/tprofiler.h"

tregioncache::tregioncache(std::string folder, std::function<void(const std::string&)> log)
    : folder_(std::move(folder)), log_(std::move(log))
{
}

tregion tregioncache::Region(const std::string& key, const std::string& name, const std::string& picturefile,
                             int width, int height, const std::function<tregion()>& make) const
{
    const std::string regionfile = folder_ + name + "r.dat";
    const std::string stamp = std::to_string(FileWriteStamp(picturefile));
    tregion region;
    tprofiler cache(folder_ + "surface.txt");
    const bool valid = cache.ReadString(key, "") == stamp;
    // The new stamp is recorded before the region is made; Flush at the end writes it out.
    if (!valid)
        cache.WriteString(key, stamp);
    // A stamp that differs skips the file even when it exists, so a changed picture never gets its
    // old region.
    if (valid && IsExistingFile(regionfile)) {
        try {
            region = LoadRegionFromFile(regionfile);
        } catch (const Exception&) {
            region.reset();
        }
        RECT box{};
        // A cached region that leaves the picture belongs to another one: made again.
        if (region && (GetRgnBox(region.get(), &box) == ERROR || box.left < 0 || box.top < 0 || box.right > width ||
                       box.bottom > height))
            region.reset();
    }
    if (!region) {
        region = make();
        // A null region from `make` is returned as it is, with no file written.
        if (region) {
            CreateDirectoryA(folder_.c_str(), nullptr);
            try {
                SaveRegionToFile(region.get(), regionfile);
            } catch (const Exception&) {
                if (log_)
                    log_("region cache not written: " + regionfile);
            }
        }
    }
    try {
        cache.Flush();
    } catch (const ProgramEnd&) {
        // The cache only saves time: an unwritable one is skipped.
        if (log_)
            log_("region cache stamp not written: " + folder_ + "surface.txt");
    }
    return region;
}
