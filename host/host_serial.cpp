#include "host/host_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "host/host_clock.h"
#include "host/host_debug.h"
#include "host/host_settings.h"

namespace {

constexpr size_t kWrittenKeep = 1u << 20;

// "COM2:" -> "COM2": the part of the setting's name that follows SERIAL_.
std::string portKey(const char16_t* portName) {
    std::string key;
    if (!portName) return key;
    for (const char16_t* p = portName; *p; ++p) {
        char16_t c = *p;
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) key.push_back(static_cast<char>(c));
    }
    return key;
}

int64_t ppollRealMs(int fd, short events, uint32_t deviceMs, short* revents) {
    struct pollfd p = {fd, events, 0};
    int r;
    if (deviceMs == HOST_MAXDWORD) {
        r = ppoll(&p, 1, nullptr, nullptr);
    } else {
        auto real = hostRealDuration(deviceMs);
        struct timespec ts;
        ts.tv_sec = static_cast<time_t>(real.count() / 1000000);
        ts.tv_nsec = static_cast<long>((real.count() % 1000000) * 1000);
        r = ppoll(&p, 1, &ts, nullptr);
    }
    *revents = r > 0 ? p.revents : 0;
    return r;
}

struct WrittenLog {
    std::mutex mutex;
    std::map<std::string, std::string> bytes;
};

WrittenLog& writtenLog() {
    static WrittenLog* log = new WrittenLog;  // lives past static destruction
    return *log;
}

void recordWritten(const std::string& key, const void* data, uint32_t count) {
    WrittenLog& log = writtenLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    std::string& s = log.bytes[key];
    s.append(static_cast<const char*>(data), count);
    if (s.size() > kWrittenKeep) s.erase(0, s.size() - kWrittenKeep);
}

// ---- Backends --------------------------------------------------------------

class Port {
public:
    explicit Port(std::string key) : m_key(std::move(key)) {}
    virtual ~Port() = default;
    const std::string& key() const { return m_key; }

    // Moves what is waiting now, without blocking; false on a line error.
    virtual bool ReadNow(uint8_t* buffer, uint32_t count, uint32_t* done) = 0;
    // Waits up to deviceMs (HOST_MAXDWORD: no limit) until a byte waits.
    virtual bool WaitReadable(uint32_t deviceMs) = 0;
    virtual bool Write(const uint8_t* bytes, uint32_t count, uint32_t* done, uint32_t deviceMs) = 0;
    virtual bool ApplyState(const HostSerialState& state) = 0;
    virtual void PurgeReceive() = 0;

    std::mutex configMutex;
    HostSerialTimeouts timeouts = {0, 0, 0, 0, 0};
    HostSerialState state = {9600, 8, HOST_NOPARITY, HOST_ONESTOPBIT, 0};

private:
    std::string m_key;
};

bool validFormat(const HostSerialState& s) {
    return s.baudRate > 0 && s.byteSize >= 5 && s.byteSize <= 8 && s.parity <= HOST_EVENPARITY &&
           (s.stopBits == HOST_ONESTOPBIT || s.stopBits == HOST_TWOSTOPBITS) && s.abortOnError <= 1;
}

bool baudConstant(uint32_t baud, speed_t* out) {
    static const struct {
        uint32_t baud;
        speed_t code;
    } kRates[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},    {9600, B9600},
                  {19200, B19200},   {38400, B38400},   {57600, B57600},  {115200, B115200},
                  {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto& r : kRates)
        if (r.baud == baud) {
            *out = r.code;
            return true;
        }
    return false;
}

