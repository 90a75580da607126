#include "package/shiori/tovanishiori.h"

#include <exception>
#include <fstream>

#include "engine/numbertext.h"
#include "engine/vanethani.h"
#include "engine/vanethcode.h"
#include "engine/vanethdictionary.h"
#include "engine/vanethengine.h"
#include "engine/vanethsyntaxerror.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/shioriserve.h"

namespace {

const char kIniName[] = "vaneth.ini";

// Texts of the boot talk when loading went wrong (code page 932).
const char kDictionaryWord[] = "\x8e\xab\x8f\x91 ";                        // "辞書 "
const char kOf[] = " \x82\xcc ";                                           // " の "
const char kLineUnreadable[] = " \x8d\x73\x96\xda\x82\xaa\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1"
                               "\x82\xc5\x82\xb5\x82\xbd\x81\x42";         // " 行目が読めませんでした。"
const char kNotFound[] = " \x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42";  // " が見つかりません。"
const char kDictionaryUnreadable[] = "\x8e\xab\x8f\x91\x82\xaa\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1"
                                     "\x82\xc5\x82\xb5\x82\xbd\x81\x42";  // "辞書が読めませんでした。"

const char* const kReferenceHeaders[8] = {"Reference0", "Reference1", "Reference2", "Reference3",
                                          "Reference4", "Reference5", "Reference6", "Reference7"};
const char* const kReferenceEntries[8] = {"system.Reference0", "system.Reference1", "system.Reference2",
                                          "system.Reference3", "system.Reference4", "system.Reference5",
                                          "system.Reference6", "system.Reference7"};

bool IsPlainWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-' || c == '@';
}

// A reference that may become part of an entry name.
bool IsPlainWord(const std::string& text)
{
    if (text.empty() || text.size() > 64)
        return false;
    for (char c : text)
        if (!IsPlainWordByte(c))
            return false;
    return true;
}

bool FileExists(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

// The decimal number at the start of the text (blanks before it skipped); 0 for none or a
// negative one, capped so that a huge one cannot wrap.
unsigned PlainCount(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    unsigned value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        if (value > 100000000u)
            return 100000000u;
    }
    return value;
}

}  // namespace

std::string CutAtCharacter(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = 0;
    while (end < text.size()) {
        const size_t step = IsVanethLeadByte(text[end]) && end + 1 < text.size() ? 2 : 1;
        if (end + step > limit)
            break;
        end += step;
    }
    return text.substr(0, end);
}

TovaniShiori::TovaniShiori() = default;

TovaniShiori::~TovaniShiori()
{
    Unload();
}

void TovaniShiori::Load(const std::string& folder)
{
    Unload();
    folder_ = folder;
    load_problem_.clear();
    ticks_ = 0;
    references_set_ = false;
    engine_.reset(new TVanethEngine());
    loader_.reset(new TNS_VanethANI());
    loader_->engine = engine_.get();

    const std::string ini = folder + kIniName;
    if (!FileExists(ini))
        load_problem_ = std::string(kIniName) + kNotFound;
    try {
        loader_->Load(folder, ini);
    } catch (const TVanethSyntaxError& error) {
        std::string file = error.file;
        if (file.compare(0, folder.size(), folder) == 0)
            file = file.substr(folder.size());
        load_problem_ = kDictionaryWord + file + kOf + std::to_string(error.line) + kLineUnreadable;
    } catch (...) {
        load_problem_ = kDictionaryUnreadable;
    }
}

void TovaniShiori::Unload()
{
    if (loader_) {
        try {
            loader_->Unload();
        } catch (...) {
            // The engine goes all the same.
        }
    }
    loader_.reset();
    engine_.reset();
}

std::string TovaniShiori::Request(const std::string& text)
{
    try {
        ShioriIncomingRequest request;
        if (!ReadShioriRequest(text, request))
            return ShioriBadRequestAnswer();
        return Answer(request);
    } catch (...) {
        return ShioriBadRequestAnswer();
    }
}

