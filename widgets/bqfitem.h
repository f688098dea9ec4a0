// The draggable label of one band ("1".."31") or crossover ("L", "H") of the
// shown channel. Its position is the band's frequency and gain.
#ifndef WIDGETS_BQFITEM_H
#define WIDGETS_BQFITEM_H

#include <qcustomplot.h>

// Upper end of label drags and of the curves' frequency zone; the plot sets it.
extern int g_plotMaxFrequency;

class BqfItem : public QCPItemText {
    Q_OBJECT
public:
    explicit BqfItem(QCustomPlot* plot);

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;

    int enable = 0;
    int type = 0;
    int func = 0;
    int slope = 0;
    float freq = 0;
    float q = 0;
    float gain = 0;
    int bqfId = 0;
    int channelId = 0;
    QString sizeText;
    bool pressed = false;

signals:
    void si_bqf_change(int channelId, int bqfId, float freq, float gain);
    void si_xover_change(int channelId, int bqfId, float freq);
    void si_send_data2dev();
    void si_stop_data2dev();
    void si_bqf_selected(int channelId, int bqf_id);
    void si_bqf_move_if(int if_moved);

protected:
    void draw(QCPPainter* painter) override;
    void mousePressEvent(QMouseEvent* event, const QVariant& details) override;
    void mouseMoveEvent(QMouseEvent* event, const QPointF& startPos) override;
    void mouseReleaseEvent(QMouseEvent* event, const QPointF& startPos) override;

private:
    QPointF dragValue(const QMouseEvent* event) const;
    // A release moves nothing unless the label was dragged since its press.
    bool movedSincePress_ = false;
};

#endif
