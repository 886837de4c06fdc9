/*
 * Converts between the line-based course text and a CourseDescSet. Parsing cuts a line into words
 * plus the raw remainder, and Parser applies the keyword to the club, course or hole opened last,
 * so the order of lines decides what belongs to what. The first bad line stops the parse with its
 * number and reason. Formatting walks the set in an order the parser accepts, so its output can be
 * read back. Names and other texts are code page 932 in the set and UTF-8 in the description,
 * converted on the way in and out.
 */
#include "tools/course_description.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "host/host_codepage.h"
#include "host/host_debug.h"

namespace {

// A text as the description holds it: one line, so control characters
// (a line break in a mapped name) become blanks, and no blanks at its
// ends, which the parser would not keep.
std::string oneLine(std::string text) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there,
    // compare below 0x20 and be blanked.
    for (char& c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) c = ' ';
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Bytes that do not convert give an empty text, not an error. The result goes through oneLine
// because a converted line break would otherwise split the description line in two.
std::string toUtf8(const std::string& cp932) {
    std::u16string wide;
    std::string out;
    if (hostCp932ToUtf16(cp932.data(), cp932.size(), &wide)) hostUtf16ToUtf8(wide.c_str(), out);
    return oneLine(out);
}

// Positions are finite: "nan" or "inf" is no place on the course.
bool number(const std::string& word, double* v) {
    // from_chars stops at the first character it cannot use, so the pointer check is what refuses
    // "12x". It ignores the locale, so the decimal sign is a point on any host.
    auto r = std::from_chars(word.data(), word.data() + word.size(), *v);
    return r.ec == std::errc() && r.ptr == word.data() + word.size() && std::isfinite(*v);
}

// Both bounds are allowed values. When the word is no number at all, *v keeps its former value.
bool integer(const std::string& word, long* v, long lo, long hi) {
    auto r = std::from_chars(word.data(), word.data() + word.size(), *v);
    return r.ec == std::errc() && r.ptr == word.data() + word.size() && *v >= lo && *v <= hi;
}

// Reads the words from index `from` on as one run of bytes, so blanks may stand between bytes but
// not inside one: "0aff 10" gives 10, 255, 16, while "0af f10" fails on its odd word. No words at
// all is a valid empty run.
bool hexBytes(const std::vector<std::string>& words, size_t from, std::vector<uint8_t>* out) {
    out->clear();
    for (size_t k = from; k < words.size(); ++k) {
        const std::string& w = words[k];
        if (w.size() % 2) return false;
        for (size_t i = 0; i < w.size(); i += 2) {
            unsigned v = 0;
            auto r = std::from_chars(w.data() + i, w.data() + i + 2, v, 16);
            // Both digits must be used up, so a "0x" prefix fails at its x.
            if (r.ec != std::errc() || r.ptr != w.data() + i + 2) return false;
            out->push_back(static_cast<uint8_t>(v));
        }
    }
    return true;
}

// Holds the state between lines. The set itself is the stack: the open club, course and hole are
// the last elements of their vectors, and `level` tells how deep the current line may reach.
struct Parser {
    CourseDescSet* set;
    std::string base;
    std::string reason;
    // Listed from outside to inside, because need() compares levels with "<".
    enum Level { NONE, CLUB, COURSE, HOLE } level = NONE;
    bool nameIGiven = false;

    // These three look the element up afresh on each call. A pointer kept over an emplace_back on
    // the same vector could dangle, since the vector may move its elements.
    CourseDescClub* club() { return set->clubs.empty() ? nullptr : &set->clubs.back(); }
    CourseDescCourse* course() { return club() && !club()->courses.empty() ? &club()->courses.back() : nullptr; }
    CourseDescHole* hole() { return course() && !course()->holes.empty() ? &course()->holes.back() : nullptr; }

