/*
 * Keeps a shared text file of main-window handles of running hosts, one decimal number per line,
 * and sends messages to them. Each read-modify-write happens under a named mutex built from the
 * lower-cased file path, and drops lines that no longer name a live window before writing back.
 */
#include "foundation/instancelist.h"

#include <cstdint>
#include <vector>

#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"

namespace {

constexpr DWORD kListLockWaitMs = 2000;

// Serialises read-modify-write of the file between hosts; after the wait it goes ahead anyway.
class ListLock {
public:
    explicit ListLock(const std::string& file)
        : mutex_(CreateNamedMutex("velmor.instances." + LowerText(file)))
    {
        if (mutex_) {
            const DWORD r = WaitForSingleObject(mutex_.get(), kListLockWaitMs);
            owned_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
        }
    }
    ~ListLock()
    {
        if (owned_)
            ReleaseMutex(mutex_.get());
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    tkernelhandle mutex_;
    bool owned_ = false;
};

tstringlistex ReadPrunedList(const std::string& file)
{
    tstringlistex list;
    list.LoadFromFile(file);  // a missing file is an empty list
    PruneInstanceList(list);
    return list;
}

}  // namespace

std::string InstanceListFile()
{
    return TempFolder() + "hwnd";
}

// Eleven characters fit "-2147483648"; values from INT32_MIN to UINT32_MAX pass, so "4294967295"
// and "-1" are both accepted, then widened through INT_PTR.
HWND InstanceHandleOf(const std::string& line)
{
    // Window handles are 32-bit values on every Windows; anything else is no handle.
    if (line.empty() || line.size() > 11)
        return nullptr;
    size_t i = line[0] == '-' ? 1 : 0;
    if (i == line.size())
        return nullptr;
    int64_t value = 0;
    for (; i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9')
            return nullptr;
        value = value * 10 + (line[i] - '0');
    }
    if (line[0] == '-')
        value = -value;
    if (value < INT32_MIN || value > UINT32_MAX)
        return nullptr;
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(value));
}

// The index advances only when a line is kept, because Delete moves the next line into slot i.
void PruneInstanceList(tstringlistex& list)
{
    int32_t i = 0;
    while (i < list.Count()) {
        HWND window = InstanceHandleOf(list[i]);
        if (window == nullptr || !IsWindow(window))
            list.Delete(i);
        else
            ++i;
    }
}

void RegisterInstanceWindow(HWND window)
{
    const std::string file = InstanceListFile();
    ListLock lock(file);
    tstringlistex list = ReadPrunedList(file);
    list.Add(std::to_string(static_cast<long long>(reinterpret_cast<INT_PTR>(window))));
    list.SaveToFile(file);
}

void BroadcastToInstances(const TInstanceMessage& message, UINT timeout_ms)
{
    const std::string file = InstanceListFile();
    tstringlistex list;
    {
        // The file is rewritten before the sends, so no answer of a listed host waits for it.
        ListLock lock(file);
        list = ReadPrunedList(file);
        list.SaveToFile(file);
    }
    for (int32_t i = 0; i < list.Count(); ++i) {
        DWORD_PTR result = 0;
        // SMTO_ABORTIFHUNG passes over a hung window at once, and the result is ignored, so one
        // failed send never stops the rest.
        SendMessageTimeoutA(InstanceHandleOf(list[i]), message.message, message.wParam, message.lParam,
                            SMTO_NORMAL | SMTO_ABORTIFHUNG, timeout_ms, &result);
    }
}
