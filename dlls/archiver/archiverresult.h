#pragma once

// Results of the archiver entries: 0 when every wanted member was extracted and checked,
// otherwise the first failure met. Extraction stops at that failure; the members finished
// before it stay (each whole and checked), the failing one leaves no file under its name.
enum ArchiverResult : int {
    kArchiverOk = 0,
    kArchiverBadCommand = 1,     // not one of the command lines the library reads
    kArchiverCannotOpen = 2,     // missing, unreadable or not an archive of the kind
    kArchiverRefused = 3,        // a member name, link, device, encryption, method or a cap
    kArchiverWriteFailed = 4,    // a folder or file could not be made
    kArchiverDamaged = 5,        // CRC or length mismatch, data cut short
    kArchiverNothingMatched = 6, // names were given and none is in the archive
    kArchiverInternal = 7,       // out of memory and the like
};