    // Gives false so that a caller can record the reason and leave in one statement.
    bool fail(const std::string& why) {
        reason = why;
        return false;
    }
    // The count must match exactly; w[0] is the keyword itself, hence count + 1. `out` needs room
    // for `count` values.
    bool numbers(const std::vector<std::string>& w, size_t count, double* out) {
        if (w.size() != count + 1) return fail(w[0] + " takes " + std::to_string(count) + " numbers");
        for (size_t k = 0; k < count; ++k)
            if (!number(w[k + 1], &out[k])) return fail("not a number: " + w[k + 1]);
        return true;
    }
    bool text(const std::string& rest, std::string* out) {
        if (!courseUtf8ToCp932(rest, out)) return fail("text without a code page 932 form: " + rest);
        return true;
    }
    // A deeper level passes too: "tel" after a hole still sets the open club's number, without
    // closing the hole.
    bool need(Level l, const std::string& key) {
        if (level < l) return fail(key + " outside its " + (l == CLUB ? "club" : l == COURSE ? "course" : "hole"));
        return true;
    }

    // Applies one line. The branches are sorted by the level they need, with a need() check
    // between the groups, so a new keyword must go below the check that guards the element it
    // uses. `w` must hold at least the keyword.
    bool line(const std::vector<std::string>& w, const std::string& rest) {
        const std::string& key = w[0];
        // Tested before any level, so a misspelt keyword is reported as unknown and not as
        // standing outside its club.
        static const std::set<std::string> known = {
            "index-header", "club", "header", "name", "name-e", "name-i", "kana", "address", "zip",
            "tel", "pref", "base", "area", "extra6", "actions", "action", "course", "hole", "hdcp",
            "info", "frame", "image", "image-hex", "point", "entrance"};
        if (!known.count(key)) return fail("unknown keyword " + key);
        long n = 0;
        // Room for the longest list, the eight numbers of "frame".
        double v[8];
        if (key == "index-header") {
            set->indexHeader = rest;
            // The size is counted in bytes, and the text is stored as typed, without the code page
            // step.
            return rest.size() <= 10 || fail("a header has at most 10 characters");
        }
        if (key == "club") {
            if (w.size() != 2 || !integer(w[1], &n, 0, 65535)) return fail("club takes an id 0-65535");
            // Must run before the new club is added, while club() still means the previous one.
            finishClub();
            set->clubs.emplace_back();
            club()->id = static_cast<int>(n);
            // Falls back from COURSE or HOLE, so that course and hole keywords are refused until
            // this club has its own.
            level = CLUB;
            nameIGiven = false;
            return true;
        }
        if (!need(CLUB, key)) return false;
        CourseDescClub& c = *club();
        if (key == "header") {
            c.header = rest;
            return rest.size() <= 10 || fail("a header has at most 10 characters");
        }
        // Once a course is open the name goes to it, so a club's own name and name-e must stand
        // before its first course.
        if (key == "name") return level >= COURSE ? text(rest, &course()->name) : text(rest, &c.name);
        if (key == "name-e") return level >= COURSE ? text(rest, &course()->nameE) : text(rest, &c.nameE);
        // The flag is set even for an empty text, which then stays empty instead of taking the
        // full name.
        if (key == "name-i") return nameIGiven = true, text(rest, &c.nameI);
        if (key == "kana") return text(rest, &c.kana);
        if (key == "address") return text(rest, &c.address);
        if (key == "zip") return text(rest, &c.zip);
        if (key == "tel") return text(rest, &c.tel);
        if (key == "pref") {
            if (w.size() < 2 || !integer(w[1], &n, 0, 255)) return fail("pref takes an id 0-255 and a name");
            c.prefId = static_cast<int>(n);
            // The name is cut from the raw remainder to keep its inner blanks: "13 Tokyo" with
            // w[1] = "13" gives at = 2, and the blank before the name is dropped below. Without a
            // name the text is empty.
            size_t at = rest.find(w[1]) + w[1].size();
            std::string name = rest.substr(at);
            name.erase(0, name.find_first_not_of(' '));
            return text(name, &c.prefName);
        }
        if (key == "base") {
            if (!numbers(w, 2, v)) return false;
            c.baseLat = v[0];
            c.baseLon = v[1];
            return true;
        }
        if (key == "area") {
            if (!numbers(w, 4, v)) return false;
            c.north = v[0];
            c.east = v[1];
            c.south = v[2];
            c.west = v[3];
            return true;
        }
        if (key == "extra6") return c.extra6 = true;
        // Marks the action block as present even when no "action" line follows, so the writer puts
        // out a zero count.
        if (key == "actions") return c.hasActions = true;
        if (key == "action") {
            // Eight words are the keyword, two coordinates and five values.
            if (w.size() != 8) return fail("action takes latitude, longitude and five values");
            CourseDescAction a;
            if (!number(w[1], &a.lat) || !number(w[2], &a.lon)) return fail("not a position");
            for (int k = 0; k < 5; ++k) {
                if (!integer(w[3 + k], &n, 0, 65535)) return fail("an action value is 0-65535");
                a.values[k] = static_cast<uint16_t>(n);
            }
            c.actions.push_back(a);
            return true;
        }
        if (key == "course") {
            long offset = 0;
            if (w.size() < 3 || !integer(w[1], &n, 0, 65535) || !integer(w[2], &offset, 0, 255))
                return fail("course takes an id, a hole offset and a name");
            c.courses.emplace_back();
            course()->id = static_cast<int>(n);
            course()->holeOffset = static_cast<int>(offset);
            // Dropping from HOLE to COURSE is needed: the new course has no holes, so hole() is
            // null until the next "hole" line.
            level = COURSE;
            // The search for the offset starts behind the id, since both may be the same digits:
            // in "1 1 OUT" the id ends at 1, the second "1" is found at 2, and the name starts
            // after 3.
            size_t at = rest.find(w[2], rest.find(w[1]) + w[1].size()) + w[2].size();
            std::string name = rest.substr(at);
            name.erase(0, name.find_first_not_of(' '));
            return text(name, &course()->name);
        }
        if (!need(COURSE, key)) return false;
        if (key == "hole") {
            if (w.size() != 2 || !integer(w[1], &n, 0, 255)) return fail("hole takes its par");
            course()->holes.emplace_back();
            hole()->par = static_cast<int>(n);
            level = HOLE;
            return true;
        }
        if (!need(HOLE, key)) return false;
        CourseDescHole& h = *hole();
        if (key == "hdcp") {
            if (w.size() != 2 || !integer(w[1], &n, 0, 255)) return fail("hdcp takes 0-255");
            h.hasHdcp = true;
            h.hdcp = static_cast<int>(n);
            return true;
        }
        if (key == "info") return h.hasInfo = true, text(rest, &h.info);
        if (key == "frame") {
            if (!numbers(w, 8, v)) return false;
            h.hasFrame = true;
            // Pairs of latitude and longitude for four corners: v[5] lands in frame[2][1], the
            // longitude of the third.
            for (int k = 0; k < 8; ++k) h.frame[k / 2][k % 2] = v[k];
            return true;
        }
        if (key == "image" || key == "image-hex") {
            long type = 0;
            h.hasImage = true;
            if (key == "image-hex") {
                // A type without hex bytes is accepted and gives a picture of size zero.
                if (w.size() < 2 || !integer(w[1], &type, 0, 255) || !hexBytes(w, 2, &h.image))
                    return fail("image-hex takes a type and hex bytes");
            } else {
                // The type may be left out and is then 0. As the path is a single word, it cannot
                // contain blanks.
                if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && !integer(w[2], &type, 0, 255)))
                    return fail("image takes a file and a type");
                // Words are never empty, so the first character exists. An absolute path ignores
                // the base folder.
                std::string path = w[1][0] == '/' ? w[1] : base + "/" + w[1];
                // A picture is a file: a device or a folder would never end or never open.
                std::error_code ec;
                // With the error code passed in, a missing or unreadable path gives false here
                // instead of throwing.
                if (!std::filesystem::is_regular_file(path, ec)) return fail("no picture file " + path);
                std::ifstream in(path, std::ios::binary);
                if (!in) return fail("cannot read " + path);
                h.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            h.imageType = static_cast<int>(type);
            return true;
        }
        if (key == "point") {
            if (w.size() != 4 || !integer(w[1], &n, 0, 255)) return fail("point takes a type, latitude, longitude");
            CourseDescPoint p;
            p.type = static_cast<int>(n);
            if (!number(w[2], &p.lat) || !number(w[3], &p.lon)) return fail("not a position");
            h.points.push_back(p);
            return true;
        }
        if (key == "entrance") {
            if (w.size() != 4 || !integer(w[3], &n, 0, 255)) return fail("entrance takes latitude, longitude, radius");
            CourseDescEntrance e;
            e.radius = static_cast<int>(n);
            if (!number(w[1], &e.lat) || !number(w[2], &e.lon)) return fail("not a position");
            h.entrances.push_back(e);
            return true;
        }
        // Reached only if a keyword is added to `known` without a branch above.
        return fail("unknown keyword " + key);
    }

