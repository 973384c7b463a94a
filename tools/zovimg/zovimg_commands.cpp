/*
 * Carries out pack, inspect, unpack and check, each as a body run by Guarded, which turns a thrown
 * problem into a line on Err and the refusal code. Pack reads HEX, S-records or raw bytes into a
 * THexImage and makes a container of it; unpack goes the other way. Inspect describes the bytes
 * without judging by exit code, while check puts the file through the loader itself and then adds
 * the kind code rule. Header texts are held in Windows-1250 and are converted to UTF-8 before they
 * are shown.
 */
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
    // Holds the text without the "zovimg: " that Guarded puts in front. The type does not derive
    // from std::exception, so the inner handlers for library errors let it pass unchanged.
    std::string message;
};

// Regular files of a bounded size only, as the programmer reads its image.
TBytes ReadInput(const std::string& Path) {
    return ReadInputFile(Path);
}

// The mask keeps the result at four digits, so 0x12345 would show as 0x2345. Six characters and
// the terminator fit the eight-byte buffer.
std::string Hex4(unsigned Value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", Value & 0xFFFF);
    return text;
}

std::string BuildDate(const std::string& BuildTime) {
    return ShortDateText(UnixToDateTime(BuildTimeSeconds(BuildTime)));
}

// A header text as a terminal may show it: control characters escaped.
std::string HeaderTextShown(const std::string& HeaderText) {
    return EscapeControls(Cp1250ToUtf8(HeaderText));
}

// The programmer reads a number only from three leading digits.
std::vector<std::string> VersionWarnings(const std::string& Version) {
    // Returns no warning or one, as a list that callers can join to others. It is advice only:
    // neither inspect nor check fails because of it.
    if (VersionReadsAsDigits(Version)) {
        return {};
    }
    return {"version \"" + HeaderTextShown(Version) +
            "\" does not begin with three digits (\"205 PL\"): the programmer shows it as \"" +
            EscapeControls(ImageVersionText(Version)) + "\" and reads its number as " +
            std::to_string(ImageVersionNumberOf(Version)) + "; pack it again with --version 2.05"};
}

