// olvar.dll: MD5 texts and a random source for the host and the language program; the time-server
// query sntpcom lives in sntp.cpp.
// Texts are returned as fixed global blocks that the caller copies and frees.
#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>

namespace {

std::mutex generator_lock;
std::mt19937& Generator()
{
    static std::mt19937 generator(GetTickCount());
    return generator;
}

// The system's provider, acquired on first use and kept: acquiring it loads its libraries and
// releasing the last handle unloads them again, which cost milliseconds at every digest (the host
// takes one at each listing in the shared memory and for each peer it checks). Hashing through it
// goes one call at a time.
std::mutex provider_lock;
HCRYPTPROV Provider()
{
    static HCRYPTPROV provider = 0;
    if (!provider && !CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        provider = 0;
    return provider;
}

// 32 lower-case hexadecimal digits of the MD5 digest, or false when the system's provider fails.
bool Md5Hex(const void* data, DWORD size, char out[32])
{
    std::lock_guard<std::mutex> hold(provider_lock);
    const HCRYPTPROV provider = Provider();
    HCRYPTHASH hash = 0;
    BYTE digest[16];
    DWORD digest_size = sizeof digest;
    bool ok = provider && CryptCreateHash(provider, CALG_MD5, 0, 0, &hash) &&
              CryptHashData(hash, static_cast<const BYTE*>(data), size, 0) &&
              CryptGetHashParam(hash, HP_HASHVAL, digest, &digest_size, 0) && digest_size == 16;
    if (hash)
        CryptDestroyHash(hash);
    if (!ok)
        return false;
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 15];
    }
    return true;
}

HGLOBAL Md5Block(const void* data, DWORD size, int* length)
{
    char text[32];
    static const char nothing = 0;
    if (!Md5Hex(size ? data : &nothing, size, text)) {
        if (length)
            *length = 0;
        return nullptr;
    }
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof text);
    if (!block) {
        if (length)
            *length = 0;
        return nullptr;
    }
    std::memcpy(block, text, sizeof text);
    if (length)
        *length = sizeof text;
    return block;
}

}  // namespace

extern "C" {

// A floating value from 0 up to (not including) 1.
__declspec(dllexport) double random()
{
    std::lock_guard<std::mutex> hold(generator_lock);
    return static_cast<double>(Generator()() >> 5) / 134217728.0;  // 27 bits, below 1
}

__declspec(dllexport) void randomize(int32_t seed)
{
    std::lock_guard<std::mutex> hold(generator_lock);
    Generator().seed(static_cast<uint32_t>(seed));
}

// The MD5 text of a zero-terminated string; *length receives 32.
__declspec(dllexport) HGLOBAL getmd5(const char* text, int* length)
{
    const size_t n = text ? std::strlen(text) : 0;
    return Md5Block(text, static_cast<DWORD>(n), length);
}

// The MD5 text of a block of *length bytes; *length receives the text's length.
__declspec(dllexport) HGLOBAL getmd52(const void* block, int* length)
{
    const int n = length && *length > 0 ? *length : 0;
    // A size below zero or bytes that are not there give no text rather than the MD5 of nothing.
    if ((length && *length < 0) || (!block && n > 0)) {
        *length = 0;
        return nullptr;
    }
    return Md5Block(block, static_cast<DWORD>(n), length);
}

}  // extern "C"
