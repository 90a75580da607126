#pragma once
#include <string>

// Reading a whole file into memory.
enum class FileRead { ok, missing, failed };

// The file's bytes; `missing` when it does not exist, `failed` when it cannot be opened or read
// (then `bytes` is empty).
FileRead ReadFileBytes(const std::string& path, std::string& bytes);
