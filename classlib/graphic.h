// The picture base class: something with a size that draws itself into a rectangle of a canvas
// and travels through streams.
#pragma once

#include <windows.h>

#include "core/exceptions.h"

#include <functional>
#include <string>

class TCanvas;
class TStream;

// Raised for a picture that cannot be read, or an assignment between kinds that do not convert.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

class TGraphic {
public:
    virtual ~TGraphic() = default;

    virtual void Draw(TCanvas& canvas, const RECT& rect) = 0;
    virtual bool GetEmpty() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;

    // Assign takes over source's picture; the base knows no conversion and asks the source
    // (AssignTo), whose base raises EInvalidGraphic.
    virtual void Assign(const TGraphic* source);
    virtual void AssignTo(TGraphic& dest) const;

    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path);

    // Called after every change of the picture.
    std::function<void(TGraphic&)> OnChange;

protected:
    virtual void Changed();
};
