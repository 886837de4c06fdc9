// The search provider over a written archive, filling a real list through
// a list page, synchronously and through the two search workers.

#include <memory>
#include <string>
#include <vector>

#include "common/ui/widgets/list_widget.h"
#include "cycling/map/search/map_search_provider.h"
#include "cycling/map/search/map_search_workers.h"
#include "tests/common/ui/widget_fixture.h"
#include "tests/cycling/map/map_search_fixture.h"

namespace {

using searchfixture::SearchFiles;
namespace sf = searchfixture;

// Two separate event types let waitFor tell a typed-search answer from a list-worker answer when
// both go to the same window.
constexpr uint32_t kSearchEvent = UI_MSG_APP + 7;
constexpr uint32_t kListEvent = UI_MSG_APP + 8;

// A list that draws nothing: the provider's rows are what is looked at.
class ProbeList : public CListWidget {
public:
    ProbeList() : CListWidget(nullptr, 0, 0, 200, 200, 1) {}
    void Draw(int32_t, int32_t, int32_t, int32_t) override {}
    // Gives the tests the window the workers post their events to.
    UiHandle Handle() const { return Window(); }
};

// The archive, its readers and a provider bound to them, in the order the
// search menu makes and deletes them.
struct World {
    SearchFiles files;
    CPlaceTree places;
    CPlaceNames names;
    CAddressDetail details;
    MapSearchReaders readers;
    std::unique_ptr<CSearchProvider> provider;

    // The workers are stopped before the provider goes, and the provider goes while the readers it
    // was bound to still exist. The members follow in reverse order of declaration, so files,
    // which holds the cache, is destroyed last. The provider is null when Make stopped early.
    ~World() {
        if (provider) {
            provider->StopSearchWorker();
            provider->StopListWorker();
        }
        provider.reset();
    }
    // The Open checks don't leave the function themselves. HasFailure at the end turns a failed
    // one into false, and the fixture's make then returns null.
    bool Make(const MapSearchDescription& s) {
        if (!files.Make(s)) return false;
        CMapBlockCache* cache = &files.cache;
        EXPECT_EQ(places.Open(cache), 0);
        EXPECT_EQ(names.Open(cache), 0);
        EXPECT_EQ(details.Open(cache), 0);
        readers.Open(cache);
        provider = std::make_unique<CSearchProvider>();
        provider->SetColors(0x3186, 0xFFFF, 0x3186, 0xCE79, 0xFFFF);
        // The provider gets addresses of members, so a World must not move once it is made; the
        // fixture keeps it on the heap.
        provider->Bind(cache, &places, &names, &details, &readers.genres, &readers.index, &readers.poi);
        return !::testing::Test::HasFailure();
    }
    // Turns an index into the description's places into the node number that place received in the
    // written archive.
    uint32_t node(int place) const { return files.search.placeNodes[place]; }
};

class SearchProviderTest : public WidgetTest {
protected:
    // The world goes before the base fixture is torn down, so no worker is left to post to a
    // window that is gone.
    void TearDown() override {
        world.reset();
        WidgetTest::TearDown();
    }
    // Writes the archive, binds a provider and pushes a page with a list.
    CSearchProvider* make(const MapSearchDescription& s = sf::sample()) {
        world = std::make_unique<World>();
        // On failure list is still null, so a test must check the returned pointer before it
        // touches the list.
        if (!world->Make(s)) return nullptr;
        list = new ProbeList;
        auto* page = new CListPage;
        page->ResetStyle();
        page->AddChild(UI_LISTCHILD_LIST, list);
        EXPECT_EQ(world->provider->PushPage(page), 1);
        return world->provider.get();
    }
    // Copies each text by its stated length, so the result stays valid after the list is refilled.
    std::vector<std::u16string> rows() const {
        std::vector<std::u16string> texts;
        for (int32_t i = 0; i < list->GetCount(); ++i)
            texts.emplace_back(list->ItemAt(i)->GetText(), list->ItemAt(i)->GetLength());
        return texts;
    }
    // Gives the first row with this text. A missing text is recorded as a failure and gives -1, a
    // row the provider's calls reject.
    int32_t rowOf(const std::u16string& text) const {
        const std::vector<std::u16string> all = rows();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == text) return static_cast<int32_t>(i);
        ADD_FAILURE() << "no row " << std::string(text.begin(), text.end());
        return -1;
    }
    // Takes events as the event loop does until one of the type arrives.
    UiEvent waitFor(uint32_t type) {
        // There is no time limit, so a caller must know that an answer is on its way.
        for (;;) {
            UiEvent e{};
            const int32_t t = manager->GetEvent(&e);
            // The awaited event goes to the caller undispatched. Other events are dispatched as
            // usual, except quit and negative results, which are dropped.
            if (t == static_cast<int32_t>(type)) return e;
            if (t >= 0 && t != static_cast<int32_t>(UI_MSG_QUIT)) registry->Dispatch(e);
        }
    }
    // The prefecture list, then Tokyo's wards.
    void openTokyo(CSearchProvider* p) {
        // Starting from the root makes this work from any earlier state. Afterwards the list shows
        // the four wards, and Tokyo is the area for listings and searches.
        p->OpenPlaceRoot();
        ASSERT_EQ(p->OpenPlaceRange(1, rowOf(u"東京都")), static_cast<int32_t>(world->node(sf::kTokyo)));
    }

