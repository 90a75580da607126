/*
 * Drives one conversation module from load to unload: the constructor runs Create, which loads the
 * library through LoadModule, reads its version and binds that version's entries. Create then
 * sends the display and owner-ghost requests and, for a master folder, builds the sibling list.
 * Each operation picks its path by version_: below 1.0 a fixed answer, 1.x a separate old entry,
 * 2.x the request entry with ParseResponse overwriting fields_. UnloadModule nulls every entry, so
 * later calls answer empty instead of entering the freed library.
 */
#include "host/modules/tai.h"

#include <cmath>

#include "core/clock.h"
#include "foundation/filehelpers.h"
#include "foundation/olvar.h"
#include "core/programend.h"
#include "foundation/texthelpers.h"
#include "host/modules/ghostfiles.h"
#include "host/modules/modulecall.h"
#include "host/modules/modulesite.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tslaveailist.h"

namespace {

// Given back in place of a module's answer when its version is too old for the operation.
const char kNotImplemented[] = "SHIORI/0.0 501 Not Implemented";
const char kNoStatus[] = "0,0,0,0,0,0,0,0,0,0,0,0";

// A status field as a number; anything that is not a plain decimal number counts as 0.
long long StatusNumber(const std::string& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Empty text or a lone sign gives 0, as do more than ten digits, which keeps value below 10^10
    // so the loop cannot overflow.
    if (i == text.size() || text.size() - i > 10)
        return 0;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        value = value * 10 + (text[i] - '0');
    }
    // Ten digits can still pass the int range: "2147483648" gives 0, and so does "-2147483648",
    // since this check runs before the sign.
    if (value > 2147483647LL)
        return 0;
    return negative ? -value : value;
}

// Fields 0 to 5 of the first status, then fields 6 to 11 of the first plus fields 0 to 5 of the
// second: a sibling's counts add to the owner's.
std::string AddStatus(const std::string& own, const std::string& sibling)
{
    std::string out;
    // Own "1,2,3,4,5,6,7,8,9,10,11,12" with sibling "100,200,0,0,0,0" gives
    // "1,2,3,4,5,6,107,208,9,10,11,12".
    for (int i = 0; i < 12; ++i) {
        long long n = StatusNumber(NthCommaField(own, i));
        if (i >= 6)
            n += StatusNumber(NthCommaField(sibling, i - 6));
        if (i > 0)
            out += ',';
        out += std::to_string(n);
    }
    return out;
}

std::string Kilobytes(double bytes)
{
    // Rounds to whole thousands, halves away from zero: 1499 bytes gives 1, 1500 gives 2, -1500
    // gives -2. The sign is put back in front so only digits are grouped.
    const long long kb = std::llround(bytes * 0.001);
    const std::string digits = std::to_string(kb < 0 ? -kb : kb);
    return (kb < 0 ? "-" : "") + ThousandsSeparated(digits);
}

}  // namespace

tai::tai(const std::string& folder, const std::string& owner_name, ModuleHostSite& site)
    : tai(folder, owner_name, site, false)
{
}

tai::tai(const std::string& folder, const std::string& owner_name, ModuleHostSite& site, bool is_slave) : site_(site)
{
    // A throwing constructor runs no destructor, so siblings and then the library are released
    // here before the exception goes on.
    try {
        Create(folder, owner_name, is_slave);
    } catch (...) {
        slaves_.reset();
        UnloadModule();
        throw;
    }
}

tai::~tai()
{
    slaves_.reset();
    UnloadModule();
}

void tai::Create(const std::string& folder, const std::string& owner_name, bool is_slave)
{
    site_.AddStatusLine("loading SHIORI subsystem.");
    const uint32_t start = Clock().MultimediaMs();
    const double memory_before = site_.WorkingSetBytes();

    LoadModule(folder);
    RandomizeByTick();
    // Both answers are dropped; a module that did not load or is too old for them is sent no
    // request by either.
    SendRequest(DisplayChangeRequest(site_.BitsPerPixel(), site_.ScreenWidth(), site_.ScreenHeight()));
    NotifyOwnerGhost(owner_name);

    // Only the master host makes sibling hosts, and they never make their own: a sibling folder
    // whose name happens to end in "master" cannot start an endless chain.
    if (!is_slave && folder.size() >= 7 && LowerText(RightBytes(folder, 7)) == "master\\")
        slaves_.reset(new tslaveailist(LeftBytes(folder, static_cast<int>(folder.size()) - 7), owner_name, site_));

    site_.ReplaceStatusLine("loading SHIORI subsystem - " + std::to_string(Clock().MultimediaMs() - start) + " ms.");
    const double memory_after = site_.WorkingSetBytes();
    // Shown only when both readings are positive; a negative difference still prints with its
    // sign.
    if (memory_before > 0 && memory_after > 0)
        site_.AddStatusLine("[ " + Kilobytes(memory_after - memory_before) + " KB ]");
}

