/*
 * Stores each write's result instead of raising, replacing the previous one.
 */
#include "support/ne_ini_file.h"

namespace vu {

void TNEIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    lastWriteError_ = TryWriteString(section, key, value);
}

}  // namespace vu
