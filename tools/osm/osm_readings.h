#pragma once
// Kana readings of map names in the form the search tables compare:
// half-width katakana with the full-width voiced katakana kept whole,
// digits and upper-case Latin letters. A name's own reading tag wins; a
// name without one is read by MeCab with the IPAdic dictionary, whose
// entries carry a katakana reading per word.

#include <memory>
#include <string>

// The default dictionary of Debian's mecab-ipadic-utf8.
constexpr const char* OSM_MECAB_DICTIONARY = "/var/lib/mecab/dic/ipadic-utf8";

// Text helpers the converter shares.
std::u16string osmUtf16(const std::string& utf8);
std::string osmUtf8(const std::u16string& text);

// Hiragana, katakana, full-width and half-width digits and letters of a
// reading tag into the search form; characters without one are left out.
std::u16string osmFoldReading(const std::u16string& kana);

class COsmReadings {
public:
    COsmReadings();
    ~COsmReadings();
    // Opens MeCab with the dictionary folder: false with a reason.
    bool Open(const std::string& dictionary, std::string* error);
    // The reading of a name; reading tags already folded take precedence
    // (pass an empty text for none). Parts MeCab cannot read (unknown
    // kanji) are left out, so the reading may come back short or empty.
    std::u16string Read(const std::string& name, const std::string& readingTag = std::string());

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
