#include "eqctrlwidget.h"

#include <QLabel>
#include <QVBoxLayout>

EqCtrlWidget::EqCtrlWidget(QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    idLabel_ = new QLabel(this);
    idLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lay->addWidget(idLabel_);
    lay->addStretch(1);
}

void EqCtrlWidget::setBqfId(int id) {
    bqfId_ = id;
    idLabel_->setText(QString::number(id + 1));
}

void EqCtrlWidget::setSelected(bool selected) {
    idLabel_->setStyleSheet(selected ? "color:red;" : QString());
}

void EqCtrlWidget::setEqType(int type) {
    Q_UNUSED(type);
}

void EqCtrlWidget::setBqfValues(int eq_enable, int channel, int band, int enable, int type, float freq, float Q,
                                float gain) {
    Q_UNUSED(eq_enable);
    Q_UNUSED(channel);
    Q_UNUSED(band);
    Q_UNUSED(enable);
    Q_UNUSED(type);
    Q_UNUSED(freq);
    Q_UNUSED(Q);
    Q_UNUSED(gain);
}