uint32_t baudFromConstant(speed_t code) {
    static const struct {
        speed_t code;
        uint32_t baud;
    } kRates[] = {{B1200, 1200},     {B2400, 2400},     {B4800, 4800},    {B9600, 9600},
                  {B19200, 19200},   {B38400, 38400},   {B57600, 57600},  {B115200, 115200},
                  {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
    for (const auto& r : kRates)
        if (r.code == code) return r.baud;
    return 9600;
}

// A terminal device (or a FIFO, taken as a plain byte stream).
class TerminalPort : public Port {
public:
    TerminalPort(std::string key, int fd) : Port(std::move(key)), m_fd(fd) {
        struct termios t;
        m_isTerminal = tcgetattr(m_fd, &t) == 0;
        if (m_isTerminal) {
            state.baudRate = baudFromConstant(cfgetispeed(&t));
            state.byteSize = (t.c_cflag & CSIZE) == CS7 ? 7 : (t.c_cflag & CSIZE) == CS6 ? 6
                             : (t.c_cflag & CSIZE) == CS5 ? 5 : 8;
            state.parity = !(t.c_cflag & PARENB) ? HOST_NOPARITY
                           : (t.c_cflag & PARODD) ? HOST_ODDPARITY : HOST_EVENPARITY;
            state.stopBits = (t.c_cflag & CSTOPB) ? HOST_TWOSTOPBITS : HOST_ONESTOPBIT;
        }
    }
    ~TerminalPort() override {
        if (m_isTerminal) ioctl(m_fd, TIOCNXCL);
        flock(m_fd, LOCK_UN);
        close(m_fd);
    }

    bool ReadNow(uint8_t* buffer, uint32_t count, uint32_t* done) override {
        *done = 0;
        ssize_t n = read(m_fd, buffer, count);
        if (n > 0) {
            *done = static_cast<uint32_t>(n);
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        if (n == 0) {
            // A raw terminal reads 0 when nothing waits; a hang-up of the
            // other end (or a FIFO without writer) reads 0 too, with POLLHUP.
            struct pollfd p = {m_fd, POLLIN, 0};
            if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR))) {
                hostSetLastError(HOST_ERROR_GEN_FAILURE);
                return false;
            }
            return true;
        }
        hostSetLastError(errno == EIO ? HOST_ERROR_GEN_FAILURE : hostErrorFromErrno(errno));
        return false;
    }

    bool WaitReadable(uint32_t deviceMs) override {
        short revents = 0;
        int64_t r = ppollRealMs(m_fd, POLLIN, deviceMs, &revents);
        if (r <= 0) return false;
        if (revents & POLLIN) return true;
        // Hang-up without data (the other end of a pseudo-terminal went
        // away): a dead line waits out its time-out rather than spinning.
        if (deviceMs != HOST_MAXDWORD) hostSleep(deviceMs);
        return false;
    }

    bool Write(const uint8_t* bytes, uint32_t count, uint32_t* done, uint32_t deviceMs) override {
        uint32_t sent = 0;
        uint32_t start = hostTickCount();
        while (sent < count) {
            ssize_t n = write(m_fd, bytes + sent, count - sent);
            if (n > 0) {
                sent += static_cast<uint32_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                hostSetLastError(hostErrorFromErrno(errno));
                *done = sent;
                return false;
            }
            uint32_t wait = HOST_MAXDWORD;
            if (deviceMs != HOST_MAXDWORD) {
                uint32_t spent = hostTickCount() - start;
                if (spent >= deviceMs) break;
                wait = deviceMs - spent;
            }
            short revents = 0;
            if (ppollRealMs(m_fd, POLLOUT, wait, &revents) <= 0) break;
        }
        *done = sent;
        return true;
    }

    bool ApplyState(const HostSerialState& s) override {
        if (!m_isTerminal) return true;
        speed_t speed;
        if (!baudConstant(s.baudRate, &speed)) {
            hostSetLastError(HOST_ERROR_INVALID_PARAMETER);
            return false;
        }
        struct termios t;
        if (tcgetattr(m_fd, &t) != 0) {
            hostSetLastError(hostErrorFromErrno(errno));
            return false;
        }
        cfmakeraw(&t);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cflag |= s.byteSize == 5 ? CS5 : s.byteSize == 6 ? CS6 : s.byteSize == 7 ? CS7 : CS8;
        if (s.parity != HOST_NOPARITY) t.c_cflag |= PARENB;
        if (s.parity == HOST_ODDPARITY) t.c_cflag |= PARODD;
        if (s.stopBits == HOST_TWOSTOPBITS) t.c_cflag |= CSTOPB;
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        if (tcsetattr(m_fd, TCSANOW, &t) != 0) {
            hostSetLastError(hostErrorFromErrno(errno));
            return false;
        }
        return true;
    }

    void PurgeReceive() override {
        if (m_isTerminal) {
            tcflush(m_fd, TCIFLUSH);
            return;
        }
        uint8_t sink[256];
        for (int i = 0; i < 4096 && read(m_fd, sink, sizeof sink) > 0; ++i) {
        }
    }

private:
    int m_fd;
    bool m_isTerminal = false;
};

