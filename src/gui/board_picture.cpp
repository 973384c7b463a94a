/*
 * Holds one pixmap and works out its place afresh at each paint, so a resize leaves no stale
 * geometry.
 */
#include "gui/board_picture.h"

#include <QFile>
#include <QPainter>

namespace zov {

TBoardPicture::TBoardPicture(QWidget* Parent) : QWidget(Parent) {
    if (QFile::exists(QStringLiteral(":/board.png"))) {
        FPicture.load(QStringLiteral(":/board.png"));
    }
}

void TBoardPicture::SetPicture(const QPixmap& Picture) {
    FPicture = Picture;
    // Only queues a repaint; the new picture appears once events are processed.
    update();
}

QRect TBoardPicture::PictureRect() const {
    if (FPicture.isNull()) {
        return {};
    }
    QSize Size = FPicture.deviceIndependentSize().toSize();
    // Also enlarges: 40x20 in a 100x100 widget becomes 100x50, centred from y 25.
    Size.scale(size(), Qt::KeepAspectRatio);
    QRect Placed(QPoint(0, 0), Size);
    Placed.moveCenter(rect().center());
    return Placed;
}

void TBoardPicture::paintEvent(QPaintEvent*) {
    if (FPicture.isNull()) {
        return;
    }
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Painter.drawPixmap(PictureRect(), FPicture);
}

}  // namespace zov
