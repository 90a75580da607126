#pragma once

// Closes the kernel objects and frees the TLS indices that the DLL's code made and still holds:
// those its static runtime keeps until the process ends (runtimehandles.cpp). Called once, as the
// DLL is freed, after the last of its own code has run.
void ReleaseRuntimeHandles();
