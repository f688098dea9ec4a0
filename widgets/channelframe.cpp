#include "channelframe.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVariant>

#include "app/appdata.h"

ChannelFrame::ChannelFrame(QWidget* parent, int orient, int channelId)
    : QFrame(parent), orient_(orient), channelId_(channelId) {
    if (objectName().isEmpty())
        setObjectName("ChannelFrame");
    setProperty("orient", QString(orient == 0 ? "horizontal" : "vertical"));
    label_ = new QLabel(QString("CH%1").arg(channelId + 1), this);
    label_->setAlignment(Qt::AlignCenter);
    roleButton_ = new QToolButton(this);
    roleButton_->setText(tr("空"));
    roleButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QBoxLayout* lay = orient == 0 ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                  : static_cast<QBoxLayout*>(new QVBoxLayout(this));
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(label_, 1);
    lay->addWidget(roleButton_, 1);
    resetMinimumSize();
    connect(roleButton_, &QToolButton::clicked, this, [this] { emit si_channel_selecte(channelId_); });
}

int ChannelFrame::indexType() {
    return indexType_;
}

int ChannelFrame::speakerType() {
    return speakerType_;
}

void ChannelFrame::setSelected(bool selected) {
    setStyleSheet(selected ? "QLabel{color:#fc4341;}" : QString());
}

void ChannelFrame::setRoleButtonEnabled(bool enabled) {
    roleButton_->setEnabled(enabled);
}

void ChannelFrame::resetMinimumSize() {
    if (orient_ == 0)
        setMinimumSize(140, 32);
    else
        setMinimumSize(120, 46);
}

void ChannelFrame::applyRoleTable(QList<int> indexTypes, QList<int> speakerTypes) {
    if (channelId_ < 0 || channelId_ >= indexTypes.size() || channelId_ >= speakerTypes.size())
        return;
    indexType_ = indexTypes.at(channelId_);
    speakerType_ = speakerTypes.at(channelId_);
    roleButton_->setText(AppData::speakerName(indexType_, speakerType_));
}

void ChannelFrame::updateConflictingRoles(int position, int kind, int selected) {
    Q_UNUSED(position);
    Q_UNUSED(kind);
    Q_UNUSED(selected);
}

void ChannelFrame::retranslateMenu() {
    roleButton_->setText(AppData::speakerName(indexType_, speakerType_));
}
