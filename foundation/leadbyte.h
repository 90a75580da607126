#pragma once

// The system's lead-byte test for the current ANSI code page. On Windows it asks the system; the
// native build (tests and tools without an OS layer) uses the Shift-JIS rule.
bool IsLeadByte(unsigned char c);
