// One speaker place of the car picture. It shows its speaker while some
// channel holds a role it stands for, in red while that is the current
// channel's role, and reports the stored role when pressed.
#ifndef WIDGETS_HORNLAB_H
#define WIDGETS_HORNLAB_H

#include <QLabel>
#include <QPixmap>

class HornLab : public QLabel {
    Q_OBJECT

public:
    explicit HornLab(QWidget* parent = nullptr);

    void setUsed(bool used);
    // Shows the picture of the used state that `highlighted` names.
    void refreshPixmap();

    // Written by the car picture directly.
    int vertical = 1;  // 1 upright, 0 lying: chooses the empty picture
    int index = -1;    // role that marked the label used last
    int speaker = -1;
    bool used = false;
    bool highlighted = false;
    QPixmap normalPixmap;
    QPixmap hoverPixmap;
    QPixmap highlightPixmap;

signals:
    void si_speakerLab_pressed(int index, int speaker);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

#endif
