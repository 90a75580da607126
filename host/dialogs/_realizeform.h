#pragma once
// The usage-rate window: a small framed pop-up that ranks the ghosts by their minutes of use,
// with a bar, the share and the time of each. Its data are the "realize.txt" files of this host
// (single mode) or of every host running now (total mode, found through the shared memory
// "Sakura"). The bars grow for about a second after it opens; until then it does not close.
// Closed, the window frees itself and clears the flag its opener gave it.
#include "classlib/bitmap.h"
#include "classlib/form.h"
#include "host/dialogs/realizerate.h"

#include <string>
#include <vector>

class trealizeform : public TForm {
public:
    enum tmode { total = 0, single = 1 };
    static constexpr int GrowthSteps = 100;
    static constexpr uint32_t GrowthStepMs = 10;
    // The name column is at most this wide (pixels): a longer name ends in an ellipsis.
    static constexpr int MaxNameWidth = 400;

    // `programfolder` (with its trailing "\") holds this host's "realize.txt" and
    // "data\realize.png"; `openflag`, when given, is cleared when the window is destroyed.
    trealizeform(std::string programfolder, tmode mode, bool* openflag = nullptr);
    ~trealizeform() override;

    const std::vector<trealizerow>& rows() const { return rows_; }
    int64_t totalminutes() const { return total_; }
    bool ready() const { return ready_; }
    double growth() const { return growth_; }
    // The widest name (at most MaxNameWidth), rate and time texts, in pixels.
    int namewidth() const { return namewidth_; }
    int ratewidth() const { return ratewidth_; }
    int timewidth() const { return timewidth_; }
    TBitmap& drawing() { return drawing_; }

    // The program folders whose files total mode reads: the ".path" values of the shared-memory
    // lines that name an existing local folder of a host whose ".hwnd" is a live host window.
    static std::vector<std::string> RunningHostFolders(const std::vector<std::string>& sharedlines);

protected:
    const char* WindowClassName() const override { return "trealizeform"; }
    void Layout() override;
    void FormCreate() override;
    void FormDestroy() override;
    void FormPaint(TCanvas& canvas) override;
    void FormMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void FormDblClick() override;
    void FormKeyDown(WORD& key, TShiftState shift) override;
    void FormCloseQuery(bool& canclose) override;
    void FormClose() override;

private:
    void Gather(trealizetable& table);
    void Measure();
    void DrawTable();

    std::string programfolder_;
    tmode mode_;
    bool* openflag_;
    TBitmap drawing_;
    TBitmap picture_;
    bool ready_ = false;
    double growth_ = 0;
    int64_t total_ = 0;
    int namewidth_ = 0, ratewidth_ = 0, timewidth_ = 0;
    std::vector<trealizerow> rows_;
    // The window that had the keys when this one showed.
    HWND returnto_ = nullptr;
};