// Compact, with bytes that are not UTF-8 (a file name can hold any) shown as U+FFFD.
std::string JsonText(const nlohmann::json& Value) {
    // The -1 puts the value on one line and false leaves non-ASCII letters as UTF-8. With the
    // default strict handler, dump would throw on a bad byte, after part of the document had
    // already been written.
    return Value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One record at a time: a document of every record at once holds about ten times the
// file's size.
void JsonReport(const std::string& File, const TContainerReport& Report, std::ostream& Out) {
    std::vector<std::string> warnings = VersionWarnings(Report.Version);
    warnings.insert(warnings.end(), Report.Warnings.begin(), Report.Warnings.end());
    // nlohmann::json sorts its keys, so the members come out alphabetically, "accepted" first, and
    // not in the order written here.
    const nlohmann::json head = {{"file", File},
                                 {"size", Report.Size},
                                 {"header_key", Report.HeaderKey},
                                 {"header_complete", Report.HeaderComplete},
                                 {"header_ok", Report.HeaderOk},
                                 {"version", Cp1250ToUtf8(Report.Version)},
                                 {"version_text", ImageVersionText(Report.Version)},
                                 {"build_time", BuildTimeSeconds(Report.BuildTime)},
                                 {"build_time_text", Cp1250ToUtf8(Report.BuildTime)},
                                 {"build_date", BuildDate(Report.BuildTime)},
                                 {"kind_code", Cp1250ToUtf8(Report.KindCode)},
                                 {"accepted", Report.Problem.empty()},
                                 {"problem", Report.Problem},
                                 {"warnings", warnings},
                                 {"unlisted_problems", Report.UnlistedProblems}};
    Out << "{\n";
    // Each member can end in a comma because "records" follows in every case, even when it is
    // empty.
    for (auto item = head.begin(); item != head.end(); ++item) {
        Out << "  " << JsonText(item.key()) << ": " << JsonText(item.value()) << ",\n";
    }
    Out << "  \"records\": [";
    // The separator goes before a record and becomes a comma after the first one, so no comma
    // trails the last.
    const char* separator = "\n";
    for (const TRecordReport& r : Report.Records) {
        // Address, length and problem start as null, so a reader finds the same keys in every
        // record and sees null where the file gave no value.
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
        Out << separator << "    " << JsonText(record);
        separator = ",\n";
    }
    // With no records the bracket closes on its own line's end, giving "records": [].
    Out << (Report.Records.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// Writes the same report for people: header, record table, refusals, warnings, then the verdict.
// Problems are listed after the table so that its rows stay aligned.
void TextReport(const std::string& File, const TContainerReport& Report, std::ostream& Out) {
    Out << "file:         " << File << " (" << Report.Size << " bytes)\n";
    Out << "header key:   " << Hex4(Report.HeaderKey) << "\n";
    Out << "header:       "
        << (!Report.HeaderComplete ? "TRUNCATED (file shorter than 60 bytes)"
            : Report.HeaderOk      ? "checksum ok"
                                   : "checksum BAD")
        << "\n";
    Out << "version:      \"" << HeaderTextShown(Report.Version) << "\"\n";
    Out << "version text: \"" << EscapeControls(ImageVersionText(Report.Version)) << "\"\n";
    Out << "build time:   " << HeaderTextShown(Report.BuildTime) << " ("
        << BuildDate(Report.BuildTime) << ")\n";
    Out << "kind code:    \"" << HeaderTextShown(Report.KindCode) << "\"\n";
    Out << "records:      " << Report.Records.size() << "\n";
    if (!Report.Records.empty()) {
        Out << "  index  offset  key     address  length  checksum\n";
    }
    for (const TRecordReport& r : Report.Records) {
        // setw holds for the next output only, so each column sets its own. The widths 7 and 8
        // match "  index" and "  offset" in the heading.
        Out << std::setw(7) << r.Index << std::setw(8) << r.Offset << "  " << Hex4(r.Key) << "  ";
        if (r.HasPrefix) {
            Out << Hex4(r.Address) << "   " << std::setw(6) << r.DataLength << "  ";
        } else {
            // The dash and eight blanks take nine columns, as a six-character address and its
            // three blanks do.
            Out << "-        " << std::setw(6) << "-"
                << "  ";
        }
        // Completeness is tested first, so a cut-off record reads TRUNCATED whatever its checksum
        // flag says.
        Out << (!r.Complete ? "TRUNCATED" : r.ChecksumOk ? "ok" : "BAD") << "\n";
    }
    for (const TRecordReport& r : Report.Records) {
        if (!r.Problem.empty()) {
            Out << "refused:      " << r.Problem << "\n";
        }
    }
    if (Report.UnlistedProblems > 0) {
        Out << "refused:      and " << Report.UnlistedProblems << " more record(s)\n";
    }
    for (const std::string& warning : VersionWarnings(Report.Version)) {
        Out << "warning:      " << warning << "\n";
    }
    for (const std::string& warning : Report.Warnings) {
        Out << "warning:      " << warning << "\n";
    }
    Out << "verdict:      "
        << (Report.Problem.empty() ? "accepted by the loader" : "refused: " + Report.Problem)
        << "\n";
}

// The data of the pack input: a raw binary at Address, else Intel HEX or S-records as
// the first character that is not blank says.
THexImage InputData(const TPackArguments& Arguments, const TBytes& Input, std::ostream& Err) {
    if (Arguments.Address) {
        // Widened to 64 bits so that the sum with the input's size below cannot wrap round.
        const std::uint64_t start = *Arguments.Address;
        if (Input.empty()) {
            throw TCommandError{Arguments.Input + ": empty file"};
        }
        // The sum is the address just past the last byte. From 0xFFF0, 16 bytes end at 0xFFFF and
        // fit; 17 do not.
        if (start + Input.size() > kAddressSpace) {
            throw TCommandError{Arguments.Input + ": " + std::to_string(Input.size()) +
                                " bytes from address " + Hex4(static_cast<unsigned>(start)) +
                                " go past address 0xFFFF"};
        }
        // The narrowing loses nothing: the input is not empty and ends inside the address space,
        // so its start does too. The whole input becomes one run.
        return {{static_cast<std::uint16_t>(start), std::vector<std::uint8_t>(Input)}};
    }
    const std::string text(Input.begin(), Input.end());
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // An empty or all-blank file gives '\0', which matches neither format and ends in the last
    // throw.
    const char kind = first == std::string::npos ? '\0' : text[first];
    try {
        if (kind == 'S' || kind == 's') {
            bool ended = false;
            THexImage image = ReadSRecords(text, &ended);
            if (!ended) {
                // The warning goes to Err because Out may be carrying the container itself.
                Err << "zovimg: " << Arguments.Input
                    << ": warning: no end record (S9 or S8); packed as it is, but if the "
                       "file was cut short, compare it with the file its tool wrote\n";
            }
            return image;
        }
        if (kind == ':') {
            return ReadIntelHex(text);
        }
    } catch (const THexError& e) {
        throw TCommandError{Arguments.Input + ": " + e.what()};
    }
    throw TCommandError{Arguments.Input +
                        ": neither Intel HEX nor S-records (give --address for a raw binary)"};
}

// Keeps the loader's messages in the order they come instead of showing them, so that RunCheck can
// report the first in its own format.
class TCollectedMessages : public TImageMessages {
  public:
    void ShowMessage(const std::string& Text) override { Shown.push_back(Text); }
    std::vector<std::string> Shown;
};

// Body must return an int on each path, and that becomes the exit code. A TCommandError or a
// std::exception becomes one line on Err and kExitRefused. What Body wrote to Out before throwing
// stays written.
template <typename TBody>
int Guarded(std::ostream& Err, TBody Body) {
    try {
        return Body();
    } catch (const TCommandError& e) {
        Err << "zovimg: " << e.message << "\n";
    } catch (const std::exception& e) {
        Err << "zovimg: " << e.what() << "\n";
    }
    return kExitRefused;
}

}  // namespace

// The container is finished in memory before the output is touched, so a bad input, version or
// option leaves an existing output file as it was.
int RunPack(const TPackArguments& Arguments, std::ostream& Out, std::ostream& Err) {
    return Guarded(Err, [&] {
        const THexImage image = InputData(Arguments, ReadInput(Arguments.Input), Err);
        TPackOptions options;
        try {
            options.Version = HeaderVersionOf(Arguments.Version);
        } catch (const std::invalid_argument& e) {
            throw TCommandError{e.what()};
        }
        // The time goes into the header, so two packs of one input match byte for byte only when
        // --build-time is fixed as well as --seed.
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
        // The view borrows the container's bytes without a copy, so the container must stay
        // unchanged until the write returns.
        WriteOutputFile(
            Arguments.Output,
            std::string_view(reinterpret_cast<const char*>(container.data()), container.size()),
            Out);
        if (Arguments.Output == kStandardOutputName) {
            return kExitOk;  // standard output holds the container alone
        }
        // Counted from the finished container, not from the image: a run is split into records of
        // at most 256 bytes, so 600 bytes in one run need at least three.
        std::size_t records = DescribeContainer(container).Records.size();
        Out << Arguments.Output << ": " << container.size() << " bytes, " << records
            << " records\n";
        return kExitOk;
    });
}

// Succeeds for a damaged or refused container too, since describing it is the job; a file that
// cannot be read fails. A script that wants the verdict reads "accepted" in the JSON or uses
// check.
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

// Unpacks the whole container before writing, so one that makes UnpackContainer throw produces no
// HEX output. The handler puts the file's name before the reason.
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
        // Counts the data held in the runs, not the size of the HEX text, which is longer.
        std::size_t bytes = 0;
        for (const auto& [start, data] : image) {
            bytes += data.size();
        }
        Out << Output << ": " << bytes << " data bytes in " << image.size() << " runs\n";
        return kExitOk;
    });
}

