#pragma once
// Links planted below a working folder, for the tests that the component never follows them.

#include <string>

namespace vu::test {

// Makes `link` (a core path that does not exist yet) lead to `target`, an existing folder when
// isFolder, else a file (which may be missing: a dangling link). On Linux a symbolic link. On
// Windows a junction for a folder and a symbolic link for a file; where the system makes
// neither (Wine 8 does not), a Unix symbolic link, which Wine follows the same way. Returns
// what it made, empty when it could make nothing.
std::string MakeLink(const std::string& link, const std::string& target, bool isFolder);

}  // namespace vu::test