// ---- Capture pacing ------------------------------------------------------

// One fix cycle of an NMEA recording: where its bytes start in the stream
// and its UTC time of day in milliseconds (-1: none of its sentences
// carried one).
struct CaptureCycle {
    uint64_t offset;
    int64_t utcMs;
};

// "hhmmss" or "hhmmss.sss" as milliseconds of the day; -1 for anything else.
int64_t nmeaTimeOfDay(std::string_view field) {
    if (field.size() < 6) return -1;
    for (int i = 0; i < 6; ++i)
        if (!std::isdigit(static_cast<unsigned char>(field[i]))) return -1;
    const int h = (field[0] - '0') * 10 + (field[1] - '0'), m = (field[2] - '0') * 10 + (field[3] - '0'),
              sec = (field[4] - '0') * 10 + (field[5] - '0');
    if (h > 23 || m > 59 || sec > 60) return -1;
    int64_t ms = 0;
    if (field.size() > 6) {
        if (field[6] != '.') return -1;
        int scale = 100;
        for (size_t i = 7; i < field.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(field[i]))) return -1;
            ms += (field[i] - '0') * scale;
            scale /= 10;
        }
    }
    return ((h * 60 + m) * 60 + sec) * 1000ll + ms;
}

// The receiver's fix cycles of a recording, a sentence at a time: a cycle
// starts at a sentence whose UTC time differs from the cycle's; sentences
// without a time (satellites, texts) stay with the cycle before them. Empty
// when no sentence carries a time: such a recording (binary protocols) is
// paced by the line alone.
class CycleSplitter {
public:
    // `sentence`: a line that starts with '$', from after the '$'; `at`: where
    // the line starts in the stream.
    void Add(uint64_t at, std::string_view sentence) {
        sentence = sentence.substr(0, std::min(sentence.find('*'), sentence.find_first_of("\r\n")));
        // Field k of the comma-separated sentence; empty when it has fewer.
        auto field = [&](size_t k) {
            size_t from = 0;
            for (; k > 0; --k) {
                const size_t comma = sentence.find(',', from);
                if (comma == std::string_view::npos) return std::string_view();
                from = comma + 1;
            }
            return sentence.substr(from, sentence.find(',', from) - from);
        };
        // "GPRMC" -> "RMC"; the talker does not matter.
        const std::string_view name = field(0);
        const std::string_view type = name.size() == 5 ? name.substr(2) : std::string_view();
        size_t timeField = 0;
        if (type == "RMC" || type == "GGA" || type == "GNS" || type == "GST" || type == "GBS" || type == "ZDA" ||
            type == "GRS")
            timeField = 1;
        else if (type == "GLL")
            timeField = 5;
        const int64_t utc = timeField ? nmeaTimeOfDay(field(timeField)) : -1;
        if (utc < 0) return;
        m_timed = true;
        CaptureCycle& cycle = m_cycles.back();
        if (cycle.utcMs < 0)
            cycle.utcMs = utc;
        else if (utc != cycle.utcMs)
            m_cycles.push_back({at, utc});
    }

    std::vector<CaptureCycle> Take() {
        if (!m_timed) m_cycles.clear();
        return std::move(m_cycles);
    }

private:
    std::vector<CaptureCycle> m_cycles{{0, -1}};
    bool m_timed = false;
};

// A recording on disk as the stream a port replays: the file without its
// comment lines. The bytes are read from the file when the line carries
// them, so a replay of hours holds only the index of its cycles, as a
// receiver holds nothing of what it sent.
class CaptureFile {
public:
    ~CaptureFile() {
        if (m_fd >= 0) close(m_fd);
    }

