// The pixel frame of a plot's x and y axes as the pure plot arithmetic takes it.
#ifndef WIDGETS_AXISFRAME_H
#define WIDGETS_AXISFRAME_H

#include <qcustomplot.h>

#include "widgets/eqplotmath.h"

inline eqplot::AxisFrame axisFrameOf(const QCustomPlot* plot) {
    eqplot::AxisFrame frame;
    const QCPAxisRect* rect = plot->axisRect();
    frame.left = rect->left();
    frame.bottom = rect->bottom();
    frame.width = rect->width();
    frame.height = rect->height();
    frame.fLow = plot->xAxis->range().lower;
    frame.fHigh = plot->xAxis->range().upper;
    frame.gLow = plot->yAxis->range().lower;
    frame.gHigh = plot->yAxis->range().upper;
    return frame;
}

#endif
