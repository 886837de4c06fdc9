#pragma once
// The score export of a saved round: waiting dots for five ticks of its
// tick thread, then the job (run from the paint, on the UI thread) writes
// the round's nines in pairs as score export files on the storage card and
// shows the result: OK after success, retry after a failure.

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/platform/platform.h"
#include "golf/app/records/score_card_format.h"
#include "golf/app/widgets/golf_screen.h"
#include "golf/course/course_data_file.h"
#include "host/host_thread.h"

class CGolfClub;
class CGolfTextBox;

// MENU565 pictures: the background, the no-dot step, OK and retry (their
// size is that of the message box's OK button); MENU4444: a dot.
enum : int32_t {
    GOLF_PIC_EXPORT_SCREEN = 4,
    GOLF_PIC_EXPORT_NO_DOTS = 6,
    GOLF_PIC_EXPORT_OK = 73,
    GOLF_PIC_EXPORT_OK_PRESSED = 74,
    GOLF_PIC_EXPORT_RETRY = 75,
    GOLF_PIC_EXPORT_RETRY_PRESSED = 76,
    GOLF_PIC_EXPORT_BUTTON_SIZE = 85,
    GOLF_PIC_EXPORT_DOT = 95,
};
// Group 2 texts: the wait, the success.
constexpr int32_t GOLF_TEXT_EXPORT_WAIT = 40;
constexpr int32_t GOLF_TEXT_EXPORT_DONE = 41;
constexpr char GOLF_EXPORT_FAILED[] = "Write Fail\n Retry again\n after\nDelete All SC4 File";
constexpr char GOLF_EXPORT_ROOT[] = "\\Storage Card\\";
// Ticks the screen waits before the job runs, and their period.
constexpr int32_t GOLF_EXPORT_WAIT_TICKS = 5;
constexpr uint32_t GOLF_EXPORT_TICK_MS = 1000;

// The export files' writer; tests put another in its place.
typedef int (*GolfScoreWriter)(const char* root, const ScoreExportHeader& header, const ScoreExportShot* shots,
                               int shotCount);
extern GolfScoreWriter theGolfScoreWriter;

// The header and shots of one file: the first block and, when second >= 0,
// the block after it as holes 10-18.
void golfBuildScoreExport(const RoundRecord& record, const CGolfClub& club, int32_t first, int32_t second,
                          ScoreExportHeader* header, std::vector<ScoreExportShot>* shots);
// Writes the round: block 0 alone when it is the only one, else every pair
// k, k + 1 up to the block in play whose second block has a course. 1 when
// there was at least one write and every write gave 1; otherwise the first
// failing result, or 0 when nothing could be written (no club: the round's
// club did not load, and its files must not carry another club's name).
int32_t golfExportRound(const RoundRecord& record, const CGolfClub* club);

class CScoreFileScreen : public CGolfScreen {
public:
    // record belongs to the opener and outlives the screen; mode is 0.
    CScoreFileScreen(CWidget* parent, RoundRecord* record, int32_t mode);
    // Stops the tick thread: stop flag, wake, join.
    ~CScoreFileScreen() override;

    void Paint(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    void OnTick(const UiEvent& event);
    // Runs the export and shows its result; nothing for a round without club.
    void SaveRound();
    void StopTicks();

    static uint32_t TickThread(void* self);

    RoundRecord* record;
    CGolfTextBox* text = nullptr;
    CGolfButton* okButton = nullptr;
    CGolfButton* retryButton = nullptr;
    int32_t tickCount = 0;
    int32_t dotCount = -1;
    int32_t jobStarted = 0;
    std::atomic<int32_t> jobFinished{0};
    int32_t lastResult = 0;

private:
    std::atomic<bool> m_stop{false};
    CHostEvent m_wake{true, false};
    ThreadRecord m_thread = {};
};
