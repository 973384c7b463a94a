// The texts that the wizard's steps, questions and messages show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zov {

inline constexpr const char* kStepTexts[6] = {
    "Ustaw wszystki przełaczniki w pozycję OFF",
    "Podłącz przewód RS 232 i wybierz port",
    "Identyfikacja urządzenia",
    "Czyszczenie pamięci",
    "Programowanie",
    "Zakończnie programowania",
};
inline constexpr const char* kSuccessText = "ZOV 100 zostało prawidłowo zaprogramowane!";
inline constexpr const char* kChoosePortText = "Wybierz numer portu COM";
inline constexpr const char* kStopQuestion =
    "Czy napewno przerwać proces programowania ?\n"
    "Przerwanie programowania spowoduje, że urządzenie nie będzie działać !";
inline constexpr const char* kNoPortText = "---";

std::string ImageNotNewerQuestion(const std::string& ImageVersionText,
                                  const std::string& DeviceVersionText);
std::string ImageNewerQuestion(const std::string& ImageVersionText);
std::string WrongDeviceMessage(std::int32_t DeviceVersion);
// A port that did not open: "Wybierz numer portu COM", and below it Reason, the serial
// layer's words for why (held by a named program, a left-over exclusive mark, no
// permission). The text alone when no port was chosen ("---" or nothing) or no reason is
// known.
std::string PortRefusedMessage(const std::string& Port, const std::string& Reason);
// Entries of the system's port map that could not be read, one a line.
std::string UnreadablePortsMessage(const std::vector<std::string>& Problems);

}  // namespace zov
