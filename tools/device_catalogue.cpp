/*
 * Parses the tab-separated catalogue text into entries, stopping at the first line that breaks a
 * rule. The file reader only loads the bytes and hands them to the parser, with the path as the
 * name used in messages. Entries are appended to the caller's list, which is not cleared, so those
 * accepted before a failure remain in it.
 */
#include "tools/device_catalogue.h"

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "common/ui/draw/image_archive.h"
#include "common/ui/storage/store_strings.h"

namespace {

std::vector<std::string> splitTabs(const std::string& line) {
    // A line with n tabs gives n + 1 fields, empty ones included, so a trailing tab counts towards
    // the ten expected fields.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

bool parseInt(const std::string& s, int32_t lo, int32_t hi, int32_t* out) {
    int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole field must be the number: empty text, a leading space, a plus sign, trailing
    // characters and overflow all fail. The output is written only on success, so a rejected value
    // leaves the entry's default.
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
    *out = v;
    return true;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only the pair of a backslash and n is replaced; any other backslash is copied as it
        // stands.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

bool toolParseCatalogue(const std::string& content, const std::string& name, std::vector<CatalogueEntry>* entries,
                        std::string* error) {
    std::istringstream in(content);
    std::string line;
    int lineNo = 0;
    std::set<std::tuple<std::string, std::string, int32_t>> seen;
    auto fail = [&](const std::string& why) {
        if (error) *error = name + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        // Skipped lines are counted too, so messages give the position in the file.
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = splitTabs(line);
        if (f.size() != 10) return fail("expected 10 tab-separated fields, found " + std::to_string(f.size()));
        CatalogueEntry e;
        e.line = lineNo;
        e.archive = f[0];
        if (e.archive != "cycling" && e.archive != "golf") return fail("archive must be cycling or golf");
        if (!parseInt(f[2], 0, 65535, &e.number)) return fail("bad number '" + f[2] + "'");
        e.draw = f[6];
        e.icon = f[7] == "-" ? "" : f[7];
        e.text = f[8] == "-" ? "" : unescape(f[8]);
        e.role = f[9];
        // The set field decides the kind of entry. A text keeps an empty set name and a picture
        // keeps group -1, which is what catalogueIsText tests. For a text the size and type fields
        // are not looked at.
        if (f[1].rfind("string.", 0) == 0) {
            if (!parseInt(f[1].substr(7), 0, STORE_ARC_GROUP_COUNT - 1, &e.group)) return fail("bad string group");
            if (e.draw != "string") return fail("a text's drawing must be 'string'");
            if (e.text.empty()) return fail("a text needs its wording");
        } else {
            e.set = f[1];
            if (e.set.empty() || e.set.size() >= static_cast<size_t>(UI_ARC_NAME_SIZE)) return fail("bad set name");
            if (!parseInt(f[3], 1, 4096, &e.width) || !parseInt(f[4], 1, 4096, &e.height))
                return fail("bad picture size");
            if (!parseInt(f[5], UI_IMAGE_RGB565, UI_IMAGE_RGB565_MASKED, &e.type)) return fail("bad picture type");
            if (e.draw.empty() || e.draw == "string") return fail("a picture needs a drawing");
        }
        // The key holds the set field as written, so the same number may appear in another set or
        // in the other archive.
        if (!seen.insert({e.archive, f[1], e.number}).second) return fail("listed twice");
        entries->push_back(std::move(e));
    }
    return true;
}

bool toolReadCatalogue(const std::string& hostPath, std::vector<CatalogueEntry>* entries, std::string* error) {
    std::ifstream file(hostPath, std::ios::binary);
    if (!file) {
        if (error) *error = hostPath + ": cannot be read";
        return false;
    }
    std::stringstream content;
    // An empty file inserts nothing here; the parser then gets empty text and succeeds without
    // adding entries.
    content << file.rdbuf();
    return toolParseCatalogue(content.str(), hostPath, entries, error);
}
