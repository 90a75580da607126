#pragma once
// The script tags as rows of one table. A row names the tag, how its argument is read, whether a
// script from a remote peer may use it, whether the cleaning of a script sent by SSTP removes it,
// which names in its argument must stay inside the ghost's folder, and the small function that
// carries it out. The interpreter reads the token, finds its
// row, reads the argument the row names, applies the row's origin and folder rules and only then
// calls the handler: no handler decides who may use it or which names it may touch.
#include <cstddef>
#include <string>

#include "balloonscript/scriptorigin.h"

class tscriptinterpreter;

// Whether the step goes on with the next token or ends.
enum class tflow { continues, ends };

// How a tag's argument is read after it.
enum class targumentform {
    none,
    character,           // the one byte after the tag (ReadCharArgument)
    bracket,             // "[...]" (ReadBracketArgument)
    characterorbracket,  // "[...]" when "[" follows, else one byte
    choice,              // one digit, then "[id]" and "[caption]"
};

// What a script from a remote SSTP peer may do with the tag (and, for the quit tag, one typed
// into the input box).
enum class tremoterule {
    allowed,
    refused,       // nothing happens
    linksrefused,  // an argument beginning "http://" or "file://" does nothing
    quitrefused,   // nothing happens for a remote peer nor for the input box
};

// Whether the cleaning of a script sent by SSTP removes the tag (the tag goes and a line break takes
// its place, before the script plays whatever its origin); the interpreter skips such a tag in
// text a peer sent, wherever the player's own steps put it.
enum class tsstprule {
    kept,
    removed,
    // Removed when the script also jumps to a web address ("\j[http://" in any case); in text a
    // peer sent, the interpreter skips the tag when its own argument is such an address.
    webjump,
};

// Which parts of the argument name files that must stay inside the ghost's folder.
enum class tfolderrule {
    none,
    whole,       // the argument is one name
    firstfield,  // the first comma field is the name, the rest are numbers
    soundlist,   // names joined by "+" (as the sound player splits them) or ","
};

// The argument(s) read after a tag.
struct ttagarguments {
    std::string argument;  // the character or bracket argument; the digit of a choice
    std::string id;        // choices only
    std::string caption;   // choices only
    bool bracket = false;  // the argument came in brackets
};

// One use of a tag: its argument(s) and the character it addresses.
struct ttagcall : ttagarguments {
    const std::string& token;
    int scope = 0;
};

using ttaghandler = tflow (*)(tscriptinterpreter&, const ttagcall&);

struct tscripttag {
    const char* name;  // the token; null for the two rows found by what the token is
    targumentform argument;
    tremoterule remote;
    tsstprule sstp;
    tfolderrule folder;
    ttaghandler handler;
    // Runs instead of the handler when the origin or folder rule refuses the use; null: the step
    // ends and nothing happens.
    ttaghandler refused;
};

// The row of a token: a tag's own row, the row of the control bytes 0x01 to 0x0D, or the row that
// draws anything else as text.
const tscripttag& FindScriptTag(const std::string& token);

// Reads the argument(s) of a tag of this form from script[position] on. The interpreter reads
// with it, and so does the cleaning of SSTP scripts: both see the same tokens.
ttagarguments ReadTagArguments(targumentform form, const std::string& script, size_t& position);

// True when the cleaning of a script sent by SSTP removes the token (its row's SSTP rule).
bool SstpRemovesTag(const std::string& token);
// True when the cleaning removes the token from a script that also jumps to a web address.
bool SstpRemovesWebJump(const std::string& token);
// True when the interpreter skips the tag with this argument in text a peer sent: a tag the
// cleaning removes, or a jump to a web address.
bool SentTextSkips(const tscripttag& tag, const std::string& argument);

// True when every name the rule finds in the argument stays inside the ghost's folder.
bool NamesInsideFolder(const std::string& argument, tfolderrule rule);
// True when a remote peer may use the tag with this argument.
bool RemoteMayUse(const std::string& argument, tremoterule rule);
// True when a script of that origin may use the tag with this argument.
bool OriginMayUse(tscriptorigin origin, const std::string& argument, tremoterule rule);