void tai::LoadModule(const std::string& folder)
{
    const std::string name = ShioriModuleName(folder);
    std::string path;
    // A missing file ends the program, while a file that exists but does not load just returns
    // with loaded_ false.
    if (!ModuleFileInFolder(folder, name, path) || !IsExistingFile(path)) {
        site_.DebugLine("shiori module missing: " + folder + name);
        throw ProgramEnd("SHIORI module missing: " + folder + name);
    }
    if (!module_.Load(path))
        return;
    loaded_ = true;

    load_ = module_.Bind<ModuleLoadEntry>("load", true);
    request_ = module_.Bind<ModuleTextEntry>("request", true);
    getversion_ = module_.Bind<ModuleQueryEntry>("getversion", true);
    std::string version_text;
    // The load call gets the module's own folder. Without getversion, a probe request's answer is
    // cut to ten bytes, the length of "SHIORI/2.x".
    bool ok = CallModuleLoad(load_, ExtractFolder(path));
    if (ok) {
        if (getversion_) {
            ok = CallModuleQuery(getversion_, version_text);
        } else {
            ok = Request(VersionProbeRequest(), version_text);
            version_text = LeftBytes(version_text, 10);
        }
    }
    if (!ok)
        version_text = "SHIORI/0.0";
    site_.DebugLine("shiori getversion: " + version_text);

    version_ = VersionNumber(version_text);
    if (version_ <= 0) {
        // A module without a usable version is let go without being told to unload.
        unload_ = nullptr;
        UnloadModule();
        return;
    }
    // 1.x binds one entry per operation, optional ones left null; 2.x and later use request, bound
    // again. Versions 0.1 to 0.9 bind nothing more.
    if (version_ >= 10 && version_ <= 19) {
        unload_ = module_.Bind<ModuleUnloadEntry>("unload", true);
        getaistringrandom_ = module_.Bind<ModuleQueryEntry>("getaistringrandom", false);
        getmatchword_ = module_.Bind<ModuleTextEntry>("getmatchword", false);
        getdms_ = module_.Bind<ModuleQueryEntry>("getdms", false);
        getword_ = module_.Bind<ModuleTextEntry>("getword", false);
        getaistate_ = module_.Bind<ModuleQueryEntry>("getaistate", false);
    } else if (version_ >= 20) {
        unload_ = module_.Bind<ModuleUnloadEntry>("unload", true);
        request_ = module_.Bind<ModuleTextEntry>("request", true);
    }
}

void tai::UnloadModule()
{
    // The module's unload runs while the library is still mapped; with unload_ null only Free and
    // the resets run.
    if (unload_ && !CallModuleUnload(unload_))
        site_.DebugLine("shiori fault: unload");
    module_.Free();
    loaded_ = false;
    // Nothing may call into the freed library.
    load_ = nullptr;
    request_ = nullptr;
    unload_ = nullptr;
    getversion_ = nullptr;
    getaistringrandom_ = nullptr;
    getmatchword_ = nullptr;
    getdms_ = nullptr;
    getword_ = nullptr;
    getaistate_ = nullptr;
}

bool tai::Request(const std::string& text, std::string& answer)
{
    // A null entry returns false without a log line; only a fault in the call is logged.
    if (!request_)
        return false;
    if (CallModuleText(request_, text, answer))
        return true;
    site_.DebugLine("shiori fault: request");
    return false;
}

bool tai::Request(const CompletedRequestPieces& request, std::string& answer)
{
    if (!request_)
        return false;
    if (CallModuleText(request_, request.piece, request.count, answer))
        return true;
    site_.DebugLine("shiori fault: request");
    return false;
}

std::string tai::Ask(const std::string& text, const std::string& fallback)
{
    std::string answer;
    // Only a missing entry or a fault gives the fallback; any other answer goes through
    // ParseResponse and replaces fields_.
    if (!Request(text, answer))
        return fallback;
    return ParseResponse(answer);
}

std::string tai::OldEntry(ModuleQueryEntry entry)
{
    std::string answer;
    if (entry && !CallModuleQuery(entry, answer))
        site_.DebugLine("shiori fault: old entry");
    return answer;
}

std::string tai::OldEntry(ModuleTextEntry entry, const std::string& text)
{
    std::string answer;
    if (entry && !CallModuleText(entry, text, answer))
        site_.DebugLine("shiori fault: old entry");
    return answer;
}

