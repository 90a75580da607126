// The engine interface every part of the console program talks to, and the
// dictionary engine that implements it.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/vanethcode.h"

class TNS_VanethDictionary;
class TNS_VanethMatchDictionary;
class TVanethLexer;
class TVanethPackedCode;
class TVxsEngine;

class TNS_Engine_base {
public:
    TNS_Engine_base() = default;
    TNS_Engine_base(const TNS_Engine_base&) = delete;
    TNS_Engine_base& operator=(const TNS_Engine_base&) = delete;

    virtual unsigned WordCount() { return 0; }
    virtual unsigned EntryCount() { return 0; }
    virtual unsigned MatchCount() { return 0; }
    virtual std::string EncodeEntryName(const std::string& text) { return text; }
    virtual int ClearEntry(const std::string& name) = 0;
    virtual unsigned AddWord(const std::string& name, const std::string& word) = 0;
    virtual unsigned SetWord(const std::string& name, const std::string& word) {
        ClearEntry(name);
        return AddWord(name, word);
    }
    virtual bool ProtectEntry(const std::string& name) = 0;
    virtual std::string RunFirstWord(const std::string& name) = 0;
    virtual std::string RunEntry(const std::string& name) = 0;
    virtual std::string RunMatchingEntry() = 0;
    // The entry's word ids in list order, repetitions included (none for an unknown name).
    virtual std::vector<unsigned> EntryWords(const std::string& name) = 0;
    virtual size_t EntryWordCount(const std::string& name) = 0;
    // A word's source text, and the word run in the engine's script context ("" for an
    // unknown id).
    virtual std::string WordSource(unsigned word) = 0;
    virtual std::string RunWord(unsigned word) = 0;
    // Keeps a word stored, though no entry holds it any more, until it is
    // released (once per hold): a walk over a list of ids can still run them.
    virtual void HoldWord(unsigned) {}
    virtual void ReleaseWord(unsigned) {}
    virtual void SetDataPath(const std::string& path) { dataPath = path; }
    virtual std::string GetDataPath() { return dataPath; }
    // The ini files the loader reads (the one it starts from and every include) hold the
    // settings and the list of dictionaries, never entries: no script saves over them.
    void AddIniFile(const std::string& path) { iniFiles.push_back(path); }
    // True when the path names one of them, however its separators, "." parts or letter
    // case are written.
    bool IsIniFile(const std::string& path) const;
    virtual int LoadDictionary(const std::string& fileName) = 0;
    virtual int SaveDictionary(const std::string& fileName, const std::vector<std::string>& names,
                               bool encipher) = 0;
    virtual ~TNS_Engine_base() = default;

protected:
    std::string dataPath;

private:
    std::vector<std::string> iniFiles;
};

class TVanethEngine : public TNS_Engine_base {
public:
    TVanethEngine();
    ~TVanethEngine() override;

    unsigned WordCount() override;
    unsigned EntryCount() override;
    unsigned MatchCount() override;
    std::string EncodeEntryName(const std::string& text) override;
    // On a write-protected entry the three changes below return 1 and change
    // nothing (the 1 is not a word id).
    int ClearEntry(const std::string& name) override;
    unsigned AddWord(const std::string& name, const std::string& word) override;
    unsigned SetWord(const std::string& name, const std::string& word) override;
    bool ProtectEntry(const std::string& name) override;
    std::string RunFirstWord(const std::string& name) override;
    std::string RunEntry(const std::string& name) override;
    std::string RunMatchingEntry() override;
    std::vector<unsigned> EntryWords(const std::string& name) override;
    size_t EntryWordCount(const std::string& name) override;
    std::string WordSource(unsigned word) override;
    std::string RunWord(unsigned word) override;
    void HoldWord(unsigned word) override;
    void ReleaseWord(unsigned word) override;
    int LoadDictionary(const std::string& fileName) override;
    int SaveDictionary(const std::string& fileName, const std::vector<std::string>& names,
                       bool encipher) override;

    // Compiles the whole text as one word and runs it once in a fresh context.
    std::string RunScript(const std::string& text);
    // One word of a dictionary line, up to and including the next ",".
    TVanethCodePtr CompileWord(TVanethLexer& lexer);
    // The same in packed form, appended to out; false when the word is empty.
    static bool CompilePackedWord(TVanethLexer& lexer, TVanethPackedCode& out);

    // Threads that compile a dictionary file ahead of storing it: a number
    // (0: all on the loading thread), or -1, the default, for as many as the
    // file's size and the machine's cores suit.
    void SetLoadWorkers(int workers) { loadWorkers = workers; }

    // RunEntry and RunFirstWord for an entry's id (TNS_VanethDictionary::FindEntry): a caller that
    // asks for the same entry again and again finds its name once.
    std::string RunEntryId(unsigned entry);
    std::string RunFirstWordId(unsigned entry);

    // Seeds the random source that every pick draws from.
    void SeedRandom(uint32_t seed);

    TNS_VanethDictionary& Dictionary() { return *dictionary; }
    TVxsEngine& Vxs() { return *vxs; }
    TNS_VanethMatchDictionary& Matches() { return *matches; }
    bool IsProtected(unsigned entry) const { return protectedEntries.count(entry) != 0; }

private:
    // Runs a stored word, held while it runs; "" for an id of no stored word.
    std::string RunStoredWord(unsigned word);

    std::unique_ptr<TNS_VanethDictionary> dictionary;
    std::unique_ptr<TVxsEngine> vxs;
    std::unique_ptr<TNS_VanethMatchDictionary> matches;
    std::set<unsigned> protectedEntries;
    int loadWorkers = -1;
    // The packed code of the script RunScript compiles, kept from call to call.
    std::string scriptScratch;
};
