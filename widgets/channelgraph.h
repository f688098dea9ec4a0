// The response curve of one output channel on the plot.
#ifndef WIDGETS_CHANNELGRAPH_H
#define WIDGETS_CHANNELGRAPH_H

#include <qcustomplot.h>

class ChannelGraph : public QCPGraph {
    Q_OBJECT
public:
    ChannelGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);

    int channelId = -1;
    qint16 eqType = 0;  // 0 parametric, 1 graphic
};

#endif
