#pragma once
// Names that Windows takes for a device wherever they appear in a path.

#include <string_view>

namespace vu {

// True for CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$ and CONOUT$, without regard to
// case, with any extension and with trailing blanks ("nul.txt", "COM1 ").
bool IsDeviceName(std::string_view component);

}  // namespace vu
