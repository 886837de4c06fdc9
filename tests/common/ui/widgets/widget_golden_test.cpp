// A small screen drawn headless through the whole toolkit (title bar with
// its buttons, image buttons with marked and multi-line text, the plain
// text button, a static text and a multi-button bar) and compared with a
// checked-in picture, where the layout is the point.
#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/multi_button_bar.h"
#include "common/ui/widgets/screen.h"
#include "common/ui/widgets/static_text.h"
#include "common/ui/widgets/text_button.h"
#include "tests/common/ui/golden.h"
#include "tests/common/ui/widget_fixture.h"

namespace {

class WidgetGolden : public WidgetTest {};

TEST_F(WidgetGolden, MenuScreen) {
    auto* screen = new CScreen(nullptr, 1, 1, 1, 1, 1);
    screen->GetTitleBar()->imageSet = theMenuImages;
    screen->GetTitleBar()->imageIndex = UI_MENU_TITLE_IMAGE;

    auto face = [&](int y, const char16_t* text, int32_t length) {
        auto* b = new CImageButton(screen, 20, y, 200, 40, theMenuImages, UI_BACKGROUND_SLICED, 1);
        b->SetImages(271, 271, 271, 271);
        b->backgroundColour = kWhite;
        b->textColours[UI_STATE_NORMAL] = 0x18E3;
        b->textColours[UI_STATE_FOCUSED] = 0x001F;
        b->textColours[UI_STATE_DISABLED] = 0x8410;
        b->SetText(text, length);
        b->Show();
        screen->AddFocusChild(b);
        return b;
    };
    CImageButton* distance = face(56, u"&pNo.&5&skm&", 12);
    distance->pbFont = distance->OpenFont("VL_GOTHIC_N");
    distance->SetFontSize(distance->pbFont, 12, 12);
    distance->pbColour = 0x8410;
    distance->sFont = distance->OpenFont("VERA_SANS_B");
    distance->SetFontSize(distance->sFont, 12, 12);
    distance->sColour = 0xC000;
    distance->frame = 1;
    CImageButton* lines = face(102, u"Two lines\nof text", 17);
    lines->alignment = UI_ALIGN_LEFT;
    CImageButton* off = face(148, u"Unavailable, far too long to fit", 32);
    off->SetEnabled(0);

    auto* plain = new CTextButton(screen, 20, 196, 96, 30, u"Plain", 5, 1);
    plain->Show();
    auto* label = new CStaticText(screen, 124, 196, 96, 30, "Static", 0);
    label->Show();
    auto* bar = new CMultiButtonBar(screen, 60, 240, 120, 30, testImages, 1);
    bar->AddButton(pic::kZone0, 0, 0, 40, 30);
    bar->AddButton(pic::kZone1, 40, 0, 40, 30);
    bar->AddButton(pic::kZone2, 80, 0, 40, 30);
    bar->Show();

    screen->Show();
    pump();
    screen->FocusChild(distance);
    tap(60 + 50, 250);  // the bar's middle zone
    pump();
    expectGoldenPixels("widgets_menu_screen.png", canvas->PixelAddress(0, 0), kWidth, kHeight, canvas->Stride());
}

}  // namespace
