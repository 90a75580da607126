// velmor: the character host's program. It refuses a second copy of the same program file,
// creates the windows in their order, has the main window load the ghost, lists the host in the
// shared memory "Sakura", raises the boot event and runs the message loop; after the loop it takes
// the host out of the shared memory and releases its mutexes. Every other end goes through the
// application's exit path, which destroys the windows (each saving its profile).
#include "classlib/application.h"
#include "core/comapartment.h"
#include "core/exceptions.h"
#include "core/handles.h"
#include "core/messagebox.h"
#include "core/programend.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "foundation/olvar.h"
#include "foundation/pdhthread.h"
#include "foundation/safepath.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "host/mainform/_mainform.h"
#include "host/balloons/balloonform.h"
#include "host/balloons/balloontext.h"
#include "host/mainform/ghostsite.h"
#include "host/mainform/keroform.h"
#include "host/mainform/mainformghostsite.h"
#include "host/mainform/mainformpeers.h"
#include "host/windows/cpuloadform.h"
#include "host/windows/stateform.h"

#include <windows.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace {

// The cause of an end that was not asked for, written before the windows go.
void WriteEndCause(const std::string& cause)
{
    try {
        ForceFolders(AppFolder() + "log");
        WriteTextFile(AppFolder() + "log\\debug.txt", "fatal end: " + cause, "a");
    } catch (...) {
    }
}

std::string DescribeException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

std::string LowerProgramPath()
{
    char path[MAX_PATH * 2] = {};
    GetModuleFileNameA(nullptr, path, sizeof path - 1);
    return LowerText(path);
}

int ScreenColorDepth()
{
    const twindowdc screen(nullptr);
    return GetDeviceCaps(screen.get(), BITSPIXEL) * GetDeviceCaps(screen.get(), PLANES);
}

// Work the start would otherwise do on the main thread, done alongside the creation of the
// windows: loading the imaging component (the first picture decoded loads it) and the digest
// provider (the listing in the shared memory takes a digest). The library stays loaded until the
// end, so that no decoding loads it again.
class tstartwarmup {
public:
    tstartwarmup()
    {
        try {
            thread_ = std::thread([this] {
                codecs_ = tmodulehandle(LoadLibraryA("windowscodecs.dll"));
                Md5Text(std::string());
            });
        } catch (...) {
            // Without a thread the first uses do the same work themselves.
        }
    }
    // The library goes with codecs_, after this body has waited for the thread that loads it.
    ~tstartwarmup()
    {
        if (thread_.joinable())
            thread_.join();
    }
    tstartwarmup(const tstartwarmup&) = delete;
    tstartwarmup& operator=(const tstartwarmup&) = delete;

private:
    std::thread thread_;
    tmodulehandle codecs_;
};

// Lists the host in the shared memory. The first host creates the block and keeps it for its
// whole run, and asks the hosts that started earlier to list themselves again.
tkernelhandle RegisterHost(Tmainform& form)
{
    tkernelhandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, "Sakura"));
    const bool existed = mapping && GetLastError() == ERROR_ALREADY_EXISTS;
    if (!mapping) {
        // Not listed; the host runs all the same.
        return nullptr;
    }
    if (existed) {
        // The block another host made is held only while registering.
        form.peers().RegisterInSharedMemory();
        return nullptr;
    }
    // The registration gives the new block its size with the first key it writes.
    form.peers().RegisterInSharedMemory();
    tmainformpeers::SendToHostInstances(SakuraMessage, 1, 0, form.Handle());
    return mapping;
}

