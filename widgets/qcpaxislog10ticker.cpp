/*
 * Replaces the logarithmic ticker's computed ticks and labels with one fixed list, whatever step
 * or range the axis asks for. Each label pairs with the tick at the same position, and an empty
 * label leaves its tick unlabelled.
 */
#include "widgets/qcpaxislog10ticker.h"

QCPAxislog10Ticker::QCPAxislog10Ticker() {
    setLogBase(10);
    setTickStepStrategy(tssReadability);
}

// clang-format off
QVector<double> QCPAxislog10Ticker::ticks() {
    return {20, 30, 40, 50, 60, 70, 80, 90,
            100, 200, 300, 400, 500, 600, 700, 800, 900,
            1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000,
            10000, 20000, 40000};
}

QVector<QString> QCPAxislog10Ticker::labels() {
    // Both lists hold 29 entries and must stay aligned one to one.
    const QString e;
    return {"20", e, e, "50", e, e, e, e,
            "100", "200", e, e, "500", e, e, e, e,
            "1K", "2K", e, e, "5K", e, e, e, e,
            "10K", "20K", "40K"};
}
// clang-format on

QVector<double> QCPAxislog10Ticker::createTickVector(double, const QCPRange&) {
    // The step and range are ignored, so zooming never changes the ticks.
    return ticks();
}

QVector<QString> QCPAxislog10Ticker::createLabelVector(const QVector<double>&, const QLocale&, QChar, int) {
    return labels();
}
