// The AI state window: the conversation module's status as a six-axis radar chart over the
// module's logo, with a table of the values and the recent words; the chart grows from the
// centre when the window opens, and the window cannot be closed until it has grown.
#pragma once

#include "host/windows/advancedform.h"

#include "classlib/bitmap.h"
#include "host/windows/windowtexts.h"

#include <functional>
#include <string>
#include <vector>

struct taistatesetup {
    // The master folder and the current shell's folder, each with its trailing "\".
    std::string masterdir, shelldir;
    // The module's status answer ("GET Status").
    std::string status;
    std::vector<std::string> recentwords;
    // Called when the window is destroyed.
    std::function<void()> ongone;
};

class Taistateform : public tadvancedform {
public:
    explicit Taistateform(taistatesetup setup);
    ~Taistateform() override;

    const taistatus& Status() const { return status_; }
    bool Died() const { return died_; }
    bool MayClose() const { return mayclose_; }
    float Zoom() const { return zoom_; }
    int DrawMethod() const { return drawmethod_; }
    int LogoCorner() const { return logocorner_; }
    int LogoX() const { return logox_; }
    int LogoY() const { return logoy_; }
    TBitmap& Logo() { return logo_; }
    TBitmap& Chart() { return chart_; }
    // How often the chart was drawn (the growth draws it once per step).
    int Draws() const { return draws_; }
    // Draws the chart picture at the current zoom.
    void DrawChart();

protected:
    void Layout() override;
    void CreateParams(TCreateParams& params) override;
    void FormCreate() override;
    void FormDestroy() override;
    void FormPaint(TCanvas& canvas) override;
    void FormClose() override;
    void FormCloseQuery(bool& canclose) override;
    void FormKeyDown(WORD& key, TShiftState shift) override;
    void FormMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void FormDblClick() override;

private:
    void ReadLogo();
    bool LoadLogo(const std::string& root, const std::string& name);
    void Text(TCanvas& canvas, int x, int y, const std::string& text);

    taistatesetup setup_;
    int logocorner_ = 0;
    float scale_ = static_cast<float>(AiChartScale);
    bool died_ = false;
    taistatus status_;
    bool mayclose_ = false;
    float zoom_ = 0;
    TBitmap chart_;
    int logox_ = 0, logoy_ = 0;
    TBitmap logo_;
    int drawmethod_ = 1;
    int draws_ = 0;
};
