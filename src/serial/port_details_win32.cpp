// Port details on Windows: the names from the device map; for each, what the setup API
// knows of the device behind it (its friendly name, maker, USB ids, product and serial
// number), and whether it is in use, which shows only when it is opened (an open may
// toggle its modem lines; --list-ports is asked for it).
#include <windows.h>

#include <cfgmgr32.h>
#include <setupapi.h>

#include <map>

#include "serial/port_details.h"
#include "serial/port_list.h"
#include "serial/serial_error.h"
#include "serial/usb_instance_id.h"

namespace zov {

namespace {

// The "Ports (COM & LPT)" device class, and the product text that a USB device reports.
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
constexpr DEVPROPKEY kBusReportedDeviceDesc = {
    {0x540b947e, 0x8b40, 0x45bc, {0xa8, 0xa2, 0x6a, 0x0b, 0x89, 0x4c, 0xbd, 0xa2}}, 4};

std::string Utf8(const wchar_t* Text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Text, -1, text.data(), size, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(size - 1));
    return text;
}

std::string RegistryProperty(HDEVINFO Set, SP_DEVINFO_DATA& Device, DWORD Property) {
    wchar_t text[512]{};
    DWORD type = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(Set, &Device, Property, &type,
                                             reinterpret_cast<BYTE*>(text), sizeof text - 2,
                                             nullptr) ||
        type != REG_SZ) {
        return {};
    }
    return Utf8(text);
}

std::string BusReportedName(HDEVINFO Set, SP_DEVINFO_DATA& Device) {
    wchar_t text[512]{};
    DEVPROPTYPE type = 0;
    if (!::SetupDiGetDevicePropertyW(Set, &Device, &kBusReportedDeviceDesc, &type,
                                     reinterpret_cast<BYTE*>(text), sizeof text - 2, nullptr, 0) ||
        type != DEVPROP_TYPE_STRING) {
        return {};
    }
    return Utf8(text);
}

std::string PortNameOf(HDEVINFO Set, SP_DEVINFO_DATA& Device) {
    const HKEY key = ::SetupDiOpenDevRegKey(Set, &Device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) {
        return {};
    }
    wchar_t name[256]{};
    DWORD size = sizeof name - 2;
    DWORD type = 0;
    const LONG read =
        ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    ::RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_SZ ? Utf8(name) : std::string();
}

// The USB ids and serial number: from the device itself, or up its parents where it is
// an interface of a composite device or a driver's own bus (an adapter's chip driver).
void AddUsbIds(DEVINST Device, TPortDetails& Details) {
    for (int level = 0; level < 4; ++level) {
        wchar_t id[MAX_DEVICE_ID_LEN + 1]{};
        if (::CM_Get_Device_IDW(Device, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) {
            return;
        }
        if (const auto usb = UsbInstanceIdOf(Utf8(id))) {
            Details.VendorId = usb->VendorId;
            Details.ProductId = usb->ProductId;
            if (!usb->Interface) {
                Details.SerialNumber = usb->SerialNumber;
                return;
            }
        }
        DEVINST parent = 0;
        if (::CM_Get_Parent(&parent, Device, 0) != CR_SUCCESS) {
            return;
        }
        Device = parent;
    }
}

// What the setup API knows of each port of the "Ports" class that is present, by name.
std::map<std::string, TPortDetails> SystemPortDetails() {
    std::map<std::string, TPortDetails> ports;
    const HDEVINFO set = ::SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        return ports;
    }
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        const std::string name = PortNameOf(set, device);
        if (name.empty()) {
            continue;
        }
        TPortDetails details;
        details.FriendlyName = RegistryProperty(set, device, SPDRP_FRIENDLYNAME);
        details.Manufacturer = RegistryProperty(set, device, SPDRP_MFG);
        details.Product = BusReportedName(set, device);
        AddUsbIds(device.DevInst, details);
        ports[name] = std::move(details);
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return ports;
}

std::optional<bool> PortInUse(const std::string& Name) {
    const HANDLE port = ::CreateFileA(("\\\\.\\" + Name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (port != INVALID_HANDLE_VALUE) {
        ::CloseHandle(port);
        return false;
    }
    // A port that another program holds refuses a second open as busy; any other refusal
    // (no such device) tells nothing of its use.
    if (MapSystemError(static_cast<int>(::GetLastError()), "open").Code == TSerialErrorCode::Busy) {
        return true;
    }
    return std::nullopt;
}

}  // namespace

std::vector<TPortDetails> ListSerialPortDetails(const TPortSources& Sources,
                                                std::vector<std::string>* Unreadable) {
    std::vector<std::string> names;
    std::vector<std::string> problems = ListSerialPorts(names);
    if (Unreadable != nullptr) {
        *Unreadable = std::move(problems);
    }
    std::map<std::string, TPortDetails> known = SystemPortDetails();
    std::vector<TPortDetails> ports;
    for (const std::string& name : names) {
        const auto found = known.find(name);
        TPortDetails details = found != known.end() ? found->second : TPortDetails{};
        details.Name = name;
        if (Sources.TryOpen) {
            details.InUse = PortInUse(name);
        }
        ports.push_back(std::move(details));
    }
    return ports;
}

}  // namespace zov
