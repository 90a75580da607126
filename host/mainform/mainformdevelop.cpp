// The developer commands of the main window's menu: the test request, the switch to the ghost's
// alternative conversation module, the balloon markers and the regeneration of the balloons'
// text layers.
#include "host/mainform/_mainform.h"

#include "foundation/filehelpers.h"
#include "foundation/safepath.h"
#include "host/balloons/balloonform.h"
#include "host/balloons/balloontext.h"
#include "host/modules/tai.h"
#include "host/modules/ttranslator.h"

namespace {

// The name with its extension (the part after the last "." of the name) replaced.
std::string WithExtension(const std::string& name, const std::string& extension)
{
    const size_t dot = name.find_last_of('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

}  // namespace

void Tmainform::testbuttonClick()
{
    if (shiorihost_)
        PlayScript(shiorihost_->SendTest());
}

void Tmainform::KSHIORITEST1Click()
{
    testbuttonClick();
}

// The module files of the master folder: the alternative ".dl2" becomes the ".dll", the ".dll"
// is kept as ".bak". Every rename is checked; when the new module cannot take the place, the old
// one is put back, so the ghost always keeps a module to load.
void Tmainform::a1Click()
{
    const std::string name = ShioriName(ghostname, MasterDir(), ProgramFolder());
    if (!IsSafeNameComponent(name))
        return;
    const std::string master = MasterDir();
    const std::string dl2 = master + WithExtension(name, ".dl2");
    const std::string dll = master + WithExtension(name, ".dll");
    const std::string bak = master + WithExtension(name, ".bak");
    if (!IsExistingFile(dl2))
        return;
    // The module may be the caller (a call of it runs below this one): the switch waits until the
    // call has returned.
    if (InModuleCall()) {
        if (!a1pending_) {
            a1pending_ = true;
            PostMessageA(Handle(), DeferredCommandMessageId, 0, 0);
        }
        return;
    }
    shiorihost_.reset();
    DeleteFileA(bak.c_str());
    const bool hadmodule = IsExistingFile(dll);
    if (!hadmodule || MoveFileA(dll.c_str(), bak.c_str())) {
        if (!MoveFileA(dl2.c_str(), dll.c_str()) && hadmodule)
            MoveFileA(bak.c_str(), dll.c_str());
    }
    LoadShiori();
}

void Tmainform::debugballoonbuttonClick()
{
    if (!messageform)
        return;
    messageform->testdisplay = !messageform->testdisplay;
    InvalidateRect(messageform->Handle(), nullptr, FALSE);
    if (messageformu_)
        InvalidateRect(messageformu_->Handle(), nullptr, FALSE);
}

void Tmainform::K6Click()
{
    for (TBitmap& layer : balloonbitmaps_)
        layer.SetSize(0, 0);
    // The balloon font of the language file is not taken here.
    balloons_->SetBalloonFonts("\x82l\x82r \x83S\x83V\x83" "b\x83N", -12);
    const tballoonform* forms[2] = {messageform, messageformu_};
    for (int scope = 0; scope < 2; ++scope) {
        if (!forms[scope])
            continue;
        tsurface* image = forms[scope]->Image(forms[scope]->currentimage);
        if (image)
            balloons_->SizeLayers(scope, image->ImageWidth(), 3 * image->ImageHeight());
    }
}
