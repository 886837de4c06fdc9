#pragma once
// Small key/value text files (".inf"): one key and its values per line.
// Separators are space, ';', tab, CR, LF and NUL; a line whose first token
// starts with '#' is a comment; a line with a key but no value is dropped;
// '/' reads as '\', so paths may be written with either.

#include <cstdint>

struct KeyValueEntry {
    char* key;           // inside the file's text, NUL-terminated
    int32_t valueCount;  // value tokens after the key on its line
    char* lineEnd;       // one past the line's last character: values lie before it
};

struct KeyValueFile {
    int32_t count;
    KeyValueEntry* entries;
    char* text;  // the whole file, separators turned into NUL, one NUL more at the end
    int32_t capacity;
    int32_t length;
};

// Reads and parses a file by its UTF-8 device path. Null when it cannot be
// opened (reported with the path), is empty, or memory runs out.
KeyValueFile* storeLoadKeyValueFile(const char* path);
void storeFreeKeyValueFile(KeyValueFile* file);
// The first entry whose key equals the text exactly (case-sensitive), or null.
KeyValueEntry* storeFindKey(KeyValueFile* file, const char* key);
// The next value of the entry's line, or null when the line has no more;
// the cursor (null, or pointing at null = before the first value) moves past it.
char* storeNextValue(KeyValueEntry* entry, char** cursor);
// Parses one line at text in place, looking at no more than remaining
// characters; fills the entry (key null for a blank or comment line) and
// returns the characters consumed, at least 1 while any remain.
int32_t storeParseKeyValueLine(char* text, int32_t remaining, KeyValueEntry* entry);
