// The run's questions and messages, and the image loader's refusals, as message boxes.
#pragma once

#include <QString>

#include "app/dialogs.h"
#include "app/wizard_texts.h"
#include "image/firmware.h"

class QWidget;

namespace zov {

class TQtDialogs final : public TDialogs, public TImageMessages {
  public:
    explicit TQtDialogs(QWidget* Parent = nullptr) : FParent(Parent) {}
    void SetParent(QWidget* Parent) { FParent = Parent; }

    // Information icon, Yes and No, No the default.
    bool Ask(const std::string& Text) override;
    // One OK button, no icon.
    void Message(const std::string& Text) override;
    void ShowMessage(const std::string& Text) override { Message(Text); }

  private:
    QWidget* FParent;
};

}  // namespace zov
