#include "engine/dictionaryreader.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "engine/encipheredline.h"
#include "engine/vanethani.h"
#include "engine/vanethcompiler.h"
#include "engine/vanethdictionary.h"
#include "engine/vanethengine.h"
#include "engine/vanethlexer.h"
#include "engine/vanethpackedcode.h"

namespace {

// Bytes read at a time; a chunk holds this much and the rest of its last line.
constexpr size_t kChunkBytes = 128 * 1024;
// Smaller files are not worth a thread.
constexpr uint64_t kThreadedFileSize = 1024 * 1024;
constexpr unsigned kMostWorkers = 4;

}  // namespace

void TDictionaryChunk::Compile() {
    lines.clear();
    names.clear();
    nameHashes.clear();
    words.clear();
    failure = nullptr;
    // The last chunk's code stays as room for this one's, which is written
    // over it, and so does all it has room for: the writer grows a string
    // from its size, which would double what a chunk holds each time one
    // comes that needs more than the last.
    code.resize(code.capacity());
    codeEnd = 0;
    TVanethLexer lexer("");
    const char* p = text.data();
    const char* const end = p + text.size();
    size_t number = 1;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* lineEnd = lf ? lf : end;
        CompileLine(p, static_cast<size_t>(lineEnd - p), number, lexer);
        if (!lines.empty() && lines.back().kind == TLine::Error) break;
        ++number;
        p = lf ? lf + 1 : end;
    }
    lineCount = number - 1;
    code.resize(codeEnd);
    // The hashes in a pass of their own: read back the moment they are
    // written, a word's bytes would wait on the stores that wrote them.
    for (TWord& word : words) word.hash = TNS_VanethDictionary::WordHash(Code(word));
}

void TDictionaryChunk::CompileLine(const char* data, size_t size, size_t number, TVanethLexer& lexer) {
    std::string& line = lexer.text;
    TrimLineInto(data, size, line);
    if (!line.empty() && line[0] == '!')
        line = IsEncipheredLine(line) ? TrimLine(DecipherLine(line)) : std::string();
    if (line.empty() || line[0] == '#' || line[0] == ':') return;
    lexer.position = 0;

    const size_t namesBefore = names.size();
    auto fail = [&]() {
        names.resize(namesBefore);
        nameHashes.resize(namesBefore);
        lines.push_back({TLine::Error, number, namesBefore, words.size()});
    };
    TLine::Kind kind;
    if (line[0] == '[') {
        // A match line: "[" terms separated by "," or "&" "]" ":" words.
        lexer.position = 1;
        while (lexer.position < line.size()) {
            std::string term = lexer.ReadPhrase(",&]");
            if (!term.empty()) {
                names.push_back(std::move(term));
                nameHashes.push_back(0);
            }
            lexer.position = lexer.SkipBlanks();
            if (lexer.position >= line.size()) return fail();
            const char c = line[lexer.position++];
            if (c == ']') break;
            if (c != ',' && c != '&') return fail();
        }
        lexer.position = lexer.SkipBlanks();
        if (lexer.position >= line.size() || line[lexer.position] != ':') return fail();
        ++lexer.position;
        kind = TLine::Match;
    } else {
        // An entry line: names separated by "," ":" words.
        lexer.ReadIdentifierList(names, ',');
        if (names.size() == namesBefore) return;
        if (lexer.position >= line.size() || line[lexer.position] != ':') return fail();
        ++lexer.position;
        for (size_t k = namesBefore; k < names.size(); ++k)
            nameHashes.push_back(TNS_VanethDictionary::EntryNameHash(names[k]));
        kind = TLine::Entry;
    }
    while (lexer.position < line.size()) {
        const size_t before = lexer.position;
        // Each word is compiled where it stays in `code`, a byte on from the
        // last, for the context node it may need to be wrapped in.
        lexer.position = lexer.SkipBlanks();
        size_t begin = codeEnd + 1, wordEnd = begin;
        if (!CompileWordAt(code, wordEnd, lexer, ',')) {
            if (lexer.position == before) break;
            continue;
        }
        const auto top = static_cast<TVanethCode_base::Kind>(static_cast<unsigned char>(code[begin]));
        if (TVanethPackedCode::NeedsContext(top)) code[--begin] = static_cast<char>(TVanethCode_base::KindContext);
        words.push_back({begin, wordEnd, 0});
        codeEnd = wordEnd;
    }
    lines.push_back({kind, number, names.size(), words.size()});
}

TDictionaryReader::TDictionaryReader(std::istream& in, unsigned workers, TOrderedStep step)
    : in(in), step(std::move(step)) {
    // Enough chunks that every worker has one while the step and the caller
    // have theirs and the next waits read.
    const size_t chunks = workers == 0 ? 1 : workers + 3;
    for (size_t i = 0; i < chunks; ++i) ring.emplace_back(new TDictionaryChunk);
    states.assign(chunks, Free);
    // When no more threads are to be had: fewer workers, the step in Next, or both.
    for (unsigned i = 0; i < workers; ++i) {
        threads.push_back(std::make_unique<TStackThread>());
        if (!threads.back()->Start([this] { Work(); }, kThreadStack)) {
            threads.pop_back();
            break;
        }
    }
    // Under the lock: the workers started above read it as they look for a chunk to step.
    std::lock_guard<std::mutex> guard(lock);
    stepInWorkers = !threads.empty() && this->step;
}

