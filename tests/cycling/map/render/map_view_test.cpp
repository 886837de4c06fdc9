/*
 * Drives the map view over a live renderer and tells a pan from a real render by two counters:
 * overlay draws and repaint requests. A test starts with a 240 x 320 widget over a 290 x 450 image
 * and no frame, until SetView or CenterOn brings one. The counters and the front frame are read
 * straight after those calls, so the tests depend on the frame being finished when they return.
 * The last test turns text into digit picture numbers.
 */
#include <gtest/gtest.h>

#include "cycling/map/render/map_region.h"
#include "cycling/map/render/map_view.h"
#include "tests/cycling/map/render/renderer_fixture.h"

namespace {

// Counts the view's repaint requests.
class CountingMapView : public CMapView {
public:
    CountingMapView() : CMapView(nullptr, 0, 0, 240, 320) {}
    void Invalidate(int32_t flag) override {
        invalidated += flag != 0;
        CMapView::Invalidate(flag);
    }
    int invalidated = 0;
};

class MapViewTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        // An ASSERT in the base SetUp leaves only that function, so without this check the code
        // below would go on with a half-made fixture.
        if (HasFatalFailure()) return;
        ASSERT_EQ(StartRenderer(), 0);
        ASSERT_EQ(renderer->AddOverlay(&counter, 2), 1);
        view = new CountingMapView();
        view->Show();
        pump();
        view->SetViewport(0, 0, kFrameW, kFrameH, MapScreenPoint{145, 225});
    }
    // The map point that the front frame shows at an image point.
    MapPoint At(int32_t x, int32_t y) const {
        MapPoint p{};
        theMapRenderer->GetFrontFrame()->transform.ScreenToMap(MapScreenPoint{x, y}, &p);
        return p;
    }
    GateOverlay counter;  // never holds: counts the draws
    CountingMapView* view = nullptr;
};

TEST_F(MapViewTest, OnCreateTakesTheWidgetsViewportAndTheImagesMiddle) {
    int32_t x, y, w, h;
    view->GetViewport(&x, &y, &w, &h);
    EXPECT_EQ(x | y, 0);
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 320);
    EXPECT_EQ(view->ViewportCentre().x, 120);
    EXPECT_EQ(view->ViewportCentre().y, 160);
    EXPECT_EQ(view->ShownOffset().x, 145);
    EXPECT_EQ(view->ShownOffset().y, 225);
}

TEST_F(MapViewTest, SetViewPansInsideThePlanImageAndRendersOtherwise) {
    view->SetView(5000, MAP_TOWN_CENTRE, 0, 1);
    ASSERT_EQ(counter.draws, 1);
    view->invalidated = 0;

    // About ten pixels east: the shown part moves, nothing is drawn.
    const MapPoint east = At(155, 225);
    MapScreenPoint p{};
    theMapRenderer->GetFrontFrame()->transform.MapToScreen(east, &p);
    ASSERT_NEAR(p.x, 155, 1);
    EXPECT_EQ(view->SetView(5000, east, 0, 0), 1);
    EXPECT_EQ(counter.draws, 1);
    EXPECT_EQ(view->ShownOffset().x, p.x);
    EXPECT_EQ(view->ShownOffset().y, p.y);
    EXPECT_EQ(view->invalidated, 1);

    // The same centre again changes nothing.
    EXPECT_EQ(view->SetView(5000, east, 0, 0), 1);
    EXPECT_EQ(view->invalidated, 1);
    EXPECT_EQ(counter.draws, 1);

    // Forty pixels east the viewport would leave the image (290 wide).
    const MapPoint far = At(185, 225);
    EXPECT_EQ(view->SetView(5000, far, 0, 0), 1);
    EXPECT_EQ(counter.draws, 2);
    EXPECT_EQ(view->ShownOffset().x, 145);
    EXPECT_EQ(view->invalidated, 2);

    // Another scale or angle always renders.
    view->SetView(10000, far, 0, 0);
    view->SetView(10000, far, 15, 0);
    EXPECT_EQ(counter.draws, 4);
    EXPECT_EQ(view->GetCenterPoint().x, far.x);
}

