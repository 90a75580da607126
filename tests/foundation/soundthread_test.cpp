/*
 * Tests sound playback with a fake player installed through SetSoundPlayer and a trace callback
 * that collects the sound thread's log lines. A started tplay opens the file, plays it and stays
 * Playing until the second success notice, a failure or abort notice, or a failed open or play.
 * Terminate with WaitFor, or EndSoundThread, closes the device and ends the thread. Further tests
 * cover the scrambled .ddw variant, which is read through a decoded temporary copy, and
 * PlaySoundFiles with the beep, "+"-joined lists and a busy asynchronous player.
 */
#include "foundation/soundthread.h"

#include "foundation/datafilescramble.h"

#include "tests/common/testfolder.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Answers like the multimedia system would, as the test sets it, and records every call.
class tfakeplayer : public tsoundplayer {
public:
    // Codes returned by the fake's Open, Play and Close; nonzero means failure. Open hands out
    // device 7 only when opencode is 0.
    DWORD opencode = 0, playcode = 0, closecode = 0;
    // Lowered on every PlayAsync call, and the call succeeds once the value before lowering is 0
    // or less: 3 gives three refusals, then acceptance on the fourth call.
    int acceptafter = 0;  // PlayAsync refuses this many times first
    bool syncresult = true;

    // The bytes of the file handed to Open, so a test can see what the device would have played.
    std::string openedbytes;
    DWORD Open(const std::string& path, HWND, UINT& device) override
    {
        std::ifstream in(path, std::ios::binary);
        openedbytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        Record("open " + path);
        device = opencode == 0 ? 7 : 0;
        return opencode;
    }
    DWORD Play(UINT device, HWND) override
    {
        Record("play " + std::to_string(device));
        return playcode;
    }
    DWORD Close(UINT device) override
    {
        Record("close " + std::to_string(device));
        return closecode;
    }
    void Beep() override { Record("beep"); }
    bool PlaySync(const std::string& path) override
    {
        Record("sync " + path);
        return syncresult;
    }
    bool PlayAsync(const std::string& path) override
    {
        Record("async " + path);
        return acceptafter-- <= 0;
    }
    // Returns a copy taken under the lock, because the sound thread records calls from its own
    // thread.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(m);
        return calls;
    }

private:
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m);
        calls.push_back(call);
    }
    std::mutex m;
    std::vector<std::string> calls;
};

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = tmp.Path() + "\\";
        SetSoundPlayer(&player);
        SetSoundTrace([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m);
            trace.push_back(line);
        });
    }
    // Both hooks are removed, so nothing is left pointing at this fixture's player or trace after
    // the test.
    void TearDown() override
    {
        SetSoundPlayer(nullptr);
        SetSoundTrace(nullptr);
    }
    // Writes the bytes (by default just "RIFF") into the test folder and returns the full path.
    std::string Make(const std::string& name, const std::string& bytes = "RIFF")
    {
        const std::string path = folder + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::vector<std::string> Trace()
    {
        std::lock_guard<std::mutex> lock(m);
        return trace;
    }
    // Polls for up to about two seconds and returns whether playing has ended.
    bool WaitNotPlaying(tplay& p)
    {
        for (int i = 0; i < 2000 && p.Playing(); ++i)
            Sleep(1);
        return !p.Playing();
    }

    tfakeplayer player;
    testing_support::TestFolder tmp{"sound"};
    std::string folder;
    std::mutex m;
    std::vector<std::string> trace;
};

using tlines = std::vector<std::string>;

}  // namespace

// Play code 265 makes the play fail. The thread closes the device itself and ends playing, and
// EndSoundThread then terminates, waits, destroys the object and sets the pointer to null, in the
// order the trace shows.
TEST_F(SoundTest, PlayFailureEndsPlayingAtOnceAndTheOwnerEndsTheThread)
{
    const std::string wav = Make("a.wav");
    player.playcode = 265;
    auto p = std::make_unique<tplay>();
    p->SoundPath = wav;
    p->Start();
    ASSERT_TRUE(WaitNotPlaying(*p));
    EndSoundThread(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Trace(), (tlines{"construct", "opening", "opened : 0", "playing", "failure", "played : 265",
                               "terminating thread", "closing", "closed", "terminated thread", "destruct"}));
    // The device is closed once, by the failed play.
    EXPECT_EQ(player.Calls(), (tlines{"open " + wav, "play 7", "close 7"}));
}

