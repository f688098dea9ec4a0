/*
 * Draws equalizer response curves for output channels and lets the user edit the current channel
 * by dragging labels on the plot. Stored settings are read, and for bands and the EQ switch also
 * written, through the tdsp_ product API; an EqCurveSet computes each curve from them, and one
 * ChannelGraph per drawn channel shows it. The edited channel gets a BqfItem for each band plus
 * low- and high-pass labels on the top layer, with two Q handles and a value text on the layer
 * below. An edit updates the label, the set and the curve, copies the values to a drawn joint
 * partner, then emits them. Most methods read the shared selectedItem and currentGraph; a hold
 * timer sends the selected label's values while a hold lasts, and a release sends them once more.
 */
#include "widgets/customeqplot.h"

#include <QTimer>

#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "widgets/axisframe.h"
#include "widgets/bqfitem.h"
#include "widgets/channelgraph.h"
#include "widgets/eqplotmath.h"
#include "widgets/fontfallback.h"
#include "widgets/qcpaxislog10ticker.h"
#include "widgets/qvalueitem.h"
#include "widgets/valuestritem.h"

namespace {

// Both layers are added above the top layer in initPlot, support first, so the band labels are
// drawn over the Q handles and value text.
const char* const kSupportLayer = "SUPPORT_LAYER";
const char* const kBqfLayer = "BQF_LAYER";

// One band as the product API stores it; rc is the read's return code and stays -1 until a read is
// made.
struct StoredBand {
    int rc = -1;
    int enable = 0;
    int type = 0;
    float freq = 0;
    float q = 0;
    float gain = 0;
};

// A stored Q outside the edit range is held to it here, so that the curve
// shows the Q a drag of the band writes.
StoredBand readBand(int channel, int band) {
    StoredBand b;
    // A nonzero rc is what bandCount reads as the end of the channel's bands.
    b.rc = tdsp_audio_output_eq_get_bqf(channel, band, &b.enable, &b.type, &b.freq, &b.q, &b.gain);
    b.q = eqplot::clampQ(b.q);
    return b;
}

// Copies the stored values onto a label without moving it; callers place the label afterwards.
void takeStoredBand(BqfItem* item, const StoredBand& b) {
    item->enable = b.enable;
    item->type = b.type;
    item->freq = b.freq;
    item->q = b.q;
    item->gain = b.gain;
}

struct StoredXover {
    int enable = 0;
    int func = 0;
    float freq = 0;
    int slope = 0;
};

StoredXover readXover(int channel, bool highPass) {
    // highPass picks the high-pass getter, otherwise the low-pass one; every field starts at zero
    // and the getter's return code is not looked at.
    StoredXover x;
    if (highPass)
        tdsp_audio_output_hpf_get(channel, &x.enable, &x.func, &x.freq, &x.slope);
    else
        tdsp_audio_output_lpf_get(channel, &x.enable, &x.func, &x.freq, &x.slope);
    return x;
}

int eqEnableOf(int channel) {
    // Starts at 0, so a read that writes nothing counts as the EQ switch being off.
    int enable = 0;
    tdsp_audio_output_eq_get_enable(channel, &enable);
    return enable;
}

}  // namespace

CustomEqPlot::CustomEqPlot(QWidget* parent)
    : QCustomPlot(parent), axisX(EqCurveSet::kPoints, 0.0f), lineValues(EqCurveSet::kPoints, 0.0f) {
    installFontFallback();
    initPlot();
    curveSet = new EqCurveSet;
    curveSet->create();
    // With the product API closed the set is empty and every channel is ignored.
    curveSet->getAxisX(0, axisX.data());
}

CustomEqPlot::~CustomEqPlot() {
    // The labels go with the base: a drag must not end into them.
    sendTimer->stop();
    delete curveSet;
}