    std::unique_ptr<World> world;
    ProbeList* list = nullptr;
};

// ---- Places and addresses ------------------------------------------------------------------

TEST_F(SearchProviderTest, BrowsesThePlaceTreeDownAndUp) {
    CSearchProvider* p = make();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->OpenPlaceRoot(), 0);
    EXPECT_EQ(list->GetCount(), 47);
    const int32_t tokyo = rowOf(u"東京都");
    // The list has rows 0 to 46. Both refused calls must leave it as it is, since the row number
    // in tokyo was taken before them and is used after them.
    EXPECT_EQ(p->OpenPlaceRange(1, 47), -1) << "a row beyond the list names no node";
    EXPECT_EQ(p->OpenPlaceRange(1, -1), -1);
    EXPECT_EQ(p->OpenPlaceRange(1, tokyo), static_cast<int32_t>(world->node(sf::kTokyo)));
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"渋谷区", u"新宿区", u"千代田区", u"港区"}));
    // Each ward starts another syllable: ｼ, ｼ (same), ﾁ, ﾐ.
    EXPECT_EQ(p->EntryOfRow(0), 0);
    // 渋谷区 and 新宿区 share syllable row 0, so row 1 is ﾁ and begins at entry 2, 千代田区.
    EXPECT_EQ(p->EntryOfRow(1), 2);
    EXPECT_EQ(p->EntryOfRow(5), 4) << "past the last syllable: the child count";

    char16_t name[MAP_SEARCH_TEXT_CAPACITY];
    uint8_t length = 0;
    // The name is put together from the prefecture down and doesn't depend on the place now open.
    // It comes back as a buffer and a length, and both are needed to read it.
    EXPECT_EQ(p->BuildFullName(static_cast<int32_t>(world->node(sf::kShinjuku)), name, &length), 0);
    EXPECT_EQ(sf::text(name, length), u"東京都新宿区");
    EXPECT_EQ(p->BuildFullName(0, name, &length), 0);
    EXPECT_EQ(length, 0) << "the root has no name";

    EXPECT_EQ(p->PlaceUp(), 0) << "back to the prefectures";
    EXPECT_EQ(list->GetCount(), 47);
    EXPECT_EQ(p->PlaceUp(), -1) << "above the root";
    // 0 is the root, meaning the whole country, so having no place needs a value of its own.
    EXPECT_EQ(p->CurrentNode(), 0xFFFFFFFFu);
}

