/*
 * Holds the byte transforms behind the scrambled data files: a cyclic XOR, key derivation from a
 * file name and MD5, and two seeded XOR streams. Each scrambling call only XORs bytes with values
 * that do not depend on the data, so applying it again with the same inputs restores the original.
 */
#include "foundation/datafilescramble.h"

#include "core/exceptions.h"
#include "foundation/olvar.h"
#include "foundation/randomgenerator.h"
#include "foundation/texthelpers.h"

namespace datafilescramble {

const std::string FirstKeyWord = "\x8c\xae\x91\x4f";              // two kanji
const std::string SecondKeyWord = "\x94\xe9\x96\xa7\x94\xa0";      // three kanji

void XorWithKey(std::string& data, const std::string& key)
{
    // An empty key leaves the data unchanged.
    if (key.empty())
        return;
    const size_t k = key.size();
    for (size_t i = 0, j = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(data[i] ^ key[j]);
        if (++j == k)
            j = 0;
    }
}

std::string DeriveKey(const std::string& text, const std::string& key_text)
{
    std::string out = text;
    XorWithKey(out, key_text);
    // The result is cut at the first zero byte, so a derived key never contains one.
    const size_t zero = out.find('\0');
    if (zero != std::string::npos)
        out.resize(zero);
    return out;
}

std::string CheckedMd5Text(const std::string& text)
{
    std::string md5 = Md5Text(text);
    if (md5.size() != 32)
        throw Exception("no MD5 for the data-file keys");
    return md5;
}

std::string DftKeyFor(const std::string& path)
{
    const std::string name = LowerText(ExtractFileName(path));
    return DeriveKey(CheckedMd5Text(name) + name, SecondKeyWord);
}

std::string ThlKeyFor(const std::string& path)
{
    const std::string name = LowerText(ExtractFileName(path));
    // Only the first half of the lower-cased name is hashed; an eleven-character name uses its
    // first five.
    return DeriveKey(CheckedMd5Text(name.substr(0, name.size() / 2)),
                     SecondKeyWord + CheckedMd5Text(SecondKeyWord));
}

void LegacyScramble(std::string& data, uint32_t factor)
{
    // The seed is the size times the factor, wrapping in 32 bits.
    TRandomGenerator random(static_cast<uint32_t>(data.size()) * factor);
    for (char& c : data)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ random.Next(256));
}

void RandomMix(std::string& data, int32_t number, const std::string& key)
{
    const std::string key_md5 = CheckedMd5Text(key);
    // The seed is the number times the size, wrapping, so decoding needs the same number, key and
    // length.
    TRandomGenerator random(static_cast<uint32_t>(number) * static_cast<uint32_t>(data.size()));
    for (size_t i = 0; i < data.size(); ++i) {
        uint32_t source = random.Next(4);
        // With no key, draws of the key path fall back to the key's MD5 digits.
        if (source == 3 && key.empty())
            source = 2;
        uint32_t mix;
        switch (source) {
        case 0: mix = random.Next(256); break;
        case 1: mix = random.Next(65536) >> 8; break;
        case 2: mix = static_cast<unsigned char>(key_md5[i % key_md5.size()]); break;
        default: mix = static_cast<unsigned char>(key[random.Next(static_cast<uint32_t>(key.size()))]); break;
        }
        data[i] = static_cast<char>(static_cast<unsigned char>(data[i]) ^ mix);
    }
}

}  // namespace datafilescramble