TEST_F(MapViewTest, ABirdsEyeFrameNeverPans) {
    view->SetViewMode(MAP_VIEW_BIRDS_EYE);
    view->SetView(5000, MAP_TOWN_CENTRE, 0, 1);
    ASSERT_EQ(counter.draws, 1);
    view->invalidated = 0;
    EXPECT_EQ(view->SetView(5000, MAP_TOWN_CENTRE, 0, 0), 1);
    EXPECT_EQ(counter.draws, 1);
    EXPECT_EQ(view->invalidated, 0);
    view->SetView(5000, MapPoint{MAP_TOWN_CENTRE.x + 20, MAP_TOWN_CENTRE.y}, 0, 0);
    EXPECT_EQ(counter.draws, 2);
}

TEST_F(MapViewTest, WithoutAFrontFrameTheViewFallsBackToTheDefaultScale) {
    EXPECT_EQ(view->GetCenterPoint().x, 0);
    // SetScale fails while there is no frame; CenterOn supplies the first one, and from then on
    // the scale can change.
    EXPECT_EQ(view->SetScale(5000), 0);
    view->CenterOn(MAP_TOWN_CENTRE);
    ASSERT_NE(theMapRenderer->GetFrontFrame(), nullptr);
    EXPECT_EQ(theMapRenderer->GetFrontFrame()->scale, 100000u);
    EXPECT_EQ(view->SetScale(100000), 1);
    EXPECT_EQ(view->SetScale(5000), 1);
    EXPECT_EQ(theMapRenderer->GetFrontFrame()->scale, 5000u);
    const MapPoint centre = view->GetCenterPoint();
    EXPECT_NEAR(centre.x, MAP_TOWN_CENTRE.x, 40);
    EXPECT_NEAR(centre.y, MAP_TOWN_CENTRE.y, 40);
}

TEST_F(MapViewTest, PaintCopiesTheShownPartAndFillsWhiteBeyondTheImage) {
    // A fresh render puts image point (20, 225) at the viewport centre: the
    // image starts 100 pixels right of the viewport's left edge.
    view->SetViewport(0, 0, kFrameW, kFrameH, MapScreenPoint{20, 225});
    view->SetView(5000, MAP_TOWN_CENTRE, 0, 1);
    pump();
    const MapFrame* frame = theMapRenderer->GetFrontFrame();
    ASSERT_NE(frame, nullptr);
    // Widget point (120, 160) lies on image point (20, 225), so widget column x shows image column
    // x - 100 and row y shows row y + 65. Columns 0 to 99 lie left of the image.
    for (int y : {0, 150, 319}) {
        EXPECT_EQ(pixel(0, y), 0xFFFF);
        EXPECT_EQ(pixel(99, y), 0xFFFF);
        for (int x : {100, 170, 239})
            EXPECT_EQ(pixel(x, y), frame->bitmap[(y + 65) * kFrameW + (x - 100)]) << x << "," << y;
    }
    // Moving the viewport's centre keeps each image point where it is.
    view->MoveViewport(0, 0, 240, 320, MapScreenPoint{60, 160});
    // The offset follows the centre's shift and may go negative: 20 + (60 - 120) = -40. Widget x
    // 160 still maps to image x 160 - 100 = 60.
    EXPECT_EQ(view->ShownOffset().x, -40);
    EXPECT_EQ(view->WidgetToImage(MapScreenPoint{160, 10}).x, 60);
}

TEST(MapDigits, TextBecomesPictureNumbers) {
    int32_t images[8];
    ASSERT_EQ(mapTextToDigitImages("12:5 P", 6, 468, images), 6);
    // A digit adds its value to the base and a space gives -1; from base 468, ':' is +11 and 'P'
    // +15. The second call uses the same scheme from base 502: '-' is +10 and 'L' +17.
    const int32_t expected[] = {469, 470, 479, 473, -1, 483};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(images[i], expected[i]) << i;
    ASSERT_EQ(mapTextToDigitImages("-ADMYL", 6, 502, images), 6);
    const int32_t letters[] = {512, 514, 515, 516, 518, 519};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(images[i], letters[i]) << i;
}

}  // namespace
