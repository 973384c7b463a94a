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
        std::vector<std::string> Names;
        DWORD Count = 0;
        DWORD Longest = 0;
        if (FKey == nullptr ||
            ::RegQueryInfoKeyA(FKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &Count,
                               &Longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            return Names;
        }
        std::string Name(Longest + 1, '\0');
        for (DWORD Index = 0; Index < Count; ++Index) {
            DWORD Length = static_cast<DWORD>(Name.size());
            if (::RegEnumValueA(FKey, Index, Name.data(), &Length, nullptr, nullptr, nullptr,
                                nullptr) == ERROR_SUCCESS) {
                Names.emplace_back(Name.data(), Length);
            }
        }
        return Names;
    }

    // The value's string data; nothing for a value that is no string.
    std::optional<std::string> ReadString(const std::string& Name) const {
        DWORD Type = 0;
        DWORD Size = 0;
        const char* ValueName = Name.c_str();
        if (::RegQueryValueExA(FKey, ValueName, nullptr, &Type, nullptr, &Size) != ERROR_SUCCESS ||
            (Type != REG_SZ && Type != REG_EXPAND_SZ)) {
            return std::nullopt;
        }
        std::string Data(Size, '\0');
        if (Size > 0 &&
            ::RegQueryValueExA(FKey, ValueName, nullptr, &Type,
                               reinterpret_cast<BYTE*>(Data.data()), &Size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        Data.resize(Size);
        // Stored with its terminating zero, or not.
        while (!Data.empty() && Data.back() == '\0') {
            Data.pop_back();
        }
        return Data;
    }

  private:
    HKEY FKey = nullptr;
};

}  // namespace

std::vector<std::string> ListSerialPortsFromKey(std::vector<std::string>& List, HKEY Root,
                                                const std::string& SubKey) {
    const TRegistryKey Key(Root, SubKey);
    List.clear();
    std::vector<std::string> Unreadable;
    for (const std::string& Name : Key.ValueNames()) {
        if (auto Port = Key.ReadString(Name)) {
            List.push_back(std::move(*Port));
        } else {
            Unreadable.push_back("Invalid data type for '" + Name + "'");
        }
    }
    // The registry gives its own order; the list promises names in order.
    std::sort(List.begin(), List.end(), PortNameLess);
    return Unreadable;
}

std::vector<std::string> ListSerialPorts(std::vector<std::string>& List) {
    return ListSerialPortsFromKey(List, HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM");
}

}  // namespace zov
