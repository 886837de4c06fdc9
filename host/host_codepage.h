#pragma once
// Code page 932, the text of the golf course data and golf file names, to
// UTF-16 and back through the system's converter. Whole strings only: a
// trail byte such as 0x5C inside a double-byte character is never a
// separator, so callers convert before they look for one.

#include <cstddef>
#include <string>

// False (last error "invalid parameter") for bytes that are not valid code
// page 932, or for text that has no code page 932 form.
bool hostCp932ToUtf16(const char* bytes, size_t length, std::u16string* out);
bool hostUtf16ToCp932(const char16_t* text, size_t length, std::string* out);
