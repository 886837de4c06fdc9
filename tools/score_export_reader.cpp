/*
 * Deciphers a score export and splits it into lines. The plain 13-byte header is also part of the
 * RC4 key, so it has to be read before anything after it can be deciphered. The file version only
 * loads the bytes and hands them to the in-memory one.
 */
#include "tools/score_export_reader.h"

#include <fstream>
#include <iterator>

#include "golf/course/course_keys.h"
#include "golf/course/crs_rc4.h"

bool scoreReadExport(const std::vector<uint8_t>& file, ScoreExportText* out) {
    *out = ScoreExportText();
    if (file.size() < 13) return false;
    out->header.assign(file.begin(), file.begin() + 13);
    std::string key = crsKeyText(CRS_KEY_SCORE) + out->header;
    CRc4 rc4;
    rc4.SetKey(reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size()));
    std::string text(file.size() - 13, '\0');
    rc4.Crypt(reinterpret_cast<uint8_t*>(text.data()), file.data() + 13, static_cast<uint32_t>(text.size()));
    size_t at = 0;
    while (at < text.size()) {
        size_t lf = text.find('\n', at);
        if (lf == std::string::npos) {
            // A tail without a line feed is still kept as a line: "a\nb" gives a and b, with
            // endsWithLineFeed left false.
            out->lines.push_back(text.substr(at));
            return true;
        }
        out->lines.push_back(text.substr(at, lf - at));
        at = lf + 1;
    }
    // Reached when the text ended on a line feed or was empty; a file of just the header succeeds
    // with no lines.
    out->endsWithLineFeed = !text.empty();
    return true;
}

bool scoreReadExportFile(const std::string& hostPath, ScoreExportText* out) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return scoreReadExport(bytes, out);
}
