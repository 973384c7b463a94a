#include "image/image_refusal.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "image/container_format.h"
#include "image/container_inspect.h"
#include "image/cp1250.h"

namespace zov {

namespace {

constexpr const char* kPackHint =
    ", not a firmware container: pack it with zovimg pack (zovimg pack IN -o OUT.zov "
    "--version 2.05)";

bool IsHexDigit(char C) {
    return std::isxdigit(static_cast<unsigned char>(C)) != 0;
}

// What a file that is no container plainly is, with what to do; empty when it is nothing
// recognisable.
std::string KindOfFile(std::span<const std::uint8_t> Bytes) {
    const std::string_view text(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    if (text.starts_with("\x7F"
                         "ELF")) {
        return std::string(
            "this is an ELF program, not a firmware container: write it as "
            "Intel HEX (objcopy -O ihex) and pack that with zovimg pack");
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && first + 1 < text.size()) {
        if (text[first] == ':' && IsHexDigit(text[first + 1])) {
            return std::string("this is an Intel HEX file") + kPackHint;
        }
        if ((text[first] == 'S' || text[first] == 's') && text[first + 1] >= '0' &&
            text[first + 1] <= '9') {
            return std::string("this is an S-record file") + kPackHint;
        }
    }
    const bool printable = std::all_of(Bytes.begin(), Bytes.end(), [](std::uint8_t B) {
        return B >= 0x20 || B == '\t' || B == '\r' || B == '\n';
    });
    if (printable && !Bytes.empty()) {
        return "this is a text file, not a firmware container";
    }
    return {};
}

}  // namespace

std::string ImageRefusalReason(std::span<const std::uint8_t> Bytes) {
    const TContainerReport report = DescribeContainer(Bytes);
    if (report.HeaderOk) {
        if (report.KindCode == "00") {
            return {};
        }
        return "kind code \"" + Cp1250ToUtf8(report.KindCode) +
               "\": the programmer takes only images of kind \"00\" (zovimg pack --kind 00)";
    }
    if (Bytes.empty()) {
        return "the file is empty; a firmware container has at least " +
               std::to_string(kRecordsOffset) + " bytes";
    }
    if (const std::string kind = KindOfFile(Bytes); !kind.empty()) {
        return kind;
    }
    if (!report.HeaderComplete) {
        return "too short: " + std::to_string(Bytes.size()) +
               " bytes, but a firmware container's key and header alone take " +
               std::to_string(kRecordsOffset);
    }
    return "the header checksum does not match: this is no firmware container, or a damaged one";
}

}  // namespace zov
