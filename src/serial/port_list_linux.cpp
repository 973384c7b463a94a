// Serial ports of a Linux machine, from /sys/class/tty: terminals with a driver behind
// them. Ports of the serial core (ttyS and the like) report their UART type there, and
// one of type 0 (PORT_UNKNOWN) is a placeholder with no hardware, so it is left out.
#include <algorithm>
#include <fstream>
#include <system_error>

#include "serial/port_list.h"

namespace zov {

namespace {

namespace fs = std::filesystem;

// The serial core's "type" attribute; absent for drivers outside the serial core.
bool IsPlaceholderUart(const fs::path& Entry) {
    std::ifstream TypeFile(Entry / "type");
    if (!TypeFile) {
        return false;
    }
    int Type = -1;
    TypeFile >> Type;
    return TypeFile && Type == 0;
}

bool HasDriver(const fs::path& Entry) {
    std::error_code Error;
    return fs::exists(Entry / "device" / "driver", Error);
}

// Sorts ttyUSB2 before ttyUSB10.
bool NaturalLess(const std::string& A, const std::string& B) {
    std::size_t I = 0;
    std::size_t J = 0;
    while (I < A.size() && J < B.size()) {
        const bool DigitA = A[I] >= '0' && A[I] <= '9';
        const bool DigitB = B[J] >= '0' && B[J] <= '9';
        if (DigitA && DigitB) {
            std::size_t EndA = I;
            std::size_t EndB = J;
            while (EndA < A.size() && A[EndA] >= '0' && A[EndA] <= '9') {
                ++EndA;
            }
            while (EndB < B.size() && B[EndB] >= '0' && B[EndB] <= '9') {
                ++EndB;
            }
            const std::string NumA = A.substr(I, EndA - I);
            const std::string NumB = B.substr(J, EndB - J);
            const auto TrimmedA = NumA.substr(std::min(NumA.find_first_not_of('0'), NumA.size()));
            const auto TrimmedB = NumB.substr(std::min(NumB.find_first_not_of('0'), NumB.size()));
            if (TrimmedA.size() != TrimmedB.size()) {
                return TrimmedA.size() < TrimmedB.size();
            }
            if (TrimmedA != TrimmedB) {
                return TrimmedA < TrimmedB;
            }
            I = EndA;
            J = EndB;
            continue;
        }
        if (A[I] != B[J]) {
            return A[I] < B[J];
        }
        ++I;
        ++J;
    }
    return A.size() - I < B.size() - J;
}

}  // namespace

void ListSerialPorts(std::vector<std::string>& List, const fs::path& DeviceTree,
                     const std::string& DeviceDirectory) {
    List.clear();
    std::vector<std::string> Names;
    std::error_code Error;
    for (fs::directory_iterator It(DeviceTree, Error), End; !Error && It != End;
         It.increment(Error)) {
        const fs::path Entry = It->path();
        if (!HasDriver(Entry) || IsPlaceholderUart(Entry)) {
            continue;
        }
        Names.push_back(Entry.filename().string());
    }
    std::sort(Names.begin(), Names.end(), NaturalLess);
    const std::string Prefix = DeviceDirectory.empty() || DeviceDirectory.back() == '/'
                                   ? DeviceDirectory
                                   : DeviceDirectory + "/";
    for (const auto& Name : Names) {
        List.push_back(Prefix + Name);
    }
}

void ListSerialPorts(std::vector<std::string>& List) {
    ListSerialPorts(List, "/sys/class/tty", "/dev");
}

}  // namespace zov