// The main window with the second character, the two balloons and the state window, each
// set up from its profile, and the host listed in the shared memory (`sharedmemory` keeps the
// block when this host made it). A failure is written out as the cause of the end.
Tmainform& CreateHostWindows(TApplication& app, tkernelhandle& sharedmemory)
{
    try {
        Tmainform::TakeHotKeys = true;
        Tmainform& mainform = app.CreateForm<Tmainform>();
        // The balloon's pictures decode on a worker thread while the windows are made.
        Tmessageform::PrefetchPictures(mainform.ProgramFolder());
        // The second character, the two balloons (the shadow windows come with their first fade).
        mainform.CreateCharacterWindows();
        Tmessageform& balloon = app.CreateForm<Tmessageform>(mainform.balloontext());
        Tmessageformu& secondballoon = app.CreateForm<Tmessageformu>(mainform.balloontext(), balloon);
        balloon.SetSecond(&secondballoon);
        mainform.AttachBalloons(&balloon, &secondballoon);
        balloon.ProfileLoaded();
        mainform.OwnGhostSite().BalloonLoadedFromProfile();
        Tstateform& state = app.CreateForm<Tstateform>();
        mainform.AttachStateForm(&state);
        mainform.SetTalkLog(HasSwitch("-log"));
        mainform.ProfileLoaded();
        if (mainform.keroform)
            mainform.keroform->ProfileLoaded();
        sharedmemory = RegisterHost(mainform);
        return mainform;
    } catch (const ProgramEnd& end) {
        WriteEndCause(end.what()[0] ? end.what() : "program end during start-up");
        throw;
    } catch (const std::exception& e) {
        WriteEndCause(e.what());
        throw ProgramEnd(e.what());
    }
}

// The boot event, then what may come after the characters show.
void BootHost(TApplication& app, Tmainform& mainform)
{
    try {
        mainform.RaiseBoot();
        // The load overlay and its counters only with the counter library; made once the
        // host is up, so that the characters do not wait for them.
        tmainformtoolwindows& tools = mainform.toolwindows();
        tools.StartCounterThreads();
        if (tools.pdhavailable) {
            Tcpuloadform& load = app.CreateForm<Tcpuloadform>(tools.LoadSources());
            tools.AttachLoadForm(&load);
        }
    } catch (const std::exception& e) {
        WriteEndCause(e.what());
        throw ProgramEnd(e.what());
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    BindOptionalApis();
    try {
        BindRuloLibrary();
        BindPendraLibrary();
    } catch (...) {
        // Without the image libraries there is nothing to show.
        return 0;
    }
    BindPdhApi();

    SakuraMessage = RegisterWindowMessageA("Sakura");
    if (ScreenColorDepth() <= 8)
        ShowMessageBox("this program require rgb color mode.", "", MB_OK | MB_ICONINFORMATION);

    // One copy per program file: the check and the claim are one step.
    const std::string programpathname = LowerProgramPath();
    bool already = false;
    tkernelhandle pathmutex = ClaimSingleCopyMutex(programpathname, already);
    if (already || !pathmutex.get())
        return 0;
    tkernelhandle exemutex = CreateExeMutex();
    tkernelhandle sakuramutex = CreateNamedMutex("sakura");
    tstartwarmup warmup;
    // COM for the main thread for the whole run: pictures are decoded through it, and an
    // apartment made and ended around each decoding cost more than the decoding of a small picture.
    tcomapartment com;

    TApplication& app = Application();
    app.SetTitle("Oruvan");
    tkernelhandle sharedmemory;
    const int code = app.RunProtected([&] {
        Tmainform& mainform = CreateHostWindows(app, sharedmemory);
        // From here on, an exception that reaches the loop ends the program with its cause told.
        app.OnException = [](std::exception_ptr error) {
            WriteEndCause(DescribeException(error));
            Application().RequestExit();
        };
        app.ShowMainForm = false;
        BootHost(app, mainform);
        mainform.ApplyTaskbarVisible();
        app.Run();

        // A normal end: out of the shared memory, the mutexes released.
        mainform.peers().UnregisterFromSharedMemory();
        ReleaseMutexHandle(pathmutex.get());
        ReleaseMutexHandle(sakuramutex.get());
        ReleaseMutexHandle(exemutex.get());
    });
    // The shared block is closed here, before the image libraries are unbound.
    sharedmemory.reset();
    UnbindImageLibraries();
    return code;
}
