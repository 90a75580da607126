#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class TNS_VanethANI;
class TVanethEngine;
struct ShioriIncomingRequest;

// The conversation module of the default ghost, without the operating system: a dictionary
// engine loaded from the module's folder, asked per request.
//
// Requests and the entries they run:
// - "GET Sentence" with "Event": the first entry that has words of
//     "event.<event>.<area>" (a mouse event over an area; "event.<event>.kero.<area>" for the
//     second character, which the host marks with "Reference3: 1"), "event.<event>.kero" (idem),
//     "event.<event>.<Reference0>" (when Reference0 is a plain word: choice ids, "lastletter",
//     "test"), "event.<event>";
//   on "OnSecondChange" the module counts the ticks itself and runs "talk.random" every
//   "config.talkinterval" ticks (0 or no number: never);
// - "GET Sentence" without "Event": with "Sentence" a matching entry ("system.Sentence" is set),
//   otherwise "talk.random";
// - "GET String": the entry named by "ID";
// - "NOTIFY OwnerGhostName": "Ghost" is kept in "system.OwnerGhostName".
// Before each request the entries "system.Reference0" to "system.Reference7" hold the request's
// references as plain text (never compiled: a reference cannot run anything).
class TovaniShiori {
public:
    // The longest sentence or string answered; longer ones are cut at a character boundary.
    static constexpr size_t kMaxValue = 64 * 1024;

    TovaniShiori();
    ~TovaniShiori();
    TovaniShiori(const TovaniShiori&) = delete;
    TovaniShiori& operator=(const TovaniShiori&) = delete;

    // Loads "vaneth.ini" and the dictionaries it names from the folder (with its trailing
    // separator). A missing ini or a malformed dictionary line still gives a working module;
    // the boot talk then says what went wrong.
    void Load(const std::string& folder);
    // The answer to one request; never throws.
    std::string Request(const std::string& request);
    // The same, kept by the module until the next request.
    const std::string& Respond(std::string_view request);
    // Runs "system.OnUnload" and drops the engine.
    void Unload();

    // What went wrong while loading, for the boot talk; empty when all went well.
    const std::string& LoadProblem() const { return load_problem_; }
    TVanethEngine* Engine() { return engine_.get(); }

private:
    // The answer to the request read into request_, written into answer_.
    void Answer();
    // Writes the value as the answer named so, cut to kMaxValue; "204 No Content" when nothing
    // is left of it.
    void AnswerValue(std::string_view name, std::string_view value);
    std::string EventSentence(std::string_view event);
    void SetReferences();
    // Makes the text the entry's only word, as it stands; gives the word's id (0 for none).
    unsigned SetPlain(unsigned entry, std::string_view text);
    // True when the entry holds exactly that word (no word for 0).
    bool Holds(unsigned entry, unsigned word) const;
    bool HasWords(const std::string& entry) const;
    std::string Run(const std::string& entry);
    // The same for an entry whose id is kept in `id` once the dictionary has it.
    std::string Run(unsigned& id, const std::string& entry);
    unsigned TalkInterval();

    std::unique_ptr<TVanethEngine> engine_;
    std::unique_ptr<TNS_VanethANI> loader_;
    std::string folder_;
    std::string load_problem_;
    // The last text set in each reference entry, so that unchanged values cost no store work.
    std::string references_[8];
    unsigned reference_words_[8] = {};
    // The ids of "system.Reference0".."7" in the loaded dictionary (ids never change).
    unsigned reference_entries_[8] = {};
    bool references_set_ = false;
    // The ids of "talk.random" and "config.talkinterval", 0 until the dictionary has them.
    unsigned talk_entry_ = 0;
    unsigned interval_entry_ = 0;
    // The talk interval as last read, and the plain-text word it was read from (0: none).
    unsigned interval_word_ = 0;
    unsigned interval_ = 0;
    unsigned ticks_ = 0;
    // Kept from one request to the next, so that their storage is reused.
    std::unique_ptr<ShioriIncomingRequest> request_;
    std::string answer_;
    std::string name_;
};

// The text cut to at most `limit` bytes without splitting a double-byte character.
std::string CutAtCharacter(const std::string& text, size_t limit);
