// The wizard window's widgets as the run sees them: six step panels, the buttons'
// states, the port drop-down and the progress bar. The Qt window implements it; the
// command line has none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zov {

enum class TStepPanel : std::uint8_t { DipSwitch, RS232, FndZOV, ClrMemory, Prog, KoniecProg };
enum class TPanelColour : std::uint8_t { Neutral, Lit, Failed };

class TWizardWidgets {
  public:
    virtual ~TWizardWidgets() = default;
    virtual void PaintPanel(TStepPanel Panel, TPanelColour Colour) = 0;
    virtual void SetPanelText(TStepPanel Panel, const std::string& Text) = 0;
    virtual void EnableNext(bool On) = 0;
    virtual void EnableStop(bool On) = 0;
    virtual void EnablePortChoice(bool On) = 0;
    // The log and about windows' buttons.
    virtual void EnableLogAndInfo(bool On) = 0;
    // A fresh list of port names; Text (when not empty) is shown in the edit field.
    virtual void SetPortList(const std::vector<std::string>& Names, const std::string& Text) = 0;
    // Position 0 of Maximum (at least 1).
    virtual void SetBarRange(std::int32_t Maximum) = 0;
    // Position from 0 to the Maximum set; below 0 hides the bar.
    virtual void ShowBar(std::int32_t Position) = 0;
};

// No window: the command line shows its steps in its own way.
class TNoWidgets final : public TWizardWidgets {
  public:
    void PaintPanel(TStepPanel, TPanelColour) override {}
    void SetPanelText(TStepPanel, const std::string&) override {}
    void EnableNext(bool) override {}
    void EnableStop(bool) override {}
    void EnablePortChoice(bool) override {}
    void EnableLogAndInfo(bool) override {}
    void SetPortList(const std::vector<std::string>&, const std::string&) override {}
    void SetBarRange(std::int32_t) override {}
    void ShowBar(std::int32_t) override {}
};

}  // namespace zov
