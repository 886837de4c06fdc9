// The gallery's reading of walks, its judgement of frames and its page.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_png.h"
#include "tests/support/test_support.h"
#include "tools/gallery/gallery.h"

namespace {

// Walk text, made-up RGB565 frames and saved PNG files go in, and the shots, faults and page that
// come back are checked. Reading a walk yields shots in order; the folder check judges the saved
// frame of each shot against the one before it, and its results feed the page. Frames come from
// one helper whose colour argument makes two screens differ. An empty fault means a good frame,
// and other faults are recognised by a word they contain.
constexpr int kW = 240, kH = 400;

// A white screen with a title bar and a block of "words": plainly not blank.
std::vector<uint16_t> screen(uint16_t words = 0x0000) {
    // Of the 96000 pixels the bar covers 9600 and the block 180 x 20 = 3600, so two screens with
    // different word colours differ in under 4 percent of their pixels and must still count as
    // different frames.
    std::vector<uint16_t> px(static_cast<size_t>(kW) * kH, 0xFFFF);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < kW; ++x) px[static_cast<size_t>(y) * kW + x] = 0x1234;
    for (int y = 100; y < 120; ++y)
        for (int x = 20; x < 200; ++x) px[static_cast<size_t>(y) * kW + x] = words;
    return px;
}

TEST(Gallery, ReadsEveryShotWithItsCaptionAndLine) {
    const std::string walk =
        "# a comment naming shot x.png is no shot\n"
        "wait 100\n"
        "shot a.png            # First screen: with # inside\n"
        "tap 10 10\n"
        "  shot sub/b.png\n"
        "shot\n";  // no file: the program refuses it, so it is no shot either
    // Line numbers start at 1 and include lines without a shot, hence 3 and 5. Leading spaces do
    // not hide a command, and the caption runs from the first # to the end of the line, so a later
    // # stays in it.
    std::vector<GalleryShot> shots = galleryReadWalk("trevano_s", walk);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].program, "trevano_s");
    EXPECT_EQ(shots[0].file, "a.png");
    EXPECT_EQ(shots[0].caption, "First screen: with # inside");
    EXPECT_EQ(shots[0].line, 3);
    EXPECT_EQ(shots[1].file, "sub/b.png");
    EXPECT_EQ(shots[1].caption, "");
    EXPECT_EQ(shots[1].line, 5);
}

TEST(Gallery, JudgesSizeBlanknessAndAnUnchangedFrame) {
    const std::vector<uint16_t> fine = screen();
    std::vector<uint16_t> blank(static_cast<size_t>(kW) * kH, 0);
    std::vector<uint16_t> nearlyBlank = blank;
    // Fifty white pixels, 97 apart, are about 0.05 percent of the frame, so blankness has to
    // tolerate a few strays.
    for (int i = 0; i < 50; ++i) nearlyBlank[static_cast<size_t>(i) * 97] = 0xFFFF;
    const std::vector<uint16_t> other = screen(0xF800);
    struct Case {
        const char* what;
        const std::vector<uint16_t>* pixels;
        int w, h;
        const std::vector<uint16_t>* previous;
        const char* fault;  // a word of the fault, or empty when fine
    } cases[] = {
        {"a screen", &fine, kW, kH, nullptr, ""},
        {"a screen after another", &fine, kW, kH, &other, ""},
        {"the test window's size", &fine, kW, 320, nullptr, "240 x 400"},
        {"one colour", &blank, kW, kH, nullptr, "blank"},
        {"one colour with stray pixels", &nearlyBlank, kW, kH, nullptr, "blank"},
        {"the frame before again", &fine, kW, kH, &fine, "same"},
    };
    for (const Case& c : cases) {
        const std::string fault = galleryJudgeFrame(*c.pixels, c.w, c.h, c.previous);
        // An empty word would be found in any fault text, so the good cases need an exact
        // comparison instead of a search.
        if (*c.fault == 0)
            EXPECT_EQ(fault, "") << c.what;
        else
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
    }
}

TEST(Gallery, ChecksTheSavedFilesInWalkOrderAndWritesThePage) {
    const std::string folder = makeTempDir("gallery");
    const std::vector<uint16_t> a = screen(), b = screen(0x07E0);
    ASSERT_TRUE(hostWritePngRgb565(folder + "/a.png", a.data(), kW, kH, kW));
    ASSERT_TRUE(hostWritePngRgb565(folder + "/b.png", b.data(), kW, kH, kW));
    // This file repeats the pixels of b.png, so the shot after b.png must be reported as the same
    // frame.
    ASSERT_TRUE(hostWritePngRgb565(folder + "/c.png", b.data(), kW, kH, kW));
    std::vector<GalleryShot> shots = galleryReadWalk("trevano_s", "shot a.png # Map <one> & two\nshot missing.png\n");
    // A program's first frame is not compared with the last of the one before.
    for (const GalleryShot& s : galleryReadWalk("brisqual", "shot b.png\nshot c.png\n")) shots.push_back(s);
    // The order becomes a, missing, a, b, c: the second a.png follows the missing file and still
    // belongs to the first program.
    shots.insert(shots.begin() + 2, galleryReadWalk("trevano_s", "shot a.png\n")[0]);
    std::vector<GalleryResult> results = galleryCheck(folder, shots);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0].fault, "");
    EXPECT_NE(results[1].fault.find("not saved"), std::string::npos);
    EXPECT_EQ(results[2].fault, "") << "a missing frame leaves nothing to compare with";
    EXPECT_EQ(results[3].fault, "");
    EXPECT_NE(results[4].fault.find("same"), std::string::npos);

    const std::string page = galleryIndexHtml(results);
    // The two wrong frames are the missing file and the repeated c.png.
    EXPECT_NE(page.find("2 of 5 frames are wrong"), std::string::npos);
    EXPECT_NE(page.find("Map &lt;one&gt; &amp; two"), std::string::npos);
    EXPECT_NE(page.find("<h2>trevano_s</h2>"), std::string::npos);
    EXPECT_NE(page.find("<h2>brisqual</h2>"), std::string::npos);
    // A frame that was not saved still gets its image element, so its place on the page is kept.
    EXPECT_NE(page.find("<img src=\"missing.png\""), std::string::npos);
    removeTree(folder);
}

}  // namespace