std::string TovaniShiori::Answer(const ShioriIncomingRequest& request)
{
    if (request.method == "TEST")
        return ShioriNoContentAnswer();
    if (request.method == "NOTIFY") {
        if (engine_ && request.HasHeader("Ghost"))
            SetPlain("system.OwnerGhostName", RequestLineValue(request.Header("Ghost")));
        return ShioriOkAnswer();
    }
    if (request.method != "GET")
        return ShioriBadRequestAnswer();
    if (request.command == "Version")
        return ShioriValueAnswer("Version", "tovani/1.0");
    if (request.command != "Sentence" && request.command != "String")
        return ShioriNoContentAnswer();

    std::string value;
    std::string name = "Sentence";
    if (engine_) {
        SetReferences(request);
        if (request.command == "String") {
            name = "String";
            const std::string id = request.Header("ID");
            if (!id.empty() && HasWords(id))
                value = Run(id);
        } else if (request.HasHeader("Event")) {
            value = EventSentence(request);
        } else if (request.HasHeader("Sentence")) {
            SetPlain("system.Sentence", request.Header("Sentence"));
            try {
                value = engine_->RunMatchingEntry();
            } catch (...) {
                value.clear();
            }
        } else {
            value = Run("talk.random");
        }
    } else if (!load_problem_.empty() && (request.Header("Event") == "OnBoot" || request.Header("Event") == "OnFirstBoot")) {
        value = "\\h\\s[3]" + load_problem_ + "\\e";
    }
    value = CutAtCharacter(RequestLineValue(value), kMaxValue);
    if (value.empty())
        return ShioriNoContentAnswer();
    return ShioriValueAnswer(name, value);
}

std::string TovaniShiori::EventSentence(const ShioriIncomingRequest& request)
{
    const std::string event = request.Header("Event");
    if (event.empty() || !IsPlainWord(event))
        return std::string();
    if ((event == "OnBoot" || event == "OnFirstBoot") && !load_problem_.empty())
        return "\\h\\s[3]" + load_problem_ + "\\e";

    if (event == "OnSecondChange") {
        const unsigned interval = TalkInterval();
        if (interval == 0) {
            ticks_ = 0;
        } else if (++ticks_ >= interval) {
            ticks_ = 0;
            const std::string talk = Run("talk.random");
            if (!talk.empty())
                return talk;
        }
    }

    const std::string base = "event." + event;
    const bool kero = request.Header("Reference3") == "1";
    const bool mouse = event.compare(0, 7, "OnMouse") == 0;
    const std::string area = request.Header("Reference4");
    std::string candidates[4];
    int count = 0;
    if (mouse && IsPlainWord(area))
        candidates[count++] = base + (kero ? ".kero." : ".") + area;
    if (mouse && kero)
        candidates[count++] = base + ".kero";
    const std::string first = request.Header("Reference0");
    if (!mouse && IsPlainWord(first))
        candidates[count++] = base + "." + first;
    candidates[count++] = base;
    for (int i = 0; i < count; ++i)
        if (HasWords(candidates[i]))
            return Run(candidates[i]);
    return std::string();
}

void TovaniShiori::SetReferences(const ShioriIncomingRequest& request)
{
    for (int n = 0; n < 8; ++n) {
        const std::string value = RequestLineValue(request.Header(kReferenceHeaders[n]));
        const std::string entry = kReferenceEntries[n];
        // A value already there costs nothing, unless the dictionary changed the entry since.
        if (references_set_ && value == references_[n] && Holds(entry, reference_words_[n]))
            continue;
        reference_words_[n] = SetPlain(entry, value);
        references_[n] = value;
    }
    references_set_ = true;
}

unsigned TovaniShiori::SetPlain(const std::string& entry, const std::string& text)
{
    TNS_VanethDictionary& dictionary = engine_->Dictionary();
    const unsigned id = dictionary.CreateEntry(entry);
    dictionary.ClearEntry(id);
    if (text.empty())
        return 0;
    return dictionary.InsertWord(id, TVanethCodePtr(new TVanethCodeString(text)));
}

bool TovaniShiori::Holds(const std::string& entry, unsigned word)
{
    const TNS_VanethDictionary& dictionary = engine_->Dictionary();
    const std::vector<unsigned>* words = dictionary.EntryWordList(dictionary.FindEntry(entry));
    if (word == 0)
        return !words || words->empty();
    return words && words->size() == 1 && words->front() == word;
}

bool TovaniShiori::HasWords(const std::string& entry)
{
    const TNS_VanethDictionary& dictionary = engine_->Dictionary();
    const unsigned id = dictionary.FindEntry(entry);
    if (id == 0)
        return false;
    const std::vector<unsigned>* words = dictionary.EntryWordList(id);
    return words && !words->empty();
}

std::string TovaniShiori::Run(const std::string& entry)
{
    try {
        return engine_->RunEntry(entry);
    } catch (...) {
        return std::string();
    }
}

unsigned TovaniShiori::TalkInterval()
{
    try {
        return PlainCount(engine_->RunFirstWord("config.talkinterval"));
    } catch (...) {
        return 0;
    }
}
