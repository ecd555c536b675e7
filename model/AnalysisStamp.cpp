/*
 * Removes an earlier analysis stamp from a software revision text and tells whether the text ends
 * with the current one, both working on a std::string copy of the text.
 */
#include "model/AnalysisStamp.h"

#include <cctype>
#include <cstring>
#include <string>

bool RemoveAnalysisStamp(TString& sr) {
    std::string text = sr.c_str();
    for (size_t at = text.find(" VA="); at != std::string::npos; at = text.find(" VA=", at + 1)) {
        size_t end = at + 4;
        while (end < text.size() && end - (at + 4) < 6 && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        // A bare " VA=" with other text after it is skipped, so in "a VA=x VA=12" only " VA=12" is
        // removed.
        if (end == at + 4 && end != text.size()) continue;
        text.erase(at, end - at);
        sr = text.c_str();
        return true;
    }
    return false;
}

bool HasAnalysisStamp(const TString& sr) {
    const size_t n = std::strlen(kAnalysisStamp);
    const std::string text = sr.c_str();
    return text.size() >= n && text.compare(text.size() - n, n, kAnalysisStamp) == 0;
}
