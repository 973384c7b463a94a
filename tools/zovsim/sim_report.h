// What the simulated device received and sent, in the order it happened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zov {

struct TSimFrame {
    std::string Dir;   // "rx" or "tx"
    std::string Kind;  // "version_request", "probe", "record", "answer", "unknown", ...
    std::vector<std::uint8_t> Bytes;
    // Milliseconds from the device's first received byte to the read that completed
    // this frame (received) or that it answers (sent): record gaps are measured on it.
    double TimeMs = 0;
};

struct TSimRecord {
    int Index = 0;  // order of first reception
    std::uint16_t Key = 0;
    std::uint16_t Address = 0;
    int Length = 0;  // data bytes, 1 to 256
    int TimesSent = 0;
};

struct TSimReport {
    std::vector<TSimFrame> Frames;
    std::vector<TSimRecord> Records;
    std::vector<int> EraseBanks;
    bool WriteStart = false;
    bool WriteEnd = false;
    bool Final = false;
    int VersionRequests = 0;
    int Probes = 0;
    std::vector<std::string> Errors;
};

// "EE EE 00 12 34": upper-case pairs separated by single blanks.
std::string SimHex(const std::vector<std::uint8_t>& Bytes);

// The report as the JSON document that --report writes.
std::string SimReportJson(const TSimReport& Report);

}  // namespace zov
