/*
 * Exports a saved round to score files and runs the screen that waits, writes and reports. A
 * thread posts a tick event about once a second; OnTick counts it and asks for a repaint, and the
 * paint that finds enough ticks calls SaveRound. That hands the round and its club to
 * golfExportRound, which builds a header and shot list for each file and passes them to
 * theGolfScoreWriter. jobStarted and jobFinished hold the phase: waiting, writing, result shown.
 * Success ends the thread, while failure keeps it for a retry.
 */
#include "golf/app/cards/score_file_screen.h"

#include <algorithm>
#include <cstring>

#include "common/ui/storage/store_strings.h"
#include "common/ui/widgets/text_button.h"
#include "common/ui/window/ui_api.h"
#include "golf/app/cards/card_links.h"
#include "golf/app/golf_globals.h"
#include "golf/app/widgets/golf_text_box.h"
#include "golf/course/golf_club.h"

namespace {
constexpr char kFont[] = "VL_GOTHIC_B";
constexpr int32_t kFontSize = 18;
constexpr int32_t kTextY = 30, kTextH = 90, kTextTopMargin = 20;
constexpr int32_t kButtonX = 55, kButtonY = 218;

int writeWithCourseFile(const char* root, const ScoreExportHeader& header, const ScoreExportShot* shots,
                        int shotCount) {
    CCourseDataFile file;
    return file.WriteScoreFile(root, header, shots, shotCount);
}

}  // namespace

GolfScoreWriter theGolfScoreWriter = writeWithCourseFile;

// Refills both outputs from scratch, so the caller can reuse them for the next file. The first
// block fills array places 0-8 and the second 9-17. A block index out of range, such as the -1
// passed for a lone block, leaves its half zero and adds no shots.
void golfBuildScoreExport(const RoundRecord& record, const CGolfClub& club, int32_t first, int32_t second,
                          ScoreExportHeader* header, std::vector<ScoreExportShot>* shots) {
    std::memset(header, 0, sizeof *header);
    shots->clear();
    header->clubId = record.gcid;
    header->year = record.year;
    header->month = record.month;
    header->day = record.day;
    // The name keeps its terminator inside the record; the rest stays 0.
    const char* name = club.GetName() ? club.GetName() : "";
    std::memcpy(header->clubName, name, strnlen(name, sizeof header->clubName - 1));

    const int32_t blocks[2] = {first, second};
    for (int32_t half = 0; half < 2; ++half) {
        if (blocks[half] < 0 || blocks[half] >= SCC_BLOCK_COUNT) continue;
        const RoundCourseBlock& block = record.blocks[blocks[half]];
        (half == 0 ? header->courseId1 : header->courseId2) = block.cid;
        std::copy(block.par, block.par + SCC_HOLES, header->par + half * SCC_HOLES);
        std::copy(block.strokes, block.strokes + SCC_HOLES, header->strokes + half * SCC_HOLES);
        for (int32_t h = 0; h < SCC_HOLES; ++h)
            for (int32_t s = 0; s < SCC_SHOTS_PER_HOLE; ++s) {
                const ShotEntry& entry = block.shots[h][s];
                // Empty slots are skipped but still count: with only slots 0 and 2 recorded, the
                // hole gets shots 1 and 3.
                if (!sccShotRecorded(entry)) continue;
                ScoreExportShot shot{};
                crsEncipherShotPos(entry.latitude, entry.longitude, shot.latitude, shot.longitude);
                shot.clubId = record.gcid;
                shot.courseId = block.cid;
                shot.holeInCourse = static_cast<uint8_t>(h + 1);
                shot.hole = static_cast<uint8_t>(h + 1);
                shot.value = 1;
                shot.shot = static_cast<uint8_t>(s + 1);
                // Date and time come from the round, so they are the same for each shot in the
                // file.
                shot.year = record.year;
                shot.month = record.month;
                shot.day = record.day;
                shot.hour = record.hour;
                shot.minute = record.minute;
                shots->push_back(shot);
            }
    }
}

