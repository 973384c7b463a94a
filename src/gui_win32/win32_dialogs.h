// The run's questions and messages, and the image loader's refusals, as message boxes.
// Their modal loops serve the worker's hand-overs while they wait.
#pragma once

#include <windows.h>

#include "app/dialogs.h"
#include "image/firmware.h"

namespace zov {

class TWin32Dialogs final : public TDialogs, public TImageMessages {
  public:
    void SetOwner(HWND Owner) { FOwner = Owner; }

    // "Uwaga!", an information icon, Tak and Nie, Nie the default.
    bool Ask(const std::string& Text) override;
    // One OK button, no icon, the application's title.
    void Message(const std::string& Text) override;
    void ShowMessage(const std::string& Text) override { Message(Text); }

    // A box is open: the timer then shows no second one over it.
    bool BoxOpen() const { return FOpenBoxes > 0; }

  private:
    int Show(const std::string& Text, const char* Caption, UINT Style);

    HWND FOwner = nullptr;
    int FOpenBoxes = 0;
};

}  // namespace zov
