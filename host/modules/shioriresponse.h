#pragma once
#include <cstdint>
#include <string>

// Reading a conversation module's answer. The fields are those the host keeps from one answer
// to the next; a line that an answer leaves out keeps the earlier value.
struct ShioriAnswerFields {
    std::string reference[8];
    std::string to;
    std::string status;  // the three-digit code of the last answer read in full
    std::string sender;
    int64_t target_hwnd = 0;
    int32_t age = 0;
};

// The value of an answer before its text-code conversion.
struct ShioriAnswer {
    std::string value;
    std::string charset = "Shift_JIS";
    // The value is a sentence for this ghost in UTF-8: characters outside ASCII are kept as
    // escapes rather than converted to the host's code page.
    bool escape_utf8 = false;
};

// Empty for status 204, 400 and 501; the raw answer when the status line carries none of 200,
// 310, 311, 312; otherwise the value of the last "String", "Sentence", "Word", "Status" or
// "Version" line, with the kept fields updated. Only complete lines (ended by CR LF) are read.
ShioriAnswer ReadShioriAnswer(const std::string& answer, ShioriAnswerFields& fields);
// The answer's value in the host's code page (0: the system's); a UTF-8 sentence for this ghost
// keeps its characters outside ASCII as character escapes.
std::string ShioriAnswerText(const ShioriAnswer& answer, unsigned code_page);
// The same for an answer read only for its text: a value that needs no conversion is handed over
// rather than copied.
std::string ShioriAnswerText(ShioriAnswer&& answer, unsigned code_page);
