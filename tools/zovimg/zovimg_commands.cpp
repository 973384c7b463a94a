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
#include "image/container_inspect.h"
#include "image/container_writer.h"
#include "image/cp1250.h"
#include "image/firmware.h"
#include "image/intel_hex.h"
#include "text/date_text.h"

namespace zov {

namespace {

// A problem that ends the command with one message.
struct TCommandError {
    std::string message;
};

TBytes ReadInput(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        throw TCommandError{"cannot open " + path + ": no such file"};
    }
    if (std::filesystem::is_directory(path, error)) {
        throw TCommandError{"cannot read " + path + ": it is a directory"};
    }
    try {
        return ReadImageFile(path);
    } catch (const std::system_error& e) {
        throw TCommandError{e.what()};
    }
}

// Written beside the target and renamed over it, so a failed run leaves no half file.
void WriteOutput(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            throw TCommandError{"cannot write " + path};
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        throw TCommandError{"cannot write " + path + ": " + error.message()};
    }
}

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

std::string BuildDate(const std::string& buildTime) {
    return ShortDateText(UnixToDateTime(BuildTimeSeconds(buildTime)));
}

nlohmann::json JsonReport(const std::string& file, const TContainerReport& report) {
    nlohmann::json records = nlohmann::json::array();
    for (const TRecordReport& r : report.Records) {
        nlohmann::json record = {{"index", r.Index},      {"offset", r.Offset},
                                 {"key", r.Key},          {"address", nullptr},
                                 {"length", nullptr},     {"checksum_ok", r.ChecksumOk},
                                 {"complete", r.Complete}};
        if (r.HasPrefix) {
            record["address"] = r.Address;
            record["length"] = r.DataLength;
        }
        records.push_back(std::move(record));
    }
    return {{"file", file},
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
            {"records", std::move(records)}};
}

void TextReport(const std::string& file, const TContainerReport& report, std::ostream& out) {
    out << "file:         " << file << " (" << report.Size << " bytes)\n";
    out << "header key:   " << Hex4(report.HeaderKey) << "\n";
    out << "header:       "
        << (!report.HeaderComplete ? "TRUNCATED (file shorter than 60 bytes)"
            : report.HeaderOk      ? "checksum ok"
                                   : "checksum BAD")
        << "\n";
    out << "version:      \"" << Cp1250ToUtf8(report.Version) << "\"\n";
    out << "version text: \"" << ImageVersionText(report.Version) << "\"\n";
    out << "build time:   " << Cp1250ToUtf8(report.BuildTime) << " (" << BuildDate(report.BuildTime)
        << ")\n";
    out << "kind code:    \"" << Cp1250ToUtf8(report.KindCode) << "\"\n";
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
    out << "verdict:      "
        << (report.Problem.empty() ? "accepted by the loader" : "refused: " + report.Problem)
        << "\n";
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
        const TBytes input = ReadInput(Arguments.Input);
        THexImage image;
        try {
            image = ReadIntelHex(std::string(input.begin(), input.end()));
        } catch (const THexError& e) {
            throw TCommandError{Arguments.Input + ": " + e.what()};
        }
        TPackOptions options;
        options.Version = Arguments.Version;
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
        WriteOutput(Arguments.Output, std::string(container.begin(), container.end()));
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
            Out << JsonReport(File, report).dump(2) << "\n";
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
        WriteOutput(Output, WriteIntelHex(image));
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
            const std::string problem = messages.Shown.empty()
                                            ? DescribeContainer(ReadInput(File)).Problem
                                            : messages.Shown.front();
            throw TCommandError{File + ": " + problem};
        }
        const THeaderInfo header = firmware.GetHeaderInfo();
        if (!KindCodeAccepted(header.KindCode)) {
            throw TCommandError{File + ": kind code \"" + Cp1250ToUtf8(header.KindCode) +
                                "\" passes the loader, but the programmer starts only with "
                                "\"00\""};
        }
        Out << File << ": ok, version " << ImageVersionText(header.Version) << ", "
            << firmware.RecordList().size() << " records\n";
        return kExitOk;
    });
}

}  // namespace zov