// Sets colours and axes, adds the two item layers, wires the hold timer, and creates the two Q
// handles and the value text, all hidden until a band is selected.
void CustomEqPlot::initPlot() {
    // The frequency axis runs on a log scale from 20 up to this global maximum; the gain axis is
    // fixed at -20 to 20 with about seven ticks.
    g_plotMaxFrequency = AppData::maxFrequency();
    backgroundBrush = QBrush(QColor("#292c33"), Qt::SolidPattern);
    gridPen = QPen(QColor("#525355"), 1);
    textPen = QPen(QColor("#DCDCDC"), 1);
    setBackground(backgroundBrush);

    QSharedPointer<QCPAxislog10Ticker> logTicker(new QCPAxislog10Ticker);
    xAxis->setTicker(logTicker);
    xAxis->setScaleType(QCPAxis::stLogarithmic);
    xAxis->setRange(20, g_plotMaxFrequency);
    xAxis->grid()->setPen(gridPen);
    xAxis->setTickLabelColor(textPen.color());
    xAxis->setTickPen(gridPen);
    xAxis->setSubTicks(false);
    xAxis->setBasePen(gridPen);

    QSharedPointer<QCPAxisTicker> gainTicker(new QCPAxisTicker);
    gainTicker->setTickStepStrategy(QCPAxisTicker::tssReadability);
    gainTicker->setTickCount(7);
    yAxis->setTicker(gainTicker);
    yAxis->setScaleType(QCPAxis::stLinear);
    yAxis->setRange(-20, 20);
    yAxis->setSubTicks(false);
    yAxis->grid()->setPen(gridPen);
    yAxis->grid()->setZeroLinePen(gridPen);
    yAxis->setBasePen(gridPen);
    yAxis->setTickLabelColor(textPen.color());
    yAxis->setTickPen(gridPen);

    addLayer(kSupportLayer, layer(layerCount() - 1), limAbove);
    addLayer(kBqfLayer, layer(layerCount() - 1), limAbove);

    sendTimer = new HoldTimer(this, 300, this);
    connect(sendTimer, &HoldTimer::held, this, &CustomEqPlot::sl_data_update2dev);
    // A release that came up unseen sends the final values as a release does.
    connect(sendTimer, &HoldTimer::releasedUnseen, this, [this] {
        dropHeldDrag();
        sl_transTimer_stop();
    });
    // An interrupted hold only clears the press state; unlike a release it sends nothing.
    connect(sendTimer, &HoldTimer::interrupted, this, &CustomEqPlot::dropHeldDrag);

    // Side 0 is the left handle and 1 the right; qFromHandle takes the same numbers.
    leftQItem = new QValueItem(this, 0);
    rightQItem = new QValueItem(this, 1);
    for (QValueItem* handle : {leftQItem, rightQItem}) {
        handle->setLayer(kSupportLayer);
        // Unclipped, so a handle can be drawn past the edge of the axis rectangle.
        handle->setClipToAxisRect(false);
        handle->setVisible(false);
        connect(handle, &QValueItem::si_send_data2dev, this, &CustomEqPlot::sl_transTimer_start);
        connect(handle, &QValueItem::si_stop_data2dev, this, &CustomEqPlot::sl_transTimer_stop);
    }
    connect(leftQItem, &QValueItem::si_qChanged, this, &CustomEqPlot::sl_lqItem_change);
    connect(rightQItem, &QValueItem::si_qChanged, this, &CustomEqPlot::sl_rqItem_change);

    valueText = new ValueStrItem(this);
    valueText->setLayer(kSupportLayer);
    valueText->setVisible(false);
}

void CustomEqPlot::replotQueued() {
    // Queued replots merge the many redraw requests of one edit into a single repaint.
    replot(QCustomPlot::rpQueuedReplot);
}

int CustomEqPlot::bandCount(int channel) {
    // Reads bands in order until one fails: reads 0 to 5 succeeding and 6 failing give 6; all
    // succeeding gives kBandCount. It uses no plot state, and each call rereads up to kBandCount
    // bands.
    for (int band = 0; band < eqplot::kBandCount; ++band)
        if (readBand(channel, band).rc != 0)
            return band;
    return eqplot::kBandCount;
}

// ---- graphs ----

ChannelGraph* CustomEqPlot::createGraph(int channel, int eqType) {
    // The graph registers with the plot through its axes, so the plot owns it; the pen is the
    // channel's colour, 2 px wide with round caps.
    auto* graph = new ChannelGraph(xAxis, yAxis);
    graph->channelId = channel;
    graph->eqType = static_cast<qint16>(eqType);
    QPen pen(AppData::channelColor(channel), 2, Qt::SolidLine, Qt::RoundCap);
    graph->setPen(pen);
    return graph;
}

void CustomEqPlot::showChannel(int channel, bool flat) {
    // Makes channel the edited one: builds its labels, reports its EQ type, then reuses its curve
    // if drawn or creates one. flat draws a zero line and parks the labels at 0,0; a reused curve
    // ignores flat.
    if (!curveSet->contains(channel))
        return;
    createBqfItems(channel, flat);
    int type = 0;
    tdsp_audio_output_eq_get_type(channel, &type);
    emit si_update_channel_type(type);
    if (ChannelGraph* graph = findChannelGraph(channel)) {
        currentGraph = graph;
        replotQueued();
        return;
    }
    // A new curve takes its crossovers from the labels that createBqfItems has just read, so the
    // labels must be built before this point.
    if (BqfItem* low = findBqfItem(eqplot::kLowPassId))
        curveSet->setLpf(channel, low->enable, low->func, low->freq, low->slope);
    if (BqfItem* high = findBqfItem(eqplot::kHighPassId))
        curveSet->setHpf(channel, high->enable, high->func, high->freq, high->slope);
    currentGraph = createGraph(channel, type);
    updateCurve(currentGraph, flat);
}

ChannelGraph* CustomEqPlot::ensureChannelGraph(int channel) {
    // Draws a channel beside the edited one: its stored state goes into the set with no labels and
    // no signals. A curve already drawn is returned as it is, without a reload.
    if (!curveSet->contains(channel))
        return nullptr;
    if (ChannelGraph* graph = findChannelGraph(channel))
        return graph;
    loadBackground(channel);
    int type = 0;
    tdsp_audio_output_eq_get_type(channel, &type);
    ChannelGraph* graph = createGraph(channel, type);
    updateCurve(graph, false);
    return graph;
}