    // Reads the file through once for its comment lines and fix cycles;
    // false when it cannot be read.
    bool Open(const std::string& path) {
        m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) return false;
        // A sentence longer than this is read by its start: the fields that
        // carry the time come first.
        constexpr size_t kSentenceKeep = 4096;
        enum class Line { kOther, kComment, kSentence };
        Line line = Line::kOther;
        bool lineStart = true;
        uint64_t lineFrom = 0, pieceFrom = 0, removed = 0, offset = 0;
        std::string sentence;
        CycleSplitter cycles;
        auto endLine = [&](uint64_t end) {  // end: just past the line's last byte
            if (line == Line::kComment) {
                if (lineFrom > pieceFrom) m_pieces.push_back({pieceFrom - removed, pieceFrom, lineFrom - pieceFrom});
                removed += end - lineFrom;
                pieceFrom = end;
            } else if (line == Line::kSentence) {
                cycles.Add(lineFrom - removed, sentence);
                sentence.clear();
            }
            line = Line::kOther;
        };
        std::vector<char> chunk(1 << 16);
        for (;;) {
            const ssize_t got = read(m_fd, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got == 0) break;
            // A line at a time: its first byte says what it may be, the rest
            // up to its line feed is taken whole.
            const char* at = chunk.data();
            const char* const stop = at + got;
            while (at < stop) {
                if (lineStart) {
                    lineStart = false;
                    lineFrom = offset;
                    line = *at == '#' ? Line::kComment : *at == '$' ? Line::kSentence : Line::kOther;
                    if (line != Line::kOther) ++at, ++offset;
                    if (at == stop) break;
                }
                const char* lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(stop - at)));
                const char* const to = lf ? lf : stop;
                // A comment is a line of text: binary recordings carry '#'
                // bytes after line-feed bytes inside their frames.
                if (line == Line::kComment)
                    for (const char* p = at; p < to && line == Line::kComment; ++p) {
                        const unsigned char c = static_cast<unsigned char>(*p);
                        if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) line = Line::kOther;
                    }
                if (line == Line::kSentence && sentence.size() < kSentenceKeep)
                    sentence.append(at, std::min<size_t>(static_cast<size_t>(to - at), kSentenceKeep - sentence.size()));
                offset += static_cast<uint64_t>(to - at);
                at = to;
                if (lf) {
                    ++at, ++offset;
                    endLine(offset);
                    lineStart = true;
                }
            }
        }
        if (!lineStart) endLine(offset);
        if (offset > pieceFrom) m_pieces.push_back({pieceFrom - removed, pieceFrom, offset - pieceFrom});
        m_size = offset - removed;
        m_cycles = cycles.Take();
        return true;
    }

    uint64_t Size() const { return m_size; }
    const std::vector<CaptureCycle>& Cycles() const { return m_cycles; }

    // Bytes [at, at + count) of the stream into `out`; how many could be read
    // (fewer only when the file was cut short since it was opened).
    uint32_t Read(uint64_t at, uint8_t* out, uint32_t count) const {
        uint32_t done = 0;
        auto piece = std::upper_bound(m_pieces.begin(), m_pieces.end(), at,
                                      [](uint64_t a, const Piece& p) { return a < p.stream; });
        if (piece == m_pieces.begin()) return 0;
        --piece;
        while (done < count && piece != m_pieces.end()) {
            const uint64_t into = at + done - piece->stream;
            if (into >= piece->length) {
                ++piece;
                continue;
            }
            const size_t want = static_cast<size_t>(std::min<uint64_t>(count - done, piece->length - into));
            const ssize_t got = pread(m_fd, out + done, want, static_cast<off_t>(piece->file + into));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<uint32_t>(got);
        }
        return done;
    }

private:
    // A run of the file's bytes that the stream keeps.
    struct Piece {
        uint64_t stream, file, length;
    };
    int m_fd = -1;
    std::vector<Piece> m_pieces;
    uint64_t m_size = 0;
    std::vector<CaptureCycle> m_cycles;
};

// Device milliseconds from one cycle to the next: their time difference
// (over midnight too), or one second where the recording was cut: a time
// running backwards or more than ten seconds without a sentence, which a
// receiver sending once a second does not do.
uint64_t cycleStep(int64_t from, int64_t to) {
    constexpr int64_t kDay = 86400000, kCut = 10000;
    const int64_t step = ((to - from) % kDay + kDay) % kDay;
    return step == 0 || step > kCut ? 1000 : static_cast<uint64_t>(step);
}

