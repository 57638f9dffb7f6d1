#pragma once

#include <string>
#include <string_view>

#include "platform/replacement_file.hpp"

namespace brennik {

// Starts writing a bulletin. When it cannot be created, reports "Open error on
// %s." and gives false: that bulletin is skipped and the run goes on.
bool openBulletin(ReplacementFile& bulletin, const std::string& name);

// Puts the finished bulletin in place of the old one, or reports "Write Error
// on %s.", leaves the old one as it was and gives false.
bool finishBulletin(ReplacementFile& bulletin, const std::string& name);

// Text as a DOS text-mode write stores it: every "\n" becomes CR LF.
void putText(ReplacementFile& bulletin, std::string_view text);

// Bytes as they stand.
void putBytes(ReplacementFile& bulletin, std::string_view bytes);

}  // namespace brennik
