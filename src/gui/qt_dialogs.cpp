#include "gui/qt_dialogs.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace zov {

bool TQtDialogs::Ask(const std::string& Text) {
    QMessageBox Box(QMessageBox::Information, QString::fromUtf8(kQuestionCaption),
                    QString::fromStdString(Text), QMessageBox::Yes | QMessageBox::No, FParent);
    Box.button(QMessageBox::Yes)->setText(QString::fromUtf8(kYesCaption));
    Box.button(QMessageBox::No)->setText(QString::fromUtf8(kNoCaption));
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