std::string tai::SendRequest(const std::string& text)
{
    if (!loaded_)
        return std::string();
    // The completed request states the lowest version that may receive it; a module below that is
    // not asked, and fields_ keeps the previous answer's fields.
    const CompletedRequestPieces request = CompleteRequestPieces(text);
    if (version_ < request.required_version)
        return std::string();
    // A module that faults here gives an empty answer; the host goes on. The answer's copy goes
    // into the kept buffer, whose storage serves every request.
    if (!Request(request, answer_))
        return std::string();
    return ParseResponse(answer_);
}

std::string tai::ParseResponse(const std::string& answer)
{
    return ShioriAnswerText(ReadShioriAnswer(answer, fields_), site_.CodePage());
}

std::string tai::GetString(const std::string& id, const std::string& fallback)
{
    // The fallback also covers an answer with an empty value.
    const std::string value = Ask(StringRequest(id), std::string());
    return value.empty() ? fallback : value;
}

std::string tai::SendTest()
{
    return Ask(TestRequest(), std::string());
}

std::string tai::NotifyOwnerGhost(const std::string& ghost_name)
{
    if (!loaded_)
        return std::string();
    // Up to 1.9 the fixed 501 text is returned without a request; otherwise the answer comes back
    // raw, so fields_ is untouched.
    if (version_ <= 19)
        return kNotImplemented;
    std::string answer;
    Request(OwnerGhostRequest(ghost_name, version_), answer);
    return answer;
}

std::string tai::GetStatus()
{
    // The version test comes before any loaded check: an unloaded host has version 0 and gets the
    // twelve zeros.
    if (version_ <= 9 || version_ >= 30)
        return kNoStatus;
    if (version_ <= 19)
        return OldEntry(getaistate_);
    std::string status;
    if (!Request(StatusRequest(), status))
        return std::string();
    status = ParseResponse(status);
    // Count() passes, each asking one sibling chosen by SlaveRequest and adding its first six
    // fields into fields 6 to 11.
    if (slaves_)
        for (int i = 0; i < slaves_->Count(); ++i)
            status = AddStatus(status, slaves_->SlaveRequest(StatusRequest()));
    return status;
}

std::string tai::MatchingWord(const std::string& sentence)
{
    if (!loaded_)
        return std::string();
    if (version_ <= 9)
        return kNotImplemented;
    if (version_ <= 19)
        return OldEntry(getmatchword_, sentence);
    if (version_ >= 30)
        return std::string();
    return ReplaceAll(Ask(MatchingWordRequest(sentence), std::string()), "\x02", "\r\n");
}

std::string tai::DmsWord()
{
    if (!loaded_)
        return std::string();
    if (version_ <= 9)
        return kNotImplemented;
    if (version_ <= 19)
        return OldEntry(getdms_);
    if (version_ >= 30)
        return std::string();
    return Ask(DmsWordRequest(), std::string());
}

std::string tai::WordByType(const std::string& type)
{
    if (!loaded_)
        return std::string();
    if (version_ <= 9)
        return kNotImplemented;
    if (version_ <= 19)
        return OldEntry(getword_, type);
    if (version_ >= 30)
        return std::string();
    return Ask(WordByTypeRequest(type), std::string());
}

std::string tai::CommunicateSentence(const std::string& sender, const std::string& sentence,
                                     const std::string (&references)[8], int age, const std::string& surface)
{
    if (!loaded_)
        return std::string();
    if (version_ <= 9)
        return kNotImplemented;
    fields_.age = age;
    fields_.sender = sender;
    // Only the sender named exactly "User" takes the user request; any other builds a ghost
    // request, logged with its raw answer.
    if (sender == "User")
        return Ask(UserCommunicateRequest(sentence), std::string());
    const std::string request = GhostCommunicateRequest(sender, age, sentence, surface, references);
    site_.DebugLine(request);
    std::string answer;
    if (!Request(request, answer))
        return std::string();
    site_.DebugLine(answer);
    return ParseResponse(answer);
}

std::string tai::RandomSentence()
{
    if (!loaded_)
        return std::string();
    if (version_ <= 9)
        return kNotImplemented;
    if (version_ <= 19)
        return OldEntry(getaistringrandom_);
    if (version_ >= 30)
        return std::string();
    // When RandomBelow(4) gives 0 a random sibling answers instead, already parsed by its own
    // SendRequest.
    if (slaves_ && slaves_->Count() > 0 && RandomBelow(4) == 0)
        return slaves_->SlaveRequest(RandomSentenceRequest());
    return Ask(RandomSentenceRequest(), std::string());
}