int32_t golfExportRound(const RoundRecord& record, const CGolfClub* club) {
    // Read as signed, so a stored 0xFF becomes -1 and is refused before it can index the blocks.
    const int32_t inPlay = static_cast<int8_t>(record.blockIndex);
    if (!club || inPlay < 0 || inPlay >= SCC_BLOCK_COUNT || !theGolfScoreWriter) return 0;
    ScoreExportHeader header;
    std::vector<ScoreExportShot> shots;
    auto write = [&](int32_t first, int32_t second) {
        golfBuildScoreExport(record, *club, first, second, &header, &shots);
        return theGolfScoreWriter(GOLF_EXPORT_ROOT, header, shots.data(), static_cast<int>(shots.size()));
    };
    if (inPlay == 0) return write(0, -1);
    // In failure, 0 means that no write has failed yet, so a writer's 0 is kept as -1. Results of
    // 1, 0 and 5 therefore return -1.
    int32_t writes = 0, failure = 0;
    // Pairs overlap: with block 3 in play they are 0-1, 1-2 and 2-3.
    for (int32_t k = 0; k < inPlay; ++k) {
        if (record.blocks[k + 1].cid == 0) continue;
        ++writes;
        const int result = write(k, k + 1);
        // One failed file fails the export, whatever the files after it did.
        if (result != 1 && failure == 0) failure = result != 0 ? result : -1;
    }
    if (writes == 0) return 0;
    return failure == 0 ? 1 : failure;
}

// ---- Screen -----------------------------------------------------------------------------------

CScoreFileScreen::CScoreFileScreen(CWidget* parent, RoundRecord* round, int32_t)
    : CGolfScreen(parent, 1), record(round) {
    text = new CGolfTextBox(this, 0, kTextY, GetWidth(), kTextH, storeGetString(GOLF_TEXT_EXPORT_WAIT));
    text->SetFont(kFont, kFontSize, kFontSize);
    text->offsetY = kTextTopMargin;
    text->Show();

    int32_t bw = 0, bh = 0;
    GetImageSize(theMenu565Images, GOLF_PIC_EXPORT_BUTTON_SIZE, &bw, &bh);
    // Both buttons share one place, so at most one may be visible at a time.
    okButton = new CGolfButton(this, kButtonX, kButtonY, bw, bh);
    retryButton = new CGolfButton(this, kButtonX, kButtonY, bw, bh);
    okButton->normalImage = GOLF_PIC_EXPORT_OK;
    okButton->pressedImage = GOLF_PIC_EXPORT_OK_PRESSED;
    retryButton->normalImage = GOLF_PIC_EXPORT_RETRY;
    retryButton->pressedImage = GOLF_PIC_EXPORT_RETRY_PRESSED;
    for (CGolfButton* button : {okButton, retryButton}) {
        button->imageSet = theMenu565Images;
        button->Hide();
    }

    CGolfButton* back = titleButtons[GOLF_TITLE_RIGHT];
    back->normalImage = GOLF_PIC_BACK;
    back->pressedImage = GOLF_PIC_BACK_PRESSED;

    AddMessageHandler(GOLF_MSG_SAVE_TICK, this, uiMessageThunk<CScoreFileScreen, &CScoreFileScreen::OnTick>,
                      nullptr);
    // Started last, because the thread uses the handle, event and flags of this object straight
    // away.
    platThreadStart(&m_thread, TickThread, this);
}

CScoreFileScreen::~CScoreFileScreen() {
    // The thread must have ended before anything is torn down, as it still reads this object's
    // members.
    StopTicks();
    RemoveMessageHandler(GOLF_MSG_SAVE_TICK, this, uiMessageThunk<CScoreFileScreen, &CScoreFileScreen::OnTick>,
                         nullptr);
    delete okButton;
    delete retryButton;
}

void CScoreFileScreen::StopTicks() {
    // The flag is set before the wake; the other way round, the thread could wake, find it clear
    // and wait out another period.
    m_stop = true;
    m_wake.Set();
    platThreadJoinIfRunning(&m_thread);
}

// Waits on an event instead of sleeping, so StopTicks need not sit through a full period. It
// leaves the counters alone and only posts, so OnTick changes them on the UI thread. While a
// result is showing it keeps waiting but posts nothing.
uint32_t CScoreFileScreen::TickThread(void* self) {
    auto* screen = static_cast<CScoreFileScreen*>(self);
    const UiHandle handle = screen->GetHandle();
    while (!screen->m_stop.load()) {
        screen->m_wake.Wait(GOLF_EXPORT_TICK_MS);
        if (screen->m_stop.load()) break;
        if (!screen->jobFinished.load()) uiPostEvent(UiEvent{GOLF_MSG_SAVE_TICK, handle, 0, 0, 0, 0, 0});
    }
    return 0;
}

