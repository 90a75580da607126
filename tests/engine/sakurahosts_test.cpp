#include "engine/sakurahosts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A block as a host writes it: the size word, then the text, then zeros up to mapped bytes.
std::vector<unsigned char> Block(const std::string& text, size_t mapped = 256, int64_t size = -1) {
    std::vector<unsigned char> block(mapped < text.size() + 4 ? text.size() + 4 : mapped, 0);
    uint32_t word = size < 0 ? static_cast<uint32_t>(text.size() + 4) : static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i) block[i] = static_cast<unsigned char>(word >> (8 * i));
    std::copy(text.begin(), text.end(), block.begin() + 4);
    block.resize(mapped < block.size() ? block.size() : mapped);
    return block;
}

std::string Listed(const std::vector<unsigned char>& block, size_t mapped) {
    TSakuraHostList hosts;
    ParseSakuraHosts(block.data(), mapped, hosts);
    std::string out;
    for (const auto& h : hosts) out += std::to_string(h.first) + "=" + h.second + ";";
    return out;
}

}  // namespace

TEST(SakuraHosts, Table) {
    const std::string two =
        "bb.hwnd\x01" "300\r\nbb.name\x01" "Second\r\naa.hwnd\x01" "1000\r\naa.name\x01" "First\r\n"
        "aa.path\x01" "c:\\x\\\r\n";
    const struct { std::string text; std::string listed; } cases[] = {
        {"", ""},
        {two, "300=Second;1000=First;"},
        {"aa.hwnd\x01" "12\r\n", "12=;"},
        {"aa.name\x01x\r\naa.hwnd\x01" "12\r\naa.hwnd\x01" "13\r\n", "13=x;"},
        // Two identifiers with one handle: the later identifier in byte order wins.
        {"b.hwnd\x01" "5\r\nb.name\x01" "B\r\na.hwnd\x01" "5\r\na.name\x01" "A\r\n", "5=B;"},
        // Reading ends at the first line that is not a key line.
        {"garbage\r\naa.hwnd\x01" "12\r\n", ""},
        {"aa.hwnd 12\r\nbb.hwnd\x01" "13\r\n", ""},
        {"aa.hwnd\x01" "12\r\n\r\nbb.hwnd\x01" "13\r\n", "12=;"},
        {"aa.hwnd\x01" "12\r\n\nbb.hwnd\x01" "13\r\n", "12=;"},
        // Handles that are no window handle are not listed.
        {"aa.hwnd\x01" "x\r\nbb.hwnd\x01" "-4\r\ncc.hwnd\x01" "99999999999999999999999\r\n", ""},
        {"aa.hwnd\x01" "18446744073709551615\r\n",
         sizeof(uintptr_t) == 8 ? "18446744073709551615=;" : ""},
        {"a.b.hwnd\x01" "7\r\n", ""},  // key "b.hwnd" is not "hwnd"
        {"aa.name\x01\x82\xb1\x82\xf1\r\naa.hwnd\x01" "7\r\n", "7=\x82\xb1\x82\xf1;"},
    };
    for (const auto& c : cases) EXPECT_EQ(Listed(Block(c.text), 256), c.listed) << c.text;
}

TEST(SakuraHosts, SizeWordIsClampedToTheMapping) {
    const std::string text = "aa.hwnd\x01" "12\r\nbb.hwnd\x01" "13\r\n";
    auto block = Block(text, 64);
    EXPECT_EQ(Listed(block, 64), "12=;13=;");
    // The size word cuts the text: the second line is not read.
    EXPECT_EQ(Listed(Block(text, 64, 4 + 12), 64), "12=;");
    // A size beyond the mapping is read only as far as the mapping goes.
    EXPECT_EQ(Listed(Block(text, 64, 0x7FFFFFFF), 4 + 13), "12=;");
    for (int64_t size : {0, 1, 3, 4}) EXPECT_EQ(Listed(Block(text, 64, size), 64), "") << size;
    EXPECT_EQ(Listed(block, 3), "");
    TSakuraHostList hosts;
    ParseSakuraHosts(nullptr, 100, hosts);
    EXPECT_TRUE(hosts.empty());
}
