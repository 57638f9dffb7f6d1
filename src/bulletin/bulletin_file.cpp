// What the three bulletin writers share about their files: the case-insensitive
// lookup of the destination, atomic replacement, text-mode line ends, and the
// two messages that skip a bulletin without ending the run.

#include "bulletin/bulletin_file.hpp"

#include "platform/file_lookup.hpp"
#include "platform/standard_output.hpp"
#include "run/failure.hpp"

namespace brennik {

bool openBulletin(ReplacementFile& bulletin, const std::string& name) {
    if (openReplacement(bulletin, resolvePath(name))) return true;
    writeStandardOutput(fileMessage("Open error on", name));
    return false;
}

bool finishBulletin(ReplacementFile& bulletin, const std::string& name) {
    if (commitReplacement(bulletin)) return true;
    writeStandardOutput(fileMessage("Write Error on", name));
    return false;
}

void putText(ReplacementFile& bulletin, std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
        std::size_t lineFeed = text.find('\n', start);
        if (lineFeed == std::string_view::npos) {
            append(bulletin.writer, text.substr(start));
            return;
        }
        append(bulletin.writer, text.substr(start, lineFeed - start));
        append(bulletin.writer, std::string_view("\r\n"));
        start = lineFeed + 1;
    }
}

void putBytes(ReplacementFile& bulletin, std::string_view bytes) { append(bulletin.writer, bytes); }

}  // namespace brennik