TEST_F(SearchProviderTest, WalksAddressDetailsAndBackThroughTheHistory) {
    CSearchProvider* p = make();
    ASSERT_NE(p, nullptr);
    p->OpenPlaceRoot();
    EXPECT_EQ(p->OpenDetail(rowOf(u"東京都")), -1) << "prefectures below node 48 have no details";
    EXPECT_EQ(p->OpenDetail(99), -1);
    openTokyo(p);
    // OpenDetail takes a row of the listed places, not a node number, so the wards must be on show
    // first.
    ASSERT_EQ(p->OpenDetail(rowOf(u"新宿区")), 0);
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"歌舞伎町", u"西新宿"}));
    EXPECT_EQ(p->DetailDepth(), 1);
    // Kana rows count from 0 for the a row, which makes ka 1 and na 4. 歌舞伎町 falls in the first of
    // these, 西新宿 in the other.
    uint8_t counts[MAP_KANA_ROWS] = {};
    EXPECT_EQ(p->KanaRowFlags(counts), 0);
    EXPECT_EQ(counts[1], 1) << "ka row";
    EXPECT_EQ(counts[4], 1) << "na row";
    EXPECT_EQ(p->EntryAtCount(0), 0);
    EXPECT_EQ(p->EntryAtCount(1), 1);
    // A value past the end gives the number of entries, 2, and not an error.
    EXPECT_EQ(p->EntryAtCount(7), 2);

    const int32_t nishi = rowOf(u"西新宿");
    EXPECT_EQ(p->ChildCount(nishi), 3);
    EXPECT_EQ(p->ChildCount(rowOf(u"歌舞伎町")), 0);
    // A leaf and a missing row are told apart: 0 children for 歌舞伎町, -1 for row 2 of a list with
    // two rows.
    EXPECT_EQ(p->ChildCount(2), -1);
    EXPECT_EQ(p->EntryKind(nishi), 2);
    // A leaf can't be opened, and the refusal keeps the level as it was: nishi is still a valid
    // row for the next call.
    EXPECT_EQ(p->OpenChild(rowOf(u"歌舞伎町")), -1);
    ASSERT_EQ(p->OpenChild(nishi), 0);
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"1", u"2", u"150"}));
    EXPECT_EQ(p->DetailDepth(), 2);
    MapPoint at{}, expected{};
    EXPECT_EQ(p->EntryPosition(2, &at), 0);
    const MapPoint block150 = sf::sample().addresses[sf::kBlock150].at;
    // The description gives positions in steps of 0.00001 degree from 139 east and 35 north, so an
    // x of 4100 means 139.041 degrees. The result may differ by one unit from rounding.
    mapDegreesToPoint(139.0 + block150.x * 1e-5, 35.0 + block150.y * 1e-5, &expected);
    EXPECT_NEAR(at.x, expected.x, 1);
    EXPECT_NEAR(at.y, expected.y, 1);
    EXPECT_EQ(p->EntryPosition(3, &at), -1);

    EXPECT_EQ(p->DetailBack(), 0);
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"歌舞伎町", u"西新宿"}));
    EXPECT_EQ(p->DetailDepth(), 1);
    EXPECT_EQ(p->DetailBack(), 0);
    EXPECT_EQ(list->GetCount(), 4) << "from the first level back to the wards";
    EXPECT_EQ(p->DetailDepth(), 0);
    EXPECT_EQ(p->DetailBack(), 0) << "from no level at all: the wards again, the depth stays 0";
    EXPECT_EQ(p->DetailDepth(), 0);
    EXPECT_EQ(list->GetCount(), 4);
}

// ---- Genres and results --------------------------------------------------------------------