void CScoreFileScreen::OnTick(const UiEvent&) {
    // Ticks that arrive while the screen is hidden are not counted, which lengthens the wait.
    if (!IsVisible()) return;
    Invalidate();
    ++tickCount;
    // From its start at -1 this runs 0, 1, 2, 3 and back to 0.
    dotCount = (dotCount + 1) % 4;
}

void CScoreFileScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    if (IsDestroyed()) return;
    DrawImage(0, 0, theMenu565Images, GOLF_PIC_EXPORT_SCREEN);
    const int32_t w = GetWidth(), h = GetHeight();
    if (!jobStarted) {
        if (tickCount >= GOLF_EXPORT_WAIT_TICKS) {
            // Set before the job runs, so that no later paint starts it again; only a retry clears
            // it.
            jobStarted = 1;
            tickCount = 0;
            SaveRound();
            if (IsDestroyed()) return;
        } else if (dotCount <= 0) {
            DrawImage(0, h / 2 - 21, theMenu565Images, GOLF_PIC_EXPORT_NO_DOTS);
        } else {
            int32_t dw = 0, dh = 0;
            GetImageSize(theMenu4444Images, GOLF_PIC_EXPORT_DOT, &dw, &dh);
            // The dots stand a sixth of the width apart: at a width of 240 they are centred near x
            // 44, 84 and 124.
            for (int32_t k = 1; k <= dotCount; ++k)
                DrawImageBlended(k * (w / 6) - dw / 2 + 4, h / 2 - 20, theMenu4444Images, GOLF_PIC_EXPORT_DOT);
        }
    }
    // Tested after the job, so the paint that ran it can already draw the result's button.
    if (jobFinished.load()) {
        for (CGolfButton* button : {okButton, retryButton})
            if (button->visible) button->Draw();
    }
    DrawTitleButtons();
}

void CScoreFileScreen::SaveRound() {
    if (!record || record->gcid == 0) return;
    const CGolfClub* club = golfLoadRoundClub(record->gcid);
    // A null club gives 0 here and so ends in the failure branch.
    lastResult = golfExportRound(*record, club);
    if (lastResult == 1) {
        text->SetTextA(storeGetString(GOLF_TEXT_EXPORT_DONE));
        okButton->Show();
        // No retry follows a success, so the thread can end now. The destructor calls this again,
        // which finds the thread already joined.
        StopTicks();
    } else {
        // Four lines fill the box: its top margin would cut the last one off.
        text->offsetY = 0;
        text->SetTextA(GOLF_EXPORT_FAILED);
        retryButton->Show();
        titleButtons[GOLF_TITLE_RIGHT]->Show();
    }
    jobFinished = 1;
    Invalidate();
}

void CScoreFileScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenDown(event);
    for (CGolfButton* button : {okButton, retryButton})
        if (button->visible && button->HitTest(1, event.p3, event.p4)) golfKeyClickIfEnabled();
    Invalidate();
}

void CScoreFileScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenUp(event);
    // Visibility is read before the hit tests; as the buttons overlap, a click counts only for the
    // one on show.
    const bool okVisible = okButton->visible, retryVisible = retryButton->visible;
    okButton->HitTest(0, event.p3, event.p4);
    retryButton->HitTest(0, event.p3, event.p4);
    if (okVisible && okButton->clicked) {
        Destroy();
        return;
    }
    if (retryVisible && retryButton->clicked) {
        // Clearing jobStarted lets Paint start a new job, and clearing jobFinished lets the thread
        // post ticks again.
        jobStarted = 0;
        jobFinished = 0;
        // The wait is five ticks from the retry, whatever came in before it.
        tickCount = 0;
        dotCount = -1;
        retryButton->Hide();
        titleButtons[GOLF_TITLE_RIGHT]->Hide();
        text->offsetY = kTextTopMargin;
        text->SetTextA(storeGetString(GOLF_TEXT_EXPORT_WAIT));
    }
    Invalidate();
}
