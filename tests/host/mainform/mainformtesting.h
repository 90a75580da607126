#pragma once
// The real main window over a program folder of its own, for the tests that drive it: the ghost
// "tovani" with the master shell "master", and the test conversation module as its own.
#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "classlib/application.h"
#include "core/messagebox.h"
#include "host/mainform/_mainform.h"
#include "tests/common/testfolder.h"
#include "tests/modules/testmodules.h"

namespace testing_support {

// A message box that is answered OK at once.
inline int AnswerOk(const std::string&, const std::string&, unsigned)
{
    return IDOK;
}

// Makes the program's folders below `tmp` (the window profiles go to its "profile\"), the test
// module in `shiori`, and the main window with the module loaded; the caller checks the load.
inline Tmainform& CreateMainformWithTestModule(const TestFolder& tmp, std::unique_ptr<TestModule>& shiori)
{
    const std::string program = tmp.Path() + "\\";
    std::filesystem::create_directories(tmp.File("profile"));
    std::filesystem::create_directories(tmp.File("ghost\\tovani\\ghost\\master"));
    std::filesystem::create_directories(tmp.File("ghost\\tovani\\shell\\master"));
    SetWindowProfileFolder(program + "profile\\");
    shiori = std::make_unique<TestModule>("testshiori", tmp.File("ghost\\tovani\\ghost\\master"), "shiori.dll");
    Tmainform& form = Application().CreateForm<Tmainform>(program);
    tcurrentghost inuse = form.ghost();
    inuse.mastername = "master";
    inuse.shellname = "master";
    form.SetGhost(inuse);
    form.LoadShiori();
    return form;
}

// Undoes what the fixture set up: the windows, the module, the window profiles' folder and the
// message box answer.
inline void EndMainformTest(std::unique_ptr<TestModule>& shiori)
{
    Application().DestroyForms();
    shiori.reset();
    Application().Reset();
    SetWindowProfileFolder("");
    SetMessageBoxHandler(nullptr);
}

}  // namespace testing_support