// Passes a file only if it can be read, the loader accepts it and its kind code is accepted, in
// that order. Version and overlap warnings go to Err and leave the exit code at success.
int RunCheck(const std::string& File, std::ostream& Out, std::ostream& Err) {
    return Guarded(Err, [&] {
        ReadInput(File);  // a missing file must not fall back to an embedded image
        // Declared before the firmware object that is given it, and so destroyed after it.
        TCollectedMessages messages;
        TFirmWare firmware(messages, {});
        const bool accepted = firmware.LoadImage(File);
        if (!accepted) {
            const TBytes bytes = ReadInput(File);
            // The loader's first message is preferred; if it refused without one, the container's
            // description supplies the problem.
            const std::string problem =
                messages.Shown.empty() ? DescribeContainer(bytes).Problem : messages.Shown.front();
            // The wizard's sentence alone does not say what is wrong, nor what to do.
            const std::string reason = problem == kBadImageMessage ? ImageRefusalReason(bytes) : "";
            // Two lines come out here: the loader's general sentence now, then the precise reason
            // through the throw. Without a reason, the problem alone is thrown.
            if (!reason.empty()) {
                Err << "zovimg: " << File << ": " << problem << "\n";
                throw TCommandError{File + ": " + reason};
            }
            throw TCommandError{File + ": " + problem};
        }
        const THeaderInfo header = firmware.GetHeaderInfo();
        // A separate test because the loader can accept a container whose kind code still fails
        // here.
        if (!KindCodeAccepted(header.KindCode)) {
            throw TCommandError{File + ": kind code \"" + HeaderTextShown(header.KindCode) +
                                "\" passes the loader, but the programmer starts only with "
                                "\"00\""};
        }
        std::vector<TRecordSpan> spans;
        for (const TLDane& record : firmware.RecordList()) {
            // Length counts the body prefix and one more byte besides the data, so both are taken
            // off. The span's number is the list's size before the insertion, which counts records
            // from 0.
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
