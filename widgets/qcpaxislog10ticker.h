// Fixed frequency ticks of the response plot: every 1-2-...-9 step of each
// decade from 20 Hz, labelled only at 20, 50, 100, 200, 500, 1K, 2K, 5K, 10K
// and 20K. The axis drops the 40 kHz tick, which lies past the range.
#ifndef WIDGETS_QCPAXISLOG10TICKER_H
#define WIDGETS_QCPAXISLOG10TICKER_H

#include <qcustomplot.h>

class QCPAxislog10Ticker : public QCPAxisTickerLog {
public:
    QCPAxislog10Ticker();

    static QVector<double> ticks();
    static QVector<QString> labels();

protected:
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;
    QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale, QChar formatChar,
                                       int precision) override;
};

#endif
