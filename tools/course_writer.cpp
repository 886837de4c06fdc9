/*
 * Turns a CourseDescSet into the index file and one file per club. Records are first laid out as
 * plain bytes, then courseBuildContainer adds the header and check byte and encrypts; a club file
 * also carries its pictures and a closing length. Offsets inside the records depend on the exact
 * size of what precedes them, so a change to a field's width must be carried into the sizes
 * computed here. Failures come back as false with a reason. courseDamageFile works on finished
 * bytes and is not part of courseWriteSet.
 */
#include "tools/course_writer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "golf/course/course_keys.h"
#include "golf/course/crs_rc4.h"
#include "golf/course/golf_club.h"
#include "tools/tool_file.h"

namespace {

// 600000 units make a degree, so one unit is 1/10000 minute: 35.5 degrees become 21300000. Even
// 180 degrees, 108000000 units, fit 32 bits.
int32_t toUnits(double degrees) { return static_cast<int32_t>(std::llround(degrees * 600000.0)); }

// A length byte, then the text. Callers check for at most 255 bytes first, as the cast would turn
// a length of 256 into 0.
void appendText(std::vector<uint8_t>& out, const std::string& text) {
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Exactly n bytes without a length: shorter texts are filled up with zeros, longer ones are cut.
void appendFixed(std::vector<uint8_t>& out, const std::string& text, size_t n) {
    for (size_t k = 0; k < n; ++k) out.push_back(k < text.size() ? static_cast<uint8_t>(text[k]) : 0);
}

bool checkText(const std::string& text, size_t limit, const char* what, std::string* error) {
    if (text.size() <= limit) return true;
    *error = std::string(what) + " is longer than " + std::to_string(limit) + " bytes";
    return false;
}

// Offsets are unsigned 16-bit units north and east of the base point.
struct OffsetWriter {
    int32_t baseLat, baseLon;
    std::string* error;
    bool put(std::vector<uint8_t>& out, double lat, double lon) {
        // Both sides are rounded to units before subtracting, and 64 bits keep the difference from
        // overflowing. The 65535 allowed units are about 0.109 degrees.
        int64_t dLat = static_cast<int64_t>(toUnits(lat)) - baseLat;
        int64_t dLon = static_cast<int64_t>(toUnits(lon)) - baseLon;
        if (dLat < 0 || dLat > 0xFFFF || dLon < 0 || dLon > 0xFFFF) {
            *error = "a point lies outside 65535 units north and east of the base point";
            return false;
        }
        toolAppendU16(out, static_cast<uint16_t>(dLat));
        toolAppendU16(out, static_cast<uint16_t>(dLon));
        return true;
    }
};

void setKey(CRc4& rc4, const std::string& key) {
    rc4.SetKey(reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size()));
}

}  // namespace

