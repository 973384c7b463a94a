#include "serial/port_order.h"

#include <algorithm>

namespace zov {

bool PortNameLess(const std::string& A, const std::string& B) {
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

}  // namespace zov