// A recording replayed on the device clock as its receiver sent it: an
// NMEA recording one fix cycle at the time its sentences give, each
// cycle's bytes at the line's pace; a recording without times (binary) at
// the line's pace throughout. Bytes pile up while nobody reads, as in a
// real port's buffer.
class CapturePort : public Port {
public:
    CapturePort(std::string key, std::unique_ptr<CaptureFile> file)
        : Port(std::move(key)), m_file(std::move(file)), m_cycles(m_file->Cycles()) {
        scheduleLocked();
    }

    bool ReadNow(uint8_t* buffer, uint32_t count, uint32_t* done) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        startLocked();
        const uint64_t arrived = arrivedLocked();
        uint64_t avail = arrived > m_pos ? arrived - m_pos : 0;
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(avail, count));
        const uint32_t got = n ? m_file->Read(m_pos, buffer, n) : 0;
        // A file cut short since the replay began ends the recording there.
        m_pos = got < n ? m_file->Size() : m_pos + n;
        *done = got;
        return true;
    }

    bool WaitReadable(uint32_t deviceMs) override {
        uint32_t start = hostTickCount();
        for (;;) {
            uint32_t untilNext;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                startLocked();
                if (arrivedLocked() > m_pos) return true;
                if (m_pos >= m_file->Size()) {
                    untilNext = HOST_MAXDWORD;  // the recording is over: a silent line
                } else {
                    const uint64_t at = dueLocked(m_pos), now = m_elapsed;
                    untilNext = at > now ? static_cast<uint32_t>(std::min<uint64_t>(at - now, 1000)) : 1;
                }
            }
            uint32_t spent = hostTickCount() - start;
            if (deviceMs != HOST_MAXDWORD && spent >= deviceMs) return false;
            uint32_t left = deviceMs == HOST_MAXDWORD ? HOST_MAXDWORD : deviceMs - spent;
            hostSleep(std::max<uint32_t>(1, std::min(untilNext, left)));
        }
    }

    bool Write(const uint8_t*, uint32_t count, uint32_t* done, uint32_t) override {
        *done = count;
        return true;
    }

    bool ApplyState(const HostSerialState& s) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_started && m_cycles.empty()) {
            m_anchorBytes = arrivedLocked();
            m_anchorMs = m_elapsed;
        }
        m_baud = s.baudRate;
        scheduleLocked();
        return true;
    }

    void PurgeReceive() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pos = std::max(m_pos, arrivedLocked());
    }