TDictionaryReader::~TDictionaryReader() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    workReady.notify_all();
    stateChanged.notify_all();
    for (auto& t : threads) t->Join();
}

unsigned TDictionaryReader::WorkersFor(uint64_t fileSize) {
    if (fileSize < kThreadedFileSize) return 0;
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 2) return 0;
    return std::min(cores - 1, kMostWorkers);
}

bool TDictionaryReader::ReadChunk(TDictionaryChunk& chunk) {
    chunk.text.swap(carry);
    carry.clear();
    while (!atEnd) {
        const size_t old = chunk.text.size();
        chunk.text.resize(old + kChunkBytes);
        in.read(&chunk.text[old], static_cast<std::streamsize>(kChunkBytes));
        const size_t got = static_cast<size_t>(in.gcount());
        chunk.text.resize(old + got);
        if (got < kChunkBytes) atEnd = true;
        // The carried start of a line holds no line feed, so one found is new.
        const size_t lf = chunk.text.rfind('\n');
        if (lf != std::string::npos) {
            // The cut line goes to the next chunk.
            carry.assign(chunk.text, lf + 1, std::string::npos);
            chunk.text.resize(lf + 1);
            break;
        }
    }
    return !chunk.text.empty();
}

void TDictionaryReader::NumberLines(TDictionaryChunk& chunk) {
    chunk.firstLine = nextLine;
    for (TDictionaryChunk::TLine& line : chunk.lines) line.number += nextLine - 1;
    nextLine += chunk.lineCount;
}

void TDictionaryReader::Step(TDictionaryChunk& chunk) {
    if (!step || stepStopped) return;
    if (chunk.failure) {
        stepStopped = true;
        return;
    }
    try {
        if (!step(chunk)) stepStopped = true;
    } catch (...) {
        chunk.failure = std::current_exception();
        stepStopped = true;
    }
}

const TDictionaryChunk* TDictionaryReader::Next() {
    if (threads.empty()) {
        TDictionaryChunk& chunk = *ring[0];
        if (!ReadChunk(chunk)) return nullptr;
        chunk.Compile();
        Step(chunk);
        if (chunk.failure) std::rethrow_exception(chunk.failure);
        NumberLines(chunk);
        return &chunk;
    }
    std::unique_lock<std::mutex> guard(lock);
    if (handedOut) {
        // The chunk handed out last is stored; its place takes the next read.
        states[head] = Free;
        head = (head + 1) % ring.size();
        --filled;
        handedOut = false;
    }
    // At the end of the file the carried last line may still be to hand out.
    while (filled < ring.size() && (!atEnd || !carry.empty())) {
        const size_t slot = (head + filled) % ring.size();
        TDictionaryChunk& chunk = *ring[slot];
        guard.unlock();
        const bool read = ReadChunk(chunk);
        guard.lock();
        if (!read) break;
        states[slot] = Queued;
        queue.push_back(slot);
        ++filled;
        workReady.notify_one();
    }
    if (filled == 0) return nullptr;
    // Waiting for its chunk, the caller steps the next one when no worker
    // does, or else compiles the first chunk no worker has taken yet: with
    // fewer workers than cores, it would otherwise only wait.
    const State wanted = stepInWorkers ? Ready : Compiled;
    callerWaiting = true;
    while (states[head] != wanted) {
        if (StepNext(guard)) continue;
        if (!queue.empty()) {
            callerWaiting = false;
            CompileQueued(guard);
            callerWaiting = true;
            continue;
        }
        stateChanged.wait(guard);
    }
    callerWaiting = false;
    handedOut = true;
    TDictionaryChunk& chunk = *ring[head];
    guard.unlock();
    if (!stepInWorkers) Step(chunk);
    if (chunk.failure) std::rethrow_exception(chunk.failure);
    NumberLines(chunk);
    return &chunk;
}

bool TDictionaryReader::StepNext(std::unique_lock<std::mutex>& guard) {
    if (!stepInWorkers || stepping || states[stepSlot] != Compiled) return false;
    stepping = true;
    const size_t slot = stepSlot;
    guard.unlock();
    Step(*ring[slot]);
    guard.lock();
    states[slot] = Ready;
    stepSlot = (stepSlot + 1) % ring.size();
    stepping = false;
    stateChanged.notify_all();
    return true;
}

void TDictionaryReader::Work() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        if (stopping) return;
        // The next chunk in file order, once compiled, is stepped before any
        // other is compiled: by the caller when it waits for a chunk (the
        // workers go on compiling), otherwise by the worker that finds it so,
        // mostly the one that just compiled it and still has it near.
        if ((!callerWaiting || queue.empty()) && StepNext(guard)) continue;
        if (queue.empty()) {
            workReady.wait(guard);
            continue;
        }
        CompileQueued(guard);
    }
}

void TDictionaryReader::CompileQueued(std::unique_lock<std::mutex>& guard) {
    const size_t slot = queue.front();
    queue.pop_front();
    guard.unlock();
    TDictionaryChunk& chunk = *ring[slot];
    try {
        chunk.Compile();
    } catch (...) {
        chunk.failure = std::current_exception();
    }
    guard.lock();
    states[slot] = Compiled;
    stateChanged.notify_all();
}
