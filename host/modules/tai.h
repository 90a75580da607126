#pragma once
#include <memory>
#include <string>

#include "host/modules/modulelibrary.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/shioriresponse.h"

class ModuleHostSite;
class tslaveailist;

// Host of one conversation (SHIORI) module: loads it, finds its protocol version, binds the
// entries of that version, sends it requests and turns its answers into the value the host
// plays. The host of a ghost's "master\" folder also hosts one module per sibling ghost folder.
class tai {
public:
    // Loads the module named by the folder's "alias.txt" (default "shiori.dll"), tells it the
    // display and its owner ghost and, for a master folder, makes the sibling hosts. A module file
    // that is missing, or named outside the folder, ends the program (ProgramEnd).
    tai(const std::string& folder, const std::string& owner_name, ModuleHostSite& site);
    ~tai();
    tai(const tai&) = delete;
    tai& operator=(const tai&) = delete;

    void LoadModule(const std::string& folder);
    void UnloadModule();

    // The value of the module's answer; empty when no module is loaded or its protocol is too old
    // for the request (2.0, or 2.2 for an event). Adds "Sender" and "Charset" lines when missing.
    std::string SendRequest(const std::string& text);
    // Reads an answer: keeps its fields and gives its value in the host's code page.
    std::string ParseResponse(const std::string& answer);

    // The operations. A module that did not load (or gave no version) answers each one empty,
    // except GetString (its fallback) and GetStatus (no status); a loaded module too old for an
    // operation answers as the version table says.
    std::string GetString(const std::string& id, const std::string& fallback);
    std::string SendTest();
    std::string NotifyOwnerGhost(const std::string& ghost_name);
    std::string GetStatus();
    std::string MatchingWord(const std::string& sentence);
    std::string DmsWord();
    std::string WordByType(const std::string& type);
    std::string CommunicateSentence(const std::string& sender, const std::string& sentence,
                                    const std::string (&references)[8], int age, const std::string& surface);
    std::string RandomSentence();

    bool Loaded() const { return loaded_; }
    // Protocol version x 10 ("SHIORI/2.3" gives 23); 0 when the module gave none.
    int Version() const { return version_; }
    // The fields kept from the last answer read in full.
    ShioriAnswerFields& Fields() { return fields_; }
    const tslaveailist* Slaves() const { return slaves_.get(); }

private:
    // Sibling hosts are made by the list with this flag: they never get siblings of their own.
    friend class tslaveailist;
    tai(const std::string& folder, const std::string& owner_name, ModuleHostSite& site, bool is_slave);
    void Create(const std::string& folder, const std::string& owner_name, bool is_slave);

    // The request entry, guarded; false when it is missing or faulted.
    bool Request(const std::string& text, std::string& answer);
    // The same for a completed request, whose pieces go straight into the block.
    bool Request(const CompletedRequestPieces& request, std::string& answer);
    // Sends a fixed request and reads the answer; the fallback when the module has no request
    // entry or faulted.
    std::string Ask(const std::string& text, const std::string& fallback);
    std::string OldEntry(ModuleQueryEntry entry);
    std::string OldEntry(ModuleTextEntry entry, const std::string& text);

    ModuleHostSite& site_;
    std::unique_ptr<tslaveailist> slaves_;
    tmodulelibrary module_;
    bool loaded_ = false;
    int version_ = 0;
    ShioriAnswerFields fields_;
    // The last answer's bytes as SendRequest copied them out of the module's block.
    std::string answer_;

    ModuleLoadEntry load_ = nullptr;
    ModuleTextEntry request_ = nullptr;
    ModuleUnloadEntry unload_ = nullptr;
    ModuleQueryEntry getversion_ = nullptr;
    ModuleQueryEntry getaistringrandom_ = nullptr;
    ModuleTextEntry getmatchword_ = nullptr;
    ModuleQueryEntry getdms_ = nullptr;
    ModuleTextEntry getword_ = nullptr;
    ModuleQueryEntry getaistate_ = nullptr;
};
