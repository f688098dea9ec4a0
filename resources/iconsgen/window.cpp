// Pictures of the main window: the brand title, the three title-bar buttons,
// the mute/voice button faces, the menu check marks and the combo arrow.
#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>

#include "iconsgen.h"

namespace {

const QColor kText(0xDC, 0xDC, 0xDC);
const QColor kAccent(0xFC, 0x43, 0x41);

// A speaker cone facing right, filling the left part of a square picture.
void drawSpeaker(QPainter& p, int size) {
    const double s = size;
    QPainterPath cone;
    cone.moveTo(0.10 * s, 0.36 * s);
    cone.lineTo(0.28 * s, 0.36 * s);
    cone.lineTo(0.52 * s, 0.14 * s);
    cone.lineTo(0.52 * s, 0.86 * s);
    cone.lineTo(0.28 * s, 0.64 * s);
    cone.lineTo(0.10 * s, 0.64 * s);
    cone.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kText);
    p.drawPath(cone);
}

void drawCheck(QPainter& p, int size, const QColor& colour) {
    const double s = size;
    QPen pen(colour, s * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath mark;
    mark.moveTo(0.22 * s, 0.52 * s);
    mark.lineTo(0.42 * s, 0.72 * s);
    mark.lineTo(0.78 * s, 0.30 * s);
    p.drawPath(mark);
}

}  // namespace

// The brand line of the title bar and the model dialog, about 9.5 : 1.
ICONSGEN_PICTURE("icon/title.png", 380, 40) {
    QLinearGradient band(0, 0, width, 0);
    band.setColorAt(0.0, QColor(0xFC, 0x43, 0x41));
    band.setColorAt(1.0, QColor(0x99, 0x00, 0x33));
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    // A slanted red badge on the left, the name on the right.
    QPainterPath badge;
    badge.moveTo(4, height - 4);
    badge.lineTo(18, 4);
    badge.lineTo(58, 4);
    badge.lineTo(44, height - 4);
    badge.closeSubpath();
    p.drawPath(badge);
    p.setPen(QPen(kText, 3));
    p.drawLine(QPointF(22, height - 12), QPointF(30, 12));
    p.drawLine(QPointF(30, 12), QPointF(46, 12));

    QFont font("DejaVu Sans");
    font.setPixelSize(28);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(font);
    p.setPen(kText);
    p.drawText(QRect(68, 0, width - 68, height), Qt::AlignLeft | Qt::AlignVCenter, "TARVONDEL");
    p.setPen(QPen(kAccent, 2));
    p.drawLine(QPointF(68, height - 3), QPointF(width - 4, height - 3));
}

ICONSGEN_PICTURE("icon/min.ico", 20, 20) {
    p.setPen(QPen(kText, 2));
    p.drawLine(QPointF(4, 14), QPointF(16, 14));
}

ICONSGEN_PICTURE("icon/max.ico", 20, 20) {
    p.setPen(QPen(kText, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 4, 12, 12));
}

ICONSGEN_PICTURE("icon/close.ico", 20, 20) {
    p.setPen(QPen(kText, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(15, 15));
    p.drawLine(QPointF(15, 5), QPointF(5, 15));
}

// Muted: the speaker crossed out in red.
ICONSGEN_PICTURE("icon/mute.png", 18, 18) {
    drawSpeaker(p, width);
    p.setPen(QPen(kAccent, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 6), QPointF(16, 12));
    p.drawLine(QPointF(16, 6), QPointF(11, 12));
}

// Sounding: the speaker with two waves.
ICONSGEN_PICTURE("icon/voice.png", 18, 18) {
    drawSpeaker(p, width);
    p.setPen(QPen(kText, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(6, 5, 6, 8), -60 * 16, 120 * 16);
    p.drawArc(QRectF(5, 2, 11, 14), -60 * 16, 120 * 16);
}

ICONSGEN_PICTURE("icon/checked.png", 18, 18) {
    drawCheck(p, width, kText);
}

ICONSGEN_PICTURE("icon/checked_hover.png", 18, 18) {
    drawCheck(p, width, Qt::white);
}

// Drop-down arrow of combo boxes and menu buttons, in grey.
ICONSGEN_PICTURE("icon/down.png", 10, 6) {
    QPainterPath arrow;
    arrow.moveTo(0.5, 0.5);
    arrow.lineTo(width - 0.5, 0.5);
    arrow.lineTo(width / 2.0, height - 0.5);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb4, 0xb4, 0xb4));
    p.drawPath(arrow);
}
