/*
 * A plot text item that shows a band's values in white with no frame; setValueText formats the
 * numbers.
 */
#include "widgets/valuestritem.h"

#include <QApplication>

ValueStrItem::ValueStrItem(QCustomPlot* plot) : QCPItemText(plot) {
    setFont(QApplication::font());
    setColor(Qt::white);
    setPen(Qt::NoPen);
    setBrush(Qt::NoBrush);
    setSelectable(false);
}

// For example, freq 1000, q 0.7071 and gain -3.0 give "F:1000Q:0.707G:-3.0".
void ValueStrItem::setValueText(int freq, float q, float gain) {
    // Device style: "." whatever the locale.
    setText(QStringLiteral("F:%1Q:%2G:%3")
                .arg(freq)
                .arg(static_cast<double>(q), 0, 'f', 3)
                .arg(static_cast<double>(gain), 0, 'f', 1));
}

void ValueStrItem::draw(QCPPainter* painter) {
    // The selected pen and brush are cleared too, so a selected item draws no box either.
    mPen = mSelectedPen = Qt::NoPen;
    mBrush = mSelectedBrush = Qt::NoBrush;
    QCPItemText::draw(painter);
}
