// Questions on the terminal (or answered by --yes/--no) and messages on stderr.
#pragma once

#include <functional>
#include <optional>

#include "app/dialogs.h"

namespace zov {

class TConsoleDialogs final : public TDialogs {
  public:
    // Preset: the answer of --yes/--no. Serve: keeps the hand-overs going while a
    // question waits; returns true when the run is to stop (a signal came).
    TConsoleDialogs(std::optional<bool> Preset, std::function<bool()> Serve);
    bool Ask(const std::string& Text) override;
    void Message(const std::string& Text) override;

  private:
    std::optional<bool> FPreset;
    std::function<bool()> FServe;
};

}  // namespace zov
