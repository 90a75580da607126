#pragma once
#include <cstdint>
#include <string>

// MD5 texts and random numbers from the helper library "olvar.dll", loaded by name on first use.
// Without the library the MD5 operations give the empty text and the random source gives 0.

std::string Md5Text(const std::string& text);
std::string Md5OfBlock(const void* block, size_t size);
std::string Md5OfFile(const std::string& path);
// 0..n-1, each value equally likely; n <= 1 gives 0.
int RandomBelow(int n);
void RandomizeByTick();
void RandomizeWith(int32_t seed);
