// Port details on Linux: USB descriptors from the sysfs device tree and the udev by-id
// links; the holders come from the port refusal's search of /proc.
#include <algorithm>
#include <fstream>
#include <system_error>

#include "serial/port_details.h"
#include "serial/port_list.h"

namespace zov {

namespace {

namespace fs = std::filesystem;

std::string Attribute(const fs::path& Directory, const char* Name) {
    std::ifstream in(Directory / Name);
    std::string value;
    std::getline(in, value);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) {
        value.pop_back();
    }
    return value;
}

// The USB device above a tty: an interface's parent carries idVendor. A serial
// adapter's tty sits at most a few levels below it.
void ReadUsbDescriptors(const fs::path& TtyEntry, TPortDetails& Details) {
    std::error_code error;
    fs::path at = fs::canonical(TtyEntry / "device", error);
    for (int level = 0; !error && level < 4 && !at.empty() && at != at.root_path(); ++level) {
        if (fs::exists(at / "idVendor", error)) {
            Details.VendorId = Attribute(at, "idVendor");
            Details.ProductId = Attribute(at, "idProduct");
            Details.Manufacturer = Attribute(at, "manufacturer");
            Details.Product = Attribute(at, "product");
            Details.SerialNumber = Attribute(at, "serial");
            return;
        }
        at = at.parent_path();
    }
}

std::string ByIdLink(const fs::path& ById, const std::string& PortFile) {
    std::error_code error;
    std::vector<std::string> links;
    for (fs::directory_iterator it(ById, error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (!linkError && target.filename() == PortFile) {
            links.push_back(it->path().string());
        }
    }
    std::sort(links.begin(), links.end());
    return links.empty() ? std::string() : links.front();
}

}  // namespace

std::vector<TPortDetails> ListSerialPortDetails(const TPortSources& Sources,
                                                std::vector<std::string>* Unreadable) {
    std::vector<std::string> names;
    // The device tree has no entry that cannot be read as a name.
    ListSerialPorts(names, Sources.DeviceTree, Sources.DeviceDirectory);
    if (Unreadable != nullptr) {
        Unreadable->clear();
    }
    std::vector<TPortDetails> ports;
    for (const std::string& name : names) {
        TPortDetails details;
        details.Name = name;
        const std::string file = fs::path(name).filename().string();
        ReadUsbDescriptors(Sources.DeviceTree / file, details);
        details.ById = ByIdLink(Sources.ById, file);
        details.HeldBy = Sources.Users ? Sources.Users(name) : FindPortUsers(name, nullptr);
        ports.push_back(std::move(details));
    }
    return ports;
}

}  // namespace zov