TEST_F(SearchProviderTest, BrowsesGenresAndListsAGroupOnce) {
    CSearchProvider* p = make();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GenreBack(), -1) << "no list yet";
    EXPECT_EQ(p->OpenGenreRoot(), 0);
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"食べる", u"泊まる"}));
    EXPECT_EQ(p->SubgenreCount(0), 2);
    // A row out of range gives 65535, the largest 16-bit value, where most calls here give -1.
    EXPECT_EQ(p->SubgenreCount(2), 65535);
    EXPECT_EQ(p->GenreItemStart(1), 4);
    EXPECT_EQ(p->OpenGenre(2), -1);
    // The argument is a row of the genres now shown, so the same OpenGenre(0) first opens 食べる and
    // then picks ラーメン inside it.
    EXPECT_EQ(p->OpenGenre(0), 0);
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"ラーメン", u"カフェ"}));
    EXPECT_EQ(p->OpenGenre(0), 1) << "a leaf is selected";
    EXPECT_EQ(p->SelectedGenre(), sf::kRamen);
    EXPECT_EQ(p->FillGenrePois(), -1) << "no place chosen";

    openTokyo(p);
    // The return value counts rows, not places: three noodle shops in Tokyo make two rows.
    EXPECT_EQ(p->FillGenrePois(), 2);
    // Both noodle shops share one group row; its members follow on request.
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"(+) 麺屋 ", u"ラーメン一番"}));
    EXPECT_EQ(p->ResultCount(), 2);
    EXPECT_EQ(p->SelectResult(2), -1);
    // 1 says the row is a group, whose members FillSameGenre can then list; a row with a single
    // place gives 0.
    EXPECT_EQ(p->SelectResult(0), 1);
    EXPECT_EQ(p->FillSameGenre(), 0);
    // The members are shown without the part they share, 麺屋, which the group row already carries.
    // The full name is in the record.
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"渋谷店", u"新宿店"}));
    EXPECT_EQ(p->SelectListed(2), -1);
    ASSERT_EQ(p->SelectListed(1), 0);
    EXPECT_EQ(p->SelectedRecord(), world->files.search.poiRecords[sf::kMenyaShinjuku]);
    PoiDetail detail{};
    ASSERT_EQ(p->GetSelectedRecord(&detail), 0);
    EXPECT_EQ(sf::text(detail.name, detail.nameLength), u"麺屋 新宿店");
    // Only the member list is emptied. The two results stay, so SelectResult(1) below still finds
    // its place.
    EXPECT_EQ(p->ClearListed(), 0);
    EXPECT_EQ(p->SelectListed(0), -1);

    EXPECT_EQ(p->SelectResult(1), 0) << "a plain row selects its place";
    EXPECT_EQ(p->SelectedRecord(), world->files.search.poiRecords[sf::kRamenIchiban]);

    EXPECT_EQ(p->GenreBack(), 0) << "from the noodles up to the top genres";
    // There is no list above the top genres, so this step answers 1 instead of 0, and no genre is
    // selected afterwards.
    EXPECT_EQ(p->GenreBack(), 1);
    EXPECT_EQ(p->SelectedGenre(), -1);
}

