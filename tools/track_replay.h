#pragma once
// A receiver recording replayed in-process, as the cycling program handles
// it but without the serial port and the threads' pacing: each sentence
// goes through the receiver's NMEA parser, each RMC stores the fix in the
// receiver (datum shift included), and the stored fix goes through the
// positioning worker's matching. The caller sets the receiver's
// configuration (theGpsConfig) as the program would and prepares the
// positioner over its map (CPositioner::Prepare); the replay uses the
// positioner's listener and leaves none set.

#include <functional>
#include <string>

#include "common/platform/gps_receiver.h"
#include "cycling/map/match/positioner.h"

struct TrackReplayStep {
    int index;           // fixes stored before this one
    GpsFix fix;          // the fix as the receiver stored it
    PositionFix shown;   // the positioner's record after it
    bool fresh;          // a new result (not the previous one held)
};

// Replays the text (lines starting with '#' are skipped, as the capture
// port skips them); the number of fixes stored.
int trackReplay(const std::string& nmea, CGpsReceiver* receiver, CPositioner* positioner,
                const std::function<void(const TrackReplayStep&)>& onFix);
