// One of the two arrow handles beside the selected band; dragging it sideways
// sets the band's Q.
#ifndef WIDGETS_QVALUEITEM_H
#define WIDGETS_QVALUEITEM_H

#include <qcustomplot.h>

class QValueItem : public QCPAbstractItem {
    Q_OBJECT
public:
    QValueItem(QCustomPlot* plot, int side);

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;

    QCPItemPosition* const position;
    bool pressed = false;
    int side = 0;  // 0 left, 1 right
    QBrush normalBrush;
    QBrush pressedBrush;

signals:
    void si_qChanged(int x_);
    void si_send_data2dev();
    void si_stop_data2dev();

protected:
    void draw(QCPPainter* painter) override;
    void mousePressEvent(QMouseEvent* event, const QVariant& details) override;
    void mouseMoveEvent(QMouseEvent* event, const QPointF& startPos) override;
    void mouseReleaseEvent(QMouseEvent* event, const QPointF& startPos) override;
};

#endif
