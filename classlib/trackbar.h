// A track bar: a horizontal slider between a minimum and a maximum, with a tick every
// `Frequency` steps. OnChange runs when the user moves the slider (keys or mouse); setting the
// position from code does not run it.
#pragma once

#include "controls.h"

#include <functional>
#include <string>

class TTrackBar : public TControl {
public:
    TTrackBar(std::string name, int left, int top, int width, int height);

    int Min() const { return min_; }
    int Max() const { return max_; }
    // The position is kept inside the new range.
    void SetRange(int min, int max);
    int Frequency() const { return frequency_; }
    void SetFrequency(int frequency);
    int Position() const;
    void SetPosition(int position);

    std::function<void(TTrackBar&)> OnChange;
    bool ParentMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

protected:
    const char* ClassName() const override;
    DWORD Style() const override;
    void HandleCreated() override;

private:
    int min_ = 0, max_ = 10, frequency_ = 1, position_ = 0;
};
