// The region files kept beside pictures: a picture's region costs far more to make than to read,
// so it is made once and read back while the picture file keeps its stamp. The characters'
// surfaces and the balloons keep theirs alike: a folder "region\" holds "surface.txt", the
// pictures' stamps by key, and a file "<name>r.dat" for each region.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "core/handles.h"

class tregioncache {
public:
    // The cache in `folder` (the "region\" folder, with its trailing "\"). `log`, when given, is
    // told what could not be written.
    tregioncache(std::string folder, std::function<void(const std::string&)> log);

    // The region of the picture file `picturefile`, `width` x `height` pixels: read from
    // "<name>r.dat" when "surface.txt" holds the file's stamp under `key`, else made by `make` and
    // written there. A cached region that cannot be read or leaves the picture is made again; a
    // cache that cannot be written only costs time.
    tregion Region(const std::string& key, const std::string& name, const std::string& picturefile, int width,
                   int height, const std::function<tregion()>& make) const;

private:
    std::string folder_;
    std::function<void(const std::string&)> log_;
};
