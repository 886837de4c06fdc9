// The GPS receiver's costs: parsing NMEA sentences on one core, and the
// delay from the last byte of a sentence on the serial line (a pseudo-
// terminal) to every waiting consumer holding the fix it completed.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/gps_protocol.h"
#include "host/host_clock.h"
#include "host/host_settings.h"

namespace {

// Feeds sentences with a computed checksum to the GPS code, once straight into the parser and once
// through a pseudo-terminal into a running receiver. For the second, Waiters starts threads that
// block on the receiver and stamp the moment they hold a fix, while the benchmark sends one
// sentence and waits until every thread has reported it. The threads pass their stamps through
// atomics. The receiver has to outlive them, and the global configuration is put back at the end.
std::string withChecksum(const std::string& body) {
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", gpsNmeaChecksum(body.c_str(), static_cast<int>(body.size())));
    return body + tail;
}

// One second of a typical receiver: GGA, GSA, three GSV, RMC, VTG.
std::vector<std::string> cycle() {
    return {
        withChecksum("$GPGGA,185244.000,4854.2575,N,00219.9816,E,1,05,1.7,124.4,M,47.3,M,,0000"),
        withChecksum("$GPGSA,A,3,14,01,30,06,09,,,,,,,,2.8,1.7,2.2"),
        withChecksum("$GPGSV,3,1,11,30,79,308,20,05,54,079,16,06,43,204,29,14,39,247,41"),
        withChecksum("$GPGSV,3,2,11,01,31,303,31,02,28,077,20,25,17,309,,09,17,138,25"),
        withChecksum("$GPGSV,3,3,11,04,14,040,,24,02,020,,20,00,342,"),
        withChecksum("$GPRMC,185244.000,A,4854.2575,N,00219.9816,E,0.00,296.61,210706,,,A"),
        withChecksum("$GPVTG,296.61,T,,M,0.00,N,0.0,K,A"),
    };
}

void BM_ParseNmeaSentence(benchmark::State& state) {
    const std::vector<std::string> sentences = cycle();
    GpsFix fix = {};
    GsaRecord gsa = {};
    GsvTable gsv = {};
    char buffer[GPS_NMEA_LINE];
    size_t i = 0;
    for (auto _ : state) {
        // Takes the seven sentences in turn, so the time reported is an average over their kinds
        // and includes the copy below. The records are kept from pass to pass, as the GSV table is
        // spread over three sentences.
        const std::string& s = sentences[i++ % sentences.size()];
        std::memcpy(buffer, s.c_str(), s.size() + 1);  // the parser cuts the text in place
        benchmark::DoNotOptimize(gpsParseNmea(buffer, &fix, &gsa, &gsv));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("items = sentences");
}
BENCHMARK(BM_ParseNmeaSentence);

// Waiting consumers: each loops on the wait and notes when it held a fix.
struct Waiters {
    // The threads start in the body, when all members are initialised, including stop, which is
    // declared last. held gets its full size beforehand and must not grow, as the threads write
    // into its elements.
    explicit Waiters(CGpsReceiver* r, int count) : receiver(r), held(static_cast<size_t>(count)) {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this, i] {
                uint32_t sequence = 0;
                GpsFix fix;
                while (!stop.load()) {
                    // The timeout lets a thread look at stop again when no fix comes; without it
                    // the join in the destructor could wait forever.
                    if (receiver->WaitNextFixTimeout(0, &fix, &sequence, 200) != 1) continue;
                    held[static_cast<size_t>(i)].at.store(std::chrono::steady_clock::now().time_since_epoch().count());
                    // Stored after the time: whoever sees the new sequence number is then sure to
                    // read a time at least as new.
                    held[static_cast<size_t>(i)].sequence.store(sequence);
                }
            });
    }
    ~Waiters() {
        stop = true;
        for (auto& t : threads) t.join();
    }
    struct Held {
        std::atomic<int64_t> at{0};
        std::atomic<uint32_t> sequence{0};
    };
    CGpsReceiver* receiver;
    std::vector<Held> held;
    std::vector<std::thread> threads;
    std::atomic<bool> stop{false};
};

void BM_SentenceToEveryWaiter(benchmark::State& state) {
    const int waiters = static_cast<int>(state.range(0));
    hostClockReset();
    CHostPty pty;
    if (!pty.IsOpen()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    // Saved only after the early return above, which therefore has nothing to restore.
    const GpsConfig savedConfig = theGpsConfig;
    const GpsHooks savedHooks = theGpsHooks;
    theGpsConfig.tokyoDatum = 1;  // as the cycling program runs it
    theGpsHooks = GpsHooks{};     // no start-up sentences
    hostSetSetting("SERIAL_COM7", pty.DevicePath().c_str());
    {
        auto receiver = std::make_unique<CGpsReceiver>();
        while (!receiver->IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Declared after the receiver and so destroyed before it: the threads are joined while the
        // receiver they wait on still exists.
        Waiters consumers(receiver.get(), waiters);
        const std::string rmc =
            withChecksum("$GPRMC,185244.000,A,4854.2575,N,00219.9816,E,0.00,296.61,210706,,,A") + "\r\n";
        uint32_t expected = 0;
        for (auto _ : state) {
            // Counts the sentences sent; the benchmark relies on the receiver's sequence number
            // rising by one for each.
            ++expected;
            auto sent = std::chrono::steady_clock::now();
            pty.Send(rmc);
            int64_t last = 0;
            for (auto& h : consumers.held) {
                while (h.sequence.load() < expected) std::this_thread::yield();
                // Polling the waiters one after another does not distort the delay, as each
                // stamped its own time. The latest counts: stamps 120, 150 and 135 microseconds
                // after sending give 150.
                last = std::max(last, h.at.load());
            }
            auto delay = std::chrono::steady_clock::duration(last) - sent.time_since_epoch();
            // Reported by hand because the loop's own time would include the polling.
            state.SetIterationTime(std::chrono::duration<double>(delay).count());
        }
    }
    hostSetSetting("SERIAL_COM7", nullptr);
    theGpsConfig = savedConfig;
    theGpsHooks = savedHooks;
}
BENCHMARK(BM_SentenceToEveryWaiter)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