void CustomEqPlot::removeChannelGraph(int channel) {
    ChannelGraph* graph = findChannelGraph(channel);
    if (!graph)
        return;
    // Cleared before removeGraph deletes the graph, so no pointer to it is left behind.
    if (graph == currentGraph)
        currentGraph = nullptr;
    removeGraph(graph);
    replotQueued();
}

ChannelGraph* CustomEqPlot::findChannelGraph(int channel) const {
    // Linear search for the first graph with that channel id; graphs of other classes are skipped.
    for (int i = 0; i < graphCount(); ++i) {
        auto* graph = qobject_cast<ChannelGraph*>(this->graph(i));
        if (graph && graph->channelId == channel)
            return graph;
    }
    return nullptr;
}

void CustomEqPlot::setGraphEqType(int channel, int type) {
    // Only the stored type changes, and the curve is not redrawn; updateQHandles, the drag slot
    // and the wheel read it.
    if (ChannelGraph* graph = findChannelGraph(channel))
        graph->eqType = static_cast<qint16>(type);
}

void CustomEqPlot::updateCurve(ChannelGraph* graph, bool flat) {
    // Pulls kPoints gains from the set and pairs them with axisX; flat replaces every gain with 0
    // but keeps the frequencies.
    if (!graph || !curveSet->contains(graph->channelId))
        return;
    curveSet->getLine(graph->channelId, lineValues.data());
    QVector<double> keys(EqCurveSet::kPoints);
    QVector<double> values(EqCurveSet::kPoints);
    for (int i = 0; i < EqCurveSet::kPoints; ++i) {
        keys[i] = axisX[i];
        values[i] = flat ? 0.0 : lineValues[i];
    }
    graph->data()->clear();
    // setData replaces the points; false asks QCustomPlot to sort them by key.
    graph->setData(keys, values, false);
    replotQueued();
}

void CustomEqPlot::loadCurveEqEnable(int channel) {
    // Refreshes only the switch; band values already in the set stay as they are.
    curveSet->setEqEnable(channel, eqEnableOf(channel));
}

void CustomEqPlot::loadBackground(int channel) {
    // Loads a background channel: for each band, backgroundBand decides from the EQ switch,
    // enable, type and gain what the curve shows; crossovers go in as stored.
    int eq = eqEnableOf(channel);
    curveSet->setEqEnable(channel, eq);
    int bands = bandCount(channel);
    for (int band = 0; band < bands; ++band) {
        StoredBand b = readBand(channel, band);
        eqplot::BandShown shown = eqplot::backgroundBand(eq, b.enable, b.type, b.gain);
        curveSet->setBqf(channel, band, shown.enable, b.type, shown.gain, b.q, b.freq);
    }
    StoredXover low = readXover(channel, false);
    curveSet->setLpf(channel, low.enable, low.func, low.freq, low.slope);
    StoredXover high = readXover(channel, true);
    curveSet->setHpf(channel, high.enable, high.func, high.freq, high.slope);
}

// ---- labels ----

void CustomEqPlot::createBqfItems(int channel, bool locked) {
    // Builds one label for each stored band plus the crossover labels, without removing labels
    // already present.
    if (!curveSet->contains(channel))
        return;
    int eq = eqEnableOf(channel);
    // Listeners learn the switch state before any band is emitted.
    emit si_bqf_recovery(eq != 0);
    // The curve follows the channel's switch as loaded now, not as an earlier
    // flat test of this plot left it.
    curveSet->setEqEnable(channel, eq);
    int bands = bandCount(channel);
    for (int id = 0; id < eqplot::kLabelCount; ++id) {
        // Band ids from bandCount up to kBandCount are skipped, so a channel with 6 bands gets
        // labels 0 to 5 and the crossover ids.
        if (id < eqplot::kBandCount && id >= bands)
            continue;
        auto* item = new BqfItem(this);
        item->setFont(QFont(QStringLiteral("Microsoft Yahei"), 8));
        item->setColor(QColor(220, 220, 220));
        item->setPadding(QMargins(5, 5, 5, 5));
        item->setTextAlignment(Qt::AlignCenter);
        item->setPen(Qt::NoPen);
        item->setBrush(Qt::NoBrush);
        connect(item, &BqfItem::si_bqf_change, this, &CustomEqPlot::sl_bqfItem_change);
        connect(item, &BqfItem::si_xover_change, this, &CustomEqPlot::sl_xoverItem_change);
        connect(item, &BqfItem::si_bqf_selected, this, &CustomEqPlot::sl_bqfItem_selected);
        connect(item, &BqfItem::si_bqf_move_if, this, &CustomEqPlot::si_bqf_moved_if);
        connect(item, &BqfItem::si_send_data2dev, this, &CustomEqPlot::sl_transTimer_start);
        connect(item, &BqfItem::si_stop_data2dev, this, &CustomEqPlot::sl_transTimer_stop);
        // Two digits: id 0 gives "01", id 8 gives "09", id 9 gives "10".
        item->sizeText = id < 9 ? QStringLiteral("0%1").arg(id + 1) : QString::number(id + 1);
        item->setLayer(kBqfLayer);
        item->setClipToAxisRect(false);
        item->setPositionAlignment(Qt::AlignCenter);
        item->bqfId = id;
        item->channelId = channel;

        if (id < eqplot::kBandCount) {
            item->setText(QString::number(id + 1));
            StoredBand b = readBand(channel, id);
            takeStoredBand(item, b);
            // A gain-type band counts as off while the EQ switch is off, so an enabled gain-type
            // band with eq 0 is drawn disabled; other types keep their own enable.
            int enable = eqplot::isGainType(b.type) && eq == 0 ? 0 : b.enable;
            eqplot::BandShown shown = eqplot::displayBand(enable, b.type, b.gain);
            curveSet->setBqf(channel, id, shown.enable, b.type, shown.gain, b.q, b.freq);
            // The enable and gain emitted are the shown ones, not the stored ones; the label
            // fields keep the stored values.
            emit si_bqf_changed(eq, id, shown.enable, b.type, b.freq, shown.gain, b.q);
            // locked parks the label at 0,0, off the log axis; updateValueText and updateQHandles
            // read x not above 0 as no position.
            item->position->setCoords(locked ? 0.0 : b.freq, locked ? 0.0 : shown.gain);
        } else {
            bool highPass = id == eqplot::kHighPassId;
            item->setText(highPass ? QStringLiteral("H") : QStringLiteral("L"));
            StoredXover x = readXover(channel, highPass);
            // Crossover labels sit at the fixed kXoverGain height whatever their filter settings.
            item->position->setCoords(locked ? 0.0 : x.freq, locked ? 0.0 : eqplot::kXoverGain);
            item->enable = x.enable;
            // type is 1 for high-pass and 0 for low-pass; no stored type is read for crossovers.
            item->type = highPass ? 1 : 0;
            item->func = x.func;
            item->freq = x.freq;
            item->slope = x.slope;
            emit si_xover_changed(x.enable, item->type, x.func, x.freq, x.slope);
        }
    }
}

