#pragma once
// A surface site for tests and benchmarks: a host without windows, status overlay, log, settings,
// banners or modules. Each stand-in takes over the hooks it looks at.
#include "foundation/systemhelpers.h"
#include "host/characters/surfacehost.h"

#include <string>

namespace testing_support {

struct tsurfacesitestandin : tsurfacesite {
    HWND CharacterWindow(int) override { return nullptr; }
    void PlaceBalloon(int) override {}
    void ShadowFadeOut(int, int) override {}
    bool PaintBalloonWindow(HWND) override { return false; }
    bool IsShadowWindow(HWND) override { return false; }
    void AddStatusLine(const std::string&) override {}
    void ReplaceStatusLine(const std::string&) override {}
    void DebugLine(const std::string&) override {}
    int RandomBelow(int) override { return 0; }
    int DesktopBottom() override { return 0; }
    bool AgainstMove() override { return false; }
    int ScreenArea() override { return 1280 * 1024; }
    int WorkAreaBottomOf(HWND window) override { return ::WorkAreaBottomOf(window); }
    void DownloadBanners() override {}
    bool RestoreFaceHeld() override { return false; }
    std::string RaiseEvent(const std::string&, const std::vector<std::string>&) override { return std::string(); }
    void PlayScript(const std::string&) override {}
};

}  // namespace testing_support