TEST_F(SearchProviderTest, SearchesTypedReadingsAndPhoneNumbers) {
    CSearchProvider* p = make();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NameIndexVersion(), 0x1700);
    EXPECT_EQ(p->SearchNames(u"らーめん", 4), -1) << "no area chosen";
    p->OpenPlaceRoot();  // the whole country
    // A key also matches inside a reading, not just at its start: らーめん finds 大阪ラーメン. Hiragana and
    // katakana are treated alike, but Latin letters keep their case, so aaab doesn't find AAAB.
    struct Case {
        std::u16string key;
        std::vector<std::u16string> rows;
    } cases[] = {
        {u"らーめん", {u"大阪ラーメン", u"ラーメン一番"}},   // a long-vowel mark repeats the kana
        {u"ラーメン", {u"大阪ラーメン", u"ラーメン一番"}},
        {u"しんじゅく", {u"麺屋 新宿店"}},                  // small ゅ and the voiced じ
        {u"しんじゆく", {}},                                 // a large ゆ is another reading
        {u"めんや", {u"麺屋 渋谷店", u"麺屋 新宿店"}},    // group members are listed by name
        {u"ゐ", {}},
        {u"aaab", {}},
        {u"AAAB", {u"AAAB"}},
    };
    for (const Case& c : cases) {
        const int32_t n = p->SearchNames(c.key.data(), static_cast<int32_t>(c.key.size()));
        EXPECT_EQ(n, static_cast<int32_t>(c.rows.size())) << std::string(c.key.begin(), c.key.end());
        // The cases share one provider, so a case without matches also shows that the rows of the
        // case before it were removed.
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(p->ResultCount(), n);
    }
    // An unusable key gives -1, while a usable key that matches nothing gives 0, as ゐ does above.
    EXPECT_EQ(p->SearchNames(u"", 0), -1);
    EXPECT_EQ(p->SearchNames(u"ー", 1), -1) << "folds to nothing";

    // Kana rows come with an area below the country: Tokyo's noodle shops.
    openTokyo(p);
    // The whole country has four matches for めん; inside Tokyo 大阪ラーメン drops out. The rows follow
    // the readings, so the two in め come before the one in ら.
    ASSERT_EQ(p->SearchNames(u"めん", 2), 3);
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"麺屋 渋谷店", u"麺屋 新宿店", u"ラーメン一番"}));
    uint8_t flags[MAP_KANA_ROWS] = {};
    EXPECT_EQ(p->NameRowFlags(MAP_KANA_ROWS, flags), 0);
    EXPECT_EQ(flags[6], 1) << "ma row";
    EXPECT_EQ(flags[8], 1) << "ra row";
    EXPECT_EQ(flags[2], 0);
    // The ma row begins at result 0. The ra row begins at result 2, after the two 麺屋 shops.
    EXPECT_EQ(p->ResultOfRow(6), 0);
    EXPECT_EQ(p->ResultOfRow(8), 2);
    EXPECT_EQ(p->ResultOfRow(1), -1) << "the café of the ka row is not among the results";
    EXPECT_EQ(p->ResultOfRow(2), -1);
    EXPECT_EQ(p->SelectResult(0), 0);
    EXPECT_EQ(p->ClearResults(), 0);
    EXPECT_EQ(p->ResultCount(), 0);
    EXPECT_EQ(p->ResultOfRow(6), -1) << "no results";

    char16_t phone[MAP_PHONE_MAX_LENGTH];
    uint8_t length = 0;
    ASSERT_EQ(p->SearchPhone(u"0312345678", 10, phone, &length), 0);
    // The key is plain digits and the answer carries the hyphens, so ten digits come back as
    // twelve characters.
    EXPECT_EQ(sf::text(phone, length), u"03-1234-5678");
    PoiDetail detail{};
    ASSERT_EQ(p->GetSelectedRecord(&detail), 0);
    EXPECT_EQ(sf::text(detail.name, detail.nameLength), u"ラーメン一番");
    EXPECT_EQ(p->SearchPhone(u"0999", 4, phone, &length), -1);
    EXPECT_EQ(p->GetSelectedRecord(&detail), -1) << "a failed phone search leaves nothing selected";
    // The length argument decides, not the text: 03 with length 0 is an empty key.
    EXPECT_EQ(p->SearchPhone(u"03", 0, phone, &length), -1);
    // The first digits of a number are enough to select a place.
    EXPECT_EQ(p->SearchPhone(u"045", 3, phone, &length), 0);
    EXPECT_EQ(p->ClearSelection(), 0);
    EXPECT_EQ(p->GetSelectedRecord(&detail), -1);
}