void CustomEqPlot::removeBqfItems(int channel) {
    // A label or handle held now loses its release: the timer must not go
    // on sending a band that is no longer shown.
    sendTimer->stop();
    // Labels are gathered first and removed afterwards, since removeItem changes the layer's child
    // list that the loop walks.
    QList<BqfItem*> doomed;
    if (QCPLayer* labels = layer(kBqfLayer))
        for (QCPLayerable* child : labels->children())
            if (auto* item = qobject_cast<BqfItem*>(child); item && item->channelId == channel)
                doomed.append(item);
    for (BqfItem* item : doomed)
        removeItem(item);
    replotQueued();
    // The selection is cleared whatever channel it belonged to, and the handles and value text are
    // hidden with it.
    selectedItem = nullptr;
    leftQItem->setVisible(false);
    rightQItem->setVisible(false);
    valueText->setVisible(false);
}

BqfItem* CustomEqPlot::findBqfItem(int bqfId) const {
    // Matches on id only: the first label with that id on the layer is returned, whichever channel
    // built it.
    QCPLayer* labels = layer(kBqfLayer);
    if (!labels)
        return nullptr;
    for (QCPLayerable* child : labels->children())
        if (auto* item = qobject_cast<BqfItem*>(child); item && item->bqfId == bqfId)
            return item;
    return nullptr;
}

void CustomEqPlot::sl_bqfItem_selected(int, int bqf_id) {
    // The channel argument is ignored; an unknown id changes nothing and keeps the old highlight.
    BqfItem* item = findBqfItem(bqf_id);
    if (!item)
        return;
    // Only one label at a time carries the red fill.
    if (selectedItem)
        selectedItem->setBrush(Qt::NoBrush);
    selectedItem = item;
    item->setBrush(QBrush(QColor(255, 53, 53)));
    emit si_bqf_selected(bqf_id);
    updateQHandles();
    updateValueText();
    replotQueued();
}

void CustomEqPlot::updateValueText() {
    if (!selectedItem)
        return;
    QPointF at = selectedItem->position->coords();
    // A parked label (data lock) has no place on the frequency axis.
    if (!(at.x() > 0)) {
        valueText->setVisible(false);
        return;
    }
    valueText->setVisible(true);
    valueText->position->setPixelPosition(eqplot::valueTextPosition(axisFrameOf(this), at.x(), at.y()));
    // Crossover labels, ids from kLowPassId up, show only frequency, such as "F:1200"; band labels
    // show the frequency as a whole number, the clamped Q and the gain.
    if (selectedItem->bqfId >= eqplot::kLowPassId)
        valueText->setText(QStringLiteral("F:") + QString::number(at.x(), 'g', 6));
    else
        valueText->setValueText(static_cast<int>(at.x()), eqplot::clampQ(selectedItem->q),
                                static_cast<float>(at.y()));
}

void CustomEqPlot::updateQHandles() {
    if (!selectedItem)
        return;
    if (selectedItem->bqfId >= eqplot::kLowPassId) {
        leftQItem->setVisible(false);
        rightQItem->setVisible(false);
        return;
    }
    // On a graphic EQ the handles are left as they were, neither shown nor hidden.
    if (currentGraph && currentGraph->eqType != 0)
        return;
    QPointF at = selectedItem->position->coords();
    if (!(at.x() > 0)) {
        leftQItem->setVisible(false);
        rightQItem->setVisible(false);
        return;
    }
    leftQItem->setVisible(true);
    rightQItem->setVisible(true);
    // The handle pixels come from the label's frequency, gain and Q in the current axis frame.
    eqplot::QHandles handles = eqplot::qHandlePositions(axisFrameOf(this), at.x(), at.y(), selectedItem->q);
    leftQItem->position->setPixelPosition(handles.left);
    rightQItem->position->setPixelPosition(handles.right);
}

