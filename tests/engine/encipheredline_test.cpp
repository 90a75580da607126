#include "engine/encipheredline.h"

#include <gtest/gtest.h>

TEST(EncipheredLine, Base64OfStandardVectors) {
    const struct { std::string plain; const char* encoded; } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeBase64(c.plain), c.encoded) << c.encoded;
        EXPECT_EQ(DecodeBase64(c.encoded), c.plain) << c.encoded;
    }
}

TEST(EncipheredLine, LenientDecoding) {
    const struct { const char* text; std::string bytes; } cases[] = {
        {"AAA", ""},                           // no full group
        {"====", ""},                          // padding only: nothing, no failure
        {"Zm9vYg==Zg", "foob"},                // bytes after the last full group ignored
        {"Z!9v", std::string("\x64\x0f\x6f", 3)},  // a foreign character counts as 0
        {"Zg==Zm8=", std::string("f\0\0", 3)},    // "=" in the middle: counted, dropped at the end
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.text;
}

TEST(EncipheredLine, MagicAndRoundTrip) {
    EXPECT_FALSE(IsEncipheredLine("!VANE000"));
    EXPECT_FALSE(IsEncipheredLine("!abc"));
    EXPECT_TRUE(IsEncipheredLine("!VANE0000"));
    EXPECT_EQ(DecipherLine("!VANE0000"), "");
    const std::string texts[] = {"", "a : x", std::string("zero\0byte", 9),
                                 "\x82\xb1\x82\xf1 : \x95\x5c", std::string(1000, '\xA5')};
    for (const auto& t : texts) {
        std::string line = EncipherLine(t);
        EXPECT_TRUE(IsEncipheredLine(line));
        EXPECT_EQ(DecipherLine(line), t);
    }
}

// The constant is part of the file format: files written before must still read.
TEST(EncipheredLine, GoldenLine) {
    EXPECT_EQ(EncipherLine("a : x"), "!VANE0000xIWfhd0=");
    EXPECT_EQ(DecipherLine("!VANE0000xIWfhd0="), "a : x");
}
