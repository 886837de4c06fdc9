// The search menu's searches as the rider walks them, over the search
// fixture archive in both name-index versions: each list chosen from, each
// back, the notices, and the point screen at the end.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/paged_list.h"
#include "common/ui/widgets/text_box.h"
#include "cycling/app/cyc_menus.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/search/keypad_screen.h"
#include "cycling/app/search/phone_memo.h"
#include "cycling/app/search/point_detail.h"
#include "cycling/app/search/search_lists.h"
#include "host/host_clock.h"
#include "tests/cycling/app/cycling_widget_fixture.h"
#include "tests/cycling/map/map_search_fixture.h"

namespace {

namespace sf = searchfixture;
using Rows = std::vector<std::u16string>;

// Looks for a whole line at any position, for tests where the line's index doesn't matter.
bool shows(const CPointDetailScreen* detail, const std::u16string& line) {
    for (int32_t i = 0; i < CYC_DETAIL_LINES; ++i)
        if (detail->LineText(i) == line) return true;
    return false;
}

// Runs each test once per index version. The parameter goes into both the name index and the
// points of interest of the fixture archive, and every test starts with the search menu open on
// top of the stack.
class SearchFlow : public CyclingWidgetTest, public ::testing::WithParamInterface<uint16_t> {
protected:
    void SetUp() override {
        CyclingWidgetTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        files = std::make_unique<sf::SearchFiles>();
        MapSearchDescription s = sf::sample();
        s.nameIndexVersion = GetParam();
        s.poiVersion = GetParam();
        ASSERT_TRUE(files->Make(s));
        // The archive and the memo list are in place before the menu is created, so it starts with
        // both available.
        theMapBlockCache = &files->cache;
        thePosMemoList = &memos;
        // Notices close by themselves after 2 s: 200 ms here, long enough to
        // be seen on top on a machine slowed by the sanitizers.
        hostClockSetSpeed(10);
        menu = new CSearchMenuScreen(nullptr);
        menu->Show();
        pump();
    }
    void TearDown() override {
        // Screens close from the top down while the archive and memo list are still set. The pump
        // after each one lets the closing finish before the stack is looked at again.
        while (theScreenStack.count > 0) {
            theScreenStack.screens[theScreenStack.count - 1]->Destroy();
            pump();
        }
        hostClockReset();
        thePosMemoList = nullptr;
        theMapBlockCache = nullptr;
        CyclingWidgetTest::TearDown();
        // The files go last, once no screen is left and the global no longer points at their
        // cache.
        files.reset();
    }

    CScreen* topScreen() const {
        return theScreenStack.count > 0 ? theScreenStack.screens[theScreenStack.count - 1] : nullptr;
    }
    // Gives null for an empty stack as well as for a top screen of another type, so a null check
    // on the result also checks which screen opened. A base class such as CListScreen matches any
    // list derived from it.
    template <class T>
    T* top() const {
        return dynamic_cast<T*>(topScreen());
    }
    // Copies the texts, so that a list can be compared with itself after a child has opened and
    // closed. A null screen or list gives no rows.
    static Rows rows(CListScreen* screen) {
        Rows texts;
        CPagedList* list = screen ? screen->GetList() : nullptr;
        for (int32_t i = 0; list && i < list->GetCount(); ++i)
            texts.emplace_back(list->ItemAt(i)->GetText(), list->ItemAt(i)->GetLength());
        return texts;
    }
    // A missing header box and a hidden one both give the empty text, so comparing with u"" means
    // that no title is shown.
    static std::u16string header(CListScreen* screen) {
        CTextBox* box = screen->GetHeader();
        return box && box->IsVisible() ? std::u16string(box->GetText(), box->GetLength()) : u"";
    }
    // Chooses the row of that text as a tap on it does.
    void choose(CListScreen* screen, const std::u16string& text) {
        // The first row with the text wins. A text that isn't there records a failure without
        // ending the test, and no signal is sent.
        const Rows all = rows(screen);
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == text) {
                screen->GetList()->Select(static_cast<int32_t>(i));
                screen->GetList()->EmitSignal("item_selected", static_cast<int32_t>(i));
                pump();
                return;
            }
        ADD_FAILURE() << "no row " << std::string(text.begin(), text.end());
    }
    void back() {
        CScreen* screen = topScreen();
        ASSERT_NE(screen, nullptr);
        // Sends the button's own signal, so the screen's normal way back runs, whichever screen is
        // on top.
        screen->GetBackButton()->EmitSignal("clicked", 0);
        pump();
    }
    // The notice on top, until it has closed by itself.
    void expectNotice(int32_t picture) {
        // The picture has to be checked first, since the box is gone after the wait. On return the
        // screen below the notice is on top again.
        auto* box = top<CMessageBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Image(), picture);
        runUntil([&] { return top<CMessageBox>() == nullptr; });
    }

    std::unique_ptr<sf::SearchFiles> files;
    CPosMemoList memos;
    CSearchMenuScreen* menu = nullptr;
};

