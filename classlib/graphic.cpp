/*
 * Gives pictures their shared operations: Assign passes the work to the source's AssignTo, file
 * loading and saving wrap a file stream around the kind's stream methods, and Changed fires
 * OnChange.
 */
#include "graphic.h"

#include "core/stream.h"

void TGraphic::Assign(const TGraphic* source)
{
    if (!source)
        throw EInvalidGraphic("cannot assign nothing to a picture");
    source->AssignTo(*this);
}

void TGraphic::AssignTo(TGraphic&) const
{
    throw EInvalidGraphic("cannot assign between these picture kinds");
}

void TGraphic::LoadFromFile(const std::string& path)
{
    TFileStream file(path, TFileStream::OpenRead);
    LoadFromStream(file);
}

void TGraphic::SaveToFile(const std::string& path)
{
    TFileStream file(path, TFileStream::Create);
    SaveToStream(file);
}

void TGraphic::Changed()
{
    if (OnChange)
        OnChange(*this);
}
