// One cell of the mix matrix: how strongly one input feeds one output, as an
// ON/OFF button and a level 0..100 (the linear gain x 100) on a spin box and
// a slider. Every change is written at once.
#ifndef WIDGETS_MATRIXCHILDCTRLWIDGET_H
#define WIDGETS_MATRIXCHILDCTRLWIDGET_H

#include <QFrame>

#include <memory>

namespace Ui {
class MatrixChildCtrlWidgetClass;
}

class MatrixChildCtrlWidget : public QFrame {
    Q_OBJECT

public:
    explicit MatrixChildCtrlWidget(QWidget* parent = nullptr);
    ~MatrixChildCtrlWidget() override;

    // The cell this control writes: the input type it was built for (kept,
    // so that a source changed meanwhile does not redirect the writes), the
    // input index within that type and the 0-based output.
    void setCell(int inType, int inIndex, int outIndex);
    int inType() const { return iInType; }
    int inIndex() const { return iInIndex; }
    int outIndex() const { return iOutIndex; }

    // Shows a cell read from the product API; no write.
    void setCellState(int enable, int gain);

private slots:
    void on_pushButton_toggled(bool checked);
    void on_spinBox_valueChanged(int value);
    void on_horizontalSlider_valueChanged(int value);

private:
    void showLevel(int level);
    // The level the product API holds for the cell, or `fallback`.
    int cachedLevel(int fallback) const;
    void switchOnSilently();

    std::unique_ptr<Ui::MatrixChildCtrlWidgetClass> ui;
    int iInType = 0;
    int iInIndex = 0;
    int iOutIndex = 0;
};

#endif
