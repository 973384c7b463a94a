#include "zovimg_commands.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "app/version_text.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "image/container_inspect.h"
#include "image/container_writer.h"
#include "image/cp1250.h"
#include "image/firmware.h"
#include "image/image_refusal.h"
#include "image/intel_hex.h"
#include "image/srecord.h"
#include "text/control_escape.h"
#include "text/date_text.h"

namespace zov {

namespace {

// A problem that ends the command with one message.
struct TCommandError {
    std::string message;
};

// Regular files of a bounded size only, as the programmer reads its image.
TBytes ReadInput(const std::string& path) {
    return ReadInputFile(path);
}

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

std::string BuildDate(const std::string& buildTime) {
    return ShortDateText(UnixToDateTime(BuildTimeSeconds(buildTime)));
}

// A header text as a terminal may show it: control characters escaped.
std::string HeaderTextShown(const std::string& headerText) {
    return EscapeControls(Cp1250ToUtf8(headerText));
}

// The programmer reads a number only from three leading digits.
std::vector<std::string> VersionWarnings(const std::string& version) {
    if (VersionReadsAsDigits(version)) {
        return {};
    }
    return {"version \"" + HeaderTextShown(version) +
            "\" does not begin with three digits (\"205 PL\"): the programmer shows it as \"" +
            EscapeControls(ImageVersionText(version)) + "\" and reads its number as " +
            std::to_string(ImageVersionNumberOf(version)) + "; pack it again with --version 2.05"};
}

// Compact, with bytes that are not UTF-8 (a file name can hold any) shown as U+FFFD.
std::string JsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One record at a time: a document of every record at once holds about ten times the
// file's size.
void JsonReport(const std::string& file, const TContainerReport& report, std::ostream& out) {
    std::vector<std::string> warnings = VersionWarnings(report.Version);
    warnings.insert(warnings.end(), report.Warnings.begin(), report.Warnings.end());
    const nlohmann::json head = {{"file", file},
                                 {"size", report.Size},
                                 {"header_key", report.HeaderKey},
                                 {"header_complete", report.HeaderComplete},
                                 {"header_ok", report.HeaderOk},
                                 {"version", Cp1250ToUtf8(report.Version)},
                                 {"version_text", ImageVersionText(report.Version)},
                                 {"build_time", BuildTimeSeconds(report.BuildTime)},
                                 {"build_time_text", Cp1250ToUtf8(report.BuildTime)},
                                 {"build_date", BuildDate(report.BuildTime)},
                                 {"kind_code", Cp1250ToUtf8(report.KindCode)},
                                 {"accepted", report.Problem.empty()},
                                 {"problem", report.Problem},
                                 {"warnings", warnings},
                                 {"unlisted_problems", report.UnlistedProblems}};
    out << "{\n";
    for (auto item = head.begin(); item != head.end(); ++item) {
        out << "  " << JsonText(item.key()) << ": " << JsonText(item.value()) << ",\n";
    }
    out << "  \"records\": [";
    const char* separator = "\n";
    for (const TRecordReport& r : report.Records) {
        nlohmann::json record = {{"index", r.Index},       {"offset", r.Offset},
                                 {"key", r.Key},           {"address", nullptr},
                                 {"length", nullptr},      {"checksum_ok", r.ChecksumOk},
                                 {"complete", r.Complete}, {"problem", nullptr}};
        if (r.HasPrefix) {
            record["address"] = r.Address;
            record["length"] = r.DataLength;
        }
        if (!r.Problem.empty()) {
            record["problem"] = r.Problem;
        }
        out << separator << "    " << JsonText(record);
        separator = ",\n";
    }
    out << (report.Records.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

void TextReport(const std::string& file, const TContainerReport& report, std::ostream& out) {
    out << "file:         " << file << " (" << report.Size << " bytes)\n";
    out << "header key:   " << Hex4(report.HeaderKey) << "\n";
    out << "header:       "
        << (!report.HeaderComplete ? "TRUNCATED (file shorter than 60 bytes)"
            : report.HeaderOk      ? "checksum ok"
                                   : "checksum BAD")
        << "\n";
    out << "version:      \"" << HeaderTextShown(report.Version) << "\"\n";
    out << "version text: \"" << EscapeControls(ImageVersionText(report.Version)) << "\"\n";
    out << "build time:   " << HeaderTextShown(report.BuildTime) << " ("
        << BuildDate(report.BuildTime) << ")\n";
    out << "kind code:    \"" << HeaderTextShown(report.KindCode) << "\"\n";
    out << "records:      " << report.Records.size() << "\n";
    if (!report.Records.empty()) {
        out << "  index  offset  key     address  length  checksum\n";
    }
    for (const TRecordReport& r : report.Records) {
        out << std::setw(7) << r.Index << std::setw(8) << r.Offset << "  " << Hex4(r.Key) << "  ";
        if (r.HasPrefix) {
            out << Hex4(r.Address) << "   " << std::setw(6) << r.DataLength << "  ";
        } else {
            out << "-        " << std::setw(6) << "-"
                << "  ";
        }
        out << (!r.Complete ? "TRUNCATED" : r.ChecksumOk ? "ok" : "BAD") << "\n";
    }
    for (const TRecordReport& r : report.Records) {
        if (!r.Problem.empty()) {
            out << "refused:      " << r.Problem << "\n";
        }
    }
    if (report.UnlistedProblems > 0) {
        out << "refused:      and " << report.UnlistedProblems << " more record(s)\n";
    }
    for (const std::string& warning : VersionWarnings(report.Version)) {
        out << "warning:      " << warning << "\n";
    }
    for (const std::string& warning : report.Warnings) {
        out << "warning:      " << warning << "\n";
    }
    out << "verdict:      "
        << (report.Problem.empty() ? "accepted by the loader" : "refused: " + report.Problem)
        << "\n";
}

// The data of the pack input: a raw binary at Address, else Intel HEX or S-records as
// the first character that is not blank says.
THexImage InputData(const TPackArguments& arguments, const TBytes& input, std::ostream& err) {
    if (arguments.Address) {
        const std::uint64_t start = *arguments.Address;
        if (input.empty()) {
            throw TCommandError{arguments.Input + ": empty file"};
        }
        if (start + input.size() > kAddressSpace) {
            throw TCommandError{arguments.Input + ": " + std::to_string(input.size()) +
                                " bytes from address " + Hex4(static_cast<unsigned>(start)) +
                                " go past address 0xFFFF"};
        }
        return {{static_cast<std::uint16_t>(start), std::vector<std::uint8_t>(input)}};
    }
    const std::string text(input.begin(), input.end());
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const char kind = first == std::string::npos ? '\0' : text[first];
    try {
        if (kind == 'S' || kind == 's') {
            bool ended = false;
            THexImage image = ReadSRecords(text, &ended);
            if (!ended) {
                err << "zovimg: " << arguments.Input
                    << ": warning: no end record (S9 or S8); packed as it is, but if the "
                       "file was cut short, compare it with the file its tool wrote\n";
            }
            return image;
        }
        if (kind == ':') {
            return ReadIntelHex(text);
        }
    } catch (const THexError& e) {
        throw TCommandError{arguments.Input + ": " + e.what()};
    }
    throw TCommandError{arguments.Input +
                        ": neither Intel HEX nor S-records (give --address for a raw binary)"};
}

class TCollectedMessages : public TImageMessages {
  public:
    void ShowMessage(const std::string& Text) override { Shown.push_back(Text); }
    std::vector<std::string> Shown;
};

template <typename Body>
int Guarded(std::ostream& err, Body body) {
    try {
        return body();
    } catch (const TCommandError& e) {
        err << "zovimg: " << e.message << "\n";
    } catch (const std::exception& e) {
        err << "zovimg: " << e.what() << "\n";
    }
    return kExitRefused;
}

}  // namespace

int RunPack(const TPackArguments& Arguments, std::ostream& Out, std::ostream& Err) {
    return Guarded(Err, [&] {
        const THexImage image = InputData(Arguments, ReadInput(Arguments.Input), Err);
        TPackOptions options;
        try {
            options.Version = HeaderVersionOf(Arguments.Version);
        } catch (const std::invalid_argument& e) {
            throw TCommandError{e.what()};
        }
        options.BuildTime =
            Arguments.BuildTime.value_or(std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
        options.KindCode = Arguments.KindCode;
        options.Seed = Arguments.Seed;
        TBytes container;
        try {
            container = PackContainer(image, options);
        } catch (const std::invalid_argument& e) {
            throw TCommandError{e.what()};
        }
        WriteOutputFile(
            Arguments.Output,
            std::string_view(reinterpret_cast<const char*>(container.data()), container.size()),
            Out);
        if (Arguments.Output == kStandardOutputName) {
            return kExitOk;  // standard output holds the container alone
        }
        std::size_t records = DescribeContainer(container).Records.size();
        Out << Arguments.Output << ": " << container.size() << " bytes, " << records
            << " records\n";
        return kExitOk;
    });
}

int RunInspect(const std::string& File, bool Json, std::ostream& Out, std::ostream& Err) {
    return Guarded(Err, [&] {
        const TContainerReport report = DescribeContainer(ReadInput(File));
        if (Json) {
            JsonReport(File, report, Out);
        } else {
            TextReport(File, report, Out);
        }
        return kExitOk;
    });
}

int RunUnpack(const std::string& File, const std::string& Output, std::ostream& Out,
              std::ostream& Err) {
    return Guarded(Err, [&] {
        THexImage image;
        try {
            image = UnpackContainer(ReadInput(File));
        } catch (const std::runtime_error& e) {
            throw TCommandError{File + ": " + e.what()};
        }
        WriteOutputFile(Output, WriteIntelHex(image), Out);
        if (Output == kStandardOutputName) {
            return kExitOk;
        }
        std::size_t bytes = 0;
        for (const auto& [start, data] : image) {
            bytes += data.size();
        }
        Out << Output << ": " << bytes << " data bytes in " << image.size() << " runs\n";
        return kExitOk;
    });
}

int RunCheck(const std::string& File, std::ostream& Out, std::ostream& Err) {
    return Guarded(Err, [&] {
        ReadInput(File);  // a missing file must not fall back to an embedded image
        TCollectedMessages messages;
        TFirmWare firmware(messages, {});
        const bool accepted = firmware.LoadImage(File);
        if (!accepted) {
            const TBytes bytes = ReadInput(File);
            const std::string problem =
                messages.Shown.empty() ? DescribeContainer(bytes).Problem : messages.Shown.front();
            // The wizard's sentence alone does not say what is wrong, nor what to do.
            const std::string reason = problem == kBadImageMessage ? ImageRefusalReason(bytes) : "";
            if (!reason.empty()) {
                Err << "zovimg: " << File << ": " << problem << "\n";
                throw TCommandError{File + ": " + reason};
            }
            throw TCommandError{File + ": " + problem};
        }
        const THeaderInfo header = firmware.GetHeaderInfo();
        if (!KindCodeAccepted(header.KindCode)) {
            throw TCommandError{File + ": kind code \"" + HeaderTextShown(header.KindCode) +
                                "\" passes the loader, but the programmer starts only with "
                                "\"00\""};
        }
        std::vector<TRecordSpan> spans;
        for (const TLDane& record : firmware.RecordList()) {
            spans.push_back({spans.size(), record.Address, record.Length - kBodyPrefixSize - 1u});
        }
        for (const std::string& warning : VersionWarnings(header.Version)) {
            Err << "zovimg: " << File << ": warning: " << warning << "\n";
        }
        for (const std::string& warning : OverlapWarnings(spans)) {
            Err << "zovimg: " << File << ": warning: " << warning << "\n";
        }
        Out << File << ": ok, version " << EscapeControls(ImageVersionText(header.Version)) << ", "
            << firmware.RecordList().size() << " records\n";
        return kExitOk;
    });
}

}  // namespace zov
