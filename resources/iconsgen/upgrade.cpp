// Pictures of the firmware-upgrade dialog: its title picture (a chip with an
// upward arrow) and the close button of its white title bar.
#include <QPainterPath>

#include "iconsgen.h"

namespace {

const QColor kAccent(0xFC, 0x43, 0x41);
const QColor kDark(0x29, 0x2C, 0x33);

}  // namespace

ICONSGEN_PICTURE("icon/adf.png", 64, 64) {
    const double s = width;
    // The chip body with four pins on each side.
    p.setPen(QPen(kDark, s * 0.05, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        double at = s * (0.29 + i * 0.14);
        p.drawLine(QPointF(at, s * 0.08), QPointF(at, s * 0.18));
        p.drawLine(QPointF(at, s * 0.82), QPointF(at, s * 0.92));
        p.drawLine(QPointF(s * 0.08, at), QPointF(s * 0.18, at));
        p.drawLine(QPointF(s * 0.82, at), QPointF(s * 0.92, at));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kDark);
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.18, s * 0.64, s * 0.64), s * 0.08, s * 0.08);
    // The upward arrow of a new image going in.
    QPainterPath arrow;
    arrow.moveTo(s * 0.50, s * 0.26);
    arrow.lineTo(s * 0.70, s * 0.48);
    arrow.lineTo(s * 0.57, s * 0.48);
    arrow.lineTo(s * 0.57, s * 0.72);
    arrow.lineTo(s * 0.43, s * 0.72);
    arrow.lineTo(s * 0.43, s * 0.48);
    arrow.lineTo(s * 0.30, s * 0.48);
    arrow.closeSubpath();
    p.setBrush(kAccent);
    p.drawPath(arrow);
}

// Dark on the white title bar.
ICONSGEN_PICTURE("icon/title_close.ico", 16, 16) {
    p.setPen(QPen(kDark, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(width * 0.25, height * 0.25), QPointF(width * 0.75, height * 0.75));
    p.drawLine(QPointF(width * 0.75, height * 0.25), QPointF(width * 0.25, height * 0.75));
}
