/*
 * Builds the byte rules from the ANSI code page as it reads at each call.
 */
#include "platform/code_page.h"

namespace vu::platform {

AnsiCharset SystemAnsiCharset() { return AnsiCharset(AnsiCodePage()); }

}  // namespace vu::platform