private:
    // The recording starts when the program first reads, so that a set-up
    // and purge before it cannot cut off its first bytes.
    void startLocked() {
        if (m_started) return;
        m_started = true;
        m_lastTick = hostTickCount();
    }

    // Device milliseconds since the start, in 64 bits across the tick's wrap.
    void advanceLocked() {
        if (!m_started) return;
        const uint32_t now = hostTickCount();
        m_elapsed += now - m_lastTick;
        m_lastTick = now;
    }

    // When each cycle starts at this baud rate: when the receiver sent it,
    // or when the line has carried the cycle before it, whichever is later.
    void scheduleLocked() {
        m_startAt.assign(m_cycles.size(), 0);
        uint64_t sentAt = 0;
        for (size_t k = 1; k < m_cycles.size(); ++k) {
            sentAt += cycleStep(m_cycles[k - 1].utcMs, m_cycles[k].utcMs);
            const uint64_t bytes = m_cycles[k].offset - m_cycles[k - 1].offset;
            m_startAt[k] = std::max(sentAt, m_startAt[k - 1] + bytes * 10000 / m_baud);
        }
    }

    uint64_t arrivedLocked() {
        if (!m_started) return 0;
        advanceLocked();
        uint64_t from = m_anchorBytes, since = m_elapsed - m_anchorMs, limit = m_file->Size();
        if (!m_cycles.empty()) {
            const size_t k = static_cast<size_t>(std::upper_bound(m_startAt.begin(), m_startAt.end(), m_elapsed) -
                                                 m_startAt.begin()) - 1;
            from = m_cycles[k].offset;
            since = m_elapsed - m_startAt[k];
            if (k + 1 < m_cycles.size()) limit = m_cycles[k + 1].offset;
        }
        return std::min<uint64_t>(from + since * m_baud / 10000u, limit);
    }

    // When byte `index` arrives, in device milliseconds since the start.
    uint64_t dueLocked(uint64_t index) const {
        uint64_t from = m_anchorBytes, start = m_anchorMs;
        if (!m_cycles.empty()) {
            auto after = std::upper_bound(m_cycles.begin(), m_cycles.end(), index,
                                          [](uint64_t i, const CaptureCycle& c) { return i < c.offset; });
            const size_t k = static_cast<size_t>(after - m_cycles.begin()) - 1;
            from = m_cycles[k].offset;
            start = m_startAt[k];
        }
        return start + ((index + 1 - from) * 10000ull + m_baud - 1) / m_baud;
    }

    std::mutex m_mutex;
    std::unique_ptr<CaptureFile> m_file;
    const std::vector<CaptureCycle>& m_cycles;  // the file's
    std::vector<uint64_t> m_startAt;  // per cycle: when it starts to arrive
    uint64_t m_pos = 0;
    uint64_t m_elapsed = 0;
    uint32_t m_lastTick = 0;
    uint64_t m_anchorBytes = 0;  // without cycles: the line's pace from here
    uint64_t m_anchorMs = 0;
    uint32_t m_baud = 9600;
    bool m_started = false;
};

struct Registry {
    std::mutex mutex;
    std::map<HostSerial, std::shared_ptr<Port>> ports;
    std::set<std::string> openKeys;
    HostSerial next = 1;
};

Registry& registry() {
    static Registry* r = new Registry;  // lives past static destruction
    return *r;
}

std::shared_ptr<Port> find(HostSerial handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.ports.find(handle);
    if (it == r.ports.end()) {
        hostSetLastError(HOST_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

}  // namespace

bool hostSerialLoadCapture(const std::string& hostPath, std::string* stream) {
    CaptureFile file;
    if (!file.Open(hostPath)) return false;
    stream->assign(static_cast<size_t>(file.Size()), '\0');
    const uint32_t got = file.Read(0, reinterpret_cast<uint8_t*>(stream->data()), static_cast<uint32_t>(stream->size()));
    stream->resize(got);
    return true;
}

// What the port is for this program: SERIAL_<PORT>_<PROGRAM> (the
// executable's name in upper case) before SERIAL_<PORT>, so one device root
// can replay a ride to the cycling program and a walk to the golf program
// on the same port.
static std::string portTarget(const std::string& key, std::string* setting) {
    if (key.empty()) return std::string();
    // The built executable's own name: programs start through links named
    // as on the device ("TREVANO.exe").
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = n > 0 ? std::string(self, static_cast<size_t>(n)) : program_invocation_short_name;
    program = program.substr(program.find_last_of('/') + 1);
    for (char& c : program) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    *setting = "SERIAL_" + key + "_" + program;
    std::string own = hostSetting(setting->c_str(), "");
    if (!own.empty()) return own;
    *setting = "SERIAL_" + key;
    return hostSetting(setting->c_str(), "");
}

// A port set to something that cannot be opened leaves the program without
// GPS: said once, since the programs retry the open.
static HostSerial cannotOpen(const std::string& setting, const std::string& target, uint32_t error,
                             const std::string& why) {
    hostSettingNotice(setting, "TQ_" + setting + "=" + target + ": " + why + "; the program runs without GPS");
    hostSetLastError(error);
    return HOST_INVALID_SERIAL;
}

HostSerial hostSerialOpen(const char16_t* portName) {
    std::string key = portKey(portName);
    std::string setting;
    std::string target = portTarget(key, &setting);
    if (target.empty()) {
        hostSetLastError(HOST_ERROR_FILE_NOT_FOUND);
        return HOST_INVALID_SERIAL;
    }
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.openKeys.count(key)) {
            hostSetLastError(HOST_ERROR_ACCESS_DENIED);
            return HOST_INVALID_SERIAL;
        }
    }

    std::shared_ptr<Port> port;
    bool capture = target.rfind("capture:", 0) == 0;
    std::string path = capture ? target.substr(8) : target;
    struct stat st;
    if (!capture && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) capture = true;
    if (capture) {
        auto file = std::make_unique<CaptureFile>();
        if (!file->Open(path))
            return cannotOpen(setting, target, HOST_ERROR_FILE_NOT_FOUND, "the capture cannot be read");
        port = std::make_shared<CapturePort>(key, std::move(file));
    } else {
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            return cannotOpen(setting, target, err == ENOENT ? HOST_ERROR_FILE_NOT_FOUND : hostErrorFromErrno(err),
                              std::string("cannot be opened (") + std::strerror(err) + ")");
        }
        // Exclusive, as the device opens its ports: against other processes
        // too (another program on the same line).
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return cannotOpen(setting, target, HOST_ERROR_ACCESS_DENIED, "another program has the line open");
        }
        if (isatty(fd)) ioctl(fd, TIOCEXCL);
        port = std::make_shared<TerminalPort>(key, fd);
    }

    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.openKeys.count(key)) {
        hostSetLastError(HOST_ERROR_ACCESS_DENIED);
        return HOST_INVALID_SERIAL;
    }
    HostSerial handle = r.next++;
    if (r.next <= 0) r.next = 1;
    r.ports[handle] = port;
    r.openKeys.insert(key);
    return handle;
}

