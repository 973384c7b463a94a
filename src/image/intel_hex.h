// Intel HEX reading and writing for 16-bit address spaces (record types 00, 01,
// and 02/04 while addresses stay below 64 KiB; the start addresses 03/05 are skipped).
#pragma once

#include <string>

#include "image/text_records.h"

namespace zov {

// Parses Intel HEX text; throws THexError naming the line on anything malformed,
// on data at or above 64 KiB and on bytes given twice.
THexImage ReadIntelHex(const std::string& Text);

// Writes data runs as Intel HEX with at most BytesPerLine data bytes per line,
// ending with the end-of-file record.
std::string WriteIntelHex(const THexImage& Image, int BytesPerLine = 16);

}  // namespace zov
