// The search tables' hot paths: preparing the names of an area and genre,
// listing them, a typed-reading search through the key index, a phone
// prefix search and reading one entry. The map is a made-up country: 47
// prefectures of 10 municipalities, 20000 points of interest in 20 genres
// with random kana readings of 4 to 10 characters, every block already in
// the cache after the first round.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "common/ui/draw/canvas.h"
#include "common/ui/widgets/list_widget.h"
#include "common/ui/widgets/widget_registry.h"
#include "common/ui/window/ui_api.h"
#include "common/ui/window/window_manager.h"
#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/search/map_name_index.h"
#include "cycling/map/search/map_name_keys.h"
#include "cycling/map/search/map_places.h"
#include "cycling/map/search/map_kana.h"
#include "cycling/map/search/map_poi.h"
#include "cycling/map/search/map_search_provider.h"
#include "host/host_settings.h"
#include "host/host_window.h"
#include "tools/map_search_writers.h"

namespace {

// country() builds the made-up country once, writes it as an archive under the temporary directory
// and opens the search tables over it; the benchmarks then run on that one object. They share its
// name index, whose matches depend on the last Prepare, so the benchmarks that list or search it
// directly prepare it first. The second half puts a search provider and a headless list page on
// the same tables and times a typed key with and without the worker thread. A failed setup aborts
// the process, since half-open tables would give meaningless figures.
constexpr int kPrefectures = 47;
constexpr int kTowns = 10;
constexpr int kPois = 20000;

// Members stand in the order they are opened: the cache reads from the archive and the tables read
// through the cache. Destruction runs backwards, so a table goes before the objects it was given
// pointers to.
struct Country {
    CMapArchive archive;
    CMapBlockCache cache;
    CTileIndex tiles;
    CTileRecordIndex records;
    CNameIndexExt ext;
    CNameIndex index;
    CPoiTable poi;
    MapBuiltSearch built;
    // Kept in the order of the points of interest, so readings[17] is the reading of point 17 and
    // a key cut from its start is known to occur in the data.
    std::vector<std::u16string> readings;
};

std::u16string kana(std::mt19937& random, int length) {
    std::u16string s;
    // The remainder 0 to 44 gives U+FF71 to U+FF9D, half-width ｱ to ﾝ, which leaves out the small
    // kana and the voicing marks.
    for (int i = 0; i < length; ++i) s += static_cast<char16_t>(u'ｱ' + random() % 45);
    return s;
}

Country& country() {
    static Country c;
    static bool ready = [] {
        // The fixed seed makes runs comparable. The draws below share this one generator, so an
        // added or removed draw changes what is generated after it.
        std::mt19937 random(7);
        MapSearchDescription s;
        for (int p = 0; p < kPrefectures; ++p) s.places.push_back({u"P", kana(random, 3), -1, {}});
        // Prefectures hold indices 0 to 46, so p is also the parent's index. Town t of prefecture
        // p lands at 47 + 10 * p + t, for example 79 for town 2 of prefecture 3.
        for (int p = 0; p < kPrefectures; ++p)
            for (int t = 0; t < kTowns; ++t) s.places.push_back({u"T", kana(random, 4), p, {1000 * t, 1000 * p}});
        // Each round appends a parent and its five children, so the parents sit at indices 0, 6,
        // 12 and 18. The parent's index is taken before the push, while it still equals the list's
        // size.
        for (int g = 0; g < 4; ++g) {
            const int parent = static_cast<int>(s.genres.size());
            s.genres.push_back({static_cast<uint16_t>(100 + g), u"G", -1, 1});
            for (int k = 0; k < 5; ++k) s.genres.push_back({static_cast<uint16_t>(20 * g + k), u"g", parent, 1});
        }
        for (int i = 0; i < kPois; ++i) {
            MapSearchPoi p;
            // 47 plus 0 to 469 picks a municipality, never a prefecture.
            p.place = kPrefectures + static_cast<int>(random() % (kPrefectures * kTowns));
            // Skips the parents: group 2 and child 3 give 1 + 12 + 3 = 16, the fourth child of the
            // parent at 12.
            p.genre = 1 + static_cast<int>(random() % 4) * 6 + static_cast<int>(random() % 5);
            p.at = {4000 + static_cast<int32_t>(random() % 76000), 4000 + static_cast<int32_t>(random() % 76000)};
            const std::u16string reading = kana(random, 4 + static_cast<int>(random() % 7));
            p.names = {{u"name", reading, u"", 0}};
            char phone[20];
            // The longest text has 12 characters, as in 03-0012-4567, so it fits the buffer with
            // its terminator.
            std::snprintf(phone, sizeof phone, "0%u-%04u-%04u", 1 + static_cast<unsigned>(random() % 9),
                          static_cast<unsigned>(random() % 10000), static_cast<unsigned>(random() % 10000));
            for (const char* q = phone; *q; ++q) p.phone += static_cast<char16_t>(*q);
            s.pois.push_back(p);
            c.readings.push_back(reading);
        }
        MapDescription map;
        map.originLon = 13900000;
        map.originLat = 3500000;
        // Adds to the map description, so it has to run before the map sections are written from
        // it.
        mapAddSearchTiles(s, &map);
        const std::string root = (std::filesystem::temp_directory_path() / "tq-bench-search").string();
        std::filesystem::create_directories(root + "/sd card");
        hostSetDeviceRoot(root);
        CMapArchiveWriter w;
        MapBuiltRoads roads;
        std::string error;
        // The order matters and || keeps it: the map sections fill roads, the search sections read
        // roads and fill c.built, and the file is written last. The first failure stops the chain
        // and leaves its message in error.
        if (!mapWriteMapSections(map, &w, &roads, &error) ||
            !mapWriteSearchSections(map, roads, s, &w, &c.built, &error) ||
            !w.WriteFile(root + "/sd card/search.zfs", &error)) {
            std::fprintf(stderr, "cannot build the archive: %s\n", error.c_str());
            std::abort();
        }
        // These calls return 0 on success, unlike the writers above. Each object is opened after
        // those it is given: the cache before the tables, the tile index before the records, the
        // extension before the index and the points that use it.
        if (c.archive.Open("\\sd card\\search.zfs") || c.cache.Init(&c.archive, 4194304, MAP_SECTION_COUNT) ||
            c.tiles.Open(&c.cache) || c.records.Open(&c.cache, &c.tiles) || c.ext.Open(&c.cache) ||
            c.index.Open(&c.cache, MAP_KANA_ROWS) || c.index.AttachExt(&c.ext) ||
            c.poi.Open(&c.cache, &c.records, &c.ext))
            std::abort();
        return true;
    }();
    (void)ready;
    return c;
}

// Prepare takes the node number recorded in c.built when the archive was written, not an index
// into the list of places.
uint32_t prefectureNode(Country& c) { return c.built.placeNodes[3]; }

// The names of one prefecture in all genres (about 430 entries).
void BM_PrepareArea(benchmark::State& state) {
    Country& c = country();
    for (auto _ : state) {
        c.index.Prepare(nullptr, prefectureNode(c), MAP_ALL_GENRES);
        benchmark::DoNotOptimize(c.index.MatchCount());
    }
}
BENCHMARK(BM_PrepareArea);

// One genre over the whole country (about 1000 entries).
void BM_PrepareCountryGenre(benchmark::State& state) {
    Country& c = country();
    for (auto _ : state) {
        // The 20000 points are spread evenly at random over 20 genres, hence about 1000 matches.
        c.index.Prepare(nullptr, 0, 2);
        benchmark::DoNotOptimize(c.index.MatchCount());
    }
}
BENCHMARK(BM_PrepareCountryGenre);

// Listing a prepared prefecture: every match with its name and group text.
void BM_ListArea(benchmark::State& state) {
    Country& c = country();
    c.index.Prepare(nullptr, prefectureNode(c), MAP_ALL_GENRES);
    char16_t name[MAP_POI_TEXT_CAPACITY], group[64];
    for (auto _ : state) {
        uint32_t id = 0, link;
        uint8_t nl, gl;
        // NextMatch returns 0 while it finds a match at or after the given id. Later calls start
        // one past the last hit, or the same entry would come back; the first starts at 0 itself,
        // because entry 0 may match.
        for (uint32_t i = 0; !c.index.NextMatch(id + (i ? 1 : 0), i, &id); ++i)
            c.poi.GetEntry(id, &link, &gl, group, &nl, name, nullptr, nullptr);
        benchmark::DoNotOptimize(name[0]);
    }
    state.SetItemsProcessed(state.iterations() * c.index.MatchCount());
}
BENCHMARK(BM_ListArea);

// A typed reading of 1, 2, 3 or 5 characters over the whole country.
void BM_SearchKey(benchmark::State& state) {
    Country& c = country();
    // substr stops at the end of the reading. Readings have at least 4 characters, so only the
    // length 5 could come out shorter.
    const std::u16string key = c.readings[17].substr(0, static_cast<size_t>(state.range(0)));
    c.index.Prepare(nullptr, 0, MAP_ALL_GENRES);
    KeySlot slots[8];
    uint32_t ids[MAP_SEARCH_MAX_IDS];
    int found = 0;
    for (auto _ : state) {
        // The slots are filled afresh in each round, so building them is part of the time. Keys
        // have at most 5 characters and fit the 8 slots.
        for (size_t i = 0; i < key.size(); ++i) slots[i] = KeySlot{key[i], 0, {}};
        found = c.index.Search(&c.poi, static_cast<uint8_t>(key.size()), slots, MAP_SEARCH_MAX_IDS, ids);
        benchmark::DoNotOptimize(ids[0]);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_SearchKey)->Arg(1)->Arg(2)->Arg(3)->Arg(5);

void BM_FindPhone(benchmark::State& state) {
    Country& c = country();
    // The prefixes take turns, so the time is a mean over three kinds of input. About 20000 / 900
    // = 22 phones start with 03-12, but only 20000 / 900000 = 0.02 are expected to start with
    // 09-9999-9, which is usually a miss.
    const char16_t* typed[] = {u"03-12", u"0612", u"09-9999-9"};
    int i = 0;
    for (auto _ : state) {
        uint32_t record;
        char16_t phone[MAP_PHONE_MAX_LENGTH];
        uint8_t length;
        const char16_t* t = typed[i++ % 3];
        benchmark::DoNotOptimize(
            c.poi.FindPhone(t, static_cast<uint32_t>(std::char_traits<char16_t>::length(t)), &record, phone, &length));
    }
}
BENCHMARK(BM_FindPhone);

void BM_PoiDetail(benchmark::State& state) {
    Country& c = country();
    uint32_t record = 0;
    for (auto _ : state) {
        PoiDetail d;
        benchmark::DoNotOptimize(c.poi.GetDetail(record, 0, &d));
        // 7919 has no common factor with 20000, so the walk reaches each record once before it
        // repeats: 0, 7919, 15838, 3757 and so on.
        record = (record + 7919) % kPois;
    }
}
BENCHMARK(BM_PoiDetail);

// ---- A typed key to a filled list page ---------------------------------------------------

// A list that draws nothing: what is measured is the search and the rows.
class BenchList : public CListWidget {
public:
    BenchList() : CListWidget(nullptr, 0, 0, 200, 300, 1) {}
    void Draw(int32_t, int32_t, int32_t, int32_t) override {}
    // PostSearch needs this handle as the target of the worker's event.
    UiHandle Handle() const { return Window(); }
};

// A headless window manager, a provider bound to the country's tables over
// the whole country, and a page with a list on top of its stack.
struct SearchScreen {
    HostWindow* window = nullptr;
    std::unique_ptr<CCanvas> canvas;
    std::unique_ptr<CWindowManager> manager;
    std::unique_ptr<CWidgetRegistry> registry;
    CPlaceTree places;
    CPlaceNames names;
    CGenreTree genres;
    // Declared after the trees it is bound to, so it is destroyed before them.
    CSearchProvider provider;
    BenchList* list = nullptr;
};

SearchScreen& searchScreen() {
    static SearchScreen s;
    static bool ready = [] {
        Country& c = country();
        hostSetSetting("HEADLESS", "1");
        s.window = hostWindowCreate("", 240, 400, nullptr);
        s.canvas = std::make_unique<CCanvas>();
        s.canvas->Init("\\none.arc", s.window, uiBusyIcon());
        s.manager = std::make_unique<CWindowManager>();
        s.manager->Init(s.canvas.get());
        uiSetWindowManager(s.manager.get());
        s.registry = std::make_unique<CWidgetRegistry>();
        if (s.places.Open(&c.cache) || s.names.Open(&c.cache) || s.genres.Open(&c.cache, theGenreIconTable))
            std::abort();
        s.provider.SetColors(0x3186, 0xFFFF, 0x3186, 0xCE79, 0xFFFF);
        // The provider gets the same index and point table that the benchmarks above use directly.
        s.provider.Bind(&c.cache, &s.places, &s.names, nullptr, &s.genres, &c.index, &c.poi);
        s.list = new BenchList;
        auto* page = new CListPage;
        page->ResetStyle();
        page->AddChild(UI_LISTCHILD_LIST, s.list);
        s.provider.PushPage(page);
        s.provider.OpenPlaceRoot();
        return true;
    }();
    (void)ready;
    return s;
}

// What a person types for a stored reading: the full-width katakana that
// fold back to its half-width characters.
std::u16string typedKey(const std::u16string& reading) {
    // Tries the katakana from U+30A1 upwards and takes the first that folds to the wanted
    // character, so the lowest code wins where several do. A character that none folds to is
    // dropped and shortens the key.
    std::u16string typed;
    for (char16_t h : reading)
        for (char16_t k = 0x30A1; k <= 0x30F6; ++k)
            if (mapKanaSubstitute(k) == h) {
                typed += k;
                break;
            }
    return typed;
}

// Throws the queued events away without dispatching them, so leftovers of one benchmark don't
// reach the next.
void drainQueue(SearchScreen& s) {
    UiEvent e;
    while (s.manager->HasPendingEvents()) s.manager->GetEvent(&e);
}

// Through the search worker: the key posted, the worker's event taken as
// the event loop takes it, the list page filled from the result.
void BM_TypedKeyToListThroughWorker(benchmark::State& state) {
    Country& c = country();
    // country() has run just before, so the country is constructed first and outlives the provider
    // that points into it.
    SearchScreen& s = searchScreen();
    const std::u16string key = typedKey(c.readings[17].substr(0, static_cast<size_t>(state.range(0))));
    constexpr uint32_t kEvent = UI_MSG_APP + 1;
    s.provider.StartSearchWorker();
    drainQueue(s);
    int32_t rows = 0;
    for (auto _ : state) {
        // One search is posted per round and its event awaited before the next, so requests don't
        // pile up. Other events met while waiting are dropped.
        s.provider.PostSearch(key.data(), static_cast<int32_t>(key.size()), s.list->Handle(), kEvent);
        UiEvent e{};
        while (s.manager->GetEvent(&e) != static_cast<int32_t>(kEvent)) {
        }
        rows = s.provider.FillResults(mapSearchResultOf(e));
    }
    // The worker is stopped before the queue is drained, so it can't post a result after the
    // draining.
    s.provider.StopSearchWorker();
    drainQueue(s);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_TypedKeyToListThroughWorker)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

// The same on the UI thread.
void BM_TypedKeyToListSynchronously(benchmark::State& state) {
    Country& c = country();
    SearchScreen& s = searchScreen();
    const std::u16string key = typedKey(c.readings[17].substr(0, static_cast<size_t>(state.range(0))));
    int32_t rows = 0;
    // Search and filling happen in this one call, so the difference from the worker's time is the
    // cost of handing the key and the result between threads.
    for (auto _ : state) rows = s.provider.SearchNames(key.data(), static_cast<int32_t>(key.size()));
    drainQueue(s);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_TypedKeyToListSynchronously)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace
