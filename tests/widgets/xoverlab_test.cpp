// Crossover marker label: the red marker along the top edge and the caption
// centred below it, by grab.
#include <QFont>
#include <QFontMetrics>
#include <QPalette>

#include "gui/gui_test.h"
#include "widgets/xoverlab.h"

namespace {

bool isRed(const QColor& c) {
    return c.red() > 60 && c.green() < c.red() / 3 && c.blue() < c.red() / 3;
}

// The caption is #dcdcdc, drawn antialiased over black.
bool isCaption(const QColor& c) {
    return c.red() > 40 && qAbs(c.red() - c.green()) < 12 && qAbs(c.red() - c.blue()) < 12;
}

QImage paint(XoverLab& label, int w, int h) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::black);
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    label.resize(w, h);
    label.show();
    if (!QTest::qWaitForWindowExposed(&label))
        return QImage();
    return label.grab().toImage();
}

bool redNear(const QImage& image, int x, int y) {
    for (int dx = -1; dx <= 1; ++dx)
        if (x + dx >= 0 && x + dx < image.width() && isRed(image.pixelColor(x + dx, y)))
            return true;
    return false;
}

}  // namespace

class XoverLabTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    void marker_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("caption");
        QTest::newRow("high-pass 100") << 100 << 0 << "高通";
        QTest::newRow("low-pass 100") << 100 << 1 << "低通";
        QTest::newRow("side 2 is low-pass") << 100 << 2 << "LP";
        QTest::newRow("empty caption") << 100 << 0 << "";
        QTest::newRow("high-pass 3") << 3 << 0 << "高通";
        QTest::newRow("low-pass 3") << 3 << 1 << "低通";
    }

    void marker() {
        QFETCH(int, width);
        QFETCH(int, side);
        QFETCH(QString, caption);
        const int h = 20;
        XoverLab label(nullptr);
        label.setSide(side);
        label.setLabelText(caption);
        const QImage image = paint(label, width, h);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(width, h));
        const bool high = side == 0;
        const int x = high ? width / 5 : 4 * width / 5;
        const int far = high ? x + width / 3 : x - width / 3;
        // The flat top: a 1-pixel line on y = 1 covers rows 0 and 1.
        for (int col = qMin(x, far); col <= qMax(x, far); ++col) {
            if (col < 0 || col >= width)
                continue;
            QVERIFY2(isRed(image.pixelColor(col, 0)) || isRed(image.pixelColor(col, 1)),
                     qPrintable(QString::number(col)));
        }
        // Nothing red on the top rows beyond the flat part, away from the slope.
        for (int col = 0; col < width; ++col) {
            const bool flat = col >= qMin(x, far) - 1 && col <= qMax(x, far) + 1;
            if (!flat)
                QVERIFY2(!isRed(image.pixelColor(col, 0)), qPrintable(QString::number(col)));
        }
        // The 45-degree slope down to row h / 2 + 1 at x -+ h / 2.
        const int dir = high ? -1 : 1;
        for (int step = 1; step <= h / 2; ++step) {
            const int col = x + dir * step;
            if (col >= 0 && col < width)
                QVERIFY2(redNear(image, col, 1 + step), qPrintable(QString::number(step)));
        }
        for (int row = h / 2 + 3; row < h; ++row)
            for (int col = 0; col < width; ++col)
                QVERIFY(!isRed(image.pixelColor(col, row)));

        // The caption: centred, baseline on row h / 2 + 5 = 15.
        const QFontMetrics metrics{QFont()};
        int left = width;
        int right = -1;
        int bottom = -1;
        int top = h;
        for (int row = 2; row < h; ++row)
            for (int col = 0; col < width; ++col)
                if (isCaption(image.pixelColor(col, row))) {
                    left = qMin(left, col);
                    right = qMax(right, col);
                    top = qMin(top, row);
                    bottom = qMax(bottom, row);
                }
        if (caption.isEmpty()) {
            QCOMPARE(right, -1);
            return;
        }
        QVERIFY(right >= 0);
        QVERIFY2(bottom <= 15 + metrics.descent(), qPrintable(QString::number(bottom)));
        QVERIFY(top >= 15 - metrics.ascent());
        if (metrics.horizontalAdvance(caption) < width) {
            const double middle = (left + right + 1) / 2.0;
            QVERIFY2(qAbs(middle - width / 2.0) <= 2.0, qPrintable(QString::number(middle)));
        } else {
            // Wider than the label: it starts left of it and is clipped; only
            // the middle of the text shows.
            QVERIFY((width - metrics.horizontalAdvance(caption)) / 2 < 0);
        }
    }

    // A label nobody configured: the high-pass marker and "高通".
    void defaults() {
        XoverLab configured(nullptr);
        configured.setSide(0);
        configured.setLabelText(QStringLiteral("高通"));
        XoverLab plain(nullptr);
        QCOMPARE(paint(plain, 100, 20), paint(configured, 100, 20));
        QCOMPARE(plain.text(), QString());
    }
};

TARVONDEL_GUI_TEST_MAIN(XoverLabTest)
#include "xoverlab_test.moc"
