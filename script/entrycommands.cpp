#include "script/entrycommands.h"

#include "engine/vanethengine.h"

namespace {

std::string JoinFrom(const std::vector<std::string>& words, size_t first) {
    std::string out;
    for (size_t i = first; i < words.size(); ++i) {
        if (i > first) out += ' ';
        out += words[i];
    }
    return out;
}

}  // namespace

bool VXS_echo::Describe() {
    name = "echo";
    format = "echo \x92\x50\x8c\xea\x31 ...";
    result = "\x92\x50\x8c\xea\x31 ...";
    explanation = "\x88\xf8\x90\x94\x82\xf0\x95\xd4\x82\xb7";
    return true;
}

std::string VXS_echo::Call(const std::vector<std::string>& words) {
    if (words.size() < 2) return std::string();
    return JoinFrom(words, 1);
}

bool VXS_set::Describe() {
    name = "set";
    format = "set \x83\x47\x83\x93\x83\x67\x83\x8a\x31 \x92\x50\x8c\xea\x31";
    result = "\x82\xc8\x82\xb5";
    explanation = "\x83\x47\x83\x93\x83\x67\x83\x8a\x31\x82\xc9\x92\x50\x8c\xea\x31\x82\xf0\x83\x5a\x83\x62\x83\x67\x82\xb7\x82\xe9";
    return true;
}

std::string VXS_set::Call(const std::vector<std::string>& words) {
    if (words.size() < 3) return std::string();
    owner->engine->SetWord(words[1], words[2]);
    return std::string();
}
