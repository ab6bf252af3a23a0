/*
 * Wraps the text in single quotes and closes, escapes and reopens them at each quote: it's becomes
 * 'it'\''s'.
 */
#include "text/shell_quote.h"

namespace vu {

std::string QuoteForShell(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

}  // namespace vu
