/*
 * Turns the collected report into text: bytes become hex pairs, and the frames, records and totals
 * become one indented JSON document ending in a newline. The ordered JSON type keeps keys as they
 * were inserted, so the order of the assignments is the order in the output.
 */
#include "zovsim/sim_report.h"

#include <nlohmann/json.hpp>

namespace zov {

std::string SimHex(const std::vector<std::uint8_t>& Bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(Bytes.size() * 3);
    for (const std::uint8_t byte : Bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        // High half first: 0x3A gives '3' from the shift and 'A' from the mask.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::string SimReportJson(const TSimReport& Report) {
    // Starting from array() makes a report without frames come out as [] instead of null.
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    for (const TSimFrame& frame : Report.Frames) {
        frames.push_back({{"dir", frame.Dir},
                          {"kind", frame.Kind},
                          {"t_ms", frame.TimeMs},
                          {"hex", SimHex(frame.Bytes)}});
    }
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (const TSimRecord& record : Report.Records) {
        // Key and address go out as plain JSON numbers, so address 0x8000 reads 32768.
        records.push_back({{"index", record.Index},
                           {"key", record.Key},
                           {"address", record.Address},
                           {"length", record.Length},
                           {"times_sent", record.TimesSent}});
    }
    nlohmann::ordered_json document;
    document["frames"] = std::move(frames);
    document["records"] = std::move(records);
    document["erase_banks"] = Report.EraseBanks;
    document["write_start"] = Report.WriteStart;
    document["write_end"] = Report.WriteEnd;
    document["final"] = Report.Final;
    document["version_requests"] = Report.VersionRequests;
    document["probes"] = Report.Probes;
    document["errors"] = Report.Errors;
    // Error texts may quote line bytes; never let one stop the report from being written.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace zov
