#pragma once
#include <string>

// Turns an account password into the form kept in a settings file and back. The system's form
// (Windows) is the user's data protection of the operating system; tests may supply their own.
class tpasswordprotector {
public:
    virtual ~tpasswordprotector() = default;
    // The protected bytes of `plain`; false when the system refuses.
    virtual bool Protect(const std::string& plain, std::string& sealed) = 0;
    // The plain text of protected bytes; false when they cannot be opened (another user's, or
    // damaged).
    virtual bool Unprotect(const std::string& sealed, std::string& plain) = 0;
};

// The settings-file text of a protected password: a marker and the protected bytes in
// hexadecimal, so that no plain password can be mistaken for one.
std::string SealedPasswordText(const std::string& sealed);
// True and the protected bytes when `text` has the form above; false for anything else (a plain
// value of an older file).
bool ParseSealedPasswordText(const std::string& text, std::string& sealed);

#ifdef _WIN32
// The current user's data protection of the operating system.
tpasswordprotector& SystemPasswordProtector();
#endif
