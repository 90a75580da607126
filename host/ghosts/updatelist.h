#pragma once
// The file list of a network update ("updates2.dau"): one line per file, the path relative to
// the list's folder with "/" between folder names, byte 0x01, the MD5 text of the file, byte
// 0x01, CR LF. The list does not name itself; paths are compared byte for byte. No OS here.
#include <functional>
#include <string>
#include <vector>

struct tupdateline {
    std::string path;  // as listed, with "/"
    std::string md5;
    // The line as it stands in the list, without its line end.
    std::string text;
};

// Every line of the list that has a path; lines end with CR LF, LF or CR.
std::vector<tupdateline> ParseUpdateList(const std::string& bytes);

// The lines of the new list whose path has no line with the same MD5 text in the previous list,
// in the new list's order.
std::vector<tupdateline> FilesToFetch(const std::vector<tupdateline>& fresh, const std::vector<tupdateline>& previous);

// The list bytes with every line of that path removed and the line appended.
std::string RecordUpdateLine(const std::string& bytes, const tupdateline& line);

// The name a download is saved under beside the file it replaces: the name without its last
// character (a double-byte character is taken whole) and "2"; when that is the name itself
// (a name ending in "2"), the name and "~".
std::string TemporaryUpdateName(const std::string& path);

// The name a download is really saved under: TemporaryUpdateName when `taken` says it is free,
// else the first free one of the name and "~", the name and "~2~", "~3~" and so on. A download
// never lands on a file that is there already (a "data2" beside a changed "data1"). "" when
// none of a thousand names is free.
std::string FreeTemporaryUpdateName(const std::string& path, const std::function<bool(const std::string&)>& taken);

// One line of a list.
std::string UpdateListLine(const std::string& path, const std::string& md5);
