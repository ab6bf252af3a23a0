#pragma once
// The INI class the records use: TNEIniFile writes without raising. WriteString (and
// WriteInteger through it) keeps the OS error code of its last write instead, 0 after a write
// that succeeded; the file stays as it was after a failed write.

#include <cstdint>
#include <string>

#include "support/ini_file.h"

namespace vu {

class TNEIniFile : public TIniFile {
public:
    using TIniFile::TIniFile;

    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    std::uint32_t LastWriteError() const { return lastWriteError_; }

private:
    std::uint32_t lastWriteError_ = 0;
};

}  // namespace vu
