// The score export reader of the course tool (tq_course read-score): a file
// shorter than its header is refused; any other is read whole, its lines
// and line feeds adding up to the deciphered text.

#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tools/score_export_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    ScoreExportText text;
    const bool read = scoreReadExport(file, &text);
    FUZZ_CHECK(read == (size >= 13));
    if (!read) return 0;
    FUZZ_CHECK(text.header.size() == 13);
    size_t total = 0;
    for (const std::string& line : text.lines) {
        FUZZ_CHECK(line.find('\n') == std::string::npos);
        total += line.size() + 1;
    }
    if (!text.lines.empty() && !text.endsWithLineFeed) --total;
    FUZZ_CHECK(total == size - 13);
    return 0;
}
