#pragma once
// Names that Windows takes for a device wherever they appear in a path.

#include <string_view>

namespace vu {

// True for CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 (also with a superscript 1, 2 or 3 of
// the ANSI code page as the digit), CONIN$ and CONOUT$, without regard to case, with any
// extension and with trailing blanks ("nul.txt", "COM1 ").
bool IsDeviceName(std::string_view component);

}  // namespace vu
