// pavit.exe as a user runs it: typed lines on its input, its output bytes
// compared; and attached to a stand-in host through the shared memory and the
// window message "Sakura".
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/sakuraapi.h"
#include "tests/common/testfolder.h"

using testing_support::PlatformPath;
using testing_support::TestFolder;

namespace {

const std::string kBanner =
    "pavit - console of the Vaneth dictionary engine\r\nVaneth kernel with the VXS inline script\r\n\r\n";
// The listing line for entry 0, printed before any host; its bytes are compared as they stand.
const std::string kChoice0 =
    "[0] : \x83\x43\x83\x93\x83\x5e\x81\x5b\x83\x76\x83\x8a\x83\x5e\x83\x82\x81\x5b\x83\x68\r\n";
// Printed once after the version line, before the first prompt.
const std::string kHint = "\x81\x75.\x81\x76\x82\xc5\x83\x82\x81\x5b\x83\x68\x90\xd8\x91\xd6\r\n";

// Programs the tests run come from the stage folder; test helpers such as fakesakurahost.exe come
// from the build's bin folder.
std::string Staged(const std::string& name) { return PlatformPath(std::string(VELMOR_STAGE_DIR) + "/" + name); }
std::string Built(const std::string& name) { return PlatformPath(std::string(VELMOR_BINARY_DIR) + "/bin/" + name); }

// Closes its handle when reset or destroyed; copying is deleted so that each handle is closed
// once.
class TOwnedHandle {
public:
    explicit TOwnedHandle(HANDLE h = nullptr) : h(h) {}
    ~TOwnedHandle() { Reset(); }
    TOwnedHandle(const TOwnedHandle&) = delete;
    TOwnedHandle& operator=(const TOwnedHandle&) = delete;
    void Reset(HANDLE next = nullptr) {
        // Both null and INVALID_HANDLE_VALUE mean "no handle" here, so neither is passed to
        // CloseHandle.
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = next;
    }
    HANDLE get() const { return h; }
    // Gives the slot to an API that fills in a handle; a handle already held is not closed first,
    // so use it only on an empty holder.
    HANDLE* out() { return &h; }

private:
    HANDLE h;
};

struct TRun {
    std::string output;
    // Stays 999 when the pipes or the process cannot be created, so such a failure never looks
    // like exit code 0.
    DWORD exitCode = 999;
};

// Runs a program with the input on its standard input; at most 30 s.
TRun RunProgram(const std::string& exe, const std::string& args, const std::string& input,
                const std::string& folder) {
    TRun run;
    // Inheritable so that the child receives the pipe ends given to it in startup.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    TOwnedHandle inRead, inWrite, outRead, outWrite;
    if (!CreatePipe(inRead.out(), inWrite.out(), &inherit, 0) ||
        !CreatePipe(outRead.out(), outWrite.out(), &inherit, 0))
        return run;
    // The parent's own ends must not be inherited: a child holding the write end of its input
    // would never see end of input.
    SetHandleInformation(inWrite.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead.get();
    startup.hStdOutput = outWrite.get();
    // Errors go to the same pipe so they appear in the output in the order the program wrote them.
    startup.hStdError = outWrite.get();
    PROCESS_INFORMATION process{};
    // The program path is quoted so spaces in it survive; CreateProcessA may write into the
    // command buffer, so a mutable string is passed.
    std::string command = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return run;
    TOwnedHandle processHandle(process.hProcess), threadHandle(process.hThread);
    // The parent closes the child's ends at once; while outWrite stays open here, ReadFile would
    // never report the end of the output and the reader would never finish.
    inRead.Reset();
    outWrite.Reset();
    // The reader runs beside the writer so that neither pipe fills up.
    std::thread reader([&] {
        char buffer[4096];
        DWORD got = 0;
        // The loop ends when ReadFile fails, as it does once every write end is closed, or when it
        // returns zero bytes.
        while (ReadFile(outRead.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
            run.output.append(buffer, got);
    });
    DWORD written = 0;
    // The whole input goes in one write, which can block until the child reads; the reader thread
    // keeps the output side moving meanwhile.
    if (!input.empty()) WriteFile(inWrite.get(), input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    // Closing the write end is what lets the child see end of input, which tests with no "exit"
    // line rely on.
    inWrite.Reset();
    // After 30 s the child is killed and given up to 5 s to go, so that its pipe closes and the
    // reader can be joined.
    if (WaitForSingleObject(processHandle.get(), 30000) != WAIT_OBJECT_0) {
        TerminateProcess(processHandle.get(), 1);
        WaitForSingleObject(processHandle.get(), 5000);
    }
    // The reader appends to run.output by reference, so it is joined before the output or exit
    // code are used.
    reader.join();
    GetExitCodeProcess(processHandle.get(), &run.exitCode);
    return run;
}

// A stand-in host running for the life of the object.
class TFakeHost {
public:
    // Starts fakesakurahost.exe with the folder, host name and mode, then polls ready.txt up to
    // 200 times, 50 ms apart (about 10 s), for the window handle written there in decimal.
    TFakeHost(const TestFolder& folder, const std::string& name, const std::string& mode) : folder(folder) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        std::string command = "\"" + Built("fakesakurahost.exe") + "\" \"" + folder.Path() + "\" \"" + name +
                              "\" " + mode;
        PROCESS_INFORMATION info{};
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                            &startup, &info))
            return;
        process.Reset(info.hProcess);
        // Only the process handle is needed later; the thread handle is closed at once.
        CloseHandle(info.hThread);
        for (int i = 0; i < 200 && window == 0; ++i) {
            std::string text = folder.Read("ready.txt");
            if (!text.empty()) window = std::stoull(text);
            else std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~TFakeHost() {
        // WM_CLOSE asks the host to end; if it has not ended within 5 s it is killed.
        if (window) PostMessageA(reinterpret_cast<HWND>(window), WM_CLOSE, 0, 0);
        if (process.get() && WaitForSingleObject(process.get(), 5000) != WAIT_OBJECT_0)
            TerminateProcess(process.get(), 1);
    }
    // The events the host raised: each its nine slots (up to their zero) and the guard check.
    std::vector<std::vector<std::string>> Events() const {
        std::vector<std::vector<std::string>> events;
        std::string all = folder.Read("events.dat");
        size_t start = 0;
        // Records end at "\n", and text after the last one is not returned. Fields are split at
        // either \x01 or \x02, so a record with nine separators gives ten fields.
        for (size_t end; (end = all.find("\n", start)) != std::string::npos; start = end + 1) {
            std::string record = all.substr(start, end - start);
            std::vector<std::string> fields;
            size_t from = 0;
            for (size_t at; (at = record.find_first_of("\x01\x02", from)) != std::string::npos; from = at + 1)
                fields.push_back(record.substr(from, at - from));
            fields.push_back(record.substr(from));
            events.push_back(fields);
        }
        return events;
    }

    // Held by reference, so the TestFolder must outlive this object; the tests declare the folder
    // first, so it is destroyed after the host.
    const TestFolder& folder;
    TOwnedHandle process;
    // The host's window handle as an integer; 0 means the host never reported it was ready.
    uintptr_t window = 0;
};

// The number the console gives the host of that name; 0 when it is not listed.
std::string HostNumber(const std::string& listing, const std::string& name) {
    // Finds the line "] : name" and walks back to its '[', so "[2] : Late\r\n" gives "2".
    size_t at = listing.find("] : " + name + "\r\n");
    if (at == std::string::npos) return "0";
    size_t open = listing.rfind('[', at);
    return listing.substr(open + 1, at - open - 1);
}

}  // namespace

// "exit " with a trailing blank is echoed, not obeyed; a lone "." switches mode without output;
// the line after "exit" is never read.
TEST(PavitProgram, EchoAndCommandModeWithAnIniArgument) {
    TestFolder folder;
    folder.Write("vaneth.ini", "# sample\ndict: d.txt\ndebug: log\n");
    folder.Write("d.txt", "hello : hi ${name}\nname : \x82\xb1\x82\xf1\nsystem.OnLoad : loaded\n"
                          "system.OnUnload : bye\n");
    TRun run = RunProgram(Staged("pavit.exe"), "\"" + folder.File("vaneth.ini") + "\"",
                          "${hello}\r\n\r\nexit \r\n.\r\necho abc\r\n.\r\nexit\r\nnever\r\n", "");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, kBanner + kChoice0 + "\r\nKernel version VANETH/7.0.0\r\n\r\n" + kHint +
                              "echo-mode > hi \x82\xb1\x82\xf1\r\n"
                              "echo-mode > echo-mode > exit \r\n"
                              "echo-mode > command-mode > abc\r\n"
                              "command-mode > echo-mode > ");
    // With "debug: log", vaneth.log gets the OnLoad and OnUnload results, then the unload lines.
    EXPECT_EQ(folder.Read("vaneth.log"), "loaded\r\nbye\r\nUnload:\r\ndelete object.\r\n");
}

TEST(PavitProgram, DefaultIniInTheCurrentFolderAndEndOfInput) {
    TestFolder folder;
    folder.Write("vaneth.ini", "adddict: greeting hello\n");
    // No argument: vaneth.ini is found in the working folder. The input has no final line feed,
    // and end of input ends the run after a last prompt and "\r\n".
    TRun run = RunProgram(Staged("pavit.exe"), "", "${greeting}", folder.Path());
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, kBanner + kChoice0 + "\r\nKernel version VANETH/7.0.0\r\n\r\n" + kHint +
                              "echo-mode > hello\r\necho-mode > \r\n");
}

TEST(PavitProgram, MalformedDictionaryIsReported) {
    TestFolder folder;
    folder.Write("vaneth.ini", "dict: d.txt\n");
    folder.Write("d.txt", "a : one\n[broken\n");
    TRun run = RunProgram(Staged("pavit.exe"), "\"" + folder.File("vaneth.ini") + "\"",
                          "${a}\nexit\n", "");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_NE(run.output.find("error (" + folder.File("d.txt") + " line 2)\r\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("echo-mode > one\r\n"), std::string::npos) << run.output;
}

TEST(PavitProgram, SaveAndLoadFromTheConsole) {
    TestFolder folder;
    TestFolder outside;
    folder.Write("vaneth.ini", "dict: d.txt\n");
    folder.Write("d.txt", "a : one, ${b}\nb : two\n");
    folder.Write("bad.txt", "c : three\nbroken\n");
    const std::string escape = "..\\" + outside.Path().substr(outside.Path().rfind('\\') + 1) + "\\x.txt";
    TRun run = RunProgram(Staged("pavit.exe"), "\"" + folder.File("vaneth.ini") + "\"",
                          ".\nsave out.txt a b\nsavecrypt crypt.txt b\nsave " + escape + " a\nload bad.txt\n"
                          "load out.txt\n.\n${c}\nexit\n",
                          "");
    EXPECT_EQ(run.exitCode, 0u);
    const std::string header = "#\r\n# Vaneth\x83\x5a\x81\x5b\x83\x75\x83\x74\x83\x40\x83\x43\x83\x8b\r\n#\r\n";
    // Plain words are saved quoted and a reference stays as ${b}; words are joined by " , ".
    EXPECT_EQ(folder.Read("out.txt"), header + "# Entry a\r\na : \"one\" , ${b}\r\n# Entry b\r\nb : \"two\"\r\n");
    // The enciphered line is compared as a whole.
    EXPECT_EQ(folder.Read("crypt.txt"), header + "# Entry b\r\n!VANE0000x4WfhYfR0sqH\r\n");
    EXPECT_FALSE(outside.Exists("x.txt"));
    // The faulty file's error is shown and the console goes on with what was read before it.
    EXPECT_NE(run.output.find("command-mode > error (" + folder.File("bad.txt") + " line 2)\r\n"),
              std::string::npos)
        << run.output;
    // ${c} answers "three", from the line before the error in bad.txt.
    EXPECT_NE(run.output.find("echo-mode > three\r\necho-mode > "), std::string::npos) << run.output;
}

// The saves a user makes through pavit.exe: a word holding a line feed keeps
// the entry saved after it, and a read-only file is not replaced.
TEST(PavitProgram, SavesThatReadBackAndReadOnlyTargets) {
    TestFolder folder;
    folder.Write("vaneth.ini", "dict: d.txt\n");
    folder.Write("d.txt", "");
    folder.Write("locked.txt", "old : 1\r\n");
    // The save over this read-only file must leave its bytes as they were and print no error.
    SetFileAttributesA(folder.File("locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    TRun run = RunProgram(Staged("pavit.exe"), "\"" + folder.File("vaneth.ini") + "\"",
                          ".\nset a x$(chr 10)evil\nset z keep\nsave out.txt a z\nsave locked.txt z\n"
                          "clear a\nclear z\nload out.txt\nsize a\nentry z\nexit\n",
                          "");
    // The attribute is cleared again so that the TestFolder can remove the file.
    SetFileAttributesA(folder.File("locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
    // "size a" reports one word, so the saved line feed did not split a; "entry z" shows z read
    // back after it.
    EXPECT_NE(run.output.find("command-mode > 1\r\ncommand-mode > keep\r\n"), std::string::npos) << run.output;
    EXPECT_EQ(folder.Read("locked.txt"), "old : 1\r\n");
}

// A dictionary whose start-up entry saves over the ini file: the ini stays as it was, so the
// next start still loads the user's dictionaries, and the saves themselves report nothing.
TEST(PavitProgram, AStartUpSaveOverTheIniFileLeavesItAlone) {
    TestFolder folder;
    const std::string ini = "dict: third.txt\r\ndict: mine.txt\r\n";
    folder.Write("vaneth.ini", ini);
    folder.Write("third.txt", "system.OnLoad : $(save vaneth.ini nothing)$(savecrypt VANETH.INI nothing)\r\n");
    folder.Write("mine.txt", "keep : my own words\r\n");
    // Two starts, so the second reads the ini left behind by the first start's attempted saves.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        TRun run = RunProgram(Staged("pavit.exe"), "", "${keep}\nexit\n", folder.Path());
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_NE(run.output.find("echo-mode > my own words\r\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
        // On Windows the upper-case VANETH.INI names the same file, and the ini is left unchanged
        // by both saves.
        EXPECT_EQ(folder.Read("vaneth.ini"), ini);
    }
}

TEST(PavitAttach, LinesReachTheHostAsShioriEcho) {
    TestFolder folder;
    // The process id in the name keeps hosts from test runs at the same time apart; the
    // double-byte character checks that the name is listed byte for byte.
    const std::string name = "Fake\x82\xb1" + std::to_string(GetCurrentProcessId());
    TFakeHost host(folder, name, "honest");
    ASSERT_NE(host.window, 0u);

    TSakuraHostList hosts;
    ListSakuraHosts(hosts);
    ASSERT_EQ(hosts.count(host.window), 1u);
    EXPECT_EQ(hosts[host.window], name);

    // With empty input this run only prints the listing and ends at the "Attach : " prompt.
    TRun listing = RunProgram(Staged("pavit.exe"), "", "", folder.Path());
    const std::string number = HostNumber(listing.output, name);
    ASSERT_NE(number, "0") << listing.output;
    EXPECT_EQ(listing.exitCode, 0u);

    std::string longLine;
    for (int i = 0; i < 4500; ++i) longLine += "\x82\xa0";
    // After choosing the host: one echo-mode line, a switch, then two command-mode lines, the
    // second 9000 bytes long.
    TRun run = RunProgram(Staged("pavit.exe"), "", number + "\r\nhello\r\n.\r\nx y\r\n" + longLine + "\r\nexit\r\n",
                          folder.Path());
    EXPECT_EQ(run.exitCode, 0u);
    size_t attached = run.output.find("Attach : \r\nKernel version UNKNOWN/0.0.0\r\n\r\n" + kHint);
    ASSERT_NE(attached, std::string::npos) << run.output;
    // Each line sent to the host prints an empty result line, because the host answers nothing.
    EXPECT_EQ(run.output.substr(run.output.find(kHint) + kHint.size()),
              "echo-mode > \r\necho-mode > command-mode > \r\ncommand-mode > \r\ncommand-mode > ");

    auto events = host.Events();
    // One event for each line sent; the "." and "exit" lines send nothing.
    ASSERT_EQ(events.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(events[i].size(), 10u);
        EXPECT_EQ(events[i][0], "ShioriEcho");
        // Every other slot was cleared before the event was written.
        for (size_t k = 2; k < 9; ++k) EXPECT_EQ(events[i][k], "") << k;
        EXPECT_EQ(events[i][9], "guards whole");
    }
    EXPECT_EQ(events[0][1], "hello");
    // A command-mode line reaches the host wrapped in $( ).
    EXPECT_EQ(events[1][1], "$(x y)");
    // 8191 bytes at most, cut before a character that would not fit whole.
    EXPECT_EQ(events[2][1].size(), 8190u);
    // "$(" takes 2 bytes and each character 2 more, so 4094 whole characters end at byte 8190; the
    // next one would end at 8192.
    EXPECT_EQ(events[2][1], "$(" + longLine.substr(0, 8188));
}

TEST(PavitAttach, HostsThatAnswerWronglyGetNothing) {
    // "hang": the host does not answer in time; the client gives up instead of waiting on.
    for (const char* mode : {"badpid", "zeroslot", "hang"}) {
        TestFolder folder;
        TFakeHost host(folder, "Wrong" + std::to_string(GetCurrentProcessId()), mode);
        ASSERT_NE(host.window, 0u);
        TVanethInterfaceSakuraAPI api(host.window);
        EXPECT_FALSE(api.SendEvent("ShioriEcho", "hello")) << mode;
        EXPECT_EQ(api.Request("hello"), "") << mode;
        EXPECT_TRUE(host.Events().empty()) << mode;
    }
    // A window that is gone.
    TVanethInterfaceSakuraAPI gone(0x7FFF0);
    EXPECT_FALSE(gone.SendEvent("ShioriEcho", "hello"));
    EXPECT_EQ(gone.GetVersion(), "UNKNOWN/0.0.0");
}

TEST(PavitAttach, CutAtCharacter) {
    EXPECT_EQ(CutAtCharacter("abc", 2), "ab");
    // A limit of 2 would keep only the lead byte of the two-byte character, so the character is
    // dropped whole.
    EXPECT_EQ(CutAtCharacter("a\x82\xa0", 2), "a");
    EXPECT_EQ(CutAtCharacter("a\x82\xa0", 3), "a\x82\xa0");
    // A text within the limit is kept as it is, even when it ends in a lone lead byte.
    EXPECT_EQ(CutAtCharacter("a\x82", 5), "a\x82");
}

// The sample that the run command starts pavit on loads and answers.
TEST(PavitProgram, StagedSampleDictionary) {
    TRun run = RunProgram(Staged("pavit.exe"), "", "${name}\r\n${weather & weather}\r\nexit\r\n",
                          PlatformPath(VELMOR_STAGE_DIR));
    EXPECT_EQ(run.exitCode, 0u);
    const std::string guest = "\x83\x51\x83\x58\x83\x67";
    EXPECT_NE(run.output.find("echo-mode > " + guest + "\r\necho-mode > "), std::string::npos) << run.output;
}