// ---- edits ----

void CustomEqPlot::sl_bqfItem_change(int, int, float x, float y) {
    // Sender ids are ignored; the drag always applies to the selected label.
    if (!selectedItem || !currentGraph)
        return;
    BqfItem* item = selectedItem;
    // On a graphic EQ a band's frequency is fixed, so only the vertical move counts.
    if (currentGraph->eqType == 1)
        x = item->freq;
    item->freq = x;
    item->gain = y;
    // The label keeps the dragged gain, while the set and the label position use the gain
    // displayBand gives for its enable and type.
    eqplot::BandShown shown = eqplot::displayBand(item->enable, item->type, y);
    curveSet->setBqf(item->channelId, item->bqfId, shown.enable, item->type, shown.gain, item->q, x);
    item->position->setCoords(x, shown.gain);
    updateQHandles();
    updateValueText();
    updateCurve(currentGraph, false);
    mirrorBqfToLinked(item->channelId, item->bqfId, shown.enable, item->type, shown.gain, item->q, x);
    // updateEqRecovery may switch the channel's EQ on or off; its return is the switch value
    // reported.
    int eq = updateEqRecovery(item->bqfId, item->channelId);
    emit si_bqf_changed(eq, item->bqfId, shown.enable, item->type, item->freq, item->gain, item->q);
}

void CustomEqPlot::sl_xoverItem_change(int, int, float x) {
    if (!selectedItem || !currentGraph)
        return;
    BqfItem* item = selectedItem;
    // The other crossover's frequency goes to orderedXover, which gives the frequency used; with
    // no other label the drag is used as it is.
    int otherId = item->bqfId == eqplot::kLowPassId ? eqplot::kHighPassId : eqplot::kLowPassId;
    BqfItem* other = findBqfItem(otherId);
    float f = other ? eqplot::orderedXover(item->bqfId, x, other->freq) : x;
    curveSet->setXover(item->channelId, item->bqfId, item->enable, item->func, f, item->slope);
    // Any id other than kLowPassId is treated as high-pass here.
    mirrorXoverToLinked(item->channelId, item->bqfId != eqplot::kLowPassId, item->enable, item->func, f,
                        item->slope);
    item->position->setCoords(f, eqplot::kXoverGain);
    item->freq = f;
    updateValueText();
    updateCurve(currentGraph, false);
    emit si_xover_changed(item->enable, item->type, item->func, f, item->slope);
}

void CustomEqPlot::sl_lqItem_change(int x) {
    qFromHandle(0, x);
}

void CustomEqPlot::sl_rqItem_change(int x) {
    qFromHandle(1, x);
}

void CustomEqPlot::qFromHandle(int side, int x) {
    // Crossover labels have no Q, and a parked label has no pixel frequency, so both are skipped.
    if (!selectedItem || selectedItem->bqfId >= eqplot::kLowPassId)
        return;
    BqfItem* item = selectedItem;
    double f = item->position->coords().x();
    if (!(f > 0))
        return;
    eqplot::AxisFrame frame = axisFrameOf(this);
    float before = item->q;
    // The handle's pixel x, the band frequency and its pixel x give the new Q.
    item->q = eqplot::qFromHandle(frame, side, x, f, frame.xOf(f));
    curveSet->setBqf(item->channelId, item->bqfId, item->enable, item->type, item->gain, item->q, item->freq);
    updateCurve(currentGraph, false);
    mirrorBqfToLinked(item->channelId, item->bqfId, item->enable, item->type, item->gain, item->q,
                      item->freq);
    updateQHandles();
    updateValueText();
    // A changed Q is an edit like a move: the next tick must write it.
    if (item->q != before)
        emit si_bqf_moved_if(1);
    // The EQ flag reported is 1 while any band label is active; updateEqRecovery is not run here,
    // so the stored switch is left alone.
    emit si_bqf_changed(isAllBqfFlat() ? 0 : 1, item->bqfId, item->enable, item->type, item->freq, item->gain,
                        item->q);
}

void CustomEqPlot::wheelEvent(QWheelEvent* event) {
    // Accepted in every case and the base handler is never called, so a wheel never reaches
    // QCustomPlot's own handling.
    event->accept();
    // Only Ctrl alone works: Ctrl with any other modifier does nothing.
    if (event->modifiers() != Qt::ControlModifier)
        return;
    if (!selectedItem || !currentGraph || currentGraph->eqType != 0 ||
        selectedItem->bqfId >= eqplot::kLowPassId)
        return;
    BqfItem* item = selectedItem;
    float before = item->q;
    item->q = eqplot::qWheelStep(before, event->angleDelta().y());
    // The label's change signal runs sl_bqfItem_change, which redraws the curve with the new Q
    // before the send.
    emit item->si_bqf_change(item->channelId, item->bqfId, item->freq, item->gain);
    if (item->q != before)
        emit si_bqf_moved_if(1);
    // A wheel step sends at once rather than through the hold timer.
    sl_data_update2dev();
}

