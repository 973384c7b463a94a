/*
 * Builds one line of text from a port's details and finds where a long port name may end.
 * PortDetailsLine extends a single string from left to right, with two spaces before each part it
 * adds. DistinguishingEnd looks at the name alone and returns an index; the cutting is left to its
 * caller.
 */
#include "app/port_details_text.h"

#include <cctype>

#include "text/control_escape.h"

namespace zov {

std::string PortDetailsLine(const TPortDetails& Port) {
    std::string line = Port.Name;
    // Where the holders are unknown (Windows) the line says only what an open found.
    if (!Port.HeldBy && Port.InUse) {
        // InUse counts only when HeldBy has no value; with neither set, the line says nothing
        // about use.
        line += *Port.InUse ? "  in use" : "  free";
    } else if (Port.HeldBy && Port.HeldBy->empty()) {
        line += "  free";
    } else if (Port.HeldBy) {
        line += "  in use by ";
        for (std::size_t i = 0; i < Port.HeldBy->size(); ++i) {
            const TPortUser& user = (*Port.HeldBy)[i];
            line += (i == 0 ? "" : ", ") + EscapeControls(user.Name) + " (pid " +
                    std::to_string(user.Pid) + ")";
        }
    }
    if (!Port.VendorId.empty()) {
        line += "  USB " + Port.VendorId + ":" + Port.ProductId;
    }
    const auto quoted = [&line](const char* Label, const std::string& Value) {
        if (!Value.empty()) {
            // Descriptor strings come from the device: shown, never obeyed by a terminal.
            line += std::string("  ") + Label + " \"" + EscapeControls(Value) + "\"";
        }
    };
    quoted("name", Port.FriendlyName);
    quoted("manufacturer", Port.Manufacturer);
    quoted("product", Port.Product);
    quoted("serial", Port.SerialNumber);
    if (!Port.ById.empty()) {
        line += "  " + Port.ById;
    }
    return line;
}

std::size_t DistinguishingEnd(const std::string& Name) {
    const std::size_t folder = Name.find("/by-id/");
    const std::size_t tail = Name.rfind("-if");
    if (folder == std::string::npos || tail == std::string::npos || tail < folder) {
        return Name.size();
    }
    // "-ifNN-portN" or "-ifNN" as the udev rules name them.
    const std::string rest = Name.substr(tail + 3);
    // With "/dev/serial/by-id/usb-FTDI_FT232R_A6008isP-if00-port0", tail is 42 and rest is
    // "00-port0", so 42 is returned. A rest such as "001" fails both endings and keeps the full
    // length. The casts matter because isxdigit is undefined for negative char values.
    const bool interfaceTail = rest.size() >= 2 &&
                               std::isxdigit(static_cast<unsigned char>(rest[0])) &&
                               std::isxdigit(static_cast<unsigned char>(rest[1])) &&
                               (rest.size() == 2 || rest.compare(2, 5, "-port") == 0);
    return interfaceTail ? tail : Name.size();
}

}  // namespace zov
