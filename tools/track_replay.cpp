/*
 * Feeds recorded NMEA text line by line through the parser, the receiver and the positioner, all
 * in the caller's thread. GSA and GSV results go straight to the receiver; an RMC stores the fix,
 * reads it back, runs it through the positioner and hands the outcome to onFix.
 */
#include "tools/track_replay.h"

#include <cstring>
#include <sstream>

#include "common/platform/gps_protocol.h"

namespace {

// Notes whether the positioner published a result for the fix: it does so
// for every status but a held position.
struct FreshListener : CPositionListener {
    bool called = false;
    void OnPositionFix(const PositionFix&) override { called = true; }
};

}  // namespace

int trackReplay(const std::string& nmea, CGpsReceiver* receiver, CPositioner* positioner,
                const std::function<void(const TrackReplayStep&)>& onFix) {
    FreshListener listener;
    positioner->SetListener(&listener);
    GpsFix fix{};
    GsaRecord gsa{};
    GsvTable gsv{};
    int stored = 0;
    std::istringstream in(nmea);
    std::string line;
    while (std::getline(in, line)) {
        // The length limit leaves room for the terminating zero that the copy below takes along.
        if (line.empty() || line[0] != '$' || line.size() >= GPS_NMEA_LINE) continue;
        if (line.back() == '\r') line.pop_back();
        char text[GPS_NMEA_LINE];
        std::memcpy(text, line.c_str(), line.size() + 1);
        GpsNmeaDetail detail;
        switch (gpsParseNmeaDetail(text, &fix, &gsa, &gsv, &detail)) {
            case GPS_NMEA_GSA:
                receiver->SetGsa(&gsa);
                break;
            case GPS_NMEA_GSV:
                receiver->SetGsv(&gsv);
                break;
            case GPS_NMEA_RMC: {
                receiver->StoreFix(&fix);
                TrackReplayStep step{};
                step.index = stored++;
                receiver->GetFix(0, &step.fix);
                // Cleared for each fix, or one published result would mark the later steps as
                // fresh too.
                listener.called = false;
                positioner->ProcessFix(step.fix);
                positioner->GetPositionFix(&step.shown);
                step.fresh = listener.called;
                if (onFix) onFix(step);
                break;
            }
            default:
                break;
        }
    }
    // The listener is a local, so the positioner must not keep its pointer past the return.
    positioner->SetListener(nullptr);
    return stored;
}
