/*
 * Hit-tests, paints and drags one band or crossover label on the plot. Drawing sizes the box from
 * sizeText rather than the label's own text and puts a circle under it, while hit testing asks
 * eqplot for a label box and a distance. A press selects the band and starts sending. Each move
 * turns the pointer into a frequency and gain through eqplot::dragValue, with g_plotMaxFrequency
 * as the upper frequency, and a release stops sending. A bqfId at or above eqplot::kLowPassId
 * marks a crossover, which moves in frequency only.
 */
#include "widgets/bqfitem.h"

#include "widgets/axisframe.h"

int g_plotMaxFrequency = 20000;

BqfItem::BqfItem(QCustomPlot* plot) : QCPItemText(plot) {}

double BqfItem::selectTest(const QPointF& pos, bool onlySelectable, QVariant*) const {
    // -1 tells QCustomPlot the item is not hit.
    if (onlySelectable && !mSelectable)
        return -1;
    QFontMetrics metrics(mFont);
    QRect textRect = metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip | mTextAlignment, mText);
    QRectF box = eqplot::labelBox(position->pixelPosition(), textRect.size(), mPadding.left());
    return eqplot::boxDistance(box, pos);
}

void BqfItem::draw(QCPPainter* painter) {
    QPointF centre = position->pixelPosition();
    painter->setFont(mainFont());
    // Every label is as wide as a two-digit one, so "1" and "31" match.
    QRect textRect =
        painter->fontMetrics().boundingRect(0, 0, 0, 0, Qt::TextDontClip | mTextAlignment, sizeText);
    QRect box = textRect.adjusted(-mPadding.left(), -mPadding.top(), mPadding.right(), mPadding.bottom());
    box.moveCenter(centre.toPoint());
    int penWidth = qCeil(mainPen().widthF());
    // Nothing is drawn when the box, grown by the pen width on each side, misses the clip rect.
    if (!box.adjusted(-penWidth, -penWidth, penWidth, penWidth).intersects(clipRect()))
        return;
    QBrush brush = mainBrush();
    QPen pen = mainPen();
    bool brushVisible = brush.style() != Qt::NoBrush && brush.color().alpha() != 0;
    bool penVisible = pen.style() != Qt::NoPen && pen.color().alpha() != 0;
    if (brushVisible || penVisible) {
        // The circle's diameter is the box width, so it is round even for a flat box; a width of
        // 31 gives half 15 and a 30-pixel circle.
        int half = box.width() / 2;
        QPoint mid((box.left() + box.right()) / 2, (box.top() + box.bottom()) / 2);
        painter->setPen(pen);
        painter->setBrush(brush);
        painter->drawEllipse(QRect(mid.x() - half, mid.y() - half, 2 * half, 2 * half));
    }
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(mainColor()));
    painter->drawText(box, Qt::TextDontClip | mTextAlignment, mText);
}

QPointF BqfItem::dragValue(const QMouseEvent* event) const {
    return eqplot::dragValue(axisFrameOf(mParentPlot), event->localPos(), g_plotMaxFrequency);
}

void BqfItem::mousePressEvent(QMouseEvent* event, const QVariant&) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // pressed gates the moves; clearing movedSincePress_ keeps a plain click from changing
    // anything on release.
    pressed = true;
    movedSincePress_ = false;
    emit si_bqf_selected(channelId, bqfId);
    emit si_send_data2dev();
    emit si_bqf_move_if(0);
}

void BqfItem::mouseMoveEvent(QMouseEvent* event, const QPointF&) {
    // Sent on every move, pressed or not; the press sends 0.
    emit si_bqf_move_if(1);
    if (!pressed)
        return;
    movedSincePress_ = true;
    QPointF value = dragValue(event);
    float f = static_cast<float>(value.x());
    float g = static_cast<float>(value.y());
    if (bqfId >= eqplot::kLowPassId) {
        emit si_xover_change(channelId, bqfId, f);
        return;
    }
    // Gain types may change enable from the dragged gain; other types always send a gain of 0.
    if (eqplot::isGainType(type))
        enable = eqplot::enableAfterDrag(enable, type, g);
    else
        g = 0;
    emit si_bqf_change(channelId, bqfId, f, g);
}

void BqfItem::mouseReleaseEvent(QMouseEvent* event, const QPointF&) {
    if (event->button() != Qt::LeftButton)
        return;
    pressed = false;
    bool moved = movedSincePress_;
    movedSincePress_ = false;
    QPointF value = dragValue(event);
    // A release sends no si_bqf_change: crossovers resend the last frequency if dragged, and bands
    // only update enable.
    if (bqfId >= eqplot::kLowPassId) {
        if (moved)
            emit si_xover_change(channelId, bqfId, static_cast<float>(value.x()));
    } else if (moved && eqplot::isGainType(type)) {
        enable = eqplot::enableAfterDrag(enable, type, static_cast<float>(value.y()));
    }
    emit si_stop_data2dev();
}
