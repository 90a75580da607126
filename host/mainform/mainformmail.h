#pragma once
#include "host/services/mailcheck.h"

class Tmainform;

// What the main window offers the mail check besides the network flows' site.
class tmainformmailwindow : public tmailcheckwindow {
public:
    explicit tmainformmailwindow(Tmainform& form) : form_(form) {}
    void Repaint() override;
    void BringToFrontQuietly() override;

private:
    Tmainform& form_;
};