void CustomEqPlot::mouseMoveEvent(QMouseEvent* event) {
    QCustomPlot::mouseMoveEvent(event);
}

void CustomEqPlot::resizeEvent(QResizeEvent* event) {
    // The base replots at once, so the axis rectangle is already the new one.
    QCustomPlot::resizeEvent(event);
    updateQHandles();
    updateValueText();
    replotQueued();
}

void CustomEqPlot::sl_transTimer_start() {
    sendTimer->startHold();
}

void CustomEqPlot::dropHeldDrag() {
    // Clearing the plot's record of the layerable under the mouse stops QCustomPlot from
    // delivering later moves and the release to an item.
    mMouseEventLayerable = nullptr;
    if (QCPLayer* labels = layer(kBqfLayer))
        for (QCPLayerable* child : labels->children())
            if (auto* item = qobject_cast<BqfItem*>(child))
                item->pressed = false;
    leftQItem->pressed = false;
    rightQItem->pressed = false;
    replotQueued();
}

void CustomEqPlot::sl_transTimer_stop() {
    // A release stops the hold and sends the final values once.
    sendTimer->stop();
    sl_data_update2dev();
}

void CustomEqPlot::sl_data_update2dev() {
    // Band ids below kBandCount go out with clamped Q and the EQ flag from isAllBqfFlat; any other
    // id goes out as a crossover.
    if (!currentGraph || !selectedItem)
        return;
    BqfItem* item = selectedItem;
    if (item->bqfId < eqplot::kBandCount) {
        emit si_bqf_timer_changed(isAllBqfFlat() ? 0 : 1, item->bqfId, item->enable, item->type, item->freq,
                                  item->gain, eqplot::clampQ(item->q));
    } else {
        emit si_xover_timer_changed(item->enable, item->type, item->func, item->freq, item->slope);
    }
}

// ---- flat tests and the EQ switch ----

bool CustomEqPlot::isAllBqfFlat() const {
    // No band label passing isActiveLabel means flat; with no label layer, or only crossover
    // labels, the result is flat.
    QCPLayer* labels = layer(kBqfLayer);
    if (!labels)
        return true;
    for (QCPLayerable* child : labels->children()) {
        auto* item = qobject_cast<BqfItem*>(child);
        if (item && item->bqfId < eqplot::kBandCount &&
            eqplot::isActiveLabel(item->enable, item->type, item->gain))
            return false;
    }
    return true;
}

bool CustomEqPlot::recoveryLosesNothing(int channel, int skipBand) const {
    // True when every stored band but skipBand, on the channel and on its joint partner if it has
    // one, has flat gain and is gain-type or disabled; a single enabled non-gain band makes it
    // false.
    auto flat = [skipBand](int ch) {
        int bands = bandCount(ch);
        for (int band = 0; band < bands; ++band) {
            if (band == skipBand)
                continue;
            StoredBand b = readBand(ch, band);
            if (!eqplot::isFlatGain(b.gain) || (!eqplot::isGainType(b.type) && b.enable != 0))
                return false;
        }
        return true;
    };
    int partner = tdsp_output_joint_partner(channel);
    return flat(channel) && (partner < 0 || flat(partner));
}

void CustomEqPlot::reloadOtherBands(int channel, int skipBand) {
    // Rereads every other band from storage into its label and the set, emitting each with EQ flag
    // 1.
    int bands = bandCount(channel);
    for (int band = 0; band < bands; ++band) {
        if (band == skipBand)
            continue;
        BqfItem* item = findBqfItem(band);
        if (!item)
            continue;
        StoredBand b = readBand(channel, band);
        takeStoredBand(item, b);
        emit si_bqf_changed(1, band, b.enable, b.type, b.freq, b.gain, b.q);
        showBandOnLabel(item, channel);
    }
}

void CustomEqPlot::showBandOnLabel(BqfItem* item, int channel) {
    // Puts the label's own values into the set through displayBand and moves the label to the
    // shown gain; the curve is not redrawn.
    eqplot::BandShown shown = eqplot::displayBand(item->enable, item->type, item->gain);
    curveSet->setBqf(channel, item->bqfId, shown.enable, item->type, shown.gain, item->q, item->freq);
    item->position->setCoords(item->freq, shown.gain);
}

int CustomEqPlot::updateEqRecovery(int skipBand, int channel) {
    // Keeps the stored EQ switch in step with the labels: all flat turns it off and reports 0; any
    // active band with the switch off turns it on and reports 1.
    int eq = eqEnableOf(channel);
    if (isAllBqfFlat()) {
        if (eq != 0) {
            tdsp_audio_output_eq_set_enable(channel, 0);
            curveSet->setEqEnable(channel, 0);
        }
        emit si_bqf_recovery(false);
        return 0;
    }
    if (eq == 0) {
        // The recovery clears every band; after a bypass or a link with the
        // EQ off the others still hold their gains, so it runs only when it
        // clears nothing that counts.
        if (recoveryLosesNothing(channel, skipBand))
            tdsp_audio_output_eq_recovery(channel);
        tdsp_audio_output_eq_set_enable(channel, 1);
        curveSet->setEqEnable(channel, 1);
        // The other labels are reread from storage, which a recovery may have cleared; skipBand
        // keeps the band being edited as the user set it.
        reloadOtherBands(channel, skipBand);
    }
    emit si_bqf_recovery(true);
    return 1;
}

