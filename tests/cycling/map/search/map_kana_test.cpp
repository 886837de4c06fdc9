/*
 * Pins the kana rules of name search: folding a typed key to the form that is searched,
 * substituting single characters, and cycling a character through its small and voiced variants.
 */
#include <string>

#include "cycling/map/search/map_kana.h"
#include "tests/support/test_support.h"

namespace {

std::u16string fold(const std::u16string& key) {
    char16_t out[256];
    uint8_t n = 0;
    EXPECT_EQ(mapFoldSearchKey(key.data(), static_cast<int32_t>(key.size()), out, &n), 1);
    return std::u16string(out, n);
}

TEST(Kana, FoldingTable) {
    struct Row {
        std::u16string key, folded;
    } rows[] = {
        {u"ひらがな", u"ﾋﾗガﾅ"},
        {u"ヒラガナ", u"ﾋﾗガﾅ"},
        {u"ラーメン", u"ﾗﾗﾒﾝ"},
        {u"ーあ", u"ｱ"},             // a leading mark is dropped
        {u"AB-1", u"AB1"},           // a mark after a letter is dropped
        {u"ゐ", u"\uFFFF"},          // no indexed form
        {u"きっぷ", u"ｷｯプ"},
        {u"ゕゖゎ", u"ｶｹﾜ"},
        {u"をん", u"ｦﾝ"},
        {u"ヴぁ", u"ヴｧ"},
    };
    for (const Row& r : rows) EXPECT_EQ(fold(r.key), r.folded);
    char16_t out[256];
    // 7 is a marker: a zero length returns 0 and must leave the count as it was.
    uint8_t n = 7;
    EXPECT_EQ(mapFoldSearchKey(u"あ", 0, out, &n), 0);
    EXPECT_EQ(n, 7) << "nothing written for an empty key";
    EXPECT_EQ(mapFoldSearchKey(u"あ", -3, out, &n), 0);
}

TEST(Kana, ALongKeyIsCutAtTheByteCount) {
    std::u16string key(300, u'あ');
    // The length comes back in a uint8_t, so 300 characters become 255 and the call still reports
    // success.
    EXPECT_EQ(fold(key).size(), 255u);
}

TEST(Kana, SubstitutionCoversBothScripts) {
    int mapped = 0;
    for (char16_t c = 0x3041; c <= 0x3096; ++c) {
        // Katakana lie 0x60 above hiragana in Unicode. Of the 86 code points tried, 58 have a
        // substitute and 28 give 0xFFFF.
        char16_t h = mapKanaSubstitute(c), k = mapKanaSubstitute(static_cast<char16_t>(c + 0x60));
        EXPECT_EQ(h, k) << "hiragana and katakana agree";
        if (h != 0xFFFF) ++mapped;
    }
    EXPECT_EQ(mapped, 58);
    EXPECT_EQ(mapKanaSubstitute(u'ヰ'), 0xFFFF);
    EXPECT_EQ(mapIsPlainKana(u'パ'), 1);
    EXPECT_EQ(mapIsPlainKana(u'ぱ'), 0);
}

TEST(Kana, VariantCycles) {
    struct Row {
        char16_t from, to;
    } rows[] = {
        {u'は', u'ば'}, {u'ば', u'ぱ'}, {u'ぱ', u'は'}, {u'う', u'ぅ'}, {u'ぅ', u'う'}, {u'ゔ', u'う'},
        {u'つ', u'っ'}, {u'っ', u'づ'}, {u'づ', u'つ'}, {u'か', u'が'}, {u'が', u'か'}, {u'わ', u'ゎ'},
        {u'ア', 0},     {u'ん', 0},     {u'a', 0},
    };
    // ゔ leads to う, but the cycle う, ぅ does not return to it. 0 means the character has no
    // variant.
    for (const Row& r : rows) EXPECT_EQ(mapNextKanaVariant(r.from), r.to) << static_cast<int>(r.from);
}

}  // namespace
