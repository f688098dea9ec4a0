// The equaliser and crossover response plot of the output channels: the
// shown channel's curve with its 33 draggable labels and two Q handles, and
// other channels' curves behind it. Edits go to the curves at once; device
// writes are paced by a 300 ms timer and made by whoever takes the signals,
// except the band writes of sl_update_curv_bqf and the EQ switch of the flat
// tests, which the plot makes itself.
#ifndef WIDGETS_CUSTOMEQPLOT_H
#define WIDGETS_CUSTOMEQPLOT_H

#include <qcustomplot.h>

#include "widgets/bqfitem.h"
#include "widgets/eqcurveset.h"
#include "widgets/holdtimer.h"

class ChannelGraph;
class QValueItem;
class ValueStrItem;

class CustomEqPlot : public QCustomPlot {
    Q_OBJECT
public:
    explicit CustomEqPlot(QWidget* parent = nullptr);
    ~CustomEqPlot() override;

    void showChannel(int channel, bool flat);
    ChannelGraph* ensureChannelGraph(int channel);
    void removeChannelGraph(int channel);
    ChannelGraph* findChannelGraph(int channel) const;
    void setGraphEqType(int channel, int type);
    void updateCurve(ChannelGraph* graph, bool flat);

    void createBqfItems(int channel, bool locked);
    void removeBqfItems(int channel);
    BqfItem* findBqfItem(int bqfId) const;
    void updateValueText();
    void updateQHandles();

    bool isAllBqfFlat() const;
    int updateEqRecovery(int skipBand, int channel);
    void mirrorBqfToLinked(int channel, int band, int enable, int type, float gain, float Q, float freq);
    void mirrorXoverToLinked(int channel, bool isHpf, int enable, int func, float freq, int slope);
    void updateLinkedCurve(int channel);
    void updateOtherCurves();
    void reloadBands(int channel, int reset);
    void reloadBqfFromDevice(int channel);
    void updateXoverFromDevice(int channel, int isHpf);

    // Read-only views for the window and for tests.
    BqfItem* selectedBqfItem() const { return selectedItem; }
    ChannelGraph* currentChannelGraph() const { return currentGraph; }
    QValueItem* leftQHandle() const { return leftQItem; }
    QValueItem* rightQHandle() const { return rightQItem; }
    ValueStrItem* valueTextItem() const { return valueText; }
    QTimer* transTimer() const { return sendTimer; }
    EqCurveSet* curves() const { return curveSet; }
    // Bands the product keeps for a channel (31, or 15 on some models).
    static int bandCount(int channel);

signals:
    void si_bqf_changed(int eq_enable, int bqfid, int enable, int type, float freq, float gain, float qVlaue);
    void si_xover_changed(int enable, int type, int func, float freq, int slope);
    void si_bqf_selected(int bqfid);
    void si_bqf_moved_if(int bqf_moved_if);
    void si_bqf_recovery(bool isRecoveryed);
    void si_update_channel_type(int type);
    void si_bqf_timer_changed(int eq_enable, int bqfid, int enable, int type, float freq, float gain,
                              float qVlaue);
    void si_xover_timer_changed(int enable, int type, int func, float freq, int slope);

public slots:
    void sl_bqfItem_selected(int channelId, int bqf_id);
    void sl_update_curv_bqf(int channelId, int bqfId, int enable, int type, float freq, float Q, float gain);
    void sl_ui_update_curv_bqf(int channelId, int bqfId, int enable, int type, float freq, float Q,
                               float gain);
    void sl_update_curv_xover(int channelId, int passType, int enable, int function, float freq, int slope);

private slots:
    void sl_bqfItem_change(int channelId, int bqfId, float x, float y);
    void sl_xoverItem_change(int channelId, int bqfId, float x);
    void sl_lqItem_change(int x);
    void sl_rqItem_change(int x);
    void sl_transTimer_start();
    void sl_transTimer_stop();
    void sl_data_update2dev();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initPlot();
    void qFromHandle(int side, int x);
    ChannelGraph* createGraph(int channel, int eqType);
    // Loads every band of a channel into its curve by the background rule,
    // together with the curve's EQ switch, then both crossovers.
    void loadBackground(int channel);
    void loadCurveEqEnable(int channel);
    // Loads a band by the display rule into the curve and moves its label.
    void showBandOnLabel(BqfItem* item, int channel);
    bool recoveryLosesNothing(int channel, int skipBand) const;
    void reloadOtherBands(int channel, int skipBand);
    void replotQueued();
    // A drag whose release will not come: labels and handles let go, and the
    // plot's mouse grab with them, so that a later move drags nothing.
    void dropHeldDrag();

    QBrush backgroundBrush;
    QPen gridPen;
    QPen textPen;
    BqfItem* selectedItem = nullptr;
    ChannelGraph* currentGraph = nullptr;
    EqCurveSet* curveSet = nullptr;
    QValueItem* leftQItem = nullptr;
    QValueItem* rightQItem = nullptr;
    ValueStrItem* valueText = nullptr;
    HoldTimer* sendTimer = nullptr;
    QVector<float> axisX;
    QVector<float> lineValues;
};

#endif
