/*
 * Turns the host's command line into an ArchiverCommand. SplitCommandLine breaks it into
 * blank-separated items and records, per item, whether any part was quoted. Each library's parser
 * checks its leading command word, if it has one, then hands the rest to ParseItems with its own
 * sets of allowed and required switches. ParseItems wants every switch before the first positional
 * item, then fills archive, folder and names in that order. The first problem ends the parse with
 * a message in `error`, and `command` may already be partly filled.
 */
#include "dlls/archiver/archivercommand.h"

#include <set>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Switches first, then the positional items: archive, folder, names.
bool ParseItems(const std::vector<std::string>& items, const std::vector<bool>& quoted, size_t first,
                const std::set<std::string>& allowed, const std::set<std::string>& required,
                ArchiverCommand& command, std::string& error)
{
    std::set<std::string> seen;
    std::vector<std::string> positional;
    for (size_t i = first; i < items.size(); ++i) {
        // Only an unquoted item starting with "-" is a switch, so a quoted "-x" stays positional
        // and a member name may begin with a dash. A switch given twice is accepted, since `seen`
        // is a set.
        if (!quoted[i] && !items[i].empty() && items[i][0] == '-') {
            if (!positional.empty()) {
                error = "switch after the archive: " + items[i];
                return false;
            }
            if (allowed.count(items[i]) == 0) {
                error = "unknown switch: " + items[i];
                return false;
            }
            seen.insert(items[i]);
        } else {
            positional.push_back(items[i]);
        }
    }
    for (const std::string& r : required)
        if (seen.count(r) == 0) {
            error = "missing switch: " + r;
            return false;
        }
    // An empty quoted item such as `""` survives splitting, so it is refused here as the archive
    // or the folder and below as a member name.
    if (positional.size() < 2 || positional[0].empty() || positional[1].empty()) {
        error = "an archive and a destination folder are needed";
        return false;
    }
    command.archive = positional[0];
    command.folder = positional[1];
    command.names.assign(positional.begin() + 2, positional.end());
    for (const std::string& n : command.names)
        if (n.empty()) {
            error = "empty member name";
            return false;
        }
    return true;
}

}  // namespace

bool SplitCommandLine(const std::string& line, std::vector<std::string>& items, std::vector<bool>& quoted)
{
    items.clear();
    quoted.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        std::string item;
        bool was_quoted = false;
        while (i < line.size() && !IsBlank(line[i])) {
            if (line[i] == '"') {
                // A quote may open in the middle of an item, and its text joins the unquoted text
                // around it: `a"b c"d` gives the single item `ab cd`, marked quoted. There are no
                // escapes, so the next quote always closes.
                const size_t close = line.find('"', i + 1);
                if (close == std::string::npos)
                    return false;
                item.append(line, i + 1, close - i - 1);
                was_quoted = true;
                i = close + 1;
            } else {
                item += line[i++];
            }
        }
        items.push_back(item);
        quoted.push_back(was_quoted);
    }
    return true;
}

bool ParseUnlhaCommand(const std::string& line, ArchiverCommand& command, std::string& error)
{
    std::vector<std::string> items;
    std::vector<bool> quoted;
    if (!SplitCommandLine(line, items, quoted)) {
        error = "unclosed quote";
        return false;
    }
    // The command word must be unquoted, so a line starting with `"x"` is refused. Items are then
    // read from index 1.
    if (items.empty() || quoted[0] || items[0] != "x") {
        error = "only the command x is supported";
        return false;
    }
    return ParseItems(items, quoted, 1, {"-n", "-u0", "-+"}, {}, command, error);
}

bool ParseUnzipCommand(const std::string& line, ArchiverCommand& command, std::string& error)
{
    std::vector<std::string> items;
    std::vector<bool> quoted;
    if (!SplitCommandLine(line, items, quoted)) {
        error = "unclosed quote";
        return false;
    }
    // UnZip32 lines have no command word, so items are read from index 0. -x must be present,
    // while --i and -o may be left out.
    return ParseItems(items, quoted, 0, {"-x", "--i", "-o"}, {"-x"}, command, error);
}
