#pragma once
// Window regions built from the opaque runs of a picture with one region call.
#include <windows.h>

#include <vector>

#include "core/handles.h"
#include "foundation/regionscan.h"

// The region of the runs (rows from the top, left to right, as ScanOpaqueRuns gives them); an
// empty region when there are none; null only when the system cannot make it.
tregion RegionFromRuns(const std::vector<RegionRun>& runs, int width, int height);

// The region of every pixel of a packed DIB (header, table, rows) whose colour differs from
// pixel (0,0): 8, 24 and 32 bits uncompressed; null for anything else and for an outline of
// more than MaxRegionRuns runs.
tregion RegionFromDibBits(const BITMAPINFOHEADER& header, const void* bits);
