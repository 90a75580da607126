/*
 * Seals and unseals byte strings with the Windows data protection API (CryptProtectData and
 * CryptUnprotectData), so sealed bytes open again only under the same user account;
 * SystemPasswordProtector hands out one shared function-local instance.
 */
#include "host/passwordprotector.h"

#include <windows.h>
#include <wincrypt.h>

namespace {

// LocalFree for the buffers the protection API hands back.
struct LocalBlob {
    DATA_BLOB blob{0, nullptr};
    // Zeroes the returned bytes before freeing them; after a failed call pbData is still null and
    // nothing is freed.
    ~LocalBlob()
    {
        if (blob.pbData) {
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
};

DATA_BLOB InputBlob(const std::string& bytes)
{
    DATA_BLOB in;
    in.cbData = static_cast<DWORD>(bytes.size());
    // The blob borrows the string's buffer, so the string must outlive the call and stay
    // unchanged.
    in.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return in;
}

class tsystempasswordprotector : public tpasswordprotector {
public:
    bool Protect(const std::string& plain, std::string& sealed) override
    {
        DATA_BLOB in = InputBlob(plain);
        LocalBlob out;
        // CRYPTPROTECT_UI_FORBIDDEN makes the call fail rather than show a prompt.
        if (!CryptProtectData(&in, L"velmor", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
            return false;
        sealed.assign(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
        return true;
    }

    bool Unprotect(const std::string& sealed, std::string& plain) override
    {
        DATA_BLOB in = InputBlob(sealed);
        LocalBlob out;
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
            return false;
        plain.assign(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
        return true;
    }
};

}  // namespace

tpasswordprotector& SystemPasswordProtector()
{
    static tsystempasswordprotector protector;
    return protector;
}
