/*
 * Draws a made-up town with a live renderer and checks when a finished frame may be shown. Request
 * is answered from another thread by an event whose aux is the frame's index, and that frame comes
 * to the front only through SelectFront; Render does both before it returns. GateOverlay stops a
 * draw half-way: a test sets holding, sends the request, waits on entered, looks at the renderer's
 * state, then clears holding and sets release. StartRenderer has to succeed before any of this.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/cycling/map/render/renderer_fixture.h"

namespace {

using MapRenderer = RendererTest;

// How many pixels of a frame's image differ from the first one: a drawn
// town is never one colour.
int Variety(const MapFrame& frame) {
    // The count runs straight through width * height pixels, so it takes the rows to be packed
    // without padding. A frame of one colour gives 0.
    const Rgb565 first = frame.bitmap[0];
    int n = 0;
    for (int32_t i = 0; i < frame.dc.width * frame.dc.height; ++i) n += frame.bitmap[i] != first;
    return n;
}

TEST_F(MapRenderer, ARequestPostsTheFrameToTheWindowAndTheFrontWaitsForSelectFront) {
    ASSERT_EQ(StartRenderer(), 0);
    CWidget* owner = background();
    pump();
    ASSERT_EQ(Request(owner->GetHandle()), 1);
    const UiEvent event = WaitForFrame();
    EXPECT_EQ(event.window, owner->GetHandle());
    EXPECT_EQ(event.aux, 1) << "the frame not on show";
    // The four parameters are joined by OR, so a single bit set in one of them fails the check.
    EXPECT_EQ(event.p1 | event.p2 | event.p3 | event.p4, 0);
    const MapFrame& drawn = renderer->Frame(event.aux);
    EXPECT_EQ(drawn.valid, 1u);
    EXPECT_EQ(drawn.scale, 5000u);
    EXPECT_GT(Variety(drawn), 1000);
    // The drawn frame's transform places the centre where it was asked.
    MapScreenPoint p{};
    drawn.transform.MapToScreen(MAP_TOWN_CENTRE, &p);
    EXPECT_EQ(p.x, 145);
    EXPECT_EQ(p.y, 225);

    EXPECT_EQ(renderer->Front(), 0);
    // Front() gives an index even when that frame holds no picture; GetFrontFrame() gives nullptr
    // until the frame is valid.
    EXPECT_EQ(renderer->GetFrontFrame(), nullptr) << "frame 0 was never drawn";
    EXPECT_EQ(renderer->SelectFront(event.aux, 0), 1);
    EXPECT_EQ(renderer->GetFrontFrame(), &drawn);
    EXPECT_EQ(renderer->SelectFront(event.aux, 0), 0) << "nothing new since the last choice";
    EXPECT_EQ(renderer->SelectFront(0, 0), 0) << "an invalid frame is never chosen";
    EXPECT_EQ(renderer->SelectFront(0, 1), 1) << "forced";
    // Forcing skips the check for a valid frame, as with frame 0 above, but not the one on the
    // index: 2 is refused.
    EXPECT_EQ(renderer->SelectFront(2, 1), 0);
}

TEST_F(MapRenderer, ARequestDuringARenderIsRefusedAndTheNextOneAfterIsTaken) {
    ASSERT_EQ(StartRenderer(), 0);
    GateOverlay gate;
    ASSERT_EQ(renderer->AddOverlay(&gate, 0), 1);
    CWidget* owner = background();
    pump();
    gate.holding = true;
    ASSERT_EQ(Request(owner->GetHandle()), 1);
    // Without this wait the state could be read before the draw has reached the overlay.
    gate.entered.Wait();
    EXPECT_TRUE(renderer->IsBusy());
    EXPECT_EQ(renderer->State(), MAP_RENDER_RUNNING);
    // Centre and scale both differ from the running request, so a refused call that still
    // overwrote it would show up in the scale check below.
    EXPECT_EQ(Request(owner->GetHandle(), MapPoint{0, 0}, 100000), 0);
    gate.holding = false;
    gate.release.Set();
    const UiEvent first = WaitForFrame();
    EXPECT_EQ(renderer->Frame(first.aux).scale, 5000u) << "the running request was left alone";
    EXPECT_EQ(Request(owner->GetHandle(), MAP_TOWN_CENTRE, 10000), 1);
    WaitForFrame();
    // Nothing was selected in between, so frame 0 is still the front and the second draw goes into
    // frame 1 again.
    EXPECT_EQ(renderer->Frame(1).scale, 10000u);
    EXPECT_EQ(renderer->RemoveOverlay(&gate, 0), 1);
    EXPECT_EQ(renderer->RemoveOverlay(&gate, 0), 0);
}

TEST_F(MapRenderer, ASecondFrameWithoutSelectFrontInvalidatesTheBackFrameWhileItIsRedrawn) {
    ASSERT_EQ(StartRenderer(), 0);
    GateOverlay gate;
    // holding is still false during the first draw, which therefore passes the overlay without
    // stopping.
    ASSERT_EQ(renderer->AddOverlay(&gate, 2), 1);
    CWidget* owner = background();
    pump();
    ASSERT_EQ(Request(owner->GetHandle()), 1);
    const UiEvent late = WaitForFrame();
    gate.holding = true;
    ASSERT_EQ(Request(owner->GetHandle(), MAP_TOWN_CENTRE, 2500), 1);
    gate.entered.Wait();
    // The first frame's event arrives late, while its frame is redrawn.
    EXPECT_EQ(renderer->Frame(late.aux).valid, 0u);
    EXPECT_EQ(renderer->SelectFront(late.aux, 0), 0);
    gate.holding = false;
    gate.release.Set();
    const UiEvent second = WaitForFrame();
    // Both draws use the same back frame because the front never changed.
    EXPECT_EQ(second.aux, late.aux);
    EXPECT_EQ(renderer->SelectFront(second.aux, 0), 1);
    EXPECT_EQ(renderer->GetFrontFrame()->scale, 2500u);
}

TEST_F(MapRenderer, RenderShowsTheNewFrameAtOnceAndPostsNothing) {
    ASSERT_EQ(StartRenderer(), 0);
    pump();
    EXPECT_EQ(renderer->Render(5000, MapScreenPoint{145, 225}, MAP_TOWN_CENTRE, 0, MAP_VIEW_PLAN, 360), 0);
    EXPECT_EQ(renderer->Front(), 1);
    ASSERT_NE(renderer->GetFrontFrame(), nullptr);
    EXPECT_EQ(renderer->GetFrontFrame()->scale, 5000u);
    EXPECT_EQ(renderer->SelectFront(1, 0), 0) << "Render leaves nothing to choose";
    EXPECT_FALSE(manager->HasPendingEvents());
    EXPECT_EQ(renderer->Render(10000, MapScreenPoint{145, 225}, MAP_TOWN_CENTRE, 30, MAP_VIEW_BIRDS_EYE, 360), 0);
    // The two frames take turns: the first Render filled frame 1 and showed it, so this one went
    // into frame 0.
    EXPECT_EQ(renderer->Front(), 0);
    EXPECT_EQ(renderer->GetFrontFrame()->angle, 30);
    EXPECT_EQ(renderer->GetFrontFrame()->transform.perspective, 1);
}

TEST_F(MapRenderer, TheRequestsSchemeSwitchesTheStyleAtTheNextDraw) {
    ASSERT_EQ(StartRenderer(MAP_SCHEME_DAY), 0);
    const MapScreenPoint sc{145, 225};
    ASSERT_EQ(renderer->Render(5000, sc, MAP_TOWN_CENTRE, 0, MAP_VIEW_PLAN, 360), 0);
    // Copied by value, to be compared after later draws have changed which frame is in front.
    const Rgb565 day = renderer->GetFrontFrame()->bitmap[0];
    renderer->SetScheme(MAP_SCHEME_NIGHT);
    EXPECT_EQ(renderer->Style()->GetScheme(), MAP_SCHEME_DAY) << "not before the next draw";
    ASSERT_EQ(renderer->Render(5000, sc, MAP_TOWN_CENTRE, 0, MAP_VIEW_PLAN, 360), 0);
    EXPECT_EQ(renderer->Style()->GetScheme(), MAP_SCHEME_NIGHT);
    EXPECT_NE(renderer->GetFrontFrame()->bitmap[0], day);
    // A style switched behind the renderer's back is put right again.
    renderer->Style()->SetScheme(MAP_SCHEME_DAY);
    ASSERT_EQ(renderer->Render(5000, sc, MAP_TOWN_CENTRE, 0, MAP_VIEW_PLAN, 360), 0);
    EXPECT_EQ(renderer->Style()->GetScheme(), MAP_SCHEME_NIGHT);
}

TEST_F(MapRenderer, DestroyedDuringARenderItFinishesTheDrawFirst) {
    ASSERT_EQ(StartRenderer(), 0);
    GateOverlay gate;
    ASSERT_EQ(renderer->AddOverlay(&gate, 1), 1);
    gate.holding = true;
    // No window is given, so the test follows this draw through the gate and the join, not through
    // WaitForFrame.
    ASSERT_EQ(Request(0), 1);
    gate.entered.Wait();
    // The destructor waits for the draw; the gate opens whichever comes first.
    std::thread ending([this] { StopRenderer(); });
    gate.holding = false;
    gate.release.Set();
    // gate is a local that the draw still uses, so the thread has to end before draws is read and
    // before gate goes out of scope.
    ending.join();
    EXPECT_EQ(gate.draws, 1);
    EXPECT_EQ(theMapRenderer, nullptr);
}

TEST_F(MapRenderer, AFailedStartLeavesARendererThatRefusesWorkAndIsDestroyedSafely) {
    CMapBlockCache empty;  // no archive behind it
    auto failed = std::make_unique<CMapRenderer>();
    auto* style = new CSchemedMapStyle();
    EXPECT_NE(failed->Start(kFrameW, kFrameH, 1800.0, 1800.0, 40, 40, style, &empty), 0);
    EXPECT_EQ(failed->Render(5000, MapScreenPoint{145, 225}, MAP_TOWN_CENTRE, 0, MAP_VIEW_PLAN, 360),
              MAP_RENDER_STOPPED);
    // The two calls refuse in different ways: Render returns an error code, while RequestRender
    // returns 0, the same as when the renderer is busy.
    EXPECT_EQ(failed->RequestRender(5000, MapScreenPoint{145, 225}, MAP_TOWN_CENTRE, 0, 0, 360, 0, 0, 0), 0);
    EXPECT_EQ(failed->GetFrontFrame(), nullptr);
    EXPECT_FALSE(failed->IsBusy());
    failed.reset();

    // Frames the renderer cannot hold are refused before any thread starts.
    auto huge = std::make_unique<CMapRenderer>();
    // Only the width is out of range, one more than the longest side allowed, so the size alone
    // must cause the error.
    EXPECT_EQ(huge->Start(MAP_FRAME_MAX_SIDE + 1, 10, 1800.0, 1800.0, 40, 40, new CSchemedMapStyle(), &cache),
              MAP_ERR_NOMEM);
}

}  // namespace