// The header stays readable; the records and their check byte are encrypted together. The check is
// the XOR of the plain records, so 01 02 04 gives 07, and the XOR over records and check is 0. The
// result is 11 bytes longer than the records.
std::vector<uint8_t> courseBuildContainer(const std::string& header, const std::vector<uint8_t>& records,
                                          const std::string& key) {
    std::vector<uint8_t> out;
    appendFixed(out, header, 10);
    std::vector<uint8_t> body = records;
    uint8_t sum = 0;
    for (uint8_t b : body) sum ^= b;
    body.push_back(sum);
    CRc4 rc4;
    setKey(rc4, key);
    rc4.Crypt(body.data(), body.data(), static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Lays out a club as plain bytes. `imageStart` is where the first picture will lie, counted from
// the start of the file. On failure `records` may hold a part of the club.
bool courseBuildClubRecords(const CourseDescClub& club, uint32_t imageStart, std::vector<uint8_t>* records,
                            std::string* error) {
    std::vector<uint8_t>& out = *records;
    out.clear();
    bool frame = false, hdcp = false, info = false, image = false;
    for (const CourseDescCourse& c : club.courses)
        for (const CourseDescHole& h : c.holes) {
            // The flags hold for the whole club: if one hole has a field, it is written for all
            // holes of the club, since the reader has no mark per hole.
            frame |= h.hasFrame;
            hdcp |= h.hasHdcp;
            info |= h.hasInfo;
            image |= h.hasImage;
        }
    uint8_t flags = (club.extra6 ? CRS_FLAG_EXTRA6 : 0) |
                    (club.hasActions || !club.actions.empty() ? CRS_FLAG_ACTION_POINTS : 0) |
                    (frame ? CRS_FLAG_FRAME : 0) | (hdcp ? CRS_FLAG_HDCP : 0) | (info ? CRS_FLAG_HOLE_INFO : 0) |
                    (image ? CRS_FLAG_IMAGE : 0);
    if (club.id < 0 || club.id > 0xFFFF) return *error = "the club id is not 0-65535", false;
    if (club.courses.size() > 255 || club.actions.size() > 255)
        return *error = "too many courses or action points for their count byte", false;
    out.push_back(flags);
    toolAppendU16(out, static_cast<uint16_t>(club.id));
    out.push_back(static_cast<uint8_t>(club.prefId));
    // The format's own limits are the reader's to check; the writer only
    // refuses what a length byte cannot say, so tests can write the rest.
    for (const std::string* t : {&club.name, &club.nameE, &club.nameI, &club.address})
        if (!checkText(*t, 255, "a club text", error)) return false;
    appendText(out, club.name);
    appendText(out, club.nameE);
    appendText(out, club.nameI);
    appendText(out, club.address);
    appendFixed(out, club.zip, 8);
    appendFixed(out, club.tel, 12);
    // Offsets are taken from the base as rounded and stored, so base plus offset gives a point's
    // own units exactly.
    OffsetWriter at{toUnits(club.baseLat), toUnits(club.baseLon), error};
    toolAppendU32(out, static_cast<uint32_t>(at.baseLat));
    toolAppendU32(out, static_cast<uint32_t>(at.baseLon));
    if (club.extra6) out.insert(out.end(), 6, 0);
    if (flags & CRS_FLAG_ACTION_POINTS) {
        out.push_back(static_cast<uint8_t>(club.actions.size()));
        for (const CourseDescAction& a : club.actions) {
            if (!at.put(out, a.lat, a.lon)) return false;
            // After the position the five values take 1, 1, 2, 1 and 2 bytes, which makes 11 bytes
            // per action point.
            out.push_back(static_cast<uint8_t>(a.values[0]));
            out.push_back(static_cast<uint8_t>(a.values[1]));
            toolAppendU16(out, a.values[2]);
            out.push_back(static_cast<uint8_t>(a.values[3]));
            toolAppendU16(out, a.values[4]);
        }
    }
    out.push_back(static_cast<uint8_t>(club.courses.size()));
    // Runs on over all courses and holes: from 500, pictures of 120 and 80 bytes get the offsets
    // 500 and 620. courseBuildClubFile must append them in this same order.
    uint32_t imageAt = imageStart;
    for (const CourseDescCourse& c : club.courses) {
        if (!checkText(c.name, 255, "a course name", error) || !checkText(c.nameE, 255, "a course name", error))
            return false;
        if (c.holes.size() > 255) return *error = "too many holes for their count byte", false;
        toolAppendU16(out, static_cast<uint16_t>(c.id));
        appendText(out, c.name);
        appendText(out, c.nameE);
        out.push_back(static_cast<uint8_t>(c.holeOffset));
        out.push_back(static_cast<uint8_t>(c.holes.size()));
        for (const CourseDescHole& h : c.holes) {
            if (frame) {
                for (int k = 0; k < 4; ++k) {
                    if (!h.hasFrame) {
                        // Four zero bytes, as wide as the two 16-bit offsets they replace, keep
                        // holes without a frame the same size.
                        toolAppendU32(out, 0);
                    } else if (!at.put(out, h.frame[k][0], h.frame[k][1])) {
                        return false;
                    }
                }
            }
            out.push_back(static_cast<uint8_t>(h.par));
            if (hdcp) out.push_back(static_cast<uint8_t>(h.hdcp));
            if (info) {
                if (!checkText(h.info, 255, "a hole text", error)) return false;
                appendText(out, h.info);
            }
            if (image) {
                uint32_t size = h.hasImage ? static_cast<uint32_t>(h.image.size()) : 0;
                // A hole without picture bytes gets offset 0 and size 0 and leaves imageAt where
                // it is.
                toolAppendU32(out, size ? imageAt : 0);
                toolAppendU32(out, size);
                out.push_back(static_cast<uint8_t>(h.imageType));
                imageAt += size;
            }
            if (h.points.size() > 255 || h.entrances.size() > 255)
                return *error = "too many points for their count byte", false;
            out.push_back(static_cast<uint8_t>(h.points.size()));
            for (const CourseDescPoint& p : h.points) {
                if (!at.put(out, p.lat, p.lon)) return false;
                out.push_back(static_cast<uint8_t>(p.type));
            }
            out.push_back(static_cast<uint8_t>(h.entrances.size()));
            for (const CourseDescEntrance& e : h.entrances) {
                if (!at.put(out, e.lat, e.lon)) return false;
                out.push_back(static_cast<uint8_t>(e.radius));
            }
        }
    }
    return true;
}

bool courseBuildClubFile(const CourseDescClub& club, std::vector<uint8_t>* file, std::string* error) {
    // The records' size does not depend on the image offsets in them, so a
    // first pass measures where the images start.
    std::vector<uint8_t> records;
    if (!courseBuildClubRecords(club, 0, &records, error)) return false;
    // Ten header bytes, the records and the check byte; the first picture follows directly.
    uint32_t used = static_cast<uint32_t>(10 + records.size() + 1);
    // Replaces the records of the first pass, now with the real picture offsets.
    if (!courseBuildClubRecords(club, used, &records, error)) return false;
    // The club id in decimal ends the key, so a file's key changes with its id.
    std::string key = crsKeyText(CRS_KEY_CLUB) + std::to_string(club.id);
    *file = courseBuildContainer(club.header, records, key);
    std::string imageKey = crsKeyText(CRS_KEY_IMAGE) + std::to_string(club.id);
    for (const CourseDescCourse& c : club.courses)
        for (const CourseDescHole& h : c.holes) {
            if (!h.hasImage || h.image.empty()) continue;
            // A new cipher for each picture starts the key stream afresh, so a picture can be
            // decrypted without the ones before it.
            CRc4 rc4;
            setKey(rc4, imageKey);
            std::vector<uint8_t> block(h.image.size());
            rc4.Crypt(block.data(), h.image.data(), static_cast<uint32_t>(block.size()));
            file->insert(file->end(), block.begin(), block.end());
        }
    // The last four bytes tell where the encrypted records end, a place the pictures would
    // otherwise hide.
    toolAppendU32(*file, used);
    return true;
}

// Builds the index in four parts: a 7-byte start, 20 bytes per club with its area, the name
// records, and the prefecture table. The offsets count from the start of the records, not of the
// file, so the 10 header bytes are not in them.
bool courseBuildIndexRecords(const CourseDescSet& set, std::vector<uint8_t>* records, std::string* error) {
    std::vector<uint8_t>& out = *records;
    out.clear();
    size_t n = set.clubs.size();
    if (n > 0xFFFF) return *error = "too many clubs", false;
    // Name records grouped by prefecture, in the order of the prefecture ids.
    std::map<int, std::vector<size_t>> byPref;
    for (size_t k = 0; k < n; ++k) byPref[set.clubs[k].prefId].push_back(k);
    if (byPref.size() > 47) return *error = "more than 47 prefectures", false;
    // 7 is one byte, a 32-bit offset and a 16-bit count; 20 is five 32-bit values. Three clubs put
    // the names at 67.
    uint32_t namesAt = static_cast<uint32_t>(7 + 20 * n);
    std::vector<uint8_t> names;
    std::vector<uint32_t> nameOffset(n);
    std::map<int, uint32_t> prefFirst;
    for (const auto& [pref, members] : byPref) {
        // The name records of a prefecture lie side by side, so this first offset and the count in
        // the table are enough to find them all.
        prefFirst[pref] = namesAt + static_cast<uint32_t>(names.size());
        for (size_t k : members) {
            const CourseDescClub& c = set.clubs[k];
            if (!checkText(c.nameI, 255, "a club name", error) || !checkText(c.kana, 255, "a club reading", error))
                return false;
            nameOffset[k] = namesAt + static_cast<uint32_t>(names.size());
            toolAppendU16(names, static_cast<uint16_t>(c.id));
            appendText(names, c.nameI);
            appendText(names, c.kana);
        }
    }
    std::vector<size_t> order(n);
    for (size_t k = 0; k < n; ++k) order[k] = k;
    // Area entries go from north to south by their northern edge. Comparing in stored units makes
    // edges that round alike equal, and the stable sort leaves those in the order of the set.
    // nameOffset ties an entry to its name record, which is sorted differently.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return toUnits(set.clubs[a].north) > toUnits(set.clubs[b].north); });
    out.push_back(0);
    // Points behind the names, at the prefecture table.
    toolAppendU32(out, namesAt + static_cast<uint32_t>(names.size()));
    toolAppendU16(out, static_cast<uint16_t>(n));
    for (size_t k : order) {
        const CourseDescClub& c = set.clubs[k];
        toolAppendU32(out, nameOffset[k]);
        for (double d : {c.north, c.east, c.south, c.west}) toolAppendU32(out, static_cast<uint32_t>(toUnits(d)));
    }
    out.insert(out.end(), names.begin(), names.end());
    out.push_back(static_cast<uint8_t>(byPref.size()));
    for (const auto& [pref, members] : byPref) {
        // The first club of the group supplies the name; the others' prefName is not looked at. A
        // group exists only once a club was put in it, so front() is valid.
        const std::string& name = set.clubs[members.front()].prefName;
        if (!checkText(name, 255, "a prefecture name", error)) return false;
        if (members.size() > 255) return *error = "more than 255 clubs in one prefecture", false;
        out.push_back(static_cast<uint8_t>(pref));
        appendText(out, name);
        out.insert(out.end(), 16, 0);
        out.push_back(static_cast<uint8_t>(members.size()));
        toolAppendU32(out, prefFirst[pref]);
    }
    return true;
}

bool courseBuildIndexFile(const CourseDescSet& set, std::vector<uint8_t>* file, std::string* error) {
    std::vector<uint8_t> records;
    if (!courseBuildIndexRecords(set, &records, error)) return false;
    std::string header = set.indexHeader.substr(0, 10);
    header.resize(10, '\0');
    // The key ends with the header text up to its first zero byte, or all ten bytes if there is
    // none. Another header therefore means another key, and the file must be built anew.
    std::string key = crsKeyText(CRS_KEY_INDEX) + header.substr(0, header.find('\0'));
    *file = courseBuildContainer(header, records, key);
    return true;
}

// The steps build on their order: the check byte is found through the true closing length, so it
// is changed before that length is overwritten, and the cut comes last because both need the
// file's end.
void courseDamageFile(std::vector<uint8_t>* file, const CourseDamage& damage, bool clubFile) {
    std::vector<uint8_t>& f = *file;
    if (damage.badCheck && f.size() > 10) {
        size_t used = f.size();
        // In a club file pictures follow the check byte, so its place is read from the last four
        // bytes, lowest byte first. In an index file it is simply the last byte.
        if (clubFile && f.size() >= 4)
            used = f[f.size() - 4] | (f[f.size() - 3] << 8) | (f[f.size() - 2] << 16) |
                   (static_cast<size_t>(f[f.size() - 1]) << 24);
        // XOR with a value other than 0 is sure to change the byte. The range test skips a length
        // that points into the header or past the file.
        if (used > 10 && used <= f.size()) f[used - 1] ^= 0x5A;
    }
    // A negative value leaves the length as it is.
    if (damage.usedLength >= 0 && clubFile && f.size() >= 4)
        toolPutU32(f, f.size() - 4, static_cast<uint32_t>(damage.usedLength));
    // Cutting more than the file holds leaves it empty.
    f.erase(f.end() - std::min<size_t>(damage.truncate, f.size()), f.end());
}

// Writes the index first, then the clubs in the order of the set, and stops at the first failure.
// Files already written stay in the folder, so after false the folder may hold an index naming
// clubs without a file.
bool courseWriteSet(const CourseDescSet& set, const std::string& hostFolder, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!courseBuildIndexFile(set, &bytes, error)) return false;
    if (!toolSaveFile(hostFolder + "/gcindex.sna", bytes)) return *error = "cannot write " + hostFolder, false;
    for (const CourseDescClub& c : set.clubs) {
        if (!courseBuildClubFile(c, &bytes, error)) {
            *error = "club " + std::to_string(c.id) + ": " + *error;
            return false;
        }
        std::string path = hostFolder + "/" + std::to_string(c.id) + ".sny";
        if (!toolSaveFile(path, bytes)) return *error = "cannot write " + path, false;
    }
    return true;
}
