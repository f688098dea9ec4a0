#include "widgets/holdtimer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

HoldTimer::HoldTimer(QWidget* held, int intervalMs, QObject* parent) : QTimer(parent), held_(held) {
    setInterval(intervalMs);
    setSingleShot(false);
    // WindowBlocked reaches every widget of a blocked window, hiding or
    // disabling a parent reaches its children: watching the held widget
    // alone sees them all.
    held_->installEventFilter(this);
    connect(this, &QTimer::timeout, this, &HoldTimer::tick);
}

void HoldTimer::startHold() {
    buttonsKnown_ = QGuiApplication::mouseButtons() != Qt::NoButton;
    start();
}

void HoldTimer::tick() {
    if (!isActive())
        return;
    if (buttonsKnown_ && QGuiApplication::mouseButtons() == Qt::NoButton) {
        stop();
        emit releasedUnseen();
        return;
    }
    emit held();
}

bool HoldTimer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != held_ || !isActive())
        return false;
    QEvent::Type type = event->type();
    if (type == QEvent::WindowBlocked || type == QEvent::Hide ||
        (type == QEvent::EnabledChange && !held_->isEnabled())) {
        stop();
        emit interrupted();
    }
    return false;
}
