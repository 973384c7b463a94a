// The log window: the trace of the device link, one line per frame or chunk.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "handover/ui_thread.h"
#include "text/log_line.h"

class QPlainTextEdit;

namespace Ui {
class TForm2;
}

namespace zov {

// Starts hidden. LogLine may be called from any thread: every line is handed to the user
// interface thread in call order and kept only if the window is showing when it arrives
// there. Closing the window only hides it; the memo keeps its lines.
class TForm2 : public QWidget, public TLog {
    Q_OBJECT

  public:
    explicit TForm2(TUiThread& Ui, QWidget* Parent = nullptr);
    ~TForm2() override;

    void LogLine(const std::string& Line) override;

    QPlainTextEdit* Memo1() const;

  private:
    void AppendIfShowing(const QString& Line);

    TUiThread& FUiThread;
    std::unique_ptr<Ui::TForm2> FForm;
    // Copied into each hand-over, so a line that arrives after the window is gone is dropped.
    const QPointer<TForm2> FSelf;
};

}  // namespace zov
