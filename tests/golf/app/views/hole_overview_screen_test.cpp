// The hole overview under scripted pen input over a written club.

#include <gtest/gtest.h>

#include <cmath>

#include "golf/app/views/hole_overview_screen.h"
#include "golf/app/widgets/golf_message_box.h"
#include "tests/golf/app/views/hole_view_fixture.h"

namespace {

class HoleOverviewTest : public HoleViewTest {
protected:
    void SetUp() override {
        HoleViewTest::SetUp();
        loadClub();
    }
    CHoleOverviewScreen* open(int course, int hole) {
        auto* screen = new CHoleOverviewScreen(nullptr, course, hole);
        screen->Show();
        pump();
        return screen;
    }
    static bool shown(const CGolfButton* b) { return b->visible != 0; }
    // Opens the side menu and releases one of its buttons.
    void sideButton(CHoleOverviewScreen* s, int button) {
        tapView(kLeftX, kTitleY);
        ASSERT_TRUE(s->SideMenuShown());
        const CGolfButton* b = s->sideButtons[button];
        tapView(b->x + b->width / 2, b->y + b->height / 2);
    }
    void close(CGolfScreen* s) {
        s->Destroy();
        pump();
    }
};

TEST_F(HoleOverviewTest, HoleButtonsFollowTheCourse) {
    CHoleOverviewScreen* s = open(0, 2);
    EXPECT_TRUE(shown(s->titleButtons[GOLF_TITLE_MIDDLE]));
    EXPECT_TRUE(shown(s->titleButtons[GOLF_TITLE_RIGHT]));
    tapView(kMiddleX, kTitleY);
    EXPECT_EQ(s->HoleNumber(), 1);
    EXPECT_EQ(theCourseSession->GetHoleIndex(), 1);
    EXPECT_FALSE(shown(s->titleButtons[GOLF_TITLE_MIDDLE]));
    EXPECT_TRUE(shown(s->titleButtons[GOLF_TITLE_RIGHT]));
    EXPECT_TRUE(shown(s->titleButtons[GOLF_TITLE_LEFT]));
    close(s);

    s = open(0, 8);
    tapView(kRightX, kTitleY);
    EXPECT_EQ(s->HoleNumber(), 9);
    EXPECT_FALSE(shown(s->titleButtons[GOLF_TITLE_RIGHT]));
    EXPECT_TRUE(shown(s->titleButtons[GOLF_TITLE_MIDDLE]));
    close(s);

    // Six holes: the sixth is the last; the label counts on from the course's offset.
    s = open(1, 5);
    tapView(kRightX, kTitleY);
    EXPECT_EQ(s->HoleNumber(), 6);
    EXPECT_FALSE(shown(s->titleButtons[GOLF_TITLE_RIGHT]));
    EXPECT_EQ(theStatusHoleNumber.load(), 15);
    tapView(kRightX, kTitleY);
    EXPECT_EQ(s->HoleNumber(), 6);
    close(s);
}

TEST_F(HoleOverviewTest, TapsOffTheDrawingDoNothing) {
    CHoleOverviewScreen* s = open(0, 1);
    // The bottom band, where the previous-hole button is hidden at hole 1.
    for (const auto& p : {std::pair{120, 240}, std::pair{100, 229}, std::pair{150, 287}}) {
        keyClicks = 0;
        tapView(p.first, p.second);
        EXPECT_EQ(keyClicks, 0) << p.first << ", " << p.second;
        EXPECT_FALSE(s->ZoomMode());
    }
    // On the drawing: a click, and zoom mode centred on the tapped point,
    // here the drawing's top-left corner, so the top-left of the view is off it.
    keyClicks = 0;
    tapView(1, 1);
    EXPECT_EQ(keyClicks, 1);
    EXPECT_TRUE(s->ZoomMode());
    const double cx = s->View().centreX, cy = s->View().centreY;
    tapView(40, 40);
    EXPECT_EQ(keyClicks, 1);
    EXPECT_EQ(s->View().centreX, cx);
    EXPECT_EQ(s->View().centreY, cy);
    close(s);

    // A hole without a drawing shows a cleared view and takes no tap.
    s = open(0, 2);
    const Rgb565 rough = viewPixel(10, 200);
    tapView(kRightX, kTitleY);
    EXPECT_EQ(s->HoleNumber(), 3);
    EXPECT_EQ(countViewColour(0, 0, 240, 228, rough), 0);
    keyClicks = 0;
    tapView(60, 100);
    EXPECT_EQ(keyClicks, 0);
    EXPECT_FALSE(s->ZoomMode());
    close(s);
}

TEST_F(HoleOverviewTest, MeasuresBetweenTwoPointsAndStartsAgain) {
    CHoleOverviewScreen* s = open(0, 2);
    sideButton(s, GOLF_SIDE_MEASURE);
    ASSERT_TRUE(s->Measuring());
    EXPECT_TRUE(s->ZoomMode());
    EXPECT_FALSE(s->SideMenuShown());
    // The round screen moves the session on behind the view: the view
    // still measures on hole 2's frame.
    ASSERT_EQ(theCourseSession->SelectHole(0, 4), 1);
    tapView(120, 200);
    tapView(120, 20);
    ASSERT_EQ(s->Measure().count, 2);
    const ViewFrame f(2);
    const double expected = golfDistanceBetween(f.at(120, 200), f.at(120, 20));
    EXPECT_NEAR(s->Measure().distance, expected, 1e-6);
    EXPECT_GT(expected, 300);
    EXPECT_NEAR(s->Measure().points[0].Lat(), f.at(120, 200).Lat(), 1e-9);
    // A third tap starts again: one point, distance 0.
    tapView(60, 60);
    EXPECT_EQ(s->Measure().count, 1);
    EXPECT_EQ(s->Measure().distance, 0);
    // Taps off the drawing add nothing.
    tapView(120, 250);
    EXPECT_EQ(s->Measure().count, 1);
    // Back ends measuring.
    tapView(kRightX, kTitleY);
    EXPECT_FALSE(s->Measuring());
    EXPECT_FALSE(s->ZoomMode());
    EXPECT_EQ(s->Measure().count, 0);
    close(s);
}

TEST_F(HoleOverviewTest, ZoomButtonsAndArrows) {
    CHoleOverviewScreen* s = open(0, 1);
    CHoleViewCore& v = s->View();
    tapView(120, 114);
    ASSERT_TRUE(s->ZoomMode());
    EXPECT_FALSE(shown(s->zoomButtons[GOLF_ZOOM_OUT]));
    EXPECT_FALSE(shown(v.arrows[GOLF_ARROW_LEFT]));
    tapView(kMiddleX, kTitleY);
    tapView(kMiddleX, kTitleY);
    EXPECT_EQ(v.zoom, 4);
    EXPECT_FALSE(shown(s->zoomButtons[GOLF_ZOOM_IN]));
    EXPECT_TRUE(shown(s->zoomButtons[GOLF_ZOOM_OUT]));
    EXPECT_TRUE(shown(v.arrows[GOLF_ARROW_UP]));
    tapView(kLeftX, kTitleY);
    EXPECT_EQ(v.zoom, 2);
    tapView(kLeftX, kTitleY);
    EXPECT_EQ(v.zoom, 1);
    EXPECT_FALSE(shown(s->zoomButtons[GOLF_ZOOM_OUT]));
    EXPECT_FALSE(shown(v.arrows[GOLF_ARROW_DOWN]));

    // Zoom 2 near the left edge: the left arrow's edge point is off the
    // drawing, so it neither clicks nor moves; the right one pans 100 pixels.
    tapView(kMiddleX, kTitleY);
    tapView(3, 114);
    tapView(3, 114);
    ASSERT_LT(v.centreX, 2);
    const double cx = v.centreX, cy = v.centreY;
    const CGolfButton* left = v.arrows[GOLF_ARROW_LEFT];
    keyClicks = 0;
    tapView(left->x + left->width / 2, left->y + left->height / 2);
    EXPECT_EQ(keyClicks, 0);
    EXPECT_EQ(v.centreX, cx);
    EXPECT_EQ(v.centreY, cy);
    const CGolfButton* right = v.arrows[GOLF_ARROW_RIGHT];
    tapView(right->x + right->width / 2, right->y + right->height / 2);
    EXPECT_EQ(keyClicks, 1);
    EXPECT_NEAR(v.centreX, cx + 100 / v.Image().Scale(), 1e-9);
    EXPECT_EQ(v.centreY, cy);
    // The new centre sits on the view centre.
    double sx = 0, sy = 0;
    v.Image().WorldToScreen(v.centreX, v.centreY, &sx, &sy);
    EXPECT_NEAR(sx, v.CentreX(), 1e-6);
    EXPECT_NEAR(sy, v.CentreY(), 1e-6);
    close(s);
}

TEST_F(HoleOverviewTest, SideMenuKeepsTheDrawing) {
    CHoleOverviewScreen* s = open(0, 1);
    tapView(kLeftX, kTitleY);
    ASSERT_TRUE(s->SideMenuShown());
    const int renders = s->RenderCount();
    keyClicks = 0;
    tapView(200, 200);  // on the drawing, off the menu
    EXPECT_TRUE(s->SideMenuShown());
    EXPECT_FALSE(s->ZoomMode());
    EXPECT_EQ(keyClicks, 0);
    EXPECT_EQ(s->RenderCount(), renders);
    tapView(kLeftX, kTitleY);
    EXPECT_FALSE(s->SideMenuShown());
    EXPECT_GT(s->RenderCount(), renders);
    sideButton(s, GOLF_SIDE_CLOSE);
    pump();
    EXPECT_EQ(golfGetScreenCount(), 0);
}

TEST_F(HoleOverviewTest, EndOfRoundQuestion) {
    StringArcLanguage strings;
    strings.groups[3].resize(GOLF_TEXT_END_ROUND + 1, "x");
    strings.groups[3][GOLF_TEXT_END_ROUND] = "End the round?";
    useGolfStrings(strings);
    auto* rootScreen = new CGolfScreen(nullptr, 1);
    rootScreen->Show();
    auto* middle = new CGolfScreen(nullptr, 1);
    middle->Show();
    CHoleOverviewScreen* s = open(0, 4);
    auto answer = [&](bool first) {
        sideButton(s, GOLF_SIDE_END_ROUND);
        ASSERT_EQ(golfGetScreenCount(), 4);
        auto* box = static_cast<CGolfMessageBox*>(golfFrontScreen());
        EXPECT_FALSE(s->IsVisible());
        const CGolfButton* b = first ? box->firstButton : box->secondButton;
        tap(box->GetX() + b->x + b->width / 2, box->GetY() + b->y + b->height / 2);
        pump();
    };
    answer(false);
    EXPECT_EQ(golfGetScreenCount(), 3);
    EXPECT_TRUE(s->IsVisible());
    EXPECT_FALSE(s->SideMenuShown());
    EXPECT_EQ(s->HoleNumber(), 4);
    answer(true);
    EXPECT_EQ(golfGetScreenCount(), 1);
    EXPECT_EQ(golfFrontScreen(), rootScreen);
    close(rootScreen);
}

class HoleOverviewGoldenTest : public HoleViewDeviceTest {};

TEST_F(HoleOverviewGoldenTest, TwoMeasurePoints) {
    loadClub();
    auto* s = new CHoleOverviewScreen(nullptr, 0, 2);
    s->Show();
    pump();
    tapView(kLeftX, kTitleY);
    const CGolfButton* b = s->sideButtons[GOLF_SIDE_MEASURE];
    tapView(b->x + b->width / 2, b->y + b->height / 2);
    tapView(120, 250);
    tapView(118, 80);
    ASSERT_EQ(s->Measure().count, 2);
    expectViewGolden("golf_hole_overview_measure.png");
    s->Destroy();
    pump();
}

}  // namespace