// The suffix of each test name tells the runs apart: 0x1700 is WithNames, 0x1500 is Plain.
INSTANTIATE_TEST_SUITE_P(NameIndex, SearchFlow, ::testing::Values(uint16_t(0x1500), uint16_t(0x1700)),
                         [](const auto& info) { return info.param == 0x1700 ? "WithNames" : "Plain"; });

// Goes down from prefecture to ward to address to block, keeping each list's rows, then climbs
// back and expects every list to hold the same rows as before.
TEST_P(SearchFlow, AddressDownToAPointAndBackUp) {
    menu->Open(CYC_OPEN_ADDRESS_SEARCH);
    auto* prefectures = top<CNameSearchScreen>();
    ASSERT_NE(prefectures, nullptr);
    EXPECT_EQ(header(prefectures), u"") << "no header at level 0";
    const Rows all = rows(prefectures);
    EXPECT_EQ(all.size(), 47u);

    choose(prefectures, u"東京都");
    auto* wards = top<CNameSearchScreen>();
    // Prefectures and wards use the same class, so only a different pointer proves that a new
    // screen opened.
    ASSERT_NE(wards, prefectures);
    EXPECT_EQ(header(wards), u"東京都");
    const Rows tokyo = rows(wards);
    EXPECT_EQ(tokyo.size(), 4u);

    choose(wards, u"新宿区");
    auto* addresses = top<CPlaceIndexDialog>();
    ASSERT_NE(addresses, nullptr);
    EXPECT_EQ(header(addresses), u"東京都新宿区");
    EXPECT_EQ(addresses->Split(), 6);
    const Rows shinjuku = rows(addresses);
    EXPECT_EQ(shinjuku.size(), 2u);

    // An address level without children: the point screen, area first.
    choose(addresses, u"歌舞伎町");
    auto* detail = top<CPointDetailScreen>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Kind(), CYC_POINT_ADDRESS);
    EXPECT_EQ(detail->LineText(0), u"東京都新宿区");
    EXPECT_EQ(detail->LineText(1), u"歌舞伎町");
    back();
    ASSERT_EQ(top<CPlaceIndexDialog>(), addresses);
    EXPECT_EQ(rows(addresses), shinjuku);

    // One with blocks goes a level deeper.
    choose(addresses, u"西新宿");
    // Taken as the base class, because the test only needs some list other than the addresses.
    CListScreen* blocks = top<CListScreen>();
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(blocks, addresses);
    const Rows numbers = rows(blocks);
    ASSERT_EQ(numbers.size(), 3u);
    choose(blocks, numbers[0]);
    detail = top<CPointDetailScreen>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->LineText(0), u"東京都新宿区");
    // The block number follows the address name directly, with no separator, on the same line.
    EXPECT_EQ(detail->LineText(1), u"西新宿" + numbers[0]);
    back();
    EXPECT_EQ(rows(blocks), numbers);
    back();
    EXPECT_EQ(top<CPlaceIndexDialog>(), addresses);
    EXPECT_EQ(rows(addresses), shinjuku);
    // Five steps back in all match the five screens opened: point, blocks, addresses, wards and
    // prefectures.
    back();
    EXPECT_EQ(top<CNameSearchScreen>(), wards);
    EXPECT_EQ(rows(wards), tokyo);
    back();
    EXPECT_EQ(top<CNameSearchScreen>(), prefectures);
    EXPECT_EQ(rows(prefectures), all);
    back();
    EXPECT_EQ(topScreen(), menu);
    EXPECT_TRUE(menu->IsVisible());
}

