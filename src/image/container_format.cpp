#include "image/container_format.h"

namespace zov {

std::string TrimText(const std::string& Text) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    std::size_t first = 0;
    std::size_t last = Text.size();
    while (first < last && blank(Text[first])) {
        ++first;
    }
    while (last > first && blank(Text[last - 1])) {
        --last;
    }
    return Text.substr(first, last - first);
}

bool IsDecimalZero(const std::string& Trimmed) {
    return Trimmed == "0" || Trimmed == "00" || Trimmed == "+0" || Trimmed == "-0";
}

std::uint8_t SumOf(const std::uint8_t* Bytes, std::size_t Count) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        sum = static_cast<std::uint8_t>(sum + Bytes[i]);
    }
    return sum;
}

std::string RecordChecksumMessage(std::size_t Index, std::size_t Offset) {
    return "Błędna suma kontrolna rekordu nr " + std::to_string(Index) + " (bajt " +
           std::to_string(Offset) + " pliku). Obraz firmware odrzucony.";
}

std::string TruncatedRecordMessage(std::size_t Index, std::size_t Offset) {
    return "Niekompletny rekord nr " + std::to_string(Index) + " (bajt " + std::to_string(Offset) +
           " pliku): dane kończą się wewnątrz rekordu. Obraz firmware odrzucony.";
}

}  // namespace zov
