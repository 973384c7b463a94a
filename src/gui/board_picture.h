// Image1: the device's board picture, scaled to fit with its proportions kept, centred.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace zov {

class TBoardPicture final : public QWidget {
    Q_OBJECT
  public:
    // Shows the picture compiled in as ":/board.png", or nothing when there is none.
    explicit TBoardPicture(QWidget* Parent = nullptr);
    void SetPicture(const QPixmap& Picture);
    // Where the picture is drawn at the widget's present size.
    QRect PictureRect() const;

  protected:
    void paintEvent(QPaintEvent* Event) override;

  private:
    QPixmap FPicture;
};

}  // namespace zov
