#pragma once
// ANSI texts as the wide texts the system's wide functions take.

#include <string>

namespace vu::platform::win32 {

// Converts text in the ANSI code page, two-byte characters included, to UTF-16.
std::wstring WideFromAnsi(const std::string& ansi);

}  // namespace vu::platform::win32
