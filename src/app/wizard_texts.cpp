/*
 * Builds the wizard's Polish questions and messages by joining fixed wording with the versions,
 * reasons or problem lines handed in, which go in unaltered; only the device's version number is
 * formatted here.
 */
#include "app/wizard_texts.h"

#include <cstdio>

namespace zov {

std::string ImageNotNewerQuestion(const std::string& ImageVersionText,
                                  const std::string& DeviceVersionText) {
    return "Ładowana wersja programu (" + ImageVersionText +
           ") nie jest nowszą wersją programu dla tego urządzenia (" + DeviceVersionText +
           ")!\nCzy przeprowadzić programowanie ?";
}

std::string ImageNewerQuestion(const std::string& ImageVersionText) {
    return "Ładowana wersja programu (" + ImageVersionText +
           ") jest nowszą wersją programu dla tego urządzenia !\nCzy przeprowadzić programowanie ?";
}

std::string WrongDeviceMessage(std::int32_t DeviceVersion) {
    char version[32];
    // Hundreds go before the full stop and the remainder is padded to two digits: 205 gives
    // "v2.05.". Any 32-bit value fits the buffer.
    std::snprintf(version, sizeof version, "v%d.%02d.", DeviceVersion / 100, DeviceVersion % 100);
    return std::string("Połączono z urządzeniem ZOV-100 ") + version +
           "\nTen program nie jest przeznaczony do tego urządzenia!";
}

std::string PortRefusedMessage(const std::string& Port, const std::string& Reason) {
    // An empty reason is caught here too, so the message does not end in a bare line break.
    if (Port.empty() || Port == kNoPortText || Reason.empty()) {
        return kChoosePortText;
    }
    return std::string(kChoosePortText) + "\n" + Reason;
}

std::string UnreadablePortsMessage(const std::vector<std::string>& Problems) {
    std::string text =
        "Nie da się odczytać nazwy portu z niektórych wpisów systemowej listy portów; "
        "pozostałe porty są na liście.";
    // Each problem brings its own leading line break, so an empty list leaves the sentence alone.
    for (const std::string& problem : Problems) {
        text += "\n" + problem;
    }
    return text;
}

}  // namespace zov
