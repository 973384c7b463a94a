/*
 * Walks both names with an index each, taking a run of digits on both sides as one number and the
 * rest as single bytes; the first difference decides.
 */
#include "serial/port_order.h"

#include <algorithm>

namespace zov {

bool PortNameLess(const std::string& A, const std::string& B) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < A.size() && j < B.size()) {
        const bool digitA = A[i] >= '0' && A[i] <= '9';
        const bool digitB = B[j] >= '0' && B[j] <= '9';
        if (digitA && digitB) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < A.size() && A[endA] >= '0' && A[endA] <= '9') {
                ++endA;
            }
            while (endB < B.size() && B[endB] >= '0' && B[endB] <= '9') {
                ++endB;
            }
            const std::string numA = A.substr(i, endA - i);
            const std::string numB = B.substr(j, endB - j);
            // A run of zeros finds no other digit: min turns npos into its length, leaving an
            // empty text that ranks as zero.
            const auto trimmedA = numA.substr(std::min(numA.find_first_not_of('0'), numA.size()));
            const auto trimmedB = numB.substr(std::min(numB.find_first_not_of('0'), numB.size()));
            // Without leading zeros the longer run is the greater number, so 2 precedes 10 and no
            // length of run can overflow.
            if (trimmedA.size() != trimmedB.size()) {
                return trimmedA.size() < trimmedB.size();
            }
            if (trimmedA != trimmedB) {
                return trimmedA < trimmedB;
            }
            i = endA;
            j = endB;
            continue;
        }
        if (A[i] != B[j]) {
            // As bytes: char is signed on x86-64 and unsigned on arm64.
            return static_cast<unsigned char>(A[i]) < static_cast<unsigned char>(B[j]);
        }
        ++i;
        ++j;
    }
    // Nothing differed: less text left goes first, COM before COM1; COM1 and COM01 rank equal.
    return A.size() - i < B.size() - j;
}

}  // namespace zov