TEST_F(SearchProviderTest, WrapsANameWithinItsBuffer) {
    CSearchProvider* p = make();
    ASSERT_NE(p, nullptr);
    struct Case {
        // wrapped is the length after the call, line feed included. When the text is longer than a
        // nonzero width, it is the smallest of length + 1, 2 * width + 1 and 255: for 10 and 14
        // that is 15.
        int32_t width, length, wrapped;
    } cases[] = {
        {10, 25, 21},     // ten, a line feed, ten
        {10, 14, 15},     // ten, a line feed, four
        {10, 10, 10},     // fits
        {0, 25, 25},      // no width: unchanged
        {200, 255, 255},  // the second line is cut where the byte count ends
        {100, 300, 201},  // a length beyond the buffer counts as its end
    };
    for (const Case& c : cases) {
        // The buffer is filled with # and at most 255 characters are laid over it, so a write into
        // the last position shows.
        std::u16string text(MAP_SEARCH_TEXT_CAPACITY, u'#');
        for (int i = 0; i < std::min(c.length, 255); ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
        const std::u16string before = text;
        // The length goes in uncut, so the 300 of the last case reaches WrapName although only 255
        // characters were set.
        const int32_t n = p->WrapName(c.width, c.length, text.data());
        EXPECT_EQ(n, c.wrapped) << c.width << " " << c.length;
        EXPECT_EQ(text[MAP_SEARCH_TEXT_CAPACITY - 1], u'#') << "nothing written past the text";
        if (n > c.width && c.width > 0) {
            EXPECT_EQ(text.substr(0, c.width), before.substr(0, c.width));
            EXPECT_EQ(text[c.width], u'\n');
            // The second line is the old text moved back by one. With width 200 and 255
            // characters, 54 of the remaining 55 fit behind the line feed and the last one is
            // lost.
            EXPECT_EQ(text.substr(c.width + 1, n - c.width - 1), before.substr(c.width, n - c.width - 1));
        }
    }
}

// Three hundred cafés in Shinjuku, read "ｻｸﾗ" and a number.
MapSearchDescription manyCafes() {
    MapSearchDescription s = sf::sample();
    for (int i = 0; i < 300; ++i) {
        MapSearchPoi poi;
        poi.place = sf::kShinjuku;
        poi.genre = sf::kCafe;
        poi.at = {4100 + i, 4200};
        // Starting at 1000 gives each number four digits, so sorting by reading is also sorting by
        // number, and row 299 is 1299.
        const std::u16string number = [i] {
            std::u16string d;
            for (char c : std::to_string(1000 + i)) d += static_cast<char16_t>(c);
            return d;
        }();
        poi.names = {{u"桜" + number, u"ｻｸﾗ" + number, u"", 0}};
        s.pois.push_back(poi);
    }
    return s;
}

TEST_F(SearchProviderTest, ListsMoreThan256NamesAtTheirRealCount) {
    CSearchProvider* p = make(manyCafes());
    ASSERT_NE(p, nullptr);
    p->OpenGenreRoot();
    p->OpenGenre(0);
    ASSERT_EQ(p->OpenGenre(1), 1);  // cafés
    openTokyo(p);
    ASSERT_EQ(p->OpenPlaceRange(1, rowOf(u"新宿区")), static_cast<int32_t>(world->node(sf::kShinjuku)));
    // A count kept in one byte would show 44 here, which is 300 - 256.
    EXPECT_EQ(p->FillGenrePois(), 300);
    EXPECT_EQ(p->ResultCount(), 300);
    EXPECT_EQ(list->GetCount(), 300);
    EXPECT_EQ(p->Truncated(), 0);
    EXPECT_EQ(rows()[299], u"桜1299");
    // A typed search stops at 256 ids.
    EXPECT_EQ(p->SearchNames(u"さくら", 3), 256);
    // All 300 readings begin with ｻｸﾗ and the area is still Shinjuku, so 256 is the limit and not
    // the number of matches.
    EXPECT_EQ(list->GetCount(), 256);
}

// ---- Workers -------------------------------------------------------------------------------

TEST_F(SearchProviderTest, TheSearchWorkerFillsTheListAndDropsAReplacedResult) {
    CSearchProvider* p = make();
    ASSERT_NE(p, nullptr);
    // The provider refuses a post until its worker has been started. CNameSearchWorker itself
    // accepts one earlier and holds it, as a later test shows.
    EXPECT_EQ(p->PostSearch(u"めん", 2, list->Handle(), kSearchEvent), -1) << "no worker";
    p->OpenPlaceRoot();
    ASSERT_EQ(p->StartSearchWorker(), 0);
    EXPECT_EQ(p->PostSearch(u"ー", 1, list->Handle(), kSearchEvent), -1) << "an empty key posts nothing";

    ASSERT_EQ(p->PostSearch(u"めん", 2, list->Handle(), kSearchEvent), 0);
    const NameSearchResult first = mapSearchResultOf(waitFor(kSearchEvent));
    EXPECT_EQ(first.keyLength, 2);
    EXPECT_EQ(first.idCount, 4);
    ASSERT_EQ(p->PostSearch(u"らーめん", 4, list->Handle(), kSearchEvent), 0);
    const NameSearchResult second = mapSearchResultOf(waitFor(kSearchEvent));
    EXPECT_EQ(second.keyLength, 4);
    EXPECT_EQ(second.idCount, 2);
    // Each answer carries its own key value, so an old one can be told from the current one below.
    EXPECT_NE(first.key, second.key);

    EXPECT_EQ(p->FillResults(first), -1) << "the newer result replaced it";
    // These are the prefectures from OpenPlaceRoot. Posting and receiving don't touch the list; it
    // changes when FillResults accepts an answer.
    EXPECT_EQ(list->GetCount(), 47) << "and the list is left as it was";
    EXPECT_EQ(p->FillResults(second), 2);
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"大阪ラーメン", u"ラーメン一番"}));

    ASSERT_EQ(p->PostSearch(u"ゐ", 1, list->Handle(), kSearchEvent), 0);
    const NameSearchResult none = mapSearchResultOf(waitFor(kSearchEvent));
    EXPECT_EQ(none.idCount, 0);
    EXPECT_EQ(none.ids, 0u);
    // An answer without matches is still valid: it returns 0 and empties the list, where a refused
    // answer returns -1 and leaves it alone.
    EXPECT_EQ(p->FillResults(none), 0);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(p->StopSearchWorker(), 0);
    EXPECT_EQ(p->FillResults(second), -1) << "the worker and its results are gone";
}

