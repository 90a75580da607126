#pragma once
// COM for the calling thread in a single-threaded apartment while the object lives, undone only
// when this object started it (a thread already in COM keeps its own).
#include <objbase.h>

class tcomapartment {
public:
    tcomapartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~tcomapartment()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    tcomapartment(const tcomapartment&) = delete;
    tcomapartment& operator=(const tcomapartment&) = delete;

private:
    HRESULT result_;
};
