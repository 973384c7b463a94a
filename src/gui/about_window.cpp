#include "gui/about_window.h"

#include <QEvent>
#include <QScreen>
#include <QShowEvent>

#include "text/about_lines.h"
#include "ui_about_window.h"

namespace zov {

TFAbout::TFAbout(const THeaderInfo& Header, QWidget* Parent)
    : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FHeader(Header),
      FForm(std::make_unique<Ui::TFAbout>()) {
    FForm->setupUi(this);
    setFixedSize(size());
    // No caption: with an empty title X window managers show the program's name instead.
    setWindowTitle(QStringLiteral(" "));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    // The press lands on the list's viewport, not on the list itself.
    FForm->ListBox1->viewport()->installEventFilter(this);
}

TFAbout::~TFAbout() = default;

QListWidget* TFAbout::ListBox1() const {
    return FForm->ListBox1;
}

void TFAbout::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (Event->spontaneous()) {
        return;  // shown again after being minimised: no fresh start
    }
    FormShow();
    if (const QScreen* where = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFAbout::FormShow() {
    FForm->ListBox1->clear();
    for (const std::string& line : AboutLines(FHeader)) {
        FForm->ListBox1->addItem(QString::fromStdString(line));
    }
}

bool TFAbout::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick) {
        close();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace zov
