// Serial ports of a Windows machine, from the serial device map of the registry: each
// value names a driver's device, its string data is the port name.
#include "serial/port_list_win32.h"

#include <algorithm>
#include <optional>

#include "serial/port_list.h"
#include "serial/port_order.h"

namespace zov {

namespace {

class TRegistryKey {
  public:
    TRegistryKey(HKEY Root, const std::string& SubKey) {
        // Read access only: an ordinary account may not write this key.
        if (::RegOpenKeyExA(Root, SubKey.c_str(), 0, KEY_READ, &FKey) != ERROR_SUCCESS) {
            FKey = nullptr;
        }
    }
    ~TRegistryKey() {
        if (FKey != nullptr) {
            ::RegCloseKey(FKey);
        }
    }
    TRegistryKey(const TRegistryKey&) = delete;
    TRegistryKey& operator=(const TRegistryKey&) = delete;

    std::vector<std::string> ValueNames() const {
        std::vector<std::string> names;
        DWORD count = 0;
        DWORD longest = 0;
        if (FKey == nullptr ||
            ::RegQueryInfoKeyA(FKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                               &longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            return names;
        }
        std::string name(longest + 1, '\0');
        for (DWORD index = 0; index < count; ++index) {
            DWORD length = static_cast<DWORD>(name.size());
            if (::RegEnumValueA(FKey, index, name.data(), &length, nullptr, nullptr, nullptr,
                                nullptr) == ERROR_SUCCESS) {
                names.emplace_back(name.data(), length);
            }
        }
        return names;
    }

    // The value's string data; nothing for a value that is no string.
    std::optional<std::string> ReadString(const std::string& Name) const {
        DWORD type = 0;
        DWORD size = 0;
        const char* valueName = Name.c_str();
        if (::RegQueryValueExA(FKey, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ)) {
            return std::nullopt;
        }
        std::string data(size, '\0');
        if (size > 0 &&
            ::RegQueryValueExA(FKey, valueName, nullptr, &type,
                               reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        data.resize(size);
        // Stored with its terminating zero, or not.
        while (!data.empty() && data.back() == '\0') {
            data.pop_back();
        }
        return data;
    }

  private:
    HKEY FKey = nullptr;
};

}  // namespace

std::vector<std::string> ListSerialPortsFromKey(std::vector<std::string>& List, HKEY Root,
                                                const std::string& SubKey) {
    const TRegistryKey key(Root, SubKey);
    List.clear();
    std::vector<std::string> unreadable;
    for (const std::string& name : key.ValueNames()) {
        if (auto port = key.ReadString(name)) {
            List.push_back(std::move(*port));
        } else {
            unreadable.push_back("Invalid data type for '" + name + "'");
        }
    }
    // The registry gives its own order; the list promises names in order.
    std::sort(List.begin(), List.end(), PortNameLess);
    return unreadable;
}

std::vector<std::string> ListSerialPorts(std::vector<std::string>& List) {
    return ListSerialPortsFromKey(List, HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM");
}

}  // namespace zov
