#include "gui/log_window.h"

#include "ui_log_window.h"

namespace zov {

TForm2::TForm2(TUiThread& Ui, QWidget* Parent)
    : QWidget(Parent), FUiThread(Ui), FForm(std::make_unique<Ui::TForm2>()), FSelf(this) {
    FForm->setupUi(this);
    move(123, 167);
    // Only the main window's closing ends the program, even while the log is open.
    setAttribute(Qt::WA_QuitOnClose, false);
}

TForm2::~TForm2() = default;

QPlainTextEdit* TForm2::Memo1() const {
    return FForm->Memo1;
}

void TForm2::LogLine(const std::string& Line) {
    // Posted even from the user interface thread: an earlier line from the worker may
    // still be queued, and it must come first.
    FUiThread.Post([Self = FSelf, Text = QString::fromStdString(Line)] {
        if (Self) {
            Self->AppendIfShowing(Text);
        }
    });
}

void TForm2::AppendIfShowing(const QString& Line) {
    if (isVisible()) {
        FForm->Memo1->appendPlainText(Line);
    }
}

}  // namespace zov
