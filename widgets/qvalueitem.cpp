/*
 * Draws a Q handle as a small box with an arrow, and turns mouse input into signals. A press
 * starts sending the band to the device, each move while pressed reports the cursor's x, and a
 * release stops sending. Hit-testing uses the eqplot handle box around the anchor.
 */
#include "widgets/qvalueitem.h"

#include "widgets/eqplotmath.h"

namespace {
const QColor kNormal(208, 208, 11);
const QColor kPressed(174, 15, 26);
}  // namespace

QValueItem::QValueItem(QCustomPlot* plot, int side_)
    : QCPAbstractItem(plot),
      position(createPosition(QLatin1String("position"))),
      side(side_),
      normalBrush(kNormal),
      pressedBrush(kPressed) {
    position->setCoords(20, 0);
}

double QValueItem::selectTest(const QPointF& pos, bool onlySelectable, QVariant*) const {
    if (onlySelectable && !mSelectable)
        return -1;
    // Returning -1 tells the plot this item cannot be picked.
    return eqplot::boxDistance(eqplot::qHandleBox(position->pixelPosition()), pos);
}

void QValueItem::draw(QCPPainter* painter) {
    if (!visible())
        return;
    QPointF at = position->pixelPosition();
    int x = static_cast<int>(at.x());
    int y = static_cast<int>(at.y());
    painter->setPen(QPen(pressed ? kPressed : kNormal, 1));
    painter->setBrush(pressed ? pressedBrush : normalBrush);
    QPolygon arrow;
    // With side 0 the arrow tip is at x, pointing left, and the box spans x+9 to x+19. Otherwise
    // the box spans x to x+10 and the tip is at x+19, pointing right. Either handle is 19 by 18
    // pixels from the anchor.
    if (side == 0) {
        painter->drawRect(QRect(x + 9, y + 5, 10, 8));
        arrow << QPoint(x, y + 9) << QPoint(x + 9, y) << QPoint(x + 9, y + 18);
    } else {
        painter->drawRect(QRect(x, y + 5, 10, 8));
        arrow << QPoint(x + 10, y) << QPoint(x + 19, y + 9) << QPoint(x + 10, y + 18);
    }
    painter->drawPolygon(arrow, Qt::OddEvenFill);
}

void QValueItem::mousePressEvent(QMouseEvent* event, const QVariant&) {
    // Accepting the press lets the plot route the following moves and the release to this item.
    event->accept();
    pressed = true;
    emit si_send_data2dev();
    mParentPlot->replot(QCustomPlot::rpQueuedReplot);
}

void QValueItem::mouseMoveEvent(QMouseEvent* event, const QPointF&) {
    // The value is a rounded pixel x, not a Q value.
    if (pressed)
        emit si_qChanged(qRound(event->localPos().x()));
}

void QValueItem::mouseReleaseEvent(QMouseEvent*, const QPointF&) {
    pressed = false;
    emit si_stop_data2dev();
    mParentPlot->replot(QCustomPlot::rpQueuedReplot);
}
