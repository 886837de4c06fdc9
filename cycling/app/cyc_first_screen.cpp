// The program's first screen until the main map screen takes its place: the
// start-up picture over the whole display, the image sets every later
// screen draws from, and the left key opening the top menu.
#include "common/ui/widgets/ui_program_hooks.h"
#include "common/ui/widgets/screen.h"
#include "cycling/app/cyc_menus.h"
#include "cycling/app/cyc_shell.h"

namespace {

constexpr int32_t kStartPicture = 1;  // of "LOGO"

class CFirstScreen : public CWidget {
public:
    CFirstScreen() : CWidget(nullptr, 0, 0, theScreenWidth, theScreenHeight, 1) {
        theMenuImages = OpenImageSet("MENU");
        theCommonImages = OpenImageSet("COMMON");
        theSmallMenuImages = OpenImageSet("MENU_S");
        m_logo = OpenImageSet("LOGO");
    }

    void Paint(const UiEvent&) override {
        SetColor(0xFFFFFF);
        FillRect(0, 0, GetWidth(), GetHeight());
        int32_t w = 0, h = 0;
        GetImageSize(m_logo, kStartPicture, &w, &h);
        DrawImage((GetWidth() - w) / 2, (GetHeight() - h) / 2, m_logo, kStartPicture);
    }

    void OnKeyDown(const UiEvent& event) override {
        if (event.p2 != UI_KEY_HOME || event.p1 != 0) return;  // a long press is not an open
        auto* menu = new CTopMenuScreen(nullptr);
        menu->Show();
        // However the menus end (back, home), the left key comes here again.
        menu->AddMessageHandler(UI_MSG_DESTROY, this, uiMessageThunk<CFirstScreen, &CFirstScreen::OnMenuClosed>,
                                nullptr);
    }

private:
    void OnMenuClosed(const UiEvent&) {
        SetFocus();
        Invalidate();
    }
    ImageSetHandle m_logo = -1;
};

}  // namespace

CWidget* cycCreateFirstScreen(CCanvas*, MapPoint) {
    auto* screen = new CFirstScreen;
    screen->Show();
    screen->SetFocus();
    return screen;
}