void CustomEqPlot::sl_update_curv_bqf(int channelId, int bqfId, int enable, int type, float freq, float Q,
                                      float gain) {
    ChannelGraph* graph = findChannelGraph(channelId);
    BqfItem* item = bqfId < eqplot::kBandCount ? findBqfItem(bqfId) : nullptr;
    if (!graph || !item)
        return;
    item->enable = enable;
    item->type = type;
    item->freq = freq;
    item->q = Q;
    item->gain = gain;
    showBandOnLabel(item, channelId);
    eqplot::BandShown shown = eqplot::displayBand(enable, type, gain);
    mirrorBqfToLinked(channelId, bqfId, shown.enable, type, shown.gain, Q, freq);
    updateQHandles();
    updateValueText();
    updateEqRecovery(bqfId, channelId);
    // If updateEqRecovery ran a recovery, which clears the bands, this band is written after it
    // and so is kept.
    tdsp_audio_output_eq_set_bqf(channelId, bqfId, enable, type, freq, Q, gain);

    bool active = false;
    int bands = bandCount(channelId);
    for (int band = 0; band < bands && !active; ++band) {
        StoredBand b = readBand(channelId, band);
        // A gain-type band is active when enabled with a gain that is not flat; any other type is
        // active whenever enabled, so an enabled gain-type band at flat gain does not count.
        active = eqplot::isGainType(b.type) ? b.enable == 1 && !eqplot::isFlatGain(b.gain) : b.enable == 1;
    }
    int current = 0;
    // The switch read and set here is g_currentChannel's, not channelId's.
    tdsp_audio_output_eq_get_enable(g_currentChannel, &current);
    if (active && current == 0) {
        emit si_bqf_recovery(true);
        tdsp_audio_output_eq_set_enable(g_currentChannel, 1);
    } else if (!active && current == 1) {
        emit si_bqf_recovery(false);
        tdsp_audio_output_eq_set_enable(g_currentChannel, 0);
    }
    updateCurve(graph, false);
}

void CustomEqPlot::sl_ui_update_curv_bqf(int channelId, int bqfId, int enable, int type, float freq, float Q,
                                         float gain) {
    ChannelGraph* graph = findChannelGraph(channelId);
    BqfItem* item = bqfId < eqplot::kBandCount ? findBqfItem(bqfId) : nullptr;
    if (!graph || !item)
        return;
    item->gain = gain;
    eqplot::BandShown shown = eqplot::displayBand(enable, type, gain);
    curveSet->setBqf(channelId, bqfId, shown.enable, type, shown.gain, Q, freq);
    item->position->setCoords(freq, shown.gain);
    updateQHandles();
    updateValueText();
    mirrorBqfToLinked(channelId, bqfId, shown.enable, type, shown.gain, Q, freq);
    updateEqRecovery(bqfId, channelId);
    updateCurve(graph, false);
}

void CustomEqPlot::sl_update_curv_xover(int channelId, int passType, int enable, int function, float freq,
                                        int slope) {
    ChannelGraph* graph = findChannelGraph(channelId);
    if (!graph)
        return;
    int id = eqplot::kLowPassId;
    // passType 0 is low-pass; any other value is high-pass and becomes the label's type.
    if (passType != 0) {
        curveSet->setHpf(channelId, enable, function, freq, slope);
        id = eqplot::kHighPassId;
    } else {
        curveSet->setLpf(channelId, enable, function, freq, slope);
    }
    if (BqfItem* item = findBqfItem(id)) {
        item->position->setCoords(freq, eqplot::kXoverGain);
        // Selecting the label highlights it and places the value text from the position just set,
        // before the label fields are updated.
        sl_bqfItem_selected(channelId, id);
        item->type = passType != 0 ? passType : 0;
        item->slope = slope;
        item->freq = freq;
        item->func = function;
        item->enable = enable;
    }
    mirrorXoverToLinked(channelId, passType != 0, enable, function, freq, slope);
    updateCurve(graph, false);
}

// ---- the linked partner and reloads ----

namespace {
int jointPartnerDrawn(const CustomEqPlot* plot, int channel, ChannelGraph** graph) {
    // Gives the partner only when joint mode reads nonzero, the channel has a partner and the
    // partner's curve is drawn; otherwise -1, and an early return leaves graph as the caller set
    // it.
    int mode = 0;
    if (tdsp_output_joint_get(&mode) != 0 || mode == 0)
        return -1;
    int partner = AppData::partnerChannel(channel);
    if (partner < 0)
        return -1;
    *graph = plot->findChannelGraph(partner);
    return *graph ? partner : -1;
}
}  // namespace

void CustomEqPlot::mirrorBqfToLinked(int channel, int band, int enable, int type, float gain, float Q,
                                     float freq) {
    ChannelGraph* graph = nullptr;
    int partner = jointPartnerDrawn(this, channel, &graph);
    if (partner < 0)
        return;
    curveSet->setBqf(partner, band, enable, type, gain, Q, freq);
    updateCurve(graph, false);
}

