#include "host/ghosts/updatelist.h"

#include <unordered_map>
#include <unordered_set>

#include "foundation/leadbyte.h"

namespace {

std::string Field(const std::string& text, size_t& from)
{
    const size_t end = text.find('\x01', from);
    std::string out = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    from = end == std::string::npos ? text.size() : end + 1;
    return out;
}

template <class Each>
void ForEachLine(const std::string& bytes, Each each)
{
    size_t p = 0;
    while (p < bytes.size()) {
        size_t q = bytes.find_first_of("\r\n", p);
        if (q == std::string::npos)
            q = bytes.size();
        each(bytes.substr(p, q - p));
        if (q < bytes.size() && bytes[q] == '\r' && q + 1 < bytes.size() && bytes[q + 1] == '\n')
            ++q;
        p = q + 1;
    }
}

}  // namespace

std::vector<tupdateline> ParseUpdateList(const std::string& bytes)
{
    std::vector<tupdateline> lines;
    ForEachLine(bytes, [&](const std::string& text) {
        size_t from = 0;
        tupdateline line;
        line.path = Field(text, from);
        line.md5 = Field(text, from);
        line.text = text;
        if (!line.path.empty())
            lines.push_back(std::move(line));
    });
    return lines;
}

std::vector<tupdateline> FilesToFetch(const std::vector<tupdateline>& fresh, const std::vector<tupdateline>& previous)
{
    std::unordered_map<std::string, std::unordered_set<std::string>> known;
    known.reserve(previous.size());
    for (const tupdateline& line : previous)
        known[line.path].insert(line.md5);
    std::vector<tupdateline> out;
    for (const tupdateline& line : fresh) {
        const auto it = known.find(line.path);
        if (it == known.end() || it->second.count(line.md5) == 0)
            out.push_back(line);
    }
    return out;
}

std::string RecordUpdateLine(const std::string& bytes, const tupdateline& line)
{
    std::string out;
    out.reserve(bytes.size() + line.text.size() + 2);
    ForEachLine(bytes, [&](const std::string& text) {
        size_t from = 0;
        if (text.empty() || Field(text, from) == line.path)
            return;
        out += text + "\r\n";
    });
    out += line.text + "\r\n";
    return out;
}

std::string TemporaryUpdateName(const std::string& path)
{
    if (path.empty())
        return "2";
    // The start of the last character.
    size_t last = 0;
    for (size_t i = 0; i < path.size();) {
        last = i;
        i += IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size() ? 2 : 1;
    }
    const std::string name = path.substr(0, last) + "2";
    return name == path ? path + "~" : name;
}

std::string FreeTemporaryUpdateName(const std::string& path, const std::function<bool(const std::string&)>& taken)
{
    std::string name = TemporaryUpdateName(path);
    for (int n = 1; taken(name); ++n) {
        if (n > 1000)
            return std::string();
        name = path + "~" + (n == 1 ? std::string() : std::to_string(n) + "~");
    }
    return name;
}

std::string UpdateListLine(const std::string& path, const std::string& md5)
{
    return path + '\x01' + md5 + '\x01';
}
