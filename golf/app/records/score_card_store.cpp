/*
 * Keeps golf rounds as card files and guards both directions against damage. Reading fills one
 * buffer laid out as header, body and trailer, checks it step by step into a scratch record, and
 * replaces the record in memory only after the last check. Saving takes two calls: Open or
 * CreateForDate starts a temporary file, then Save packs the record into the same buffer, writes
 * it and puts the file in place. A non-empty m_temporary marks a save in progress, and Close, Read
 * or the destructor then throws that file away.
 */
#include "golf/app/records/score_card_store.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "golf/course/course_object.h"
#include "host/host_debug.h"

const char16_t* const theSaveFolder = u"\\Storage Card\\orvgolf\\save";
CScoreCardStore* theScoreCardStore = nullptr;

namespace {

constexpr int kRead = 1;

std::u16string folderOf(const std::u16string& path) {
    const size_t cut = path.find_last_of(u"\\/");
    return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

// Compares the last three characters only, in all lower or all upper case: "a.scc" and "a.SCC"
// pass, "a.Scc" does not. A temporary "a.scc.new" ends in "new" and so stays out of the list.
bool endsInScc(const char16_t* name) {
    const size_t n = std::char_traits<char16_t>::length(name);
    if (n < 3) return false;
    const std::u16string tail(name + n - 3);
    return tail == u"scc" || tail == u"SCC";
}

}  // namespace

CScoreCardStore::CScoreCardStore() : m_file(SCC_FILE_SIZE) { sccClearRecord(&m_record); }

CScoreCardStore::~CScoreCardStore() { Close(); }

int CScoreCardStore::List(const char16_t* folder) {
    const std::u16string pattern = std::u16string(folder) + u"\\*";
    HostFindData data;
    const HostFind find = hostFindFirst(pattern.c_str(), &data);
    if (find == HOST_INVALID_FIND) {
        // An empty folder is a search that found nothing: its list is empty,
        // not the one shown before.
        if (hostGetLastError() != HOST_ERROR_FILE_NOT_FOUND || Probe(folder) != 1) return 0;
        ClearList();
        return 1;
    }
    ClearList();
    // The first entry is already in data, so the body runs before the next one is fetched. The
    // size is tested before the fetch, so the search stops once the list holds SCC_MAX_LISTED
    // names.
    do {
        if (data.attributes & HOST_FILE_ATTRIBUTE_DIRECTORY || !endsInScc(data.name)) continue;
        m_names.emplace_back(data.name);
    } while (static_cast<int>(m_names.size()) < SCC_MAX_LISTED && hostFindNext(find, &data));
    hostFindClose(find);
    return 1;
}

char16_t* CScoreCardStore::GetName(int i) const {
    if (i < 0 || i >= GetCount()) return nullptr;
    const std::u16string& name = m_names[static_cast<size_t>(i)];
    auto* copy = new char16_t[name.size() + 1];
    std::memcpy(copy, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    return copy;
}

void CScoreCardStore::ClearList() { m_names.clear(); }

int CScoreCardStore::Delete(const char16_t* folder, const char16_t* name) {
    return CGolfFileHandle::Delete((std::u16string(folder) + u"\\" + name).c_str());
}

bool CScoreCardStore::FormPath(const std::u16string& folder, int year, int month, int day, const char* clubName) {
    char16_t* wide = nullptr;
    if (!clubName || !crsCp932ToWide(clubName, &wide)) return false;
    // The name comes from the course data: a separator in it must neither
    // lead out of the save folder nor make the path unusable.
    const std::u16string club = hostSafeName(wide);
    delete[] wide;
    char date[16];
    // Each part is cut to two digits, which keeps the date at six characters: 7 March 2009 gives
    // "090307", and the club "Oak" then gives "090307Oak.scc".
    std::snprintf(date, sizeof date, "%02d%02d%02d", year % 100, month % 100, day % 100);
    std::u16string path = folder + u"\\";
    for (const char* c = date; *c; ++c) path += static_cast<char16_t>(*c);
    path += club + u".scc";
    // The 10 stands for six date digits and the four characters of ".scc", so the club part may
    // have at most 245 characters. m_path changes only after this test, so a refusal keeps the
    // former path.
    if (path.size() >= SCC_MAX_PATH || club.size() + 10 >= SCC_MAX_NAME) return false;
    m_path = std::move(path);
    return true;
}

int CScoreCardStore::OpenForDate(const char16_t* folder, int year, int month, int day, const char* clubName) {
    const int kind = Probe(folder);
    if (kind != 1) return kind;
    if (!FormPath(folder, year, month, day, clubName)) return 0;
    return Read(m_path.c_str());
}

int CScoreCardStore::OpenByName(const char16_t* folder, const char16_t* name) {
    return Read((std::u16string(folder) + u"\\" + name).c_str());
}

int CScoreCardStore::CreateForDate(const char16_t* folder, int year, int month, int day, const char* clubName,
                                   int mode) {
    const std::u16string whole(folder);
    // Starts at 1 so that a leading separator is not taken for a level of its own. The path \a\b
    // is probed as \a and then as \a\b, because a folder can be made only inside a parent that
    // exists.
    for (size_t at = 1; at <= whole.size(); ++at) {
        if (at < whole.size() && whole[at] != u'\\' && whole[at] != u'/') continue;
        const std::u16string level = whole.substr(0, at);
        const int kind = Probe(level.c_str());
        if (kind == -1) return -1;
        if (kind == 0 && !hostCreateFolder(level.c_str())) return -1;
    }
    if (!FormPath(whole, year, month, day, clubName)) return -1;
    m_folder = whole;
    return Open(m_path.c_str(), mode);
}

int CScoreCardStore::Open(const char16_t* path, int mode) {
    if (mode == kRead) return Read(path);
    // An unfinished earlier save is dropped here, while m_temporary still names its file.
    Close();
    m_path = path;
    m_folder = folderOf(m_path);
    // The card keeps its place until the new one is whole.
    m_temporary = m_path + SCC_TEMP_SUFFIX;
    if (!CGolfFileHandle::Open(m_temporary.c_str(), false)) {
        m_temporary.clear();
        return 0;
    }
    if (Seek(0) != 0) {
        DropTemporary();
        return -1;
    }
    return 1;
}

int CScoreCardStore::Read(const char16_t* path) {
    if (!m_temporary.empty()) DropTemporary();
    std::fill(m_file.begin(), m_file.end(), 0);
    if (!CGolfFileHandle::Open(path, true)) return 0;
    m_path = path;
    // Stays -1 through the file checks; only Unpack can turn it to 0 or 1, and a later fault sets
    // it back to -1.
    int result = -1;
    auto read = std::make_unique<RoundRecord>();
    uint8_t* header = m_file.data();
    uint8_t* body = header + SCC_HEADER_SIZE;
    uint8_t* trailer = body + SCC_BODY_SIZE;
    // The end marker is tested before the body is read, so a file without it is refused early. The
    // CRC needs the body and is compared after unpacking, with its four bytes taken low byte
    // first: 78 56 34 12 gives 0x12345678.
    if (Seek(0) != 0 || !CGolfFileHandle::Read(header, SCC_HEADER_SIZE) || !sccHeaderValid(header)) {
        // result -1
    } else if (SeekFromEnd(-static_cast<int32_t>(SCC_TRAILER_SIZE)) == 0xFFFFFFFFu ||
               !CGolfFileHandle::Read(trailer, SCC_TRAILER_SIZE) ||
               std::memcmp(trailer + 4, "\xB4\xB4\xB4\xB4", 4) != 0) {
    } else if (Seek(SCC_HEADER_SIZE) != SCC_HEADER_SIZE || !CGolfFileHandle::Read(body, SCC_BODY_SIZE)) {
    } else if ((result = Unpack(read.get())) != 1) {
    } else if (SeekFromEnd(-static_cast<int32_t>(SCC_TRAILER_SIZE)) == 0xFFFFFFFFu ||
               !CGolfFileHandle::Read(trailer, 4) ||
               (trailer[0] | trailer[1] << 8 | trailer[2] << 16 | static_cast<uint32_t>(trailer[3]) << 24) !=
                   sccBodyCrc(body)) {
        result = -1;
    } else if (!sccRecordInRange(*read)) {
        // Screens index their tables with these fields.
        result = -1;
    }
    // A refused card leaves the round in memory as it was: a later save
    // must not write the damaged card's fields.
    if (result == 1) m_record = *read;
    // A card that fails keeps no handle: a later save of it must open it again.
    if (result != 1) CGolfFileHandle::Close();
    return result;
}

int CScoreCardStore::Unpack(RoundRecord* out) { return sccUnpackBody(m_file.data() + SCC_HEADER_SIZE, out) ? 1 : 0; }

int CScoreCardStore::WriteHeader() {
    sccPackHeader(m_file.data());
    return Write(m_folder.c_str(), m_file.data(), SCC_HEADER_SIZE);
}

int CScoreCardStore::WriteBody() {
    sccPackBody(m_record, m_file.data() + SCC_HEADER_SIZE);
    return Write(m_folder.c_str(), m_file.data() + SCC_HEADER_SIZE, SCC_BODY_SIZE + SCC_TRAILER_SIZE);
}

int CScoreCardStore::Save() {
    if (Seek(0) != 0) return 0;
    if (!WriteHeader() || !WriteBody()) {
        DropTemporary();
        return -1;
    }
    if (!m_temporary.empty()) {
        // Written and flushed: the new card takes the old one's place whole.
        CGolfFileHandle::Close();
        // The handle was closed through the base class because this class's own Close would see
        // m_temporary set and delete the file just written. Clearing m_temporary afterwards tells
        // a later Close that no save is pending.
        const bool placed = hostFileReplace(m_temporary.c_str(), m_path.c_str());
        if (!placed) CGolfFileHandle::Delete(m_temporary.c_str());
        m_temporary.clear();
        if (!placed) return -1;
    }
    return 1;
}

void CScoreCardStore::DropTemporary() {
    CGolfFileHandle::Close();
    if (!m_temporary.empty()) CGolfFileHandle::Delete(m_temporary.c_str());
    m_temporary.clear();
}

int CScoreCardStore::Close() {
    if (!m_temporary.empty()) {
        DropTemporary();
        return 1;
    }
    return CGolfFileHandle::Close();
}
