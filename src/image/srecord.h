// Motorola S-record reading for the 16-bit address space: S1 data with its S9 end,
// S2 data with its S8 end while addresses stay below 64 KiB; S0 headers are skipped
// and S5/S6 record counts are checked.
#pragma once

#include <string>

#include "image/text_records.h"

namespace zov {

// Parses S-record text; throws THexError naming the line on anything malformed, on
// 32-bit records (S3, S7), on data at or above 64 KiB and on bytes given twice.
THexImage ReadSRecords(const std::string& Text);

}  // namespace zov
