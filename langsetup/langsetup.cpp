// langsetup: picks the language file of velmor. Exit code 0 once the choice is written, 1 when
// the settings file could not be written (the user has been told) or the program failed.
#include <windows.h>

#include <exception>

#include "classlib/application.h"
#include "foundation/filehelpers.h"
#include "core/messagebox.h"
#include "foundation/systemhelpers.h"
#include "langsetup/setupform.h"

int main()
{
    BindOptionalApis();
    tsetupoutcome outcome;
    int code = 0;
    try {
        const std::string appfolder = AppFolder();
        Application().RunProtected([&] {
            Application().CreateForm<Tsetupform>(appfolder, outcome);
            Application().Run();
        });
        code = outcome.failed ? 1 : 0;
    } catch (const std::exception& e) {
        ShowMessageBox(e.what(), "langsetup", MB_OK | MB_ICONERROR);
        code = 1;
    }
    FreeOptionalApis();
    return code;
}