TEST_F(SearchProviderTest, TheListWorkerListsWhatTheGenreListShows) {
    CSearchProvider* p = make(manyCafes());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->StartListWorker(list->Handle(), kListEvent), -1) << "no area";
    p->OpenGenreRoot();
    p->OpenGenre(0);
    ASSERT_EQ(p->OpenGenre(1), 1);
    openTokyo(p);
    ASSERT_EQ(p->FillGenrePois(), 301);  // the cafés of Tokyo: 300 in Shinjuku, one in Minato
    // The synchronous listing is the reference: the worker must give the same rows in the same
    // order.
    const std::vector<std::u16string> expected = rows();

    ASSERT_EQ(p->StartListWorker(list->Handle(), kListEvent), 0);
    const UiEvent event = waitFor(kListEvent);
    UiEvent other = event;
    // Changing one bit of aux makes a handle that doesn't belong to the worker's list.
    other.aux ^= 1;
    EXPECT_EQ(p->ListResultOf(other), nullptr) << "a handle the worker did not give";
    // The list belongs to the worker. Use it before the next StartListWorker or StopListWorker,
    // after which the same event gives null.
    const NameListResult* names = p->ListResultOf(event);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->count, 301u) << "the count is not a byte";
    EXPECT_EQ(names->truncated, 0u);
    // Without this the rows left by FillGenrePois could pass for the worker's.
    list->Clear();
    EXPECT_EQ(p->FillNamedResults(names), 301);
    EXPECT_EQ(rows(), expected);
    // Null is accepted and refused with -1, so what ListResultOf gives for an old event can be
    // passed straight on.
    EXPECT_EQ(p->FillNamedResults(nullptr), -1);

    // A new worker never answers an event of the one it replaced.
    ASSERT_EQ(p->StartListWorker(list->Handle(), kListEvent), 0);
    const UiEvent again = waitFor(kListEvent);
    EXPECT_EQ(p->ListResultOf(event), nullptr);
    ASSERT_NE(p->ListResultOf(again), nullptr);
    EXPECT_EQ(p->ListResultOf(again)->count, 301u);
    EXPECT_EQ(p->StopListWorker(), 0);
    EXPECT_EQ(p->ListResultOf(again), nullptr);

    // A posted list stays as it is: a cancel only stops a pass under way.
    CNameListWorker worker;
    EXPECT_EQ(worker.Cancel(), 1);
    EXPECT_EQ(worker.State(), SEARCH_IDLE);
    // The worker is local to the test, so it is destroyed before TearDown deletes the cache it
    // reads.
    ASSERT_EQ(worker.Start(&world->files.cache, world->node(sf::kMinato), MAP_NO_GENRE, list->Handle(), kListEvent), 0);
    const uint32_t handle = mapListHandleOf(waitFor(kListEvent));
    EXPECT_EQ(worker.Cancel(), 1);
    EXPECT_EQ(worker.State(), SEARCH_DONE);
    const NameListResult* minato = worker.Result(handle);
    ASSERT_NE(minato, nullptr);
    ASSERT_EQ(minato->count, 1u);
    EXPECT_EQ(sf::text(minato->entries[0].name, minato->entries[0].nameLength), u"カフェABC");
}

