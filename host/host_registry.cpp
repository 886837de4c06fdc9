/*
 * Keeps keys and typed values in a text file that programs can share, and serves the open, create,
 * query, set, close and flush calls on them. A call turns its handle into a path; those that touch
 * the data then take the file's lock, reload if the file has changed, and write the whole file
 * back after a change. Handles live in this process only, under a mutex of their own that is not
 * held together with the file's lock. Names match without regard to ASCII case, and each of these
 * calls ends in the call log with its error number.
 */
#include "host/host_registry.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "host/host_call_log.h"
#include "host/host_debug.h"
#include "host/host_device_internal.h"
#include "host/host_text_file.h"

namespace {

struct RegValue {
    std::string name;  // UTF-8; "" is the default value
    uint32_t type = HOST_REG_BINARY;
    std::vector<uint8_t> data;
};

// Holds only what the file lists. A parent key may exist without a record of its own, so a missing
// record does not mean a missing key; see Registry::Exists.
struct RegKeyRecord {
    std::string path;  // "HKEY_CURRENT_USER\ControlPanel\Alarm"
    std::vector<RegValue> values;
};

struct RootName {
    HostRegKey key;
    const char* name;
    const char* shortName;
};
const RootName kRoots[] = {
    {HOST_HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},
    {HOST_HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
    {HOST_HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"},
    {HOST_HKEY_USERS, "HKEY_USERS", "HKU"},
};

// The factory registry of a fresh device root. The description is what the
// programs' version notices show on one line of the 240-pixel display.
const char kFactoryRegistry[] =
    "[HKEY_CURRENT_USER\\ControlPanel\\Alarm]\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Ident]\n"
    "\"Desc\"=\"TQ880 host\"\n";

// Each line starts with '#', so Parse skips it when the file is read back.
const char kHeader[] =
    "# The registry of the simulated device; see docs/devices.md.\n"
    "# [ROOT\\key\\path], then \"name\"=dword:0000002a | \"text\" | hex:01,02 | hex(7):...; @ is the default value.\n";

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Folds ASCII letters only; the bytes of other UTF-8 characters must be equal, so an accented
// capital differs from its small letter.
bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// "a\\b\\" -> "a\b": empty elements dropped; false for a path with a '.'
// or '..' element or control characters.
bool normalisePath(const std::string& in, std::string* out) {
    std::string result, element;
    auto flush = [&]() {
        if (element.empty()) return true;
        if (element == "." || element == "..") return false;
        if (!result.empty()) result += '\\';
        result += element;
        element.clear();
        return true;
    };
    for (char c : in) {
        if (static_cast<unsigned char>(c) < 0x20) return false;
        // Both slashes separate, so "a/b" and "a\b" name the same key.
        if (c == '\\' || c == '/') {
            if (!flush()) return false;
        } else {
            element += c;
        }
    }
    // The last element has no separator after it and is still waiting here. *out is written only
    // when the whole path has passed.
    if (!flush()) return false;
    *out = result;
    return true;
}

const RootName* rootOf(HostRegKey key) {
    for (const RootName& r : kRoots)
        if (r.key == key) return &r;
    return nullptr;
}

// Gives the bytes a REG_SZ value holds: UTF-16, low byte first, with a closing zero unit. "A"
// becomes 41 00 00 00. Text that is not valid UTF-8 becomes a single "?".
std::vector<uint8_t> utf16Bytes(const std::string& text) {
    std::u16string u;
    if (!hostUtf8ToUtf16(text, u)) u.assign(1, u'?');
    std::vector<uint8_t> bytes;
    for (char16_t c : u) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The text of REG_SZ data that the quoted form gives back exactly.
bool quotedText(const std::vector<uint8_t>& data, std::string* text) {
    // Needs at least the closing zero unit and whole 16-bit units. Data that fails here is written
    // as hex by formatValue, so nothing is lost.
    if (data.size() < 2 || data.size() % 2) return false;
    std::u16string u;
    for (size_t i = 0; i + 2 < data.size(); i += 2) {
        char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        // A zero inside the text would cut it short when read back, and a line break would split
        // the line in the file.
        if (!c || c < 0x20) return false;
        u += c;
    }
    if (data[data.size() - 2] || data[data.size() - 1]) return false;
    return hostUtf16ToUtf8(u.c_str(), *text);
}

// Reads "01,02" as the bytes 1 and 2. Empty text is an empty value, but an empty item is an error,
// so "01," is refused. On failure *out may already hold the first bytes.
bool parseHexList(const std::string& s, std::vector<uint8_t>* out) {
    out->clear();
    std::string v = hostTrim(s);
    if (v.empty()) return true;
    size_t pos = 0;
    // Bounded by the text: every pass consumes at least one byte pair.
    while (pos <= v.size()) {
        size_t comma = v.find(',', pos);
        std::string item = hostTrim(v.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (item.size() != 2 || !isxdigit(static_cast<unsigned char>(item[0])) ||
            !isxdigit(static_cast<unsigned char>(item[1])))
            return false;
        out->push_back(static_cast<uint8_t>(std::stoul(item, nullptr, 16)));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return true;
}

// A quoted string starting at s[pos] ('"'); its end is stored in *end.
bool parseQuoted(const std::string& s, size_t pos, std::string* text, size_t* end) {
    if (pos >= s.size() || s[pos] != '"') return false;
    text->clear();
    for (size_t i = pos + 1; i < s.size(); ++i) {
        // A backslash makes the next character literal, whatever it is: \" gives a quote, and \n
        // gives the letter n, not a line break.
        if (s[i] == '\\' && i + 1 < s.size()) {
            *text += s[++i];
        } else if (s[i] == '"') {
            *end = i + 1;
            return true;
        } else {
            *text += s[i];
        }
    }
    return false;
}

// The reverse of parseQuoted: only quotes and backslashes need a backslash before them.
std::string quote(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

// The line must not be empty, as its first character is read unchecked; Parse skips empty lines.
// On failure the value may be partly filled and must be dropped.
bool parseValue(const std::string& line, RegValue* value) {
    size_t end = 0;
    if (line[0] == '@') {
        value->name.clear();
        end = 1;
    } else if (!parseQuoted(line, 0, &value->name, &end)) {
        return false;
    }
    std::string rest = hostTrim(line.substr(end));
    if (rest.empty() || rest[0] != '=') return false;
    rest = hostTrim(rest.substr(1));
    if (rest.compare(0, 6, "dword:") == 0) {
        std::string digits = hostTrim(rest.substr(6));
        // Up to eight digits fit 32 bits, and shorter numbers are allowed: "dword:2a" is stored as
        // 2a 00 00 00.
        if (digits.empty() || digits.size() > 8) return false;
        for (char c : digits)
            if (!isxdigit(static_cast<unsigned char>(c))) return false;
        uint32_t v = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
        value->type = HOST_REG_DWORD;
        value->data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                       static_cast<uint8_t>(v >> 24)};
        return true;
    }
    if (rest.compare(0, 4, "hex:") == 0) {
        value->type = HOST_REG_BINARY;
        return parseHexList(rest.substr(4), &value->data);
    }
    if (rest.compare(0, 4, "hex(") == 0) {
        size_t close = rest.find("):");
        // The digits start at position 4, so these bounds allow one to eight of them, which keeps
        // the type within 32 bits. "hex(7):" has its ")" at 5.
        if (close == std::string::npos || close < 5 || close > 12) return false;
        std::string t = rest.substr(4, close - 4);
        for (char c : t)
            if (!isxdigit(static_cast<unsigned char>(c))) return false;
        value->type = static_cast<uint32_t>(std::stoul(t, nullptr, 16));
        return parseHexList(rest.substr(close + 2), &value->data);
    }
    std::string text;
    // Nothing but blanks may follow the closing quote, so a damaged line is refused and not half
    // read.
    if (!parseQuoted(rest, 0, &text, &end) || !hostTrim(rest.substr(end)).empty()) return false;
    value->type = HOST_REG_SZ;
    value->data = utf16Bytes(text);
    return true;
}

// Writes the most readable form that parseValue turns back into the same type and bytes. A DWORD
// that is not four bytes long, or a string that quotedText refuses, falls through to the hex form
// with its type number.
std::string formatValue(const RegValue& v) {
    std::string s = v.name.empty() ? "@" : quote(v.name);
    s += '=';
    char b[16];
    std::string text;
    if (v.type == HOST_REG_DWORD && v.data.size() == 4) {
        // The top byte is cast before its shift so that a value of 0x80 or more does not run into
        // the sign bit of an int.
        uint32_t n = v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<uint32_t>(v.data[3]) << 24;
        std::snprintf(b, sizeof b, "dword:%08x", n);
        return s + b;
    }
    if (v.type == HOST_REG_SZ && quotedText(v.data, &text)) return s + quote(text);
    if (v.type == HOST_REG_BINARY) {
        s += "hex:";
    } else {
        std::snprintf(b, sizeof b, "hex(%x):", v.type);
        s += b;
    }
    for (size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(b, sizeof b, i ? ",%02x" : "%02x", v.data[i]);
        s += b;
    }
    return s;
}

// "HKCU\a\b" or "HKEY_CURRENT_USER\a\b" -> the canonical full path.
bool canonicalKeyPath(const std::string& text, std::string* path) {
    std::string normal;
    if (!normalisePath(text, &normal)) return false;
    std::string first = normal.substr(0, normal.find('\\'));
    for (const RootName& r : kRoots) {
        if (sameText(first, r.name) || sameText(first, r.shortName)) {
            *path = r.name + normal.substr(first.size());
            return true;
        }
    }
    return false;
}

// The records and the handles are guarded separately: the keys by the file's lock, the handles by
// handleMutex. A handle stores a path and not a pointer, because a reload rebuilds the records.
struct Registry {
    CHostTextFile file{"hardware/registry.txt"};
    std::vector<RegKeyRecord> keys;  // guarded by the file's lock
    std::mutex handleMutex;
    std::map<HostRegKey, std::string> handles;
    HostRegKey nextHandle = 1;

    // Replaces all records with those in the text. Comment lines are not kept, so the next commit
    // writes the file back without them. A bad line is reported and skipped, and the rest still
    // loads.
    void Parse(const std::string& text) {
        keys.clear();
        RegKeyRecord* current = nullptr;
        std::vector<std::string> lines = hostTextLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (line.empty() || line[0] == '#' || line[0] == ';') continue;
            std::string where = "registry.txt line " + std::to_string(i + 1) + ": ";
            if (line[0] == '[') {
                std::string path;
                // Cleared before the check, so that the values below a bad heading are dropped and
                // do not land in the key before it.
                current = nullptr;
                if (line.back() != ']' || !canonicalKeyPath(line.substr(1, line.size() - 2), &path)) {
                    hostDebugOutputUtf8(where + "not a key of a known root; its values are ignored\r\n");
                    continue;
                }
                // A key listed twice is merged into its first record; if both parts hold the same
                // value name, the later one wins.
                current = Find(path);
                if (!current) {
                    keys.push_back({path, {}});
                    // The pointer holds only until the next push_back, which may move the records;
                    // it is set anew right after each one.
                    current = &keys.back();
                }
                continue;
            }
            RegValue value;
            if (!current || !parseValue(line, &value)) {
                hostDebugOutputUtf8(where + "not a value line; ignored\r\n");
                continue;
            }
            Put(current, std::move(value));
        }
    }

    std::string Format() const {
        std::string s = kHeader;
        for (const RegKeyRecord& k : keys) {
            s += "\n[" + k.path + "]\n";
            for (const RegValue& v : k.values) s += formatValue(v) + "\n";
        }
        return s;
    }

    RegKeyRecord* Find(const std::string& path) {
        for (RegKeyRecord& k : keys)
            if (sameText(k.path, path)) return &k;
        return nullptr;
    }

    // A key exists when it is listed, when a listed key lies below it, or
    // when it is a root.
    bool Exists(const std::string& path) {
        // Paths here begin with a root's full name, so one without a backslash is the root itself.
        if (path.find('\\') == std::string::npos) return true;
        for (const RegKeyRecord& k : keys)
            if (k.path.size() >= path.size() && sameText(k.path.substr(0, path.size()), path) &&
                (k.path.size() == path.size() || k.path[path.size()] == '\\'))
                return true;
        return false;
    }

    // Replaces a value of the same name in place, so its position in the file stays; the name
    // takes the newer spelling.
    static void Put(RegKeyRecord* key, RegValue value) {
        for (RegValue& v : key->values) {
            if (sameText(v.name, value.name)) {
                v = std::move(value);
                return;
            }
        }
        key->values.push_back(std::move(value));
    }

    // Call it with the file's lock held, before using the keys. A file that reads is parsed; one
    // that is there but cannot be read leaves the registry empty; only a missing one is made anew
    // from the factory text.
    void RefreshLocked() {
        if (!file.Changed()) return;
        std::string text;
        if (file.Read(&text)) {
            Parse(text);
            return;
        }
        // Tells an unreadable file from a missing one, so that the factory text is not written
        // over a file that exists.
        struct stat st;
        if (stat(file.HostPath().c_str(), &st) == 0) {
            hostDebugOutputUtf8("registry.txt cannot be read; the registry is empty\r\n");
            keys.clear();
            return;
        }
        Parse(kFactoryRegistry);
        if (!file.Write(Format())) hostDebugOutputUtf8("registry.txt cannot be written\r\n");
    }

    // Needs the file's lock and a RefreshLocked under that same lock, since it writes all records
    // and would otherwise undo what another program has changed. If writing fails, the change
    // stays in memory and the caller still sees success.
    void CommitLocked() {
        if (!file.Write(Format())) hostDebugOutputUtf8("registry.txt cannot be written; the change holds for this program only\r\n");
    }

    // The path of a root or open key; false for an unknown handle.
    bool PathOf(HostRegKey key, std::string* path) {
        if (const RootName* r = rootOf(key)) {
            *path = r->name;
            return true;
        }
        std::lock_guard<std::mutex> lock(handleMutex);
        auto it = handles.find(key);
        if (it == handles.end()) return false;
        *path = it->second;
        return true;
    }

    // Numbers run from 1 to 0x7FFFFFFF and then start at 1 again, passing over those still open,
    // so 0 is never given out. Opening one key twice gives two handles, each closed by itself.
    HostRegKey NewHandle(const std::string& path) {
        std::lock_guard<std::mutex> lock(handleMutex);
        while (handles.count(nextHandle)) nextHandle = nextHandle >= 0x7FFFFFFFu ? 1 : nextHandle + 1;
        HostRegKey h = nextHandle;
        nextHandle = nextHandle >= 0x7FFFFFFFu ? 1 : nextHandle + 1;
        handles[h] = path;
        return h;
    }
};

Registry& registry() {
    // Never deleted, so calls made from static destructors or late threads still find it.
    static Registry* r = new Registry;  // lives to the very end of the process
    return *r;
}

std::string utf8(const char16_t* text) {
    std::string s;
    // Text that cannot be converted becomes U+FFFD, so that the call can still be logged.
    if (text && !hostUtf16ToUtf8(text, s)) s = "\xEF\xBF\xBD";
    return s;
}

// Completes the log entry and hands the error back, so that callers end with one statement.
uint32_t logged(HostCall call, uint32_t error) {
    call.kind = HOST_CALL_REGISTRY;
    call.ok = error == HOST_ERROR_SUCCESS;
    call.arg = error;
    hostCallLogAdd(std::move(call));
    return error;
}

// The full path of parent + subKey, or an error number.
uint32_t childPath(Registry& reg, HostRegKey parent, const char16_t* subKey, std::string* path) {
    std::string base;
    // The handle is checked first, so a bad handle together with a bad path gives
    // HOST_ERROR_INVALID_HANDLE. A null or empty subKey means the parent itself.
    if (!reg.PathOf(parent, &base)) return HOST_ERROR_INVALID_HANDLE;
    std::string sub, normal;
    if (subKey && !hostUtf16ToUtf8(subKey, sub)) return HOST_ERROR_INVALID_PARAMETER;
    if (!normalisePath(sub, &normal)) return HOST_ERROR_INVALID_PARAMETER;
    *path = normal.empty() ? base : base + "\\" + normal;
    return HOST_ERROR_SUCCESS;
}

uint32_t openOrCreate(HostRegKey parent, const char16_t* subKey, uint32_t access, HostRegKey* key, bool create) {
    Registry& reg = registry();
    HostCall call;
    call.operation = create ? "create" : "open";
    call.code = access;
    std::string path;
    uint32_t error = childPath(reg, parent, subKey, &path);
    // Without a full path, the log shows the subkey as the caller gave it.
    call.target = error ? utf8(subKey) : path;
    // Checked before the file is touched, so a create call without a place for its handle makes no
    // key.
    if (!error && !key) error = HOST_ERROR_INVALID_PARAMETER;
    if (!error) {
        CHostTextFileLock lock(reg.file);
        reg.RefreshLocked();
        if (!reg.Exists(path)) {
            if (!create) {
                error = HOST_ERROR_FILE_NOT_FOUND;
            } else {
                // Only the full path is listed: creating "a\b\c" adds one record, and "a" and
                // "a\b" exist through it.
                reg.keys.push_back({path, {}});
                reg.CommitLocked();
            }
        }
    }
    // Done after the file's lock has been released, which keeps the two locks from nesting.
    if (!error) *key = reg.NewHandle(path);
    return logged(std::move(call), error);
}

}  // namespace

uint32_t hostRegOpenKey(HostRegKey parent, const char16_t* subKey, uint32_t access, HostRegKey* key) {
    return openOrCreate(parent, subKey, access, key, false);
}

uint32_t hostRegCreateKey(HostRegKey parent, const char16_t* subKey, HostRegKey* key) {
    return openOrCreate(parent, subKey, HOST_KEY_ALL_ACCESS, key, true);
}

// With null data the call only reports the type and size, so a caller can ask for the size, make a
// buffer and call again. A null name means the default value.
uint32_t hostRegQueryValue(HostRegKey key, const char16_t* name, uint32_t* type, void* data, uint32_t* size) {
    Registry& reg = registry();
    HostCall call;
    call.operation = "query";
    call.value = utf8(name);
    uint32_t error = reg.PathOf(key, &call.target) ? HOST_ERROR_SUCCESS : HOST_ERROR_INVALID_HANDLE;
    if (!error && data && !size) error = HOST_ERROR_INVALID_PARAMETER;
    if (!error) {
        CHostTextFileLock lock(reg.file);
        reg.RefreshLocked();
        // Null when the key exists only through its subkeys or has been removed from the file; the
        // value then counts as not found.
        RegKeyRecord* rec = reg.Find(call.target);
        const RegValue* found = nullptr;
        if (rec)
            for (const RegValue& v : rec->values)
                if (sameText(v.name, call.value)) found = &v;
        if (!found) {
            error = HOST_ERROR_FILE_NOT_FOUND;
        } else {
            uint32_t n = static_cast<uint32_t>(found->data.size());
            call.code = found->type;
            if (type) *type = found->type;
            // Nothing is copied in part: a 2-byte buffer for a 4-byte value gives
            // HOST_ERROR_MORE_DATA, with *size set to 4 and the type filled in.
            if (data && *size < n) {
                error = HOST_ERROR_MORE_DATA;
            } else if (data) {
                // An empty value has no bytes to copy (and may have no storage).
                if (n > 0) std::memcpy(data, found->data.data(), n);
                call.reply = found->data;
            }
            if (size) *size = n;
        }
    }
    return logged(std::move(call), error);
}

uint32_t hostRegSetValue(HostRegKey key, const char16_t* name, uint32_t type, const void* data, uint32_t size) {
    Registry& reg = registry();
    HostCall call;
    call.operation = "set";
    call.value = utf8(name);
    call.code = type;
    // Copied before the checks, so that a refused call is logged with its data too.
    if (data && size) call.input.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    uint32_t error = reg.PathOf(key, &call.target) ? HOST_ERROR_SUCCESS : HOST_ERROR_INVALID_HANDLE;
    // Null data is accepted only with size 0, which stores an empty value; a DWORD must be exactly
    // four bytes.
    if (!error && ((!data && size) || (type == HOST_REG_DWORD && size != 4))) error = HOST_ERROR_INVALID_PARAMETER;
    if (!error) {
        CHostTextFileLock lock(reg.file);
        reg.RefreshLocked();
        // A key removed from the file since it was opened is not made again.
        if (!reg.Exists(call.target)) {
            error = HOST_ERROR_FILE_NOT_FOUND;
        } else {
            RegKeyRecord* rec = reg.Find(call.target);
            // A root, or a key known only through its subkeys, gets its own record with its first
            // value.
            if (!rec) {
                reg.keys.push_back({call.target, {}});
                rec = &reg.keys.back();
            }
            Registry::Put(rec, {call.value, type, call.input});
            reg.CommitLocked();
        }
    }
    return logged(std::move(call), error);
}

uint32_t hostRegCloseKey(HostRegKey key) {
    Registry& reg = registry();
    HostCall call;
    call.operation = "close";
    uint32_t error = HOST_ERROR_INVALID_HANDLE;
    // Roots are not in the handle map: closing one succeeds and changes nothing, so it can be used
    // again.
    if (const RootName* r = rootOf(key)) {
        call.target = r->name;
        error = HOST_ERROR_SUCCESS;
    } else {
        std::lock_guard<std::mutex> lock(reg.handleMutex);
        auto it = reg.handles.find(key);
        if (it != reg.handles.end()) {
            call.target = it->second;
            reg.handles.erase(it);
            error = HOST_ERROR_SUCCESS;
        }
    }
    return logged(std::move(call), error);
}

// Only checks the handle and logs the call, because each change is written to the file when it is
// made.
uint32_t hostRegFlushKey(HostRegKey key) {
    Registry& reg = registry();
    HostCall call;
    call.operation = "flush";
    uint32_t error = reg.PathOf(key, &call.target) ? HOST_ERROR_SUCCESS : HOST_ERROR_INVALID_HANDLE;
    return logged(std::move(call), error);
}

std::string hostRegistryPath() { return registry().file.HostPath(); }