// Walks genre, sub-genre, prefecture, ward and results. Unlike the address search, the area lists
// keep the genre as their title at both levels.
TEST_P(SearchFlow, GenreListsThenTheAreaThenItsPoints) {
    menu->Open(CYC_OPEN_GENRE_SEARCH);
    auto* genres = top<CBrowseListScreen>();
    ASSERT_NE(genres, nullptr);
    const Rows topGenres = rows(genres);
    EXPECT_EQ(topGenres, (Rows{u"食べる", u"泊まる"}));
    choose(genres, u"食べる");
    auto* eat = top<CBrowseListScreen>();
    ASSERT_NE(eat, genres);
    EXPECT_EQ(header(eat), u"食べる");
    EXPECT_EQ(rows(eat), (Rows{u"ラーメン", u"カフェ"}));

    // No sub-genres: the prefectures, titled by the genre.
    choose(eat, u"ラーメン");
    auto* prefectures = top<CNameSearchScreen>();
    ASSERT_NE(prefectures, nullptr);
    EXPECT_EQ(header(prefectures), u"ラーメン");
    choose(prefectures, u"東京都");
    auto* wards = top<CNameSearchScreen>();
    ASSERT_NE(wards, prefectures);
    EXPECT_EQ(header(wards), u"ラーメン");
    const Rows tokyo = rows(wards);

    // No noodle shop in Chiyoda: the notice, then the wards again.
    choose(wards, u"千代田区");
    expectNotice(CYC_PIC_NO_RESULT);
    // An empty search must leave the ward list visible and filled, so that another ward can be
    // chosen at once.
    EXPECT_EQ(top<CNameSearchScreen>(), wards);
    EXPECT_TRUE(wards->IsVisible());
    EXPECT_EQ(rows(wards), tokyo);

    choose(wards, u"新宿区");
    auto* results = top<CResultIndexDialog>();
    ASSERT_NE(results, nullptr);
    const Rows found = rows(results);
    // A row with "(+)" stands for several records that share a name, and the space at its end
    // belongs to that name. The other row is a single point and opens the point screen directly.
    EXPECT_EQ(found, (Rows{u"(+) 麺屋 ", u"ラーメン一番"}));
    choose(results, u"ラーメン一番");
    auto* detail = top<CPointDetailScreen>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Kind(), CYC_POINT_GENRE);
    EXPECT_TRUE(shows(detail, u"ラーメン一番"));
    EXPECT_GT(detail->QrSide(), 0);
    // The picture is compared in the 0x1700 run only; the checks on the texts hold for both.
    if (GetParam() == 0x1700) expectGolden("cycling_point_genre.png");
    back();
    EXPECT_EQ(top<CResultIndexDialog>(), results);
    EXPECT_EQ(rows(results), found);

    // The group row lists its members.
    choose(results, u"(+) 麺屋 ");
    auto* members = top<CMatchListScreen>();
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(rows(members), (Rows{u"新宿店"})) << "only the members in the area";
    back();
    EXPECT_EQ(rows(results), found);
    back();
    EXPECT_EQ(top<CNameSearchScreen>(), wards);
    EXPECT_EQ(rows(wards), tokyo);
    // Two steps, from the wards to the prefectures and from there to the sub-genres.
    back();
    back();
    EXPECT_EQ(top<CBrowseListScreen>(), eat);
    EXPECT_EQ(rows(eat), (Rows{u"ラーメン", u"カフェ"}));
    back();
    EXPECT_EQ(rows(genres), topGenres);
}

TEST_P(SearchFlow, TypedNameThroughTheKeypad) {
    // Only the menu's offer of the name search depends on the index version. Opening it directly,
    // as the next line does, works with both.
    EXPECT_EQ(menu->HasNameSearch(), GetParam() == 0x1700);
    menu->Open(CYC_OPEN_NAME_SEARCH);
    auto* prefectures = top<CNameSearchScreen>();
    ASSERT_NE(prefectures, nullptr);
    EXPECT_NE(prefectures->GetHeaderButton(), nullptr);
    choose(prefectures, u"東京都");
    auto* wards = top<CNameSearchScreen>();
    ASSERT_NE(wards, prefectures);
    EXPECT_EQ(header(wards), u"") << "the typed-name search shows no title";
    const Rows tokyo = rows(wards);
    choose(wards, u"渋谷区");
    auto* keypad = top<CKeypadScreen>();
    ASSERT_NE(keypad, nullptr);

    // The keypad's back steps the area up too: the wards fill again.
    back();
    // The same ward screen is back, with its rows loaded again for Tokyo and not for the ward that
    // was chosen.
    EXPECT_EQ(top<CNameSearchScreen>(), wards);
    EXPECT_EQ(rows(wards), tokyo);
}

// The typed text's matches in the ward chosen: of the two shops that share
// the name "麺屋 " only the ward's is listed, by its whole name, and it opens
// as a typed-name point.
// The plain name index has no readings to search: nothing is found.
TEST_P(SearchFlow, TypedNameSharedByTwoRecords) {
    menu->Open(CYC_OPEN_NAME_SEARCH);
    choose(top<CNameSearchScreen>(), u"東京都");
    choose(top<CNameSearchScreen>(), u"新宿区");
    auto* keypad = top<CKeypadScreen>();
    ASSERT_NE(keypad, nullptr);
    // The match list is opened over the keypad with a ready reading of 3 units, which leaves the
    // key sequences out of this test.
    auto* matches = new CTypedMatchDialog(nullptr, menu->Provider(), u"めんや", 3);
    cycOpenChildScreen(keypad, matches);
    pump();
    if (GetParam() != 0x1700) {
        expectNotice(CYC_PIC_NO_RESULT);
        // With nothing found, the match list closes along with its notice, and the rider is back
        // at the keypad to change the text.
        EXPECT_EQ(topScreen(), keypad);
        EXPECT_TRUE(keypad->IsVisible());
        return;
    }
    ASSERT_EQ(top<CTypedMatchDialog>(), matches);
    const Rows found = rows(matches);
    // Here the shop appears under its full name, where the genre search showed a group row for the
    // shared part.
    EXPECT_EQ(found, (Rows{u"麺屋 新宿店"}));
    choose(matches, u"麺屋 新宿店");
    auto* detail = top<CPointDetailScreen>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Kind(), CYC_POINT_TYPED);
    EXPECT_TRUE(shows(detail, u"麺屋 新宿店"));
    back();
    EXPECT_EQ(top<CTypedMatchDialog>(), matches);
    EXPECT_EQ(rows(matches), found);
}

