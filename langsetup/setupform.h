// The language picker's one window: a label, the drop-down list of language files by display
// name, and "OK". OK, Enter, Esc and closing the window all write the selection into velmor's
// settings file and end the program: there is no way to leave without writing.
#pragma once

#include <string>

#include "classlib/form.h"
#include "foundation/tstringlistex.h"

class TButton;
class TComboBox;
class TLabel;

// How the picker ended, for the program's exit code.
struct tsetupoutcome {
    bool written = false;
    bool failed = false;  // the settings file could not be written (the user was told)
};

class Tsetupform : public TForm {
public:
    // `appfolder`: the program folder with its trailing "\"; "language\" and "profile\" are in it.
    Tsetupform(std::string appfolder, tsetupoutcome& outcome);

    TLabel* language = nullptr;
    TComboBox* languagecbox = nullptr;
    TButton* okbutton = nullptr;

protected:
    const char* WindowClassName() const override { return "Tsetupform"; }
    void Layout() override;
    void FormCreate() override;
    void FormDestroy() override;
    void FormClose() override;

private:
    void okbuttonClick();
    std::string ProfilePath() const;

    std::string appfolder_;
    tsetupoutcome& outcome_;
    // The language files' names, index for index with the combo box's items.
    tstringlistex filenames_;
    bool closing_ = false;
};