    // The shown name defaults to the full name.
    void finishClub() {
        // Waits for the end of the club because "name" may come after other lines or be given
        // twice. Without any club it does nothing.
        if (club() && !nameIGiven) club()->nameI = club()->name;
    }
};

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char b[3];
    for (size_t k = 0; k < bytes.size(); ++k) {
        std::snprintf(b, sizeof b, "%02x", bytes[k]);
        out += b;
        // A blank goes between groups of 32 bytes, not after the last: 32 bytes give none, 33 give
        // one. hexBytes joins the groups again.
        if (k % 32 == 31 && k + 1 < bytes.size()) out += ' ';
    }
    return out;
}

// Seven decimals are finer than the writer's unit of 1/600000 degree: the rounding error of at
// most 0.00000005 degree is 0.03 units, so a position on a whole unit comes back to the same unit.
std::string deg(double v) {
    char b[400];  // room for the largest double in fixed notation
    std::snprintf(b, sizeof b, "%.7f", v);
    return b;
}

}  // namespace

bool courseUtf8ToCp932(const std::string& utf8, std::string* out) {
    std::u16string wide;
    return hostUtf8ToUtf16(utf8, wide) && hostUtf16ToCp932(wide.data(), wide.size(), out);
}

bool courseParseDescription(const std::string& text, const std::string& baseFolder, CourseDescSet* out,
                            std::string* error) {
    *out = CourseDescSet();
    // The set is cleared before this and filled in place, so after a failure it holds what the
    // lines before the bad one gave.
    Parser p{out, baseFolder.empty() ? "." : baseFolder, {}};
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // Blanks at either end (and the carriage return of a CRLF file)
        // are not part of any value.
        size_t start = raw.find_first_not_of(" \t\r");
        // A '#' starts a comment only as the first character of a line; later on it belongs to the
        // value.
        if (start == std::string::npos || raw[start] == '#') continue;
        std::string body = raw.substr(start, raw.find_last_not_of(" \t\r") - start + 1);
        // Tabs pass as separators. A carriage return at the end is already cut off, so one found
        // here stands inside the line.
        auto control = std::find_if(body.begin(), body.end(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
        });
        if (control != body.end()) {
            *error = "line " + std::to_string(lineNo) + ": a control character (byte " +
                     std::to_string(static_cast<unsigned char>(*control)) + ")";
            return false;
        }
        std::vector<std::string> words;
        // Jumps from the start of one word to the next; the min turns "no further blank" into the
        // end of the line.
        for (size_t at = 0; (at = body.find_first_not_of(" \t", at)) != std::string::npos;) {
            const size_t end = std::min(body.find_first_of(" \t", at), body.size());
            words.push_back(body.substr(at, end - at));
            at = end;
        }
        const size_t sp = body.find_first_of(" \t");
        // Keeps the blanks inside a value, which the word list loses. The body has no blanks at
        // its end, so something other than a blank must follow `sp`.
        const std::string rest = sp == std::string::npos ? "" : body.substr(body.find_first_not_of(" \t", sp));
        if (!p.line(words, rest)) {
            *error = "line " + std::to_string(lineNo) + ": " + p.reason;
            return false;
        }
    }
    // The last club has no "club" line after it to finish it.
    p.finishClub();
    return true;
}

