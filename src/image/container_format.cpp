#include "image/container_format.h"

#include <cstdio>

namespace zov {

std::string TrimText(const std::string& Text) {
    const auto blank = [](char C) { return static_cast<unsigned char>(C) <= 0x20; };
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

// Exact matches only, so the text must be trimmed first; an empty text, "000" and "+00" are not
// zero.
bool IsDecimalZero(const std::string& Trimmed) {
    return Trimmed == "0" || Trimmed == "00" || Trimmed == "+0" || Trimmed == "-0";
}

std::uint8_t SumOf(const std::uint8_t* Bytes, std::size_t Count) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        // Wraps on overflow: 0xF0 + 0x20 = 0x110 is kept as 0x10.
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

namespace {

std::string Hex4(unsigned Value) {
    char text[8];
    // The mask holds the result to four digits, so "0x", the digits and the closing zero take 7 of
    // the 8 bytes.
    std::snprintf(text, sizeof text, "0x%04X", Value & 0xFFFF);
    return text;
}

std::string Named(const TRecordPlace& Place) {
    return "nr " + std::to_string(Place.Index) + " (bajt " + std::to_string(Place.Offset) +
           " pliku, klucz " + Hex4(Place.Key) + ")";
}

// Starts with a blank because it is joined on right after a full stop.
const char* const kRefused = " Obraz firmware odrzucony.";

}  // namespace

std::string RecordCommandMessage(const TRecordPlace& Place, std::uint8_t Command) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", Command);
    return "Rekord " + Named(Place) + " nie jest poleceniem zapisu: jego pierwszy bajt to " + code +
           " zamiast 0x57." + kRefused;
}

std::string RecordPastTopMessage(const TRecordPlace& Place, std::uint16_t Address,
                                 std::size_t Length) {
    return "Rekord " + Named(Place) + " wychodzi poza adres 0xFFFF: adres " + Hex4(Address) +
           ", długość danych " + std::to_string(Length) + "." + kRefused;
}

}  // namespace zov
