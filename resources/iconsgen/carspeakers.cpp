// The car speaker-position picture: the car seen from above, the speaker
// pictures of its labels (ten sets of normal, hover and check), the empty
// label pictures, and the menu arrow of a selected channel frame.
#include <QPainterPath>
#include <QtMath>

#include <string>

#include "iconsgen.h"

namespace {

const QColor kOutline(0xa0, 0xa0, 0xa0);
const QColor kTeal(0x1c, 0x6e, 0x8c);
const QColor kTealFill(0x1c, 0x6e, 0x8c, 110);
const QColor kRed(0xff, 0x35, 0x35);

enum class Look { Normal, Hover, Check };

// One speaker in a frame of its own: 41 across, 29 deep, centred on the
// origin and facing up (-y). A cone unless `dome`, which draws a tweeter.
void drawSpeaker(QPainter& p, bool dome, Look look) {
    const qreal outline = look == Look::Hover ? 2.6 : 1.5;
    p.setPen(QPen(kTeal, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(look == Look::Check ? QBrush(kRed) : QBrush(kTealFill));
    if (dome) {
        p.drawRect(QRectF(-7, 3, 14, 7));  // housing
        QPainterPath cap;
        cap.moveTo(-9, 3);
        cap.arcTo(QRectF(-9, -6, 18, 18), 180, -180);  // the dome
        cap.closeSubpath();
        p.drawPath(cap);
        p.drawLine(QPointF(-12, 3), QPointF(12, 3));  // face plate
        return;
    }
    p.drawRect(QRectF(-5, 6, 10, 6));  // magnet
    QPainterPath cone;
    cone.moveTo(-6, 6);
    cone.lineTo(6, 6);
    cone.lineTo(16, -8);
    cone.lineTo(-16, -8);
    cone.closeSubpath();
    p.drawPath(cone);
    p.drawEllipse(QRectF(-17, -10.5, 34, 5));  // rim
}

// A speaker picture of width x height facing `angle` degrees clockwise from up.
void drawSet(QPainter& p, int width, int height, qreal angle, bool dome, Look look, qreal scale = 1.0) {
    p.translate(width / 2.0, height / 2.0);
    p.rotate(angle);
    p.scale(scale, scale);
    drawSpeaker(p, dome, look);
}

// The speaker sets, each drawn normal, hovered and checked: upright 29 x 41
// facing left or right, lying 41 x 29 facing up, down, or down to one side
// (subwoofers, drawn smaller).
struct SpeakerSet {
    const char* stem;
    int width;
    int height;
    qreal angle;
    bool dome;
    qreal scale;
};

constexpr SpeakerSet kSpeakerSets[] = {
    {"left_high", 29, 41, -90, true, 1.0},      {"left", 29, 41, -90, false, 1.0},
    {"right_high", 29, 41, 90, true, 1.0},      {"right", 29, 41, 90, false, 1.0},
    {"top_high", 41, 29, 0, true, 1.0},         {"top", 41, 29, 0, false, 1.0},
    {"bottom_high", 41, 29, 180, true, 1.0},    {"bottom", 41, 29, 180, false, 1.0},
    {"left_bottom", 41, 29, -135, false, 0.78}, {"right_bottom", 41, 29, 135, false, 0.78},
};

[[maybe_unused]] const bool kSpeakerSetsAdded = [] {
    const struct {
        const char* infix;
        Look look;
    } looks[] = {{"", Look::Normal}, {"_hover", Look::Hover}, {"_check", Look::Check}};
    for (const SpeakerSet& set : kSpeakerSets) {
        for (const auto& entry : looks) {
            const std::string path = std::string("icon/") + set.stem + entry.infix + "_horn.png";
            const Look look = entry.look;
            iconsgen::add(path.c_str(), set.width, set.height, [set, look](QPainter& p, int w, int h) {
                drawSet(p, w, h, set.angle, set.dome, look, set.scale);
            });
        }
    }
    return true;
}();

}  // namespace

// Blank labels: fully transparent.
ICONSGEN_PICTURE("icon/v_null.png", 29, 41) {}
ICONSGEN_PICTURE("icon/h_null.png", 41, 29) {}

// The menu arrows of the channel frames: light on the selected frame's red
// button, grey on the dark one of the others.
static void drawDownArrow(QPainter& p, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const QPointF arrow[3] = {QPointF(0.5, 0.5), QPointF(9.5, 0.5), QPointF(5, 5.5)};
    p.drawPolygon(arrow, 3);
}

ICONSGEN_PICTURE("icon/red_down.png", 10, 6) {
    drawDownArrow(p, QColor(0xf4, 0xf4, 0xf4));
}

// The car from above, front at the top: body, windscreen, roof, rear window,
// mirrors and wheels as a light grey outline. The body's sides run straight
// at x = 22 and x = 238 from y = 70 to y = 300.
ICONSGEN_PICTURE("icon/car.png", 260, 350) {
    p.setPen(QPen(kOutline, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);

    // Wheels first, so that the body's outline runs over them.
    for (const QRectF& wheel :
         {QRectF(13, 58, 9, 42), QRectF(238, 58, 9, 42), QRectF(13, 250, 9, 42), QRectF(238, 250, 9, 42)})
        p.drawRoundedRect(wheel, 3, 3);

    QPainterPath body;
    body.moveTo(60, 10);
    body.quadTo(130, 0, 200, 10);
    body.cubicTo(228, 15, 238, 40, 238, 70);
    body.lineTo(238, 300);
    body.cubicTo(238, 330, 226, 341, 200, 343);
    body.quadTo(130, 349, 60, 343);
    body.cubicTo(34, 341, 22, 330, 22, 300);
    body.lineTo(22, 70);
    body.cubicTo(22, 40, 32, 15, 60, 10);
    p.drawPath(body);

    // Bonnet creases and lights.
    p.drawLine(QPointF(62, 24), QPointF(56, 100));
    p.drawLine(QPointF(198, 24), QPointF(204, 100));
    p.drawArc(QRectF(34, 16, 34, 18), 100 * 16, 80 * 16);
    p.drawArc(QRectF(192, 16, 34, 18), 0, 80 * 16);

    QPainterPath windscreen;
    windscreen.moveTo(48, 112);
    windscreen.quadTo(130, 92, 212, 112);
    windscreen.lineTo(198, 142);
    windscreen.quadTo(130, 130, 62, 142);
    windscreen.closeSubpath();
    p.drawPath(windscreen);

    // Roof and side windows.
    p.drawLine(QPointF(62, 142), QPointF(64, 262));
    p.drawLine(QPointF(198, 142), QPointF(196, 262));
    p.drawLine(QPointF(40, 120), QPointF(40, 280));
    p.drawLine(QPointF(220, 120), QPointF(220, 280));
    p.drawLine(QPointF(40, 200), QPointF(62, 200));
    p.drawLine(QPointF(198, 200), QPointF(220, 200));

    QPainterPath rearWindow;
    rearWindow.moveTo(64, 262);
    rearWindow.quadTo(130, 272, 196, 262);
    rearWindow.lineTo(206, 292);
    rearWindow.quadTo(130, 304, 54, 292);
    rearWindow.closeSubpath();
    p.drawPath(rearWindow);

    // Boot lid and rear lights.
    p.drawLine(QPointF(54, 304), QPointF(206, 304));
    p.drawArc(QRectF(34, 322, 34, 16), 180 * 16, 80 * 16);
    p.drawArc(QRectF(192, 322, 34, 16), 280 * 16, 80 * 16);

    // Door mirrors.
    p.drawEllipse(QRectF(6, 112, 16, 10));
    p.drawEllipse(QRectF(238, 112, 16, 10));
}
