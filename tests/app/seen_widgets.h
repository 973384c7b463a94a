// Widgets that keep what a person would see of them: colours, texts, which buttons are
// live, the port list and the bar.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/wizard_widgets.h"

namespace zov::test {

// Stands in for the wizard's widgets by storing the last value each call gave, so a test can read
// the result from public fields.
class TSeenWidgets final : public TWizardWidgets {
  public:
    // Indexed by the panel's numeric value without a range check, so a panel must be 0 to 5.
    std::array<TPanelColour, 6> Colours{};
    std::array<std::string, 6> Texts{};
    bool Next = true;
    bool Stop = true;
    bool PortChoice = false;
    std::vector<std::string> PortList;
    std::string PortText = "---";
    // -1 marks a bar nobody has set, distinct from a bar at 0.
    std::int32_t BarMaximum = -1;
    std::int32_t Bar = -1;

    TPanelColour Colour(TStepPanel Panel) const { return Colours[static_cast<int>(Panel)]; }

    void PaintPanel(TStepPanel Panel, TPanelColour Colour) override {
        Colours[static_cast<int>(Panel)] = Colour;
    }
    void SetPanelText(TStepPanel Panel, const std::string& Text) override {
        Texts[static_cast<int>(Panel)] = Text;
    }
    void EnableNext(bool On) override { Next = On; }
    void EnableStop(bool On) override { Stop = On; }
    void EnablePortChoice(bool On) override { PortChoice = On; }
    void SetPortList(const std::vector<std::string>& Names, const std::string& Text) override {
        PortList = Names;
        // An empty Text replaces the list but keeps the text already shown.
        if (!Text.empty()) {
            PortText = Text;
        }
    }
    void SetBarRange(std::int32_t Maximum) override {
        BarMaximum = Maximum;
        // A new range also rewinds the bar, so a position shown earlier is lost.
        Bar = 0;
    }
    void ShowBar(std::int32_t Position) override { Bar = Position; }
};

}  // namespace zov::test
