// The about window: which firmware image the program carries, and the loader's version.
#pragma once

#include <QWidget>
#include <memory>

#include "image/firmware.h"

class QListWidget;

namespace Ui {
class TFAbout;
}

namespace zov {

// A small tool window on top of the others, centred when shown, destroyed when closed.
// A press of any mouse button in the list closes it.
class TFAbout : public QWidget {
    Q_OBJECT

  public:
    explicit TFAbout(const THeaderInfo& Header, QWidget* Parent = nullptr);
    ~TFAbout() override;

    QListWidget* ListBox1() const;

  protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    void FormShow();

    const THeaderInfo FHeader;
    std::unique_ptr<Ui::TFAbout> FForm;
};

}  // namespace zov
