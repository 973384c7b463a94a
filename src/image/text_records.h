// What the text image formats (Intel HEX, S-records) share: their error, the hex digit
// pairs of a line and the data runs of the 16-bit address space they fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "image/container_format.h"

namespace zov {

// Contiguous data runs, keyed by start address; runs never overlap or touch.
using THexImage = std::map<std::uint16_t, std::vector<std::uint8_t>>;

class THexError : public std::runtime_error {
  public:
    THexError(int Line, const std::string& What);
    int Line() const { return FLine; }

  private:
    int FLine;
};

// The bytes written as hex digit pairs in Digits; throws THexError naming Line on an
// odd count or a character that is not a hex digit.
std::vector<std::uint8_t> HexPairs(std::string_view Digits, int Line);

// The lines of Text without their line ends and trailing blanks, numbered from 1.
std::vector<std::string> TextLines(const std::string& Text);

// Bytes placed at addresses of the 64 KiB space, given back as runs.
class TDataRuns {
  public:
    TDataRuns();
    // Throws THexError naming Line on data past 0xFFFF and on bytes given twice.
    void Put(int Line, std::size_t Address, const std::uint8_t* Data, std::size_t Count);
    THexImage Runs() const;

  private:
    std::vector<std::uint8_t> FMemory;
    std::vector<bool> FUsed;
};

}  // namespace zov
