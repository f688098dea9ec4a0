// The text beside the selected label: frequency, Q and gain of a band, or the
// frequency of a crossover.
#ifndef WIDGETS_VALUESTRITEM_H
#define WIDGETS_VALUESTRITEM_H

#include <qcustomplot.h>

class ValueStrItem : public QCPItemText {
    Q_OBJECT
public:
    explicit ValueStrItem(QCustomPlot* plot);

    void setValueText(int freq, float q, float gain);

protected:
    // Text only: never a box, whatever pen or brush it is given.
    void draw(QCPPainter* painter) override;
};

#endif
