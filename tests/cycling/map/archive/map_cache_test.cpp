/*
 * Checks a table of reference-counted cache slots, the block cache built on it and the streams
 * that read through that cache. Random steps on the slot table run beside a list model that must
 * give the same answers. The archive tests write an archive, open it, set up a cache on it and
 * compare the bytes read with the writer's own sections; the order matters, as the cache is sized
 * by the open archive's blocks. References tie the layers together: a block handed out stays in
 * its slot until it is released, and when every slot is held a request is refused.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <random>
#include <thread>
#include <vector>

#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "tests/cycling/map/map_fixture.h"

namespace {

using mapfixture::build;
using mapfixture::defaultWriter;
using mapfixture::install;
using W = CMapArchiveWriter;

// ---- The slot table against a model of what it must do ---------------------

// Random lookups, loads and releases over 64 keys and 8 slots, compared with
// a plain list model: hits, misses, which slot is evicted, and refusals when
// every slot is held.
TEST(SlotCache, BehavesLikeAnLruListOfReferencedSlots) {
    // Keys run from 0 to 63, so with a limit of 64 the bitmap covers them all, and both rounds
    // must behave alike.
    for (uint32_t keyLimit : {0u, 64u}) {
        SCOPED_TRACE(keyLimit ? "with bitmap" : "without bitmap");
        CSlotCache cache;
        ASSERT_EQ(cache.Init(9, 8, keyLimit), 1);
        struct Entry {
            uint32_t key;
            int refs;
            uint8_t* slot;
        };
        std::list<Entry> model;  // least recently used first
        std::vector<std::pair<uint32_t, uint8_t*>> held;
        std::mt19937 random(7);
        for (int step = 0; step < 4000; ++step) {
            if (!held.empty() && random() % 3 == 0) {
                size_t i = random() % held.size();
                auto [key, slot] = held[i];
                held.erase(held.begin() + i);
                // A release lowers the count only. The entry keeps its place in the list, because
                // recency is set by lookups, not by releases.
                cache.Unref(slot);
                auto it = std::find_if(model.begin(), model.end(), [&](const Entry& e) { return e.key == key; });
                ASSERT_NE(it, model.end());
                --it->refs;
                continue;
            }
            uint32_t key = random() % 64;
            uint8_t* slot = nullptr;
            int answer = cache.Lookup(key, &slot);
            auto it = std::find_if(model.begin(), model.end(), [&](const Entry& e) { return e.key == key; });
            if (it != model.end()) {
                ASSERT_EQ(answer, 0) << "step " << step;
                ASSERT_EQ(slot, it->slot);
                Entry e = *it;
                ++e.refs;
                model.erase(it);
                model.push_back(e);
            } else if (model.size() < 8) {
                ASSERT_EQ(answer, 2) << "step " << step;
                model.push_back({key, 1, slot});
                // Answer 2 hands over a slot that the caller must fill. Without MarkLoaded the
                // slot would stay in the loading state, and the next lookup of this key would
                // answer 1 instead of 0.
                cache.MarkLoaded(slot);
            } else {
                // The victim is the oldest entry without references, not simply the oldest one. If
                // the front entry has two references and the second none, the second goes and the
                // front stays.
                auto victim = std::find_if(model.begin(), model.end(), [](const Entry& e) { return e.refs == 0; });
                if (victim == model.end()) {
                    ASSERT_EQ(answer, -1) << "step " << step;
                    continue;
                }
                ASSERT_EQ(answer, 2) << "step " << step;
                ASSERT_EQ(slot, victim->slot) << "step " << step;
                model.erase(victim);
                model.push_back({key, 1, slot});
                cache.MarkLoaded(slot);
            }
            held.push_back({key, slot});
            // Every key is asked after each successful lookup, which shows that the evicted key
            // has gone and that no other key went with it. Find must take no reference, or the
            // counts in the model would drift from the table's.
            for (uint32_t k = 0; k < 64; ++k) {
                bool present = std::any_of(model.begin(), model.end(), [&](const Entry& e) { return e.key == k; });
                ASSERT_EQ(cache.Find(k) != CSlotCache::NONE, present) << "key " << k << " step " << step;
            }
        }
        // Every slot is used, so the lowest address is slot 0.
        uint8_t* base = std::min_element(model.begin(), model.end(), [](const Entry& a, const Entry& b) {
                            return a.slot < b.slot;
                        })->slot;
        // LruOrder writes slot numbers, oldest first, in the same order as the model list. Slots
        // are 512 bytes, from the 9 given to Init, so an address 1536 bytes above the base is slot
        // 3.
        uint16_t order[8];
        ASSERT_EQ(cache.LruOrder(order, 8), 8);
        int i = 0;
        for (const Entry& e : model) {
            uint32_t key;
            EXPECT_EQ(cache.SlotOf(e.slot + 100, &key), e.slot);  // any address inside names the slot
            EXPECT_EQ(key, e.key);
            EXPECT_EQ(order[i++], (e.slot - base) >> 9);
        }
    }
}

TEST(SlotCache, LimitsAndAddresses) {
    CSlotCache cache;
    EXPECT_EQ(cache.Init(9, 0, 0), 0);  // no slot at all
    ASSERT_EQ(cache.Init(9, 70000, 0), 1);
    EXPECT_EQ(cache.SlotCount(), CSlotCache::MAX_SLOTS);
    ASSERT_EQ(cache.Init(9, 2, 16), 1);
    uint8_t* slot = nullptr;
    EXPECT_EQ(cache.Lookup(16, &slot), -1);  // beyond the bitmap
    EXPECT_EQ(cache.Lookup(CSlotCache::NO_KEY, &slot), -1);
    // MarkLoaded is held back here, so that the next checks meet the slot in its loading state.
    ASSERT_EQ(cache.Lookup(3, &slot), 2);
    uint8_t* same = nullptr;
    EXPECT_EQ(cache.Lookup(3, &same), 1);  // still loading: no reference
    EXPECT_EQ(same, slot);
    EXPECT_TRUE(cache.IsLoading(slot + 511));
    EXPECT_EQ(cache.AddRef(slot), 0);
    cache.MarkLoaded(slot);
    EXPECT_EQ(cache.StateOf(slot), 1);
    // The 255th reference would read as "loading": refused.
    for (int i = 1; i < CSlotCache::MAX_REFS; ++i) ASSERT_EQ(cache.AddRef(slot), 1);
    // Lookup gave the first reference, so the loop started at 1 and has now brought the count to
    // MAX_REFS.
    EXPECT_EQ(cache.AddRef(slot), 0);
    // The key is present, yet at a full count the lookup answers -1, the same as when every slot
    // is held. A caller cannot tell the two apart by the answer.
    EXPECT_EQ(cache.Lookup(3, &same), -1);
    EXPECT_EQ(cache.CheckAndRef(3, slot), 0);
    EXPECT_EQ(cache.StateOf(slot), CSlotCache::MAX_REFS);
    EXPECT_EQ(cache.CheckAndRef(4, slot), 0);
    // Addresses outside the used slots name none.
    uint32_t key;
    EXPECT_EQ(cache.SlotOf(slot + 512, &key), nullptr);
    EXPECT_EQ(cache.SlotOf(slot - 1, &key), nullptr);
    // A discarded slot holds no key and is taken first.
    uint8_t* other = nullptr;
    ASSERT_EQ(cache.Lookup(9, &other), 2);
    cache.Discard(other);
    EXPECT_EQ(cache.Find(9), CSlotCache::NONE);
    uint8_t* again = nullptr;
    EXPECT_EQ(cache.Lookup(5, &again), 2);
    EXPECT_EQ(again, other);
    EXPECT_NE(cache.Find(3), CSlotCache::NONE);
}

// ---- The block cache over a real archive -------------------------------------

class MapCacheTest : public ::testing::Test {
protected:
    void OpenArchive(const W& writer) {
        expected = writer;
        install(root, build(writer));
        ASSERT_EQ(archive.Open(mapfixture::kDevicePath), 0);
    }
    // Init takes a budget in bytes, not a number of slots. With 512-byte blocks, 4 slots ask for
    // 2048 bytes.
    void OpenCache(uint32_t slots) { ASSERT_EQ(cache.Init(&archive, slots * archive.BlockSize(), MAP_SECTION_COUNT), 0); }
    // Beyond the section's own bytes the answer is 0, matching the padding that fills its last
    // block.
    uint8_t Expected(uint32_t section, uint32_t offset) const {
        const std::vector<uint8_t>& s = expected.Section(section);
        return offset < s.size() ? s[offset] : 0;
    }

    // Members are destroyed in reverse order, so the cache goes before the archive it reads from,
    // and the archive before the directory that holds its file.
    TempDeviceRoot root;
    W expected;
    CMapArchive archive;
    CMapBlockCache cache;
};

TEST_F(MapCacheTest, EvictsTheLeastRecentlyUsedUnreferencedBlock) {
    OpenArchive(defaultWriter(W::MAP_STORE_BLOCK_TABLE, 9));
    OpenCache(4);
    const uint8_t section = 9;  // 5 blocks
    const uint8_t* b[5];
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t isNew = 7;
        b[i] = cache.GetBlock(section, i, nullptr, &isNew);
        ASSERT_NE(b[i], nullptr);
        EXPECT_EQ(isNew, 1u);
        EXPECT_EQ(b[i][0], Expected(section, i * 512));
    }
    // Every slot held: no fifth block.
    EXPECT_EQ(cache.GetBlock(section, 4, nullptr, nullptr), nullptr);
    for (uint32_t i = 0; i < 4; ++i) cache.Release(b[i]);
    // Using block 0 again makes block 1 the least recently used one.
    ASSERT_EQ(cache.GetBlock(section, 0, nullptr, nullptr), b[0]);
    cache.Release(b[0]);
    b[4] = cache.GetBlock(section, 4, nullptr, nullptr);
    // The order of use was 1, 2, 3, 0 when block 4 came, so it takes the slot that held block 1.
    EXPECT_EQ(b[4], b[1]);
    EXPECT_EQ(b[4][1], Expected(section, 4 * 512 + 1));
    // Blocks 0, 2 and 3 are still found in their slots.
    for (uint32_t i : {0u, 2u, 3u}) {
        const uint8_t* p = cache.GetBlock(section, i, nullptr, nullptr);
        EXPECT_EQ(p, b[i]);
        cache.Release(p);
    }
    cache.Release(b[4]);
}

TEST_F(MapCacheTest, FourMegabytesOfEightKilobyteBlocksHold512) {
    W w;
    w.SetBlockShift(13);
    w.SetSection(0, std::vector<uint8_t>(600 * 8192, 0x5A));
    OpenArchive(w);
    ASSERT_EQ(cache.Init(&archive, 4194304, MAP_SECTION_COUNT), 0);
    EXPECT_EQ(cache.SlotCount(), 512);
    const uint8_t* first = nullptr;
    for (uint32_t i = 0; i < 512; ++i) {
        const uint8_t* p = cache.GetBlock(0, i, nullptr, nullptr);
        ASSERT_NE(p, nullptr);
        if (i == 0) first = p;
        // Each block is released at once, so none is protected when all 4194304 / 8192 = 512 slots
        // are filled, and block 512 must take the slot of block 0, the oldest.
        cache.Release(p);
    }
    const uint8_t* p513 = cache.GetBlock(0, 512, nullptr, nullptr);
    EXPECT_EQ(p513, first);
    cache.Release(p513);
}

TEST_F(MapCacheTest, RefusesArchivesItCannotIndex) {
    std::vector<uint8_t> bytes = build(defaultWriter(W::MAP_STORE_BLOCK_TABLE, 13));
    {
        // A 24th section placed after section 22.
        MapArchiveHeader* h = mapWriterHeader(bytes);
        // The new entry starts at the old block count, directly after the existing blocks. The
        // count may therefore only be raised once the entry is written.
        h->sections[23] = MapFileEntry{h->blockCount, 1, {0, 0}};
        h->sectionCount = 24;
        h->blockCount += 1;
    }
    root.writeFile("sd card/after.zfs", std::string(bytes.begin(), bytes.end()));
    CMapArchive after;
    ASSERT_EQ(after.Open("\\sd card\\after.zfs"), 0);
    EXPECT_EQ(cache.Init(&after, 4194304, MAP_SECTION_COUNT), MAP_ERR_FORMAT);

    OpenArchive(defaultWriter(W::MAP_STORE_BLOCK_TABLE, 13));
    EXPECT_EQ(cache.Init(&archive, 8191, MAP_SECTION_COUNT), MAP_ERR_FORMAT);  // no slot
    EXPECT_EQ(cache.Init(&archive, 4194304, 0), MAP_ERR_FORMAT);
    CMapArchive closed;
    EXPECT_EQ(cache.Init(&closed, 4194304, MAP_SECTION_COUNT), MAP_ERR_NOFILE);
    EXPECT_EQ(cache.Init(&archive, 4194304, MAP_SECTION_COUNT), 0);
    // Blocks outside a section are not asked of the archive.
    EXPECT_EQ(cache.GetBlock(1, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(cache.GetBlock(0, archive.Section(0)->blockCount, nullptr, nullptr), nullptr);
    EXPECT_EQ(cache.GetBlock(MAP_SECTION_COUNT, 0, nullptr, nullptr), nullptr);
}

TEST_F(MapCacheTest, StreamsReadAcrossBlocksAndStopAtTheEnd) {
    OpenArchive(defaultWriter(W::MAP_STORE_BLOCK_TABLE, 9));
    OpenCache(8);
    const uint32_t section = 6;  // 3.5 blocks of 512
    const uint32_t size = static_cast<uint32_t>(expected.Section(section).size());
    CMapStream* stream = CMapStream::Open(&cache, section);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(CMapStream::Open(&cache, MAP_SECTION_COUNT), nullptr);

    std::vector<uint8_t> out(4096);
    EXPECT_EQ(stream->Read(out.data(), 0), 0u);
    EXPECT_EQ(stream->block, nullptr);
    stream->position = 500;
    // Bytes 500 to 1099 take 12 from block 0, 512 from block 1 and 76 from block 2, where the
    // stream stays.
    ASSERT_EQ(stream->Read(out.data(), 600), 600u);  // across two borders
    EXPECT_EQ(stream->position, 1100u);
    for (uint32_t i = 0; i < 600; ++i) ASSERT_EQ(out[i], Expected(section, 500 + i));
    const uint8_t* current = stream->block;
    EXPECT_EQ(stream->blockStart, 1024u);
    EXPECT_EQ(cache.SlotState(current), 1);  // the stream's own reference

    // ReadAt leaves position and block alone.
    ASSERT_EQ(stream->ReadAt(out.data(), 700, 100), 700u);
    for (uint32_t i = 0; i < 700; ++i) ASSERT_EQ(out[i], Expected(section, 100 + i));
    EXPECT_EQ(stream->position, 1100u);
    EXPECT_EQ(stream->block, current);

    // Pin inside the current block takes one reference; across a border none.
    const uint8_t* pinned = stream->Pin(12);
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(pinned[0], Expected(section, 1100));
    EXPECT_EQ(cache.SlotState(current), 2);
    // The block ends at 1536, so 436 bytes remain from position 1100. One more does not fit, and
    // Pin gives up rather than joining two blocks.
    EXPECT_EQ(stream->Pin(1536 - 1100 + 1), nullptr);
    EXPECT_EQ(stream->position, 1100u);
    // PinAt with the pinned pointer as hint: same block, no new reference.
    uint32_t isNew = 9;
    const uint8_t* again = stream->PinAt(1030, 4, pinned, &isNew);
    EXPECT_EQ(again, current + 6);
    // With isNew 0 the caller owes no release for this pointer; with 1, as in the next call, it
    // does.
    EXPECT_EQ(isNew, 0u);
    EXPECT_EQ(cache.SlotState(current), 2);
    const uint8_t* elsewhere = stream->PinAt(10, 4, pinned, &isNew);
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(isNew, 1u);
    EXPECT_EQ(*elsewhere, Expected(section, 10));
    EXPECT_EQ(stream->PinAt(510, 4, nullptr, &isNew), nullptr);  // straddles a border
    cache.Release(elsewhere);
    cache.Release(pinned);
    EXPECT_EQ(cache.SlotState(current), 1);

    // Reading on at the end gives what the section's blocks hold, then stops.
    stream->position = size - 10;
    // Rounded up to whole blocks, 1792 bytes become 2048. Reading from 1782 therefore gives 266
    // bytes: the last 10 of the section and 256 of padding.
    uint32_t tail = (size + 511) / 512 * 512 - (size - 10);
    EXPECT_EQ(stream->Read(out.data(), 4000), tail);
    EXPECT_EQ(out[9], Expected(section, size - 1));
    EXPECT_EQ(out[10], 0);
    EXPECT_EQ(stream->ReadAt(out.data(), 10, size + 600), 0u);
    mapCloseStream(&cache, stream);
    mapCloseStream(&cache, nullptr);
    EXPECT_EQ(cache.SlotState(current), 0);
}

// With every slot held elsewhere, the stream gives its own block back and
// then returns what it copied so far.
TEST_F(MapCacheTest, AFullCacheCutsAStreamReadShort) {
    OpenArchive(defaultWriter(W::MAP_STORE_PLAIN, 9));
    OpenCache(3);
    CMapStream* stream = CMapStream::Open(&cache, 9);
    ASSERT_NE(stream, nullptr);
    std::vector<uint8_t> out(2048);
    ASSERT_EQ(stream->Read(out.data(), 10), 10u);  // holds block 0
    const uint8_t* held[3];
    // Takes blocks 0, 2 and 3. Block 0 shares its slot with the stream, so all three slots are
    // held and block 1, which the stream needs next, is absent.
    for (uint32_t i = 0; i < 3; ++i) held[i] = cache.GetBlock(9, i == 0 ? 0 : i + 1, nullptr, nullptr);
    ASSERT_TRUE(held[0] && held[1] && held[2]);
    EXPECT_EQ(stream->Read(out.data(), 2048), 502u);
    EXPECT_EQ(out[501], Expected(9, 511));
    EXPECT_EQ(stream->position, 512u);
    EXPECT_EQ(stream->block, nullptr);
    EXPECT_EQ(cache.SlotState(held[0]), 1);
    for (const uint8_t* p : held) cache.Release(p);
    EXPECT_EQ(stream->Read(out.data(), 10), 10u);
    EXPECT_EQ(out[0], Expected(9, 512));
    mapCloseStream(&cache, stream);
}

// Threads asking for one absent block: one loads it, the others wait and
// each gets its own reference on the same slot.
TEST_F(MapCacheTest, ConcurrentRequestsForOneBlockShareOneLoad) {
    OpenArchive(defaultWriter(W::MAP_STORE_BLOCK_TABLE, 13));
    OpenCache(4);
    for (int round = 0; round < 20; ++round) {
        // Blocks 0 and 1 take turns. Both fit in the four slots, so only the first two rounds load
        // anything; the later ones have many threads hitting a block that is already loaded.
        const uint32_t block = round % 2;
        const int threads = 8;  // more than one event set holds waiters for
        std::vector<const uint8_t*> got(threads);
        std::atomic<int> ready{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                // Each thread waits here for the others, so that the requests start close together
                // and have a chance to meet the block while it is loading.
                ++ready;
                while (ready < threads) std::this_thread::yield();
                got[t] = cache.GetBlock(0, block, nullptr, nullptr);
            });
        for (auto& th : pool) th.join();
        for (const uint8_t* p : got) {
            ASSERT_EQ(p, got[0]);
        }
        ASSERT_NE(got[0], nullptr);
        EXPECT_EQ(cache.SlotState(got[0]), threads);
        EXPECT_EQ(got[0][8191], Expected(0, block * 8192 + 8191));
        for (const uint8_t* p : got) cache.Release(p);
    }
}

// Many threads read random ranges of random sections through streams, with
// a cache small enough to evict all the time; both storage forms.
TEST_F(MapCacheTest, ManyThreadsReadThroughOneSmallCache) {
    for (W::Storage storage : {W::MAP_STORE_BLOCK_TABLE, W::MAP_STORE_PLAIN}) {
        SCOPED_TRACE(storage == W::MAP_STORE_PLAIN ? "plain" : "table");
        CMapArchive archiveOfForm;
        CMapBlockCache cacheOfForm;
        W writer = defaultWriter(storage, 10);
        std::vector<uint8_t> bytes = build(writer);
        install(root, bytes);
        ASSERT_EQ(archiveOfForm.Open(mapfixture::kDevicePath), 0);
        // Each thread holds at most two blocks (its stream's and a ReadAt's).
        const int threads = 8;
        // This makes 18 slots of 1024 bytes. The 8 threads hold at most 16 blocks, so a slot can
        // be found for each request and a short read cannot be blamed on a crowded cache.
        ASSERT_EQ(cacheOfForm.Init(&archiveOfForm, (2 * threads + 2) * 1024, MAP_SECTION_COUNT), 0);
        std::atomic<int> mismatches{0}, shortReads{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                std::mt19937 random(100 + t);
                std::vector<uint8_t> out(5000);
                for (int i = 0; i < 300; ++i) {
                    uint32_t section = random() % MAP_SECTION_COUNT;
                    const std::vector<uint8_t>& want = writer.Section(section);
                    if (want.empty()) continue;
                    CMapStream* stream = CMapStream::Open(&cacheOfForm, section);
                    uint32_t at = random() % want.size();
                    // Cut to the section's end, so every byte asked for exists and a full count
                    // can be demanded. With 100 bytes left, a wish for 3000 becomes 100.
                    uint32_t n = std::min<uint32_t>(random() % 5000, static_cast<uint32_t>(want.size()) - at);
                    stream->position = at;
                    if (stream->Read(out.data(), n) != n) ++shortReads;
                    for (uint32_t k = 0; k < n; ++k) mismatches += out[k] != want[at + k];
                    uint32_t other = random() % want.size();
                    uint32_t m = std::min<uint32_t>(random() % 3000, static_cast<uint32_t>(want.size()) - other);
                    if (stream->ReadAt(out.data(), m, other) != m) ++shortReads;
                    for (uint32_t k = 0; k < m; ++k) mismatches += out[k] != want[other + k];
                    uint32_t isNew = 0;
                    // Rounded down to the start of a 1024-byte block, 2500 becomes 2048, so the 16
                    // bytes cannot cross a border.
                    const uint8_t* p = stream->PinAt(other & ~1023u, 16, nullptr, &isNew);
                    if (p) {
                        mismatches += p[0] != want[other & ~1023u];
                        // Only a new reference is given back. Releasing when isNew is 0 would take
                        // away one that this call never added.
                        if (isNew) cacheOfForm.Release(p);
                    }
                    mapCloseStream(&cacheOfForm, stream);
                }
            });
        for (auto& th : pool) th.join();
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(shortReads, 0);
    }
}

}  // namespace