// The order of lines matters: a club's texts come before its courses, because "name-e" after a
// course line would go to that course.
std::string courseFormatDescription(const CourseDescSet& set) {
    std::ostringstream o;
    o << "index-header " << oneLine(set.indexHeader) << "\n";
    for (const CourseDescClub& c : set.clubs) {
        o << "\nclub " << c.id << "\n  header " << oneLine(c.header) << "\n  name " << toUtf8(c.name) << "\n";
        if (!c.nameE.empty()) o << "  name-e " << toUtf8(c.nameE) << "\n";
        // Written even when empty, or the parser would fill it with the full name.
        o << "  name-i " << toUtf8(c.nameI) << "\n";
        if (!c.kana.empty()) o << "  kana " << toUtf8(c.kana) << "\n";
        o << "  pref " << c.prefId << " " << toUtf8(c.prefName) << "\n";
        if (!c.address.empty()) o << "  address " << toUtf8(c.address) << "\n";
        if (!c.zip.empty()) o << "  zip " << toUtf8(c.zip) << "\n";
        if (!c.tel.empty()) o << "  tel " << toUtf8(c.tel) << "\n";
        o << "  base " << deg(c.baseLat) << " " << deg(c.baseLon) << "\n";
        o << "  area " << deg(c.north) << " " << deg(c.east) << " " << deg(c.south) << " " << deg(c.west) << "\n";
        if (c.extra6) o << "  extra6\n";
        if (c.hasActions) o << "  actions\n";
        for (const CourseDescAction& a : c.actions) {
            o << "  action " << deg(a.lat) << " " << deg(a.lon);
            for (uint16_t v : a.values) o << " " << v;
            o << "\n";
        }
        for (const CourseDescCourse& k : c.courses) {
            o << "  course " << k.id << " " << k.holeOffset << " " << toUtf8(k.name) << "\n";
            if (!k.nameE.empty()) o << "    name-e " << toUtf8(k.nameE) << "\n";
            for (const CourseDescHole& h : k.holes) {
                o << "    hole " << h.par << "\n";
                // The has-flags decide, not the values, so a hole with hdcp 0 differs from a hole
                // without one after reading back.
                if (h.hasHdcp) o << "      hdcp " << h.hdcp << "\n";
                if (h.hasInfo) o << "      info " << toUtf8(h.info) << "\n";
                if (h.hasFrame) {
                    o << "      frame";
                    for (int q = 0; q < 4; ++q) o << " " << deg(h.frame[q][0]) << " " << deg(h.frame[q][1]);
                    o << "\n";
                }
                // The bytes stand in the text itself, so the description needs no picture files
                // beside it.
                if (h.hasImage) o << "      image-hex " << h.imageType << " " << hex(h.image) << "\n";
                for (const CourseDescPoint& p : h.points)
                    o << "      point " << p.type << " " << deg(p.lat) << " " << deg(p.lon) << "\n";
                for (const CourseDescEntrance& e : h.entrances)
                    o << "      entrance " << deg(e.lat) << " " << deg(e.lon) << " " << e.radius << "\n";
            }
        }
    }
    return o.str();
}
