// The top and main menus' picture loads: each screen gives back the load it
// made, so going into the main menu and back any number of times leaves no
// set loaded behind (the archive has 64 slots for the whole run).

#include <gtest/gtest.h>

#include "common/ui/draw/image_archive.h"
#include "cycling/app/cyc_menus.h"
#include "tests/cycling/app/tools/menu_sets_fixture.h"

namespace {

class Menus : public MenuSetsTest {
protected:
    void SetUp() override {
        MenuSetsTest::SetUp();
        if (HasFatalFailure()) return;
        // The menus open these themselves.
        canvas->CloseImageSet(theMainMenuImages);
        canvas->CloseImageSet(theTopMenuImages);
        theMainMenuImages = theTopMenuImages = -1;
    }
    static int loadedSlots() {
        int count = 0;
        for (ImageSetHandle h = 0; h < UI_IMAGE_SLOT_COUNT; ++h) {
            if (theImageArchive->Lock(h)) {
                ++count;
                theImageArchive->Unlock(h);
            }
        }
        return count;
    }
    static CScreen* topScreen() {
        return theScreenStack.count > 0 ? theScreenStack.screens[theScreenStack.count - 1] : nullptr;
    }
};

TEST_F(Menus, MainMenuAndBackLeavesNoPictureSetLoaded) {
    const int before = loadedSlots();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto* top = new CTopMenuScreen(nullptr);
        top->Show();
        pump();
        const ImageSetHandle topImages = theTopMenuImages;
        ASSERT_GE(topImages, 0);
        top->OpenButton(1);
        pump();
        ASSERT_NE(dynamic_cast<CMainMenuScreen*>(topScreen()), nullptr);
        EXPECT_GE(theTopMenuImages, 0);
        EXPECT_GE(theMainMenuImages, 0);
        topScreen()->Destroy();
        pump();
        ASSERT_EQ(topScreen(), top);
        EXPECT_EQ(theTopMenuImages, topImages) << "the top menu's own load is published again";
        EXPECT_NE(theImageArchive->Lock(topImages), nullptr);
        theImageArchive->Unlock(topImages);
        top->Destroy();
        pump();
        EXPECT_EQ(theTopMenuImages, -1);
        EXPECT_EQ(loadedSlots(), before);
    }
}

}  // namespace
