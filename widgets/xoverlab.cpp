/*
 * Paints a crossover heading by hand: a red slope marker along the top edge, then the caption in
 * the default font. Each setter stores its value and schedules a repaint.
 */
#include "widgets/xoverlab.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

XoverLab::XoverLab(QWidget* parent) : QLabel(parent), labelText(tr("高通")) {}

void XoverLab::setLabelText(const QString& text) {
    labelText = text;
    update();
}

void XoverLab::setSide(int value) {
    side = value;
    update();
}

void XoverLab::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawMarker(&painter);

    painter.save();
    // The application's default font, not the label's own.
    const QFont font;
    painter.setFont(font);
    painter.setPen(QPen(QColor(QStringLiteral("#dcdcdc")), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The text is centred by the advance of the font it is drawn with. A baseline at h/2+5 puts it
    // just below the middle.
    const int tw = QFontMetrics(font).horizontalAdvance(labelText);
    painter.drawText(QPoint((w - tw) / 2, h / 2 + 5), labelText);
    painter.restore();
}

void XoverLab::drawMarker(QPainter* painter) {
    const int w = width();
    const int h = height();
    // Saving and restoring the painter keeps the red pen from reaching the caption.
    painter->save();
    painter->setPen(QPen(QColor(QStringLiteral("red")), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // With w=100 and h=20 and side 0, x=20: a slope runs from (10,11) up to (20,1), then a flat
    // line to (53,1). Otherwise x=80, and the mirrored shape ends at (47,1).
    if (side == 0) {
        const int x = w / 5;
        painter->drawLine(QPoint(x - h / 2, h / 2 + 1), QPoint(x, 1));
        painter->drawLine(QPoint(x, 1), QPoint(x + w / 3, 1));
    } else {
        const int x = (4 * w) / 5;
        painter->drawLine(QPoint(x + h / 2, h / 2 + 1), QPoint(x, 1));
        painter->drawLine(QPoint(x, 1), QPoint(x - w / 3, 1));
    }
    painter->restore();
}
