// The native build has no helper library: the MD5 texts the codec keys on come from nettle here,
// with the same result as the library's (32 lower-case hexadecimal digits).
#include "foundation/olvar.h"

#include <nettle/md5.h>

std::string Md5Text(const std::string& text)
{
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, sizeof digest, digest);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}