TEST_F(SoundTest, AScrambledSoundPlaysFromATemporaryCopyThatIsGoneAfterwards)
{
    const std::string wave = "RIFF....WAVEfmt plain wave bytes";
    std::string scrambled = wave;
    // Only the scrambled .ddw file holds the real wave. tplay is given the .wav name, yet the open
    // must see the decoded bytes, read from a temporary copy.
    datafilescramble::LegacyScramble(scrambled, datafilescramble::DdtFactor);
    Make("voice.ddw", scrambled);
    Make("voice.wav", "the plain variant is not the one read");
    auto p = std::make_unique<tplay>();
    p->SoundPath = folder + "voice.wav";
    p->Start();
    // Waits for both the open and the play call before checking the temporary file.
    for (int i = 0; i < 2000 && player.Calls().size() < 2; ++i)
        Sleep(1);
    const std::string temporary = p->TemporaryFile();
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(player.Calls()[0], "open " + temporary);
    EXPECT_EQ(player.openedbytes, wave);
    EXPECT_NE(GetFileAttributesA(temporary.c_str()), INVALID_FILE_ATTRIBUTES);
    // Two success notices end playing; after EndSoundThread the temporary file must be gone.
    p->MciNotify(MCI_NOTIFY_SUCCESSFUL);
    p->MciNotify(MCI_NOTIFY_SUCCESSFUL);
    EndSoundThread(p);
    EXPECT_EQ(GetFileAttributesA(temporary.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SoundTest, TheSecondSuccessNoticeEndsPlayingAndOthersDoNot)
{
    const std::string wav = Make("b.wav");
    tplay p;
    p.SoundPath = wav;
    p.Start();
    for (int i = 0; i < 2000 && player.Calls().size() < 2; ++i)
        Sleep(1);
    EXPECT_TRUE(p.Playing());
    // The first success notice is the open's, and a superseded notice changes nothing; only the
    // second success ends playing.
    p.MciNotify(MCI_NOTIFY_SUCCESSFUL);  // the open's notice
    p.MciNotify(MCI_NOTIFY_SUPERSEDED);
    EXPECT_TRUE(p.Playing());
    p.MciNotify(MCI_NOTIFY_SUCCESSFUL);  // the end of playing
    EXPECT_FALSE(p.Playing());
    p.Terminate();
    p.WaitFor();
    EXPECT_EQ(player.Calls().back(), "close 7");
    const tlines t = Trace();
    EXPECT_EQ(tlines(t.end() - 2, t.end()), (tlines{"closing", "closed"}));
}

TEST_F(SoundTest, FailureOrAbortNoticesEndPlaying)
{
    for (WPARAM notice : {static_cast<WPARAM>(MCI_NOTIFY_FAILURE), static_cast<WPARAM>(MCI_NOTIFY_ABORTED)}) {
        tplay p;
        // No thread is started here: the notices alone move Playing, one success and then a
        // failure or abort.
        p.MciNotify(MCI_NOTIFY_SUCCESSFUL);
        EXPECT_TRUE(p.Playing());
        p.MciNotify(notice);
        EXPECT_FALSE(p.Playing()) << notice;
    }
}

// A missing file ends playing without the player ever being called.
TEST_F(SoundTest, AMissingSoundEndsPlayingWithoutPlaying)
{
    tplay p;
    p.SoundPath = folder + "none.wav";
    p.Start();
    EXPECT_TRUE(WaitNotPlaying(p));
    p.Terminate();
    p.WaitFor();
    EXPECT_TRUE(player.Calls().empty());
}

TEST_F(SoundTest, CloseFailureIsTraced)
{
    const std::string wav = Make("c.wav");
    // Close code 263 shows up as the second-to-last trace line, just before the destruct line.
    player.closecode = 263;
    {
        tplay p;
        p.SoundPath = wav;
        p.Start();
        for (int i = 0; i < 2000 && player.Calls().size() < 2; ++i)
            Sleep(1);
        p.Terminate();
        p.WaitFor();
    }
    const tlines t = Trace();
    EXPECT_EQ(t[t.size() - 2], "failure to close: 263");
}

TEST_F(SoundTest, TheSystemPlayerSurvivesAMachineWithoutSound)
{
    // Null puts back the system player, so real multimedia calls are made.
    SetSoundPlayer(nullptr);
    // A valid, tiny wave file: whether the machine can play it or not, the thread ends cleanly.
    std::string wave("RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0data\x08\0\0\0",
                     44);
    wave += std::string(8, '\x80');
    const std::string wav = Make("real.wav", wave);
    tplay p;
    p.SoundPath = wav;
    p.Start();
    Sleep(200);
    // The notices are sent by hand, so playing ends whether or not the device sends any.
    p.MciNotify(MCI_NOTIFY_SUCCESSFUL);
    p.MciNotify(MCI_NOTIFY_SUCCESSFUL);
    EXPECT_TRUE(WaitNotPlaying(p));
    p.Terminate();
    p.WaitFor();
    EXPECT_EQ(Trace().back(), "closed");
}

TEST_F(SoundTest, PlaySoundFilesCases)
{
    const std::string a = Make("a.wav"), b = Make("b.wav");
    const std::string missing = folder + "missing.wav";

    // "beep" plays the system beep and touches no file.
    EXPECT_TRUE(PlaySoundFiles("beep"));
    EXPECT_EQ(player.Calls(), (tlines{"beep"}));

    tfakeplayer two;
    SetSoundPlayer(&two);
    // "+" separates files that are played one after another, synchronously.
    EXPECT_TRUE(PlaySoundFiles(a + "+" + b));
    EXPECT_EQ(two.Calls(), (tlines{"sync " + a, "sync " + b}));

    tfakeplayer last;
    last.syncresult = false;
    SetSoundPlayer(&last);
    // The missing file is never handed to the player, and the result is that of the last part that
    // was played.
    EXPECT_FALSE(PlaySoundFiles(a + "+" + missing));  // the result of the last part played
    EXPECT_EQ(last.Calls(), (tlines{"sync " + a}));
    EXPECT_FALSE(PlaySoundFiles(missing + "+" + missing));

    tfakeplayer busy;
    busy.acceptafter = 3;
    SetSoundPlayer(&busy);
    // A single file goes through asynchronous playback, retried while refused: three refusals and
    // one acceptance make four calls.
    EXPECT_TRUE(PlaySoundFiles(a));
    EXPECT_EQ(busy.Calls().size(), 4u);

    tfakeplayer never;
    never.acceptafter = 1 << 30;
    SetSoundPlayer(&never);
    // The 50 bounds the retrying, so a player that keeps refusing ends in false.
    EXPECT_FALSE(PlaySoundFiles(a, 50));  // bounded: a file the system never takes gives up
    EXPECT_FALSE(PlaySoundFiles(missing));
}