bool hostSerialClose(HostSerial handle) {
    std::shared_ptr<Port> port;
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.ports.find(handle);
        if (it == r.ports.end()) {
            hostSetLastError(HOST_ERROR_INVALID_HANDLE);
            return false;
        }
        port = it->second;
        r.openKeys.erase(port->key());
        r.ports.erase(it);
    }
    return true;
}

bool hostSerialGetTimeouts(HostSerial handle, HostSerialTimeouts* timeouts) {
    auto port = find(handle);
    if (!port || !timeouts) return false;
    std::lock_guard<std::mutex> lock(port->configMutex);
    *timeouts = port->timeouts;
    return true;
}

bool hostSerialSetTimeouts(HostSerial handle, const HostSerialTimeouts* timeouts) {
    auto port = find(handle);
    if (!port || !timeouts) return false;
    std::lock_guard<std::mutex> lock(port->configMutex);
    port->timeouts = *timeouts;
    return true;
}

bool hostSerialGetState(HostSerial handle, HostSerialState* state) {
    auto port = find(handle);
    if (!port || !state) return false;
    std::lock_guard<std::mutex> lock(port->configMutex);
    *state = port->state;
    return true;
}

bool hostSerialSetState(HostSerial handle, const HostSerialState* state) {
    auto port = find(handle);
    if (!port || !state) return false;
    if (!validFormat(*state)) {
        hostSetLastError(HOST_ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard<std::mutex> lock(port->configMutex);
    if (!port->ApplyState(*state)) return false;
    port->state = *state;
    return true;
}

bool hostSerialPurge(HostSerial handle, uint32_t flags) {
    auto port = find(handle);
    if (!port) return false;
    if (flags & HOST_PURGE_RXCLEAR) port->PurgeReceive();
    return true;
}

bool hostSerialRead(HostSerial handle, void* buffer, uint32_t count, uint32_t* done) {
    uint32_t dummy;
    if (!done) done = &dummy;
    *done = 0;
    auto port = find(handle);
    if (!port || (!buffer && count)) return false;
    if (count == 0) return true;
    HostSerialTimeouts t;
    {
        std::lock_guard<std::mutex> lock(port->configMutex);
        t = port->timeouts;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    // A dead line (the other end hung up) fails each read only after the
    // read's time-out, so a reader that retries does not spin.
    auto fail = [&]() {
        uint32_t wait = t.readInterval == HOST_MAXDWORD && t.readTotalMultiplier == 0 ? 0 : t.readTotalConstant;
        uint32_t error = hostGetLastError();
        if (wait) hostSleep(std::min<uint32_t>(wait, 1000));
        hostSetLastError(error);
        return false;
    };
    uint32_t got = 0;
    if (!port->ReadNow(out, count, &got)) return fail();

    if (t.readInterval == HOST_MAXDWORD && t.readTotalMultiplier == 0 && t.readTotalConstant == 0) {
        *done = got;
        return true;
    }
    if (t.readInterval == HOST_MAXDWORD && t.readTotalMultiplier == HOST_MAXDWORD && t.readTotalConstant > 0 &&
        t.readTotalConstant < HOST_MAXDWORD) {
        if (got == 0 && port->WaitReadable(t.readTotalConstant) && !port->ReadNow(out, count, &got)) return fail();
        *done = got;
        return true;
    }

    // The general form: a total limit of multiplier x count + constant
    // (none when both are 0) and, once a byte came, a limit between bytes.
    uint64_t total = static_cast<uint64_t>(t.readTotalMultiplier) * count + t.readTotalConstant;
    bool limited = t.readTotalMultiplier != 0 || t.readTotalConstant != 0;
    uint32_t start = hostTickCount();
    while (got < count) {
        uint32_t wait = HOST_MAXDWORD;
        if (limited) {
            uint32_t spent = hostTickCount() - start;
            if (spent >= total) break;
            wait = static_cast<uint32_t>(std::min<uint64_t>(total - spent, HOST_MAXDWORD - 1));
        }
        if (got > 0 && t.readInterval != 0 && t.readInterval != HOST_MAXDWORD) wait = std::min(wait, t.readInterval);
        if (got > 0 && t.readInterval == HOST_MAXDWORD) break;
        if (!port->WaitReadable(wait)) {
            if (got > 0 || limited) break;
            continue;
        }
        uint32_t n = 0;
        if (!port->ReadNow(out + got, count - got, &n)) {
            *done = got;
            return got ? false : fail();
        }
        got += n;
    }
    *done = got;
    return true;
}

bool hostSerialWrite(HostSerial handle, const void* buffer, uint32_t count, uint32_t* done) {
    uint32_t dummy;
    if (!done) done = &dummy;
    *done = 0;
    auto port = find(handle);
    if (!port || (!buffer && count)) return false;
    HostSerialTimeouts t;
    {
        std::lock_guard<std::mutex> lock(port->configMutex);
        t = port->timeouts;
    }
    uint64_t limit = static_cast<uint64_t>(t.writeTotalMultiplier) * count + t.writeTotalConstant;
    uint32_t wait = limit == 0 ? HOST_MAXDWORD : static_cast<uint32_t>(std::min<uint64_t>(limit, HOST_MAXDWORD - 1));
    bool ok = port->Write(static_cast<const uint8_t*>(buffer), count, done, wait);
    if (*done) recordWritten(port->key(), buffer, *done);
    return ok;
}

std::string hostSerialWritten(const char16_t* portName) {
    WrittenLog& log = writtenLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    auto it = log.bytes.find(portKey(portName));
    return it == log.bytes.end() ? std::string() : it->second;
}

void hostSerialClearWritten(const char16_t* portName) {
    WrittenLog& log = writtenLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.bytes.erase(portKey(portName));
}

// ---- Pseudo-terminal for tests ---------------------------------------------

CHostPty::CHostPty() {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return;
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        close(master);
        return;
    }
    // The terminal side starts cooked (echo, CR to LF); make it raw before
    // the first byte goes through, and keep one descriptor of it open so
    // the controlling side does not see a hang-up between the program's opens.
    int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        close(master);
        return;
    }
    struct termios t;
    if (tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    m_slaveKeep = slave;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    m_path = name;
}

CHostPty::~CHostPty() {
    if (m_master >= 0) close(m_master);
    if (m_slaveKeep >= 0) close(m_slaveKeep);
}

bool CHostPty::Send(const std::string& bytes) {
    if (m_master < 0) return false;
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = write(m_master, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        struct pollfd p = {m_master, POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) return false;
    }
    return true;
}

std::string CHostPty::Receive(uint32_t timeoutMs) {
    std::string out;
    if (m_master < 0) return out;
    struct pollfd p = {m_master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeoutMs)) <= 0) return out;
    char buf[4096];
    for (;;) {
        ssize_t n = read(m_master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}