TEST_P(SearchFlow, PhoneNumbers) {
    menu->Open(CYC_OPEN_PHONE_SEARCH);
    auto* phone = top<CPhoneSearchScreen>();
    ASSERT_NE(phone, nullptr);
    // Keys 0 to 8 are the digits 1 to 9 and key 10 is 0, so '3' presses key 2. Clearing first
    // keeps the digits of the previous search out of the new number.
    auto type = [&](const std::string& digits) {
        phone->OnKey(11);  // clear
        for (char d : digits) phone->OnKey(d == '0' ? 10 : d - '1');
    };

    // Searching with no digits has a notice of its own, different from the one for a number that
    // isn't found.
    phone->OnSearch();
    expectNotice(CYC_PIC_NO_NUMBER);
    EXPECT_EQ(topScreen(), phone);

    // The shorter number, though a longer one begins with the same digits.
    type("031234");
    phone->OnSearch();
    auto* detail = top<CPointDetailScreen>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Kind(), CYC_POINT_PHONE);
    EXPECT_TRUE(shows(detail, u"麺屋 渋谷店"));
    // The digits are typed without a hyphen, but the point screen shows the number with it.
    EXPECT_TRUE(shows(detail, u"03-1234"));
    back();
    EXPECT_EQ(topScreen(), phone);

    // The beginning of a stored number is not a match; the whole number has to be typed.
    type("0312");
    phone->OnSearch();
    expectNotice(CYC_PIC_NOT_FOUND);

    // Fourteen digits are typed and thirteen kept: the last one, 2, is dropped and the earlier
    // ones stay.
    type("03123456789012");
    EXPECT_EQ(phone->Length(), CYC_PHONE_MAX_DIGITS);
    EXPECT_EQ(std::u16string(phone->Number()), u"0312345678901");
    back();
    EXPECT_EQ(topScreen(), menu);
}

// Deleting the last memo leaves the memo list with nothing to show, so both the point screen and
// the list close and the menu is on top again.
TEST_P(SearchFlow, DeletingTheOnlyMemoReturnsToTheMenu) {
    PosMemo memo{};
    memo.Set(u"A\nB\nC", 5, 0);
    memo.position = {5000, 5000};
    ASSERT_EQ(memos.Insert(memo, 0), 0);
    // The memo was added after SetUp had built the menu. Calling the handler by hand makes the
    // menu look at the memos again and enable its button.
    menu->OnChildClosed(UiEvent{});
    ASSERT_TRUE(menu->MemoButton()->IsEnabled());

    menu->Open(CYC_OPEN_MEMO_LIST);
    auto* list = top<CMemoListScreen>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->List()->GetCount(), 1);
    EXPECT_EQ(std::u16string(list->List()->ItemAt(0)->GetText(), list->List()->ItemAt(0)->GetLength()), u"AB");
    pump();
    if (GetParam() == 0x1700) expectGolden("cycling_memo_list.png");
    list->List()->Select(0);
    // The handler is called directly and works on the row selected just before, so the order of
    // these two calls matters.
    list->OnItemSelected();
    pump();
    auto* detail = top<CPointDetailScreen>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Kind(), CYC_POINT_MEMO);
    detail->AskDeleteMemo();
    pump();
    auto* ask = top<CMessageBox>();
    ASSERT_NE(ask, nullptr);
    // As a tap on yes would: the result is set first, then the box closes and the point screen
    // reads it.
    ask->result = 1;
    ask->Destroy();
    pump();
    expectNotice(CYC_PIC_MEMO_DELETED);
    pump();
    EXPECT_EQ(memos.Count(), 0);
    EXPECT_EQ(topScreen(), menu);
    EXPECT_TRUE(menu->IsVisible());
    // With no memos left the button is off again, so an empty list can't be opened from the menu.
    EXPECT_FALSE(menu->MemoButton()->IsEnabled());
}

}  // namespace
