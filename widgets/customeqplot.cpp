#include "customeqplot.h"

CustomEqPlot::CustomEqPlot(QWidget* parent) : QCustomPlot(parent) {
    setBackground(QColor(0x29, 0x2c, 0x33));
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->setBasePen(QPen(QColor(0xDC, 0xDC, 0xDC)));
        axis->setTickPen(QPen(QColor(0xDC, 0xDC, 0xDC)));
        axis->setSubTickPen(QPen(QColor(0xDC, 0xDC, 0xDC)));
        axis->setTickLabelColor(QColor(0xDC, 0xDC, 0xDC));
        axis->grid()->setPen(QPen(QColor(0x48, 0x48, 0x48), 1, Qt::DotLine));
    }
    xAxis->setScaleType(QCPAxis::stLogarithmic);
    xAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
    xAxis->setRange(20, 20000);
    yAxis->setRange(-20, 20);
}

void CustomEqPlot::showChannel(int channel, bool flat) {
    Q_UNUSED(channel);
    Q_UNUSED(flat);
}

QCPGraph* CustomEqPlot::ensureChannelGraph(int channel) {
    Q_UNUSED(channel);
    return nullptr;
}

void CustomEqPlot::removeChannelGraph(int channel) {
    Q_UNUSED(channel);
}

void CustomEqPlot::removeBqfItems(int channel) {
    Q_UNUSED(channel);
}

void CustomEqPlot::reloadBands(int channel, int reset) {
    Q_UNUSED(channel);
    Q_UNUSED(reset);
}

void CustomEqPlot::reloadBqfFromDevice(int channel) {
    Q_UNUSED(channel);
}

void CustomEqPlot::setGraphEqType(int channel, int type) {
    Q_UNUSED(channel);
    Q_UNUSED(type);
}

void CustomEqPlot::updateXoverFromDevice(int channel, int isHpf) {
    Q_UNUSED(channel);
    Q_UNUSED(isHpf);
}

void CustomEqPlot::updateOtherCurves() {}

void CustomEqPlot::sl_update_curv_bqf(int channelId, int bqfId, int enable, int type, float freq, float Q,
                                      float gain) {
    Q_UNUSED(channelId);
    Q_UNUSED(bqfId);
    Q_UNUSED(enable);
    Q_UNUSED(type);
    Q_UNUSED(freq);
    Q_UNUSED(Q);
    Q_UNUSED(gain);
}

void CustomEqPlot::sl_ui_update_curv_bqf(int channelId, int bqfId, int enable, int type, float freq, float Q,
                                         float gain) {
    Q_UNUSED(channelId);
    Q_UNUSED(bqfId);
    Q_UNUSED(enable);
    Q_UNUSED(type);
    Q_UNUSED(freq);
    Q_UNUSED(Q);
    Q_UNUSED(gain);
}

void CustomEqPlot::sl_bqfItem_selected(int channelId, int bqf_id) {
    Q_UNUSED(channelId);
    Q_UNUSED(bqf_id);
}

void CustomEqPlot::sl_update_curv_xover(int channelId, int passType, int enable, int function, float freq,
                                        int slope) {
    Q_UNUSED(channelId);
    Q_UNUSED(passType);
    Q_UNUSED(enable);
    Q_UNUSED(function);
    Q_UNUSED(freq);
    Q_UNUSED(slope);
}