TEST_F(SearchProviderTest, WorkerRequestsReplaceEachOtherAndCancelsKeepIdle) {
    ASSERT_NE(make(), nullptr);
    const UiHandle window = list->Handle();
    // The worker takes keys already folded to half-width katakana, a step the provider does for
    // typed text: らーめん becomes ﾗﾗﾒﾝ.
    const char16_t ramen[] = u"ﾗﾗﾒﾝ", men[] = u"ﾒﾝ", cafe[] = u"ｶﾌｪ";
    CNameSearchWorker worker;
    EXPECT_EQ(worker.Cancel(), 1) << "a cancel of an idle worker changes nothing";
    EXPECT_EQ(worker.IsBusy(), 0);
    // Both requests wait for the thread: only the second is served.
    EXPECT_EQ(worker.Post(256, 4, ramen, window, kSearchEvent), 0);
    EXPECT_EQ(worker.Post(256, 2, men, window, kSearchEvent), 0);
    // A waiting request counts as busy even though no thread has been started.
    EXPECT_EQ(worker.IsBusy(), 1);
    ASSERT_EQ(worker.Start(&world->files.cache, 0, MAP_NO_GENRE), 0);
    // A running search worker refuses a second start, unlike the provider's StartListWorker, which
    // replaces the list worker.
    EXPECT_EQ(worker.Start(&world->files.cache, 0, MAP_NO_GENRE), -1);
    NameSearchResult r = mapSearchResultOf(waitFor(kSearchEvent));
    EXPECT_EQ(r.keyLength, 2);
    char16_t key[MAP_KEY_MAX_LENGTH];
    uint32_t ids[MAP_SEARCH_MAX_IDS];
    ASSERT_EQ(worker.CopyResult(r, key, ids, MAP_SEARCH_MAX_IDS), 4);
    EXPECT_EQ(sf::text(key, r.keyLength), u"ﾒﾝ");
    // A null key skips that part of the copy, and the return value is the number of ids copied,
    // not the four found.
    EXPECT_EQ(worker.CopyResult(r, nullptr, ids, 2), 2) << "the caller's room bounds the copy";
    // The next event answers the next request: the first one was dropped.
    EXPECT_EQ(worker.Post(256, 3, cafe, window, kSearchEvent), 0);
    r = mapSearchResultOf(waitFor(kSearchEvent));
    EXPECT_EQ(r.keyLength, 3);
    EXPECT_EQ(r.idCount, 1);
    // A key longer than the index takes is cut, not wrapped to nothing.
    const std::u16string longKey(300, u'ﾒ');
    EXPECT_EQ(worker.Post(256, 300, longKey.data(), window, kSearchEvent), 0);
    r = mapSearchResultOf(waitFor(kSearchEvent));
    // The low byte of 300 would be 44; the cut keeps 255, the most a byte can hold.
    EXPECT_EQ(r.keyLength, 255);
    EXPECT_EQ(r.idCount, 0);
}

TEST_F(SearchProviderTest, A1500IndexBrowsesByAreaAndFindsNoTypedNames) {
    MapSearchDescription s = sf::sample();
    s.nameIndexVersion = MAP_VERSION_1500;
    CSearchProvider* p = make(s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NameIndexVersion(), 0x1500);
    openTokyo(p);
    ASSERT_EQ(p->OpenPlaceRange(1, rowOf(u"新宿区")), static_cast<int32_t>(world->node(sf::kShinjuku)));
    // No genre has been opened, so the area alone decides what is listed.
    EXPECT_EQ(p->FillGenrePois(), 2);
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"(+) 麺屋 ", u"ラーメン一番"}));
    // Both 0 and -1 are accepted here; what counts is that no result remains.
    EXPECT_LE(p->SearchNames(u"めん", 2), 0);
    EXPECT_EQ(p->ResultCount(), 0);
}

}  // namespace
