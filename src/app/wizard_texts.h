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

// The buttons, in the window's order: Next, Stop, Log, Info.
inline constexpr const char* kNextCaption = "Dalej";
inline constexpr const char* kStopCaption = "Przerwij";
inline constexpr const char* kLogCaption = "Log";
inline constexpr const char* kInfoCaption = "Info";
// The log window's caption, which nothing changes.
inline constexpr const char* kLogWindowCaption = "Form2";

// Captions of the simple message boxes and of the question boxes. The program speaks
// Polish whatever the system's language, the question's buttons too.
inline constexpr const char* kApplicationTitle = "ZOV-100";
inline constexpr const char* kQuestionCaption = "Uwaga!";
inline constexpr const char* kYesCaption = "Tak";
inline constexpr const char* kNoCaption = "Nie";

std::string ImageNotNewerQuestion(const std::string& ImageVersionText,
                                  const std::string& DeviceVersionText);
std::string ImageNewerQuestion(const std::string& ImageVersionText);
std::string WrongDeviceMessage(std::int32_t DeviceVersion);
// A port that did not open: "Wybierz numer portu COM", and below it Reason, the serial
// layer's words for why (held by a named program, a left-over exclusive mark, no
// permission). The text alone when no port was chosen ("---" or nothing) or no reason is
// known.
std::string PortRefusedMessage(const std::string& Port, const std::string& Reason);
// Entries of the system's port map that could not be read: what it means in Polish, then
// the system's words for each, one a line.
std::string UnreadablePortsMessage(const std::vector<std::string>& Problems);

}  // namespace zov
