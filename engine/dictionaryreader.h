// Reading a dictionary file ahead of storing it. The file is cut into chunks
// of whole lines, and the lines of each chunk are trimmed, deciphered and
// compiled (entry names, match terms, words in packed form with their
// hashes) without touching any engine; storing them, in file order, is the
// caller's part, in two steps: an ordered step that runs on each chunk in
// file order, and the caller's own work on the chunks handed out. The chunks
// of a large file are compiled by worker threads a chunk or more ahead of the
// caller, and the ordered step runs on a worker or on the caller while it
// waits, with no thread of its own: where cores are few, one thread more
// only takes turns with the others. A caller that waits for its chunk with
// no step to run compiles a chunk no worker has taken yet. A small file is
// read, compiled and stepped on the caller's thread, one chunk at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/stackthread.h"

class TVanethLexer;
class TVanethPackedCode;

class TDictionaryChunk {
public:
    // A line that stores something or stops the load; the lines that do
    // nothing (empty, comments, undecipherable) are not listed.
    struct TLine {
        enum Kind : uint8_t { Entry, Match, Error };
        Kind kind;
        size_t number;    // counted from 1 in the file (in the chunk until it is handed out)
        size_t namesEnd;  // the line's names or match terms end here in `names`
        size_t wordsEnd;  // its words end here in `words`
    };
    struct TWord {
        size_t begin, end;  // the word's packed code, wrapped in its context, in `code`
        uint32_t hash;      // TNS_VanethDictionary::WordHash of it
    };

    // Input: whole lines, each ended by a line feed but perhaps the file's last.
    std::string text;
    // The number of the first line in the file, set when the chunk is handed
    // out: the lines are counted as they are compiled, on the workers.
    size_t firstLine = 1;

    // Output. Compiling stops after the first Error line.
    std::vector<TLine> lines;
    std::vector<std::string> names;
    std::vector<uint32_t> nameHashes;  // TNS_VanethDictionary::EntryNameHash; 0 for match terms
    std::string code;
    std::vector<TWord> words;
    // The word ids the ordered step gave the words, one for each.
    std::vector<unsigned> wordIds;
    // Set when compiling or the ordered step failed (out of memory): the
    // caller rethrows it.
    std::exception_ptr failure;

    void Compile();
    std::string_view Code(const TWord& word) const {
        return std::string_view(code).substr(word.begin, word.end - word.begin);
    }

private:
    size_t codeEnd = 0;  // the words written to `code` end here; room may follow
    size_t lineCount = 0;  // lines in `text`, counted by Compile unless it stopped early
    friend class TDictionaryReader;
    void CompileLine(const char* data, size_t size, size_t number, TVanethLexer& lexer);
};

class TDictionaryReader {
public:
    // Runs on each compiled chunk in file order before the chunk is handed
    // out; false (or a failure) and no later chunk gets the step.
    using TOrderedStep = std::function<bool(TDictionaryChunk&)>;

    // workers: threads that compile ahead; 0 compiles on the caller's thread.
    TDictionaryReader(std::istream& in, unsigned workers, TOrderedStep step = nullptr);
    ~TDictionaryReader();
    TDictionaryReader(const TDictionaryReader&) = delete;
    TDictionaryReader& operator=(const TDictionaryReader&) = delete;

    // The next chunk in file order, compiled; null after the last. It stays
    // as it is until the next call.
    const TDictionaryChunk* Next();

    // Workers worth starting for a file of this size on this machine.
    static unsigned WorkersFor(uint64_t fileSize);
    // The stack of the workers, which compile and step: compiling a word
    // nested as deep as the compiler allows takes well under a tenth of it
    // (engine/vanethcompiler.h), whatever the program's default.
    static constexpr size_t kThreadStack = 1024 * 1024;

private:
    std::istream& in;
    bool atEnd = false;
    size_t nextLine = 1;
    std::string carry;  // the start of a line that the last read cut

    // Chunks in flight, reused in turn: ring[(head + k) % size] is the k-th
    // chunk after the one handed out last. A chunk goes Free, Queued (read),
    // Compiled, Ready (stepped).
    enum State { Free, Queued, Compiled, Ready };
    std::vector<std::unique_ptr<TDictionaryChunk>> ring;
    std::vector<State> states;
    size_t head = 0;     // the oldest chunk not yet handed out
    size_t filled = 0;   // chunks read and not yet handed out
    bool handedOut = false;

    TOrderedStep step;
    bool stepStopped = false;
    // With workers, they run the step as well, and so does Next while it
    // waits, one chunk at a time in file order; without, Next runs it.
    bool stepInWorkers = false;
    bool stepping = false;       // a chunk is being stepped
    bool callerWaiting = false;  // Next waits for its chunk, and steps meanwhile
    size_t stepSlot = 0;    // the ring slot of the next chunk to step

    std::mutex lock;
    std::condition_variable workReady, stateChanged;
    std::deque<size_t> queue;
    bool stopping = false;
    std::vector<std::unique_ptr<TStackThread>> threads;

    bool ReadChunk(TDictionaryChunk& chunk);
    // Numbers the chunk's lines in the file, in file order as chunks are handed out.
    void NumberLines(TDictionaryChunk& chunk);
    void Work();
    // Steps the next chunk in file order if it is compiled and no one steps
    // (the lock held, and held again on return); false when there was none.
    bool StepNext(std::unique_lock<std::mutex>& guard);
    // Compiles the first queued chunk, on a worker or on the caller while it
    // waits (the lock held, and held again on return; the queue not empty).
    void CompileQueued(std::unique_lock<std::mutex>& guard);
    // Runs the step on the chunk unless stepping has stopped.
    void Step(TDictionaryChunk& chunk);
};
