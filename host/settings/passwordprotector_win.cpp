/*
 * Implements the system password protector with the Windows data protection functions, loaded from
 * the system folder's crypt32.dll on first use and cached in a function-local static. Protect and
 * Unprotect point an input blob at the caller's string bytes and let the API allocate the output.
 * They copy that output into a string, then wipe and free the API's buffer at scope end. Without
 * the library or an export, the affected method returns false.
 */
#include "host/settings/passwordprotector.h"

#include <windows.h>
#include <wincrypt.h>

#include <string>

namespace {

// LocalFree for the buffers the protection API hands back.
struct LocalBlob {
    DATA_BLOB blob{0, nullptr};
    ~LocalBlob()
    {
        if (blob.pbData) {
            // Wiped before LocalFree because the output of Unprotect is a plain password.
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
};

DATA_BLOB InputBlob(const std::string& bytes)
{
    DATA_BLOB in;
    // The size is narrowed to DWORD. The blob points into the string's own buffer, so the string
    // must outlive the call.
    in.cbData = static_cast<DWORD>(bytes.size());
    in.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return in;
}

// The protection API, bound on first use: most runs never seal or open a password, and the
// library costs every start its load when the program imports it.
using tprotectdata = BOOL(WINAPI*)(DATA_BLOB*, LPCWSTR, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD,
                                   DATA_BLOB*);
using tunprotectdata = BOOL(WINAPI*)(DATA_BLOB*, LPWSTR*, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD,
                                     DATA_BLOB*);

struct tprotectionapi {
    tprotectdata protect = nullptr;
    tunprotectdata unprotect = nullptr;
};

const tprotectionapi& ProtectionApi()
{
    // Built once as a local static; a failed load is kept too, so later calls fail without
    // retrying.
    static const tprotectionapi api = [] {
        tprotectionapi bound;
        // Only from the system folder: a "crypt32.dll" beside the program is not loaded.
        char folder[MAX_PATH] = {};
        const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        // 0 signals failure, and MAX_PATH or more means the buffer was too small; either leaves
        // both pointers null.
        if (length == 0 || length >= MAX_PATH)
            return bound;
        const std::string path = std::string(folder, length) + "\\crypt32.dll";
        if (HMODULE library = LoadLibraryA(path.c_str())) {
            // Converted through a plain function pointer type to the exact signature. The library
            // stays loaded, so the pointers remain valid, and a missing export stays null so only
            // its method fails.
            bound.protect = reinterpret_cast<tprotectdata>(
                reinterpret_cast<void (*)()>(GetProcAddress(library, "CryptProtectData")));
            bound.unprotect = reinterpret_cast<tunprotectdata>(
                reinterpret_cast<void (*)()>(GetProcAddress(library, "CryptUnprotectData")));
        }
        return bound;
    }();
    return api;
}

class tsystempasswordprotector : public tpasswordprotector {
public:
    bool Protect(const std::string& plain, std::string& sealed) override
    {
        const tprotectionapi& api = ProtectionApi();
        if (!api.protect)
            return false;
        DATA_BLOB in = InputBlob(plain);
        LocalBlob out;
        // CRYPTPROTECT_UI_FORBIDDEN makes the call fail rather than show a prompt.
        if (!api.protect(&in, L"velmor", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
            return false;
        sealed.assign(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
        return true;
    }

    bool Unprotect(const std::string& sealed, std::string& plain) override
    {
        const tprotectionapi& api = ProtectionApi();
        if (!api.unprotect)
            return false;
        DATA_BLOB in = InputBlob(sealed);
        LocalBlob out;
        if (!api.unprotect(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
            return false;
        plain.assign(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
        return true;
    }
};

}  // namespace

tpasswordprotector& SystemPasswordProtector()
{
    // One instance serves the whole program.
    static tsystempasswordprotector protector;
    return protector;
}
