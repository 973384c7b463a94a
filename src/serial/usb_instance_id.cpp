/*
 * Splits an instance id at its first and last backslash into bus, hardware part and last part, and
 * gives a result only for the USB bus with both ids readable.
 */
#include "serial/usb_instance_id.h"

#include <cctype>

namespace zov {

namespace {

std::string Upper(std::string Text) {
    // toupper is undefined for a negative char, hence the cast to unsigned char.
    for (char& c : Text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return Text;
}

// The four hex digits after Key ("VID_") in Text, or empty.
std::string HexAfter(const std::string& Text, const std::string& Key) {
    const std::size_t at = Text.find(Key);
    if (at == std::string::npos || at + Key.size() + 4 > Text.size()) {
        return {};
    }
    const std::string digits = Text.substr(at + Key.size(), 4);
    for (const char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return {};
        }
    }
    return digits;
}

}  // namespace

std::optional<TUsbInstanceId> UsbInstanceIdOf(const std::string& InstanceId) {
    const std::size_t firstSlash = InstanceId.find('\\');
    if (firstSlash == std::string::npos || Upper(InstanceId.substr(0, firstSlash)) != "USB") {
        return std::nullopt;
    }
    const std::size_t lastSlash = InstanceId.rfind('\\');
    // With a single backslash both positions are equal, the count wraps to npos and the rest of
    // the id is taken; the last part is then empty.
    const std::string hardware =
        Upper(InstanceId.substr(firstSlash + 1, lastSlash - firstSlash - 1));
    TUsbInstanceId id;
    id.VendorId = HexAfter(hardware, "VID_");
    id.ProductId = HexAfter(hardware, "PID_");
    if (id.VendorId.empty() || id.ProductId.empty()) {
        return std::nullopt;
    }
    id.Interface = hardware.find("&MI_") != std::string::npos;
    const std::string last = lastSlash > firstSlash ? InstanceId.substr(lastSlash + 1) : "";
    if (!id.Interface && !last.empty() && last.find('&') == std::string::npos) {
        // Taken from InstanceId, not from the upper-cased copy, so A6008isP keeps its case.
        id.SerialNumber = last;
    }
    return id;
}

}  // namespace zov