void CustomEqPlot::mirrorXoverToLinked(int channel, bool isHpf, int enable, int func, float freq, int slope) {
    ChannelGraph* graph = nullptr;
    int partner = jointPartnerDrawn(this, channel, &graph);
    if (partner < 0)
        return;
    if (isHpf)
        curveSet->setHpf(partner, enable, func, freq, slope);
    else
        curveSet->setLpf(partner, enable, func, freq, slope);
    updateCurve(graph, false);
}

void CustomEqPlot::updateLinkedCurve(int channel) {
    // Rereads the partner's whole state from storage instead of copying one value.
    ChannelGraph* graph = nullptr;
    int partner = jointPartnerDrawn(this, channel, &graph);
    if (partner < 0)
        return;
    loadBackground(partner);
    updateCurve(graph, false);
}

void CustomEqPlot::updateOtherCurves() {
    // Redraws every drawn curve but g_currentChannel's from storage; the current curve keeps the
    // values driven by its labels.
    for (int i = 0; i < graphCount(); ++i) {
        auto* graph = qobject_cast<ChannelGraph*>(this->graph(i));
        if (!graph || graph->channelId == g_currentChannel)
            continue;
        loadBackground(graph->channelId);
        updateCurve(graph, false);
    }
}

void CustomEqPlot::reloadBands(int channel, int reset) {
    // reset nonzero zeroes each band label of channel, disabled at gain 0 in the set and on the
    // plot, emitted with EQ flag 0 and storage untouched; reset 0 rereads storage, only for the
    // edited channel.
    if (reset != 0) {
        for (int band = 0; band < eqplot::kBandCount; ++band) {
            BqfItem* item = findBqfItem(band);
            if (!item || item->channelId != channel)
                continue;
            curveSet->setBqf(channel, band, 0, item->type, 0.0f, item->q, item->freq);
            item->position->setCoords(item->freq, 0.0);
            emit si_bqf_changed(0, band, 0, item->type, item->freq, 0.0f, item->q);
        }
    } else if (currentGraph && currentGraph->channelId == channel) {
        loadCurveEqEnable(channel);
        int bands = bandCount(channel);
        for (int band = 0; band < bands; ++band) {
            BqfItem* item = findBqfItem(band);
            if (!item)
                continue;
            StoredBand b = readBand(channel, band);
            takeStoredBand(item, b);
            curveSet->setBqf(channel, band, b.enable, b.type, b.gain, b.q, b.freq);
            // A disabled band sits at gain 0 on the plot while the set still gets the stored gain.
            item->position->setCoords(b.freq, b.enable ? b.gain : 0.0f);
            emit si_bqf_changed(1, band, b.enable, b.type, b.freq, b.gain, b.q);
        }
    }
    // The handles, value text, current curve and partner curve are refreshed in either case.
    updateQHandles();
    updateValueText();
    updateCurve(currentGraph, false);
    updateLinkedCurve(channel);
}

void CustomEqPlot::reloadBqfFromDevice(int channel) {
    // Like a reload with reset 0, but a disabled band is placed at its stored gain, bands are
    // emitted with EQ flag 0, and recovery is reported off at the end.
    if (!currentGraph || currentGraph->channelId != channel)
        return;
    loadCurveEqEnable(channel);
    int bands = bandCount(channel);
    for (int band = 0; band < bands; ++band) {
        BqfItem* item = findBqfItem(band);
        if (!item)
            continue;
        StoredBand b = readBand(channel, band);
        takeStoredBand(item, b);
        item->position->setCoords(b.freq, b.gain);
        curveSet->setBqf(channel, band, b.enable, b.type, b.gain, b.q, b.freq);
        emit si_bqf_changed(0, band, b.enable, b.type, b.freq, b.gain, b.q);
    }
    updateQHandles();
    updateValueText();
    updateCurve(currentGraph, false);
    updateLinkedCurve(channel);
    emit si_bqf_recovery(false);
}

void CustomEqPlot::updateXoverFromDevice(int channel, int isHpf) {
    // Rereads one crossover from storage into the set; the label follows only when it belongs to
    // that channel, and no partner curve is copied or label selected.
    ChannelGraph* graph = findChannelGraph(channel);
    if (!graph)
        return;
    StoredXover x = readXover(channel, isHpf != 0);
    if (isHpf != 0)
        curveSet->setHpf(channel, x.enable, x.func, x.freq, x.slope);
    else
        curveSet->setLpf(channel, x.enable, x.func, x.freq, x.slope);
    BqfItem* item = findBqfItem(isHpf != 0 ? eqplot::kHighPassId : eqplot::kLowPassId);
    if (item && item->channelId == channel) {
        item->position->setCoords(x.freq, eqplot::kXoverGain);
        item->type = isHpf != 0 ? 1 : 0;
        item->slope = x.slope;
        item->freq = x.freq;
        item->func = x.func;
        item->enable = x.enable;
    }
    // The emitted type is isHpf as passed, not the label's type.
    emit si_xover_changed(x.enable, isHpf, x.func, x.freq, x.slope);
    updateCurve(graph, false);
}
