// Speed of text conversion: 1 MB of Shift_JIS text to UTF-8 and back through code page 932, as a
// ratio to copying the same bytes once in the same run; the Japanese code walks beside it. The
// copy and the two conversions take turns, the best turn of each kept, so that a busy moment of
// the machine falls on all of them alike.
//   cd build/win64 && ../../tools/wine-run.sh bin/textcodes_bench.exe
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/benchcores.h"
#include "foundation/textcodes.h"
#include "foundation/unicodetext.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile size_t sink;

// The best of several runs, in seconds: the least disturbed by the machine.
template <typename Work>
double Best(int runs, Work work)
{
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Talk as it comes from a conversation module: kana, kanji (trail bytes 0x5C and 0x7E among them),
// half-width kana, ASCII tags and line breaks.
std::string ShiftJisText(size_t size)
{
    const std::string pieces[] = {
        "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81" "A",   // こんにちは、
        "\x95\\\x8e\xa6\x94\\\x97\xcd",                       // 表示能力
        "\x89~\x82\xc6\x93~",                                 // 円と冬
        "\x83\\\x83t\x83g\x83" "E\x83" "F\x83" "A",           // ソフトウェア
        "\\s[10]\\n",
        "\xb6\xde\xaf\xba\xb3 ",                              // ｶﾞｯｺｳ
        "hello, world ",
        "\r\n",
    };
    std::string text;
    text.reserve(size + 64);
    unsigned state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += pieces[(state >> 16) % 8];
    }
    return text;
}

}  // namespace

int main()
{
    PrintBenchCores();
    const std::string sjis = ShiftJisText(1 << 20);
    const double mb = static_cast<double>(sjis.size()) / (1 << 20);
    const int runs = 15;

    // The baseline: the same bytes copied once into a new text, as every conversion makes one; and
    // for scale, the bare copy into a buffer that is already there.
    std::string buffer(sjis.size(), '\0');
    std::string utf8, back;
    double t_copy = 1e9, t_memcpy = 1e9, t_to = 1e9, t_back = 1e9;
    for (int turn = 0; turn < runs; ++turn) {
        t_copy = std::min(t_copy, Best(2, [&] {
            const std::string copy = sjis;
            sink = static_cast<size_t>(copy[copy.size() / 2]);
        }));
        t_memcpy = std::min(t_memcpy, Best(2, [&] {
            std::memcpy(&buffer[0], sjis.data(), sjis.size());
            sink = static_cast<size_t>(buffer[buffer.size() / 2]);
        }));
        t_to = std::min(t_to, Best(1, [&] { utf8 = CodePageToUtf8(sjis, 932); }));
        t_back = std::min(t_back, Best(1, [&] { back = Utf8ToCodePage(utf8, 932); }));
    }
    if (back != sjis) {
        std::printf("round trip changed the text\n");
        std::fflush(stdout);
        return 1;
    }
    const double t_round = Best(runs, [&] { sink = Utf8ToCodePage(CodePageToUtf8(sjis, 932), 932).size(); });

    std::printf("text: %.2f MB of Shift_JIS (%zu bytes), UTF-8 %zu bytes; best of %d runs\n", mb, sjis.size(),
                utf8.size(), runs);
    std::printf("copy into a new text (baseline) %7.3f ms\n", t_copy * 1e3);
    std::printf("copy into a kept buffer        %8.3f ms  %7.2f x copy\n", t_memcpy * 1e3, t_memcpy / t_copy);
    std::printf("Shift_JIS -> UTF-8             %8.3f ms  %7.1f x copy\n", t_to * 1e3, t_to / t_copy);
    std::printf("UTF-8 -> Shift_JIS             %8.3f ms  %7.1f x copy\n", t_back * 1e3, t_back / t_copy);
    std::printf("Shift_JIS -> UTF-8 -> Shift_JIS %7.3f ms  %7.1f x copy  (%.0f MB/s)\n", t_round * 1e3,
                t_round / t_copy, mb / t_round);

    std::string out;
    const struct {
        const char* name;
        std::string (*convert)(const std::string&);
        const std::string* input;
    } walks[] = {{"Shift_JIS -> EUC-JP", SjisToEuc, &sjis}, {"Shift_JIS -> ISO-2022-JP", SjisToJis, &sjis}};
    for (const auto& w : walks) {
        const double t = Best(runs, [&] { out = w.convert(*w.input); });
        std::printf("%-30s %8.3f ms  %7.1f x copy\n", w.name, t * 1e3, t / t_copy);
    }
    const std::string euc = SjisToEuc(sjis), jis = SjisToJis(sjis);
    const double t_euc = Best(runs, [&] { out = EucToSjis(euc); });
    std::printf("%-30s %8.3f ms  %7.1f x copy\n", "EUC-JP -> Shift_JIS", t_euc * 1e3, t_euc / t_copy);
    const double t_jis = Best(runs, [&] { out = JisToSjis(jis); });
    std::printf("%-30s %8.3f ms  %7.1f x copy\n", "ISO-2022-JP -> Shift_JIS", t_jis * 1e3, t_jis / t_copy);
    // Detection stops at the first decisive byte; plain ASCII is its longest walk.
    const std::string ascii(sjis.size(), 'a');
    const double t_detect = Best(runs, [&] { sink = static_cast<size_t>(DetectTextCode(ascii)); });
    std::printf("%-30s %8.3f ms  %7.1f x copy\n", "DetectTextCode (ASCII)", t_detect * 1e3, t_detect / t_copy);
    std::printf("figure: sjis_to_utf8_1mb_vs_copy %.2f (target 6)\n", t_to / t_copy);
    std::printf("figure: utf8_to_sjis_1mb_vs_copy %.2f (target 6)\n", t_back / t_copy);
    std::fflush(stdout);
    return 0;
}
