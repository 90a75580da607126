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

const char* const kReferenceEntries[8] = {"system.Reference0", "system.Reference1", "system.Reference2",
                                          "system.Reference3", "system.Reference4", "system.Reference5",
                                          "system.Reference6", "system.Reference7"};

// Entry names the module asks for on every request, made once.
const std::string kTalkEntry = "talk.random";
const std::string kIntervalEntry = "config.talkinterval";
const std::string kOwnerEntry = "system.OwnerGhostName";
const std::string kSentenceEntry = "system.Sentence";

bool IsPlainWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-' || c == '@';
}

// A reference that may become part of an entry name.
bool IsPlainWord(std::string_view text)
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

namespace {

// The length of the longest start of the text of at most `limit` bytes that splits no
// double-byte character.
size_t CharacterCut(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    size_t end = 0;
    while (end < text.size()) {
        const size_t step = IsVanethLeadByte(text[end]) && end + 1 < text.size() ? 2 : 1;
        if (end + step > limit)
            break;
        end += step;
    }
    return end;
}

}  // namespace

std::string CutAtCharacter(const std::string& text, size_t limit)
{
    return text.substr(0, CharacterCut(text, limit));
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
    talk_entry_ = interval_entry_ = interval_word_ = 0;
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
    for (int n = 0; n < 8; ++n) {
        reference_entries_[n] = engine_->Dictionary().CreateEntry(kReferenceEntries[n]);
        reference_words_[n] = 0;
        references_[n].clear();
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
    return Respond(text);
}

const std::string& TovaniShiori::Respond(std::string_view text)
{
    try {
        if (!request_)
            request_.reset(new ShioriIncomingRequest());
        // The request is read where the caller holds it: its parts are used only until the
        // answer is made.
        if (!ReadShioriRequestInPlace(text, *request_))
            return ShioriBadRequestAnswer();
        Answer();
        return answer_;
    } catch (...) {
        return ShioriBadRequestAnswer();
    }
}

void TovaniShiori::Answer()
{
    const ShioriIncomingRequest& request = *request_;
    if (request.method == "TEST") {
        answer_ = ShioriNoContentAnswer();
        return;
    }
    if (request.method == "NOTIFY") {
        if (engine_ && request.HasHeader("Ghost"))
            SetPlain(engine_->Dictionary().CreateEntry(kOwnerEntry), request.Header("Ghost"));
        answer_ = ShioriOkAnswer();
        return;
    }
    if (request.method != "GET") {
        answer_ = ShioriBadRequestAnswer();
        return;
    }
    if (request.command == "Version") {
        WriteShioriValueAnswer("Version", "tovani/1.0", answer_);
        return;
    }
    if (request.command != "Sentence" && request.command != "String") {
        answer_ = ShioriNoContentAnswer();
        return;
    }

    std::string value;
    std::string_view name = "Sentence";
    if (engine_) {
        SetReferences();
        if (request.command == "String") {
            name = "String";
            name_.assign(request.Header("ID"));
            if (!name_.empty() && HasWords(name_))
                value = Run(name_);
        } else if (request.HasHeader("Event")) {
            value = EventSentence(request.Header("Event"));
        } else if (request.HasHeader("Sentence")) {
            SetPlain(engine_->Dictionary().CreateEntry(kSentenceEntry), request.Header("Sentence"));
            try {
                value = engine_->RunMatchingEntry();
            } catch (...) {
                value.clear();
            }
        } else {
            value = Run(talk_entry_, kTalkEntry);
        }
    } else if (!load_problem_.empty() && (request.Header("Event") == "OnBoot" || request.Header("Event") == "OnFirstBoot")) {
        value = "\\h\\s[3]" + load_problem_ + "\\e";
    }
    AnswerValue(name, value);
}

void TovaniShiori::AnswerValue(std::string_view name, std::string_view value)
{
    // The value is cleaned and cut where it stands in the kept answer: no copy of it first.
    BeginShioriValueAnswer(name, answer_);
    const size_t start = answer_.size();
    AppendRequestLineValue(value, answer_);
    const std::string_view written(answer_.data() + start, answer_.size() - start);
    const size_t kept = CharacterCut(written, kMaxValue);
    if (kept == 0) {
        answer_ = ShioriNoContentAnswer();
        return;
    }
    answer_.resize(start + kept);
    EndShioriValueAnswer(answer_);
}

std::string TovaniShiori::EventSentence(std::string_view event)
{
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
            std::string talk = Run(talk_entry_, kTalkEntry);
            if (!talk.empty())
                return talk;
        }
    }

    // The candidate entries in order, each built in the same buffer.
    const ShioriIncomingRequest& request = *request_;
    const bool kero = request.Header("Reference3") == "1";
    const bool mouse = event.substr(0, 7) == "OnMouse";
    const std::string_view area = request.Header("Reference4");
    const std::string_view first = request.Header("Reference0");
    name_.assign("event.").append(event);
    const size_t base = name_.size();
    if (mouse && IsPlainWord(area)) {
        name_.append(kero ? ".kero." : ".").append(area);
        if (HasWords(name_))
            return Run(name_);
        name_.resize(base);
    }
    if (mouse && kero) {
        name_.append(".kero");
        if (HasWords(name_))
            return Run(name_);
        name_.resize(base);
    }
    if (!mouse && IsPlainWord(first)) {
        name_.append(".").append(first);
        if (HasWords(name_))
            return Run(name_);
        name_.resize(base);
    }
    if (HasWords(name_))
        return Run(name_);
    return std::string();
}

