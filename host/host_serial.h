#pragma once
// Serial ports of the stand-in OS. A port name as the device knows it
// ("COM2:", "COM7:") is mapped by the setting TQ_SERIAL_<NAME> (TQ_SERIAL_COM2)
// to one of two backends:
//
//   a terminal device (a real serial line, or a pseudo-terminal):
//       set raw, 8N1, at the baud rate the program sets;
//   a capture file ("capture:<file>", or any regular file): a recording of a
//       receiver's byte stream, replayed from the first read on at the pace
//       of the port's baud rate on the device clock (10 bits a byte), with
//       text lines that start with '#' left out (comments). After its end
//       the line stays silent.
//
// Reads honour the time-outs the program sets, on the device clock. Every
// byte the system writes to a port is also kept, by port name, for tests.

#include <cstdint>
#include <string>

typedef int32_t HostSerial;
constexpr HostSerial HOST_INVALID_SERIAL = -1;
constexpr uint32_t HOST_MAXDWORD = 0xFFFFFFFFu;

// The read and write time-outs in milliseconds, as the device OS numbers
// them. Read interval HOST_MAXDWORD with multiplier and constant 0: a read
// returns at once with what is waiting. Interval and multiplier HOST_MAXDWORD
// with a constant between: a read returns at once with what is waiting, or
// waits up to the constant for the first byte and then returns.
struct HostSerialTimeouts {
    uint32_t readInterval;
    uint32_t readTotalMultiplier;
    uint32_t readTotalConstant;
    uint32_t writeTotalMultiplier;
    uint32_t writeTotalConstant;
};

constexpr uint8_t HOST_NOPARITY = 0;
constexpr uint8_t HOST_ODDPARITY = 1;
constexpr uint8_t HOST_EVENPARITY = 2;
constexpr uint8_t HOST_ONESTOPBIT = 0;
constexpr uint8_t HOST_TWOSTOPBITS = 2;

// The line settings a program reads, changes and writes back.
struct HostSerialState {
    uint32_t baudRate;
    uint8_t byteSize;      // 5..8
    uint8_t parity;        // HOST_NOPARITY ...
    uint8_t stopBits;      // HOST_ONESTOPBIT or HOST_TWOSTOPBITS
    uint8_t abortOnError;  // 0 or 1
};

constexpr uint32_t HOST_PURGE_TXCLEAR = 0x0004;
constexpr uint32_t HOST_PURGE_RXCLEAR = 0x0008;

// Opens a port exclusively. HOST_INVALID_SERIAL with the last error set:
// HOST_ERROR_FILE_NOT_FOUND when the name is not mapped or the mapped device
// or file is missing, HOST_ERROR_ACCESS_DENIED when the port is already open.
HostSerial hostSerialOpen(const char16_t* portName);
bool hostSerialClose(HostSerial port);
bool hostSerialGetTimeouts(HostSerial port, HostSerialTimeouts* timeouts);
bool hostSerialSetTimeouts(HostSerial port, const HostSerialTimeouts* timeouts);
bool hostSerialGetState(HostSerial port, HostSerialState* state);
// False (HOST_ERROR_INVALID_PARAMETER) for a baud rate or format the line
// cannot take; nothing changes then.
bool hostSerialSetState(HostSerial port, const HostSerialState* state);
bool hostSerialPurge(HostSerial port, uint32_t flags);
bool hostSerialRead(HostSerial port, void* buffer, uint32_t count, uint32_t* done);
bool hostSerialWrite(HostSerial port, const void* buffer, uint32_t count, uint32_t* done);

// What the system has written to the named port since the last clear
// (the newest 1 MiB). Kept across opens and closes, for tests.
std::string hostSerialWritten(const char16_t* portName);
void hostSerialClearWritten(const char16_t* portName);

// The stream a capture file replays: the file without its comment lines.
// A '#' at the start of the file or after a line feed opens a comment only
// when the line up to its line feed is text (no control bytes but tab and
// carriage return): binary recordings carry '#' bytes after line-feed
// bytes inside their frames. False when the file cannot be read.
bool hostSerialLoadCapture(const std::string& hostPath, std::string* stream);

// A pseudo-terminal for tests: the test holds the controlling side and maps
// a port to the other side's device path, so the program talks to a real
// terminal device.
class CHostPty {
public:
    CHostPty();
    ~CHostPty();
    CHostPty(const CHostPty&) = delete;
    CHostPty& operator=(const CHostPty&) = delete;
    bool IsOpen() const { return m_master >= 0; }
    // The host path of the terminal the program opens ("/dev/pts/N").
    const std::string& DevicePath() const { return m_path; }
    // Bytes toward the program; false when they could not all be written.
    bool Send(const std::string& bytes);
    // Bytes the program wrote, waiting up to timeoutMs (real time) for the
    // first; empty when none came.
    std::string Receive(uint32_t timeoutMs);

private:
    int m_master = -1;
    int m_slaveKeep = -1;
    std::string m_path;
};
