#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/handles.h"

// Writes extracted members below one destination folder. Every member is written to a
// temporary file beside its final name and renamed into place only when the caller has checked
// its bytes (CRC and length): a damaged or cut member never appears under its real name, and an
// older file of that name stays whole until the new one is complete.
//
// Names must already have passed the safe-path check; they are joined with ResolveInsideRoot
// again here, and an existing link (junction, symbolic link) on the way is not entered.

class ExtractFolder {
public:
    class PendingFile {
    public:
        ~PendingFile();
        bool Write(const void* bytes, size_t size);
        // The member's modification time, as the archive keeps it.
        void SetTime(const FILETIME& time);
        // Closes the temporary file and renames it over the final name.
        bool Commit();

    private:
        friend class ExtractFolder;
        tfilehandle file_;
        std::string temporary_;
        std::string target_;
        bool committed_ = false;
    };

    // `root` is the destination folder as the caller named it (a trailing separator or not).
    explicit ExtractFolder(std::string root);

    // Creates the destination folder and its parents when missing.
    bool Prepare(std::string& error);
    // Creates the member folder (and the ones above it) below the destination.
    bool MakeFolder(const std::string& relative, std::string& error);
    // Opens the temporary file of a member; null with a message when it cannot be made.
    std::unique_ptr<PendingFile> Begin(const std::string& relative, std::string& error);

private:
    bool MakeParents(const std::string& full, std::string& error);
    std::string root_;
    unsigned counter_ = 0;
};

// A FILETIME from Unix seconds (UTC) and from a local DOS date and time (0 when invalid).
FILETIME FileTimeFromUnix(uint64_t seconds);
bool FileTimeFromDos(unsigned long dos, FILETIME& time);

// Copies a message into a caller's output buffer of `size` bytes (zero-terminated, cut to fit;
// nothing is written when the size is 0).
void WriteOutputText(char* output, unsigned long size, const std::string& text);
