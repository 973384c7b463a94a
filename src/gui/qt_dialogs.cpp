#include "gui/qt_dialogs.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace zov {

bool TQtDialogs::Ask(const std::string& Text) {
    QMessageBox Box(QMessageBox::Information, QString::fromUtf8(kQuestionCaption),
                    QString::fromStdString(Text), QMessageBox::Yes | QMessageBox::No, FParent);
    // The program speaks Polish whatever the system's language, its buttons too.
    Box.button(QMessageBox::Yes)->setText(QStringLiteral("Tak"));
    Box.button(QMessageBox::No)->setText(QStringLiteral("Nie"));
    Box.setDefaultButton(QMessageBox::No);
    // A box closed any other way (the program quitting under it) counts as No.
    return Box.exec() == QMessageBox::Yes;
}

void TQtDialogs::Message(const std::string& Text) {
    QMessageBox Box(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle),
                    QString::fromStdString(Text), QMessageBox::Ok, FParent);
    Box.exec();
}

}  // namespace zov
