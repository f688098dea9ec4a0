// Title bar, window moves, maximise and restore, and spin-box stepping.
#include <QApplication>
#include <QDesktopWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#include <cmath>

#include "app/ostrelaudio.h"
#include "dialogs/jmscreendlg.h"
#include "shell/appdata.h"
#include "widgets/channelframe.h"

namespace {

// 5.625 is 360 / 64, so 64 steps make a full turn; kPhaseTop is one step short of 360, the highest
// angle the phase spin is given.
const float kPhaseStep = 5.625f;
const float kPhaseTop = 354.375f;
// Twenty steps per decade; the wheel's step is taken as a float.
const double kFreqStep = 0.05;
const float kFreqWheelStep = 0.05f;

int logStep(int value, double step) {
    return static_cast<int>(std::pow(10.0, std::log10(static_cast<double>(value)) + step));
}

// Callers test the event type for KeyPress or KeyRelease first, so the cast only meets key events.
bool isUpDown(QEvent* event) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Up || key == Qt::Key_Down;
}

}  // namespace

void OstrelAudio::on_minBtn_clicked() {
    showMinimized();
}

void OstrelAudio::on_maxBtn_clicked() {
    toggleMaximized();
}

void OstrelAudio::on_closeBtn_clicked() {
    close();
}

void OstrelAudio::toggleMaximized() {
    // Maximised, alone or with full screen, restores. Only a plain normal window maximises; a
    // minimised or full-screen-only window is left as it is.
    const Qt::WindowStates state = windowState();
    if (state == Qt::WindowMaximized || state == (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        showNormal();
        restoreNormalLayout();
        return;
    }
    if (state != Qt::WindowNoState)
        return;
    showMaximized();
    // The space left on this window's screen, not the whole desktop.
    const int width = QApplication::desktop()->availableGeometry(this).width();
    const int channels = AppData::mainChannelCount();
    // No product open, no strip widths to share out.
    if (channels > 0) {
        for (int ch = 0; ch < channels; ++ch) {
            if (ChannelFrame* strip = findChannelFrame(ch)) {
                // Each strip gets an equal share minus 5 px: 1920 px over 4 channels gives 480 - 5
                // = 475.
                strip->setMinimumWidth(width / channels - 5);
                strip->update();
            }
        }
    }
    int spacer = 0;
    if (QLayoutItem* first = ui->titleHLay->itemAt(0))
        spacer = first->sizeHint().width();
    // On a screen narrower than the title row the width would go negative.
    const int logoOffset = width / 2 - 3 * ui->sceneToolBtn->width() - 5 * spacer - ui->logoLab->width() / 2 -
                           ui->typeLab->width();
    // With width 1920, a 80 px scene button, 10 px spacer, 200 px logo and 100 px type label: 960
    // - 240 - 50 - 100 - 100 = 470.
    ui->widget->setFixedWidth(qMax(0, logoOffset));
}

// Undoes what maximising set: the strips' minimum widths and the title widget's width, which goes
// back to 115.
void OstrelAudio::restoreNormalLayout() {
    const int channels = AppData::mainChannelCount();
    for (int ch = 0; ch < channels; ++ch) {
        if (ChannelFrame* strip = findChannelFrame(ch)) {
            strip->resetMinimumSize();
            strip->update();
        }
    }
    ui->widget->setFixedWidth(115);
}

bool OstrelAudio::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Events of the window itself are only observed and always passed on.
    if (watched == this) {
        switch (type) {
        case QEvent::MouseButtonPress: {
            // In window coordinates; a drag starts only when the press lands on the title, type or
            // logo label or the title widget.
            pressPos = static_cast<QMouseEvent*>(event)->localPos().toPoint();
            QWidget* under = childAt(pressPos);
            dragging = under && (under == ui->titleLab || under == ui->typeLab || under == ui->logoLab ||
                                 under == ui->widget);
            break;
        }
        case QEvent::MouseMove:
            // normalState comes from changeEvent, so a maximised window does not move.
            if (normalState && dragging) {
                // Each move shifts the window by the pointer's offset from the press point, which
                // keeps that point under the pointer; the lock screen follows 64 px below the
                // window's top.
                const QPoint d = static_cast<QMouseEvent*>(event)->localPos().toPoint() - pressPos;
                move(x() + d.x(), y() + d.y());
                lockScreen->move(x(), y() + 64);
            }
            break;
        case QEvent::MouseButtonRelease:
            setCursor(Qt::ArrowCursor);
            dragging = false;
            break;
        case QEvent::Move:
        case QEvent::Resize:
            placeLockScreen();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    if (type == QEvent::MouseButtonDblClick && (watched == ui->titleLab || watched == ui->typeLab ||
                                                watched == ui->logoLab || watched == ui->widget)) {
        toggleMaximized();
        return QWidget::eventFilter(watched, event);
    }

    // The spins' own stepping never runs: they step on the key's release.
    if (watched == ui->PhaseValue) {
        if (type == QEvent::KeyPress && isUpDown(event))
            return true;
        if (type == QEvent::KeyRelease && isUpDown(event)) {
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up) {
                // lastPhaseAngle is kept apart from the spin. Up from 354.375 reaches 360,
                // compared with a tolerance because it is a float, and is held at 354.375, so the
                // angle never wraps; down stops at 0.
                lastPhaseAngle += kPhaseStep;
                if (std::fabs(lastPhaseAngle - 360.0f) < 0.01f)
                    lastPhaseAngle = kPhaseTop;
            } else {
                lastPhaseAngle = qMax(0.0f, lastPhaseAngle - kPhaseStep);
            }
            ui->PhaseValue->setValue(lastPhaseAngle);
            return true;
        }
        if (type == QEvent::Wheel) {
            // A disabled spin still swallows the wheel, so the event is not passed on.
            if (!ui->PhaseValue->isEnabled())
                return true;
            // One notch is 120, and the division drops partial deltas: -240 gives -2 steps,
            // -11.25°, bounded to 0 to 354.375.
            const int steps = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
            lastPhaseAngle = qBound(0.0f, lastPhaseAngle + steps * kPhaseStep, kPhaseTop);
            ui->PhaseValue->setValue(lastPhaseAngle);
            return true;
        }
    } else if (watched == ui->hFreqSpin || watched == ui->lFreqSpin) {
        auto* spin = static_cast<QSpinBox*>(watched);
        if (type == QEvent::KeyPress && isUpDown(event))
            return true;
        if (type == QEvent::KeyRelease && isUpDown(event)) {
            const bool up = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up;
            spin->setValue(logStep(spin->value(), up ? kFreqStep : -kFreqStep));
            return true;
        }
        if (type == QEvent::Wheel) {
            // Only the sign of the delta counts: one step per event, however far the wheel turned.
            const float step =
                static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? kFreqWheelStep : -kFreqWheelStep;
            spin->setValue(logStep(spin->value(), step));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OstrelAudio::changeEvent(QEvent* event) {
    // normalState is true only when no state flag at all is set.
    if (event->type() == QEvent::WindowStateChange)
        normalState = windowState() == Qt::WindowNoState;
    else if (event->type() == QEvent::LanguageChange)
        retranslateTexts();
    QWidget::changeEvent(event);
}
