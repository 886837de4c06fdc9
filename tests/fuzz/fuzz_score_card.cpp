// Score cards: the first byte asks (bit 0) for the header and body CRCs to
// be mended so the fuzzer reaches the fields behind them; the rest is the
// ".scc" file. A card read whole holds fields in their ranges; a refused
// card leaves the store's record as it was.

#include <vector>

#include "common/platform/platform.h"
#include "golf/app/records/score_card_store.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kFile = "sd card/golf/save/240615fuzz.scc";
constexpr const char16_t* kPath = u"\\sd card\\golf\\save\\240615fuzz.scc";

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void mend(std::vector<uint8_t>* card) {
    std::vector<uint8_t>& c = *card;
    if (c.size() >= SCC_HEADER_SIZE) put32(c.data() + 5, platCrc32(c.data(), 5, 0));
    if (c.size() >= SCC_FILE_SIZE) put32(c.data() + c.size() - SCC_TRAILER_SIZE, sccBodyCrc(c.data() + SCC_HEADER_SIZE));
}

// The record's fields as bytes (its padding left out), with the trailer.
std::vector<uint8_t> packed(const RoundRecord& r) {
    std::vector<uint8_t> body(SCC_BODY_SIZE + SCC_TRAILER_SIZE);
    sccPackBody(r, body.data());
    return body;
}

RoundRecord marked() {
    RoundRecord r;
    sccClearRecord(&r);
    r.gcid = 4242;
    r.blocks[3].strokes[4] = 7;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const bool mended = in.Byte() & 1;
    std::vector<uint8_t> card(in.data, in.data + in.size);
    if (mended) mend(&card);
    fuzzWriteFile(kFile, card.data(), card.size());

    CScoreCardStore store;
    const RoundRecord before = marked();
    store.SetRecord(before);
    const int r = store.Read(kPath);
    FUZZ_CHECK(r == 1 || r == 0 || r == -1);
    RoundRecord after;
    store.GetRecord(&after);
    if (r == 1) {
        FUZZ_CHECK(card.size() >= SCC_FILE_SIZE && sccRecordInRange(after));
        // What was read packs into a body that reads back the same.
        RoundRecord again;
        FUZZ_CHECK(sccUnpackBody(packed(after).data(), &again) && packed(again) == packed(after));
    } else {
        FUZZ_CHECK(packed(before) == packed(after));
    }
    store.Close();
    return 0;
}