void TovaniShiori::SetReferences()
{
    // The first line of each name counts, as with Header; one walk over the lines finds all eight.
    std::string_view values[8];
    bool seen[8] = {};
    for (const auto& header : request_->headers) {
        const std::string_view name = header.first;
        if (name.size() == 10 && name.substr(0, 9) == "Reference" && name[9] >= '0' && name[9] <= '7') {
            const int n = name[9] - '0';
            if (!seen[n]) {
                seen[n] = true;
                values[n] = header.second;
            }
        }
    }
    // A value read holds no CR, LF or NUL (the reader refuses them), as a request line value.
    for (int n = 0; n < 8; ++n) {
        // A value already there costs nothing, unless the dictionary changed the entry since.
        if (references_set_ && values[n] == references_[n] && Holds(reference_entries_[n], reference_words_[n]))
            continue;
        reference_words_[n] = SetPlain(reference_entries_[n], values[n]);
        references_[n].assign(values[n]);
    }
    references_set_ = true;
}

unsigned TovaniShiori::SetPlain(unsigned entry, std::string_view text)
{
    TNS_VanethDictionary& dictionary = engine_->Dictionary();
    dictionary.ClearEntry(entry);
    if (text.empty())
        return 0;
    return dictionary.InsertWord(entry, TVanethCodePtr(new TVanethCodeString(std::string(text))));
}

bool TovaniShiori::Holds(unsigned entry, unsigned word) const
{
    const std::vector<unsigned>* words = engine_->Dictionary().EntryWordList(entry);
    if (word == 0)
        return !words || words->empty();
    return words && words->size() == 1 && words->front() == word;
}

bool TovaniShiori::HasWords(const std::string& entry) const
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

std::string TovaniShiori::Run(unsigned& id, const std::string& entry)
{
    try {
        // Entries are never taken out of a dictionary: an id once found stays that entry's.
        if (id == 0)
            id = engine_->Dictionary().FindEntry(entry);
        return engine_->RunEntryId(id);
    } catch (...) {
        return std::string();
    }
}

unsigned TovaniShiori::TalkInterval()
{
    try {
        TNS_VanethDictionary& dictionary = engine_->Dictionary();
        if (interval_entry_ == 0)
            interval_entry_ = dictionary.FindEntry(kIntervalEntry);
        // A stored word never changes and its id is never given to another, and a plain text
        // gives itself whenever it runs: while the entry's first word is the same plain text,
        // its count is the one read before.
        const unsigned word = dictionary.GetFirstWordId(interval_entry_);
        if (word != 0 && word == interval_word_)
            return interval_;
        const unsigned interval = PlainCount(engine_->RunWord(word));
        const TVanethCode_base* tree = dictionary.GetWord(word);
        const bool plain = tree && tree->GetKind() == TVanethCode_base::KindString;
        interval_word_ = plain ? word : 0;
        interval_ = interval;
        return interval;
    } catch (...) {
        return 0;
    }
}
