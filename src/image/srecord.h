// Motorola S-record reading for the 16-bit address space: S1 and S2 data while
// addresses stay below 64 KiB; S0 headers are skipped and S5/S6 record counts are
// checked. The end record (S8, S9) carries only a start address, which the device
// does not use, and some tools leave it out: a file without one is taken.
#pragma once

#include <string>

#include "image/text_records.h"

namespace zov {

// Parses S-record text; throws THexError naming the line on anything malformed, on
// 32-bit records (S3, S7), on data at or above 64 KiB and on bytes given twice. Ended, when given,
// tells whether the file had its end record.
THexImage ReadSRecords(const std::string& Text, bool* Ended = nullptr);

}  // namespace zov
