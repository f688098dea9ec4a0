/*
 * The power-save setting: an ON/OFF toggle plus a slider and spin box kept in step. readPowerSave
 * loads all three from the product API with signals blocked. Slider moves, spin steps and Enter
 * write the time with enable 1, and toggling writes enable 0 or 1. Any refused write reloads the
 * controls. An event filter on the three controls takes over Up, Down, wheel and Enter on the spin
 * box, swallows every key press on the button, and swallows Enter on the slider.
 */
#include "dialogs/powersavedlg.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QWheelEvent>

#include "dialogs/smalldialog.h"
#include "sonarith/product/car_audio/tdsp_sys.h"
#include "ui_powersavedlg.h"

namespace {

// The range of the time while power save is on. While it is off, the minimum drops to 0 so the
// disabled controls can show 0.
constexpr int kMinOn = 10;
constexpr int kMax = 600;

}  // namespace

PowerSaveDlg::PowerSaveDlg(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::PowerSaveDlgClass>()) {
    ui->setupUi(this);
    setUpSmallDialog(this, tr("省电模式"));
    readPowerSave();
    ui->spinBox->installEventFilter(this);
    ui->pushButton->installEventFilter(this);
    ui->horizontalSlider->installEventFilter(this);
}

PowerSaveDlg::~PowerSaveDlg() = default;

void PowerSaveDlg::readPowerSave() {
    int enable = 1;
    int seconds = 0;
    tdsp_dev_sys_get_powersave(&enable, &seconds);
    // m_time holds the device's time even while power save is off, so toggling back on restores
    // it.
    m_time = seconds;
    QSignalBlocker blockSpin(ui->spinBox);
    QSignalBlocker blockSlider(ui->horizontalSlider);
    QSignalBlocker blockButton(ui->pushButton);
    // The button is checked when power save is off.
    ui->pushButton->setChecked(!enable);
    const bool on = enable != 0;
    ui->pushButton->setText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    ui->horizontalSlider->setEnabled(on);
    ui->spinBox->setEnabled(on);
    // Minimums are set before values. When off, the minimum becomes 0 first, so the value 0 is
    // kept; set the other way round, 0 would clamp to the old minimum of 10. When on, a time below
    // 10 shows as 10.
    ui->horizontalSlider->setMinimum(on ? kMinOn : 0);
    ui->spinBox->setMinimum(on ? kMinOn : 0);
    ui->spinBox->setValue(on ? seconds : 0);
    ui->horizontalSlider->setValue(on ? seconds : 0);
}

void PowerSaveDlg::on_horizontalSlider_valueChanged(int value) {
    {
        QSignalBlocker block(ui->spinBox);
        ui->spinBox->setValue(value);
    }
    // Enable is always 1 here, since the slider is enabled only while power save is on.
    if (tdsp_dev_sys_set_powersave(1, value) < 0)
        readPowerSave();
}

void PowerSaveDlg::on_pushButton_toggled(bool checked) {
    int rc = 0;
    {
        QSignalBlocker blockSpin(ui->spinBox);
        QSignalBlocker blockSlider(ui->horizontalSlider);
        if (checked) {
            ui->pushButton->setText(QStringLiteral("OFF"));
            // The slider's time is saved before the controls are zeroed, and it is written with
            // enable 0, so the device keeps that time while off.
            m_time = ui->horizontalSlider->value();
            ui->horizontalSlider->setEnabled(false);
            ui->spinBox->setEnabled(false);
            ui->horizontalSlider->setMinimum(0);
            ui->spinBox->setMinimum(0);
            ui->horizontalSlider->setValue(0);
            ui->spinBox->setValue(0);
            rc = tdsp_dev_sys_set_powersave(0, m_time);
        } else {
            // The controls cannot show a time below 10 while on; write what they show.
            m_time = qBound(kMinOn, m_time, kMax);
            ui->pushButton->setText(QStringLiteral("ON"));
            ui->horizontalSlider->setEnabled(true);
            ui->spinBox->setEnabled(true);
            ui->horizontalSlider->setMinimum(kMinOn);
            ui->spinBox->setMinimum(kMinOn);
            ui->horizontalSlider->setValue(m_time);
            ui->spinBox->setValue(m_time);
            rc = tdsp_dev_sys_set_powersave(1, m_time);
        }
    }
    // The reload runs only after the blockers above have gone out of scope.
    if (rc < 0)
        readPowerSave();
}

// Shared by stepSpin and the Enter key. It copies the spin box value to the slider with the
// slider's signals blocked, then writes it with enable 1.
void PowerSaveDlg::applySpinValue() {
    {
        QSignalBlocker block(ui->horizontalSlider);
        ui->horizontalSlider->setValue(ui->spinBox->value());
    }
    if (tdsp_dev_sys_set_powersave(1, ui->spinBox->value()) < 0)
        readPowerSave();
}

bool PowerSaveDlg::stepSpin(int delta) {
    int value = ui->spinBox->value();
    // At a bound nothing changes and false lets the spin box see the event. For example, Up at 600
    // or Down at 10 is not consumed.
    if ((delta > 0 && value >= kMax) || (delta < 0 && value <= kMinOn))
        return false;
    ui->spinBox->setValue(value + delta);
    applySpinValue();
    // True consumes the event, so the spin box does not step a second time.
    return true;
}

bool PowerSaveDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->spinBox) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Up:
                return stepSpin(1);
            case Qt::Key_Down:
                return stepSpin(-1);
            case Qt::Key_Return:
            case Qt::Key_Enter: {
                int value = ui->spinBox->value();
                // Outside 10..600, Enter is left to the spin box; inside, the value is written and
                // focus moves to the button.
                if (value < kMinOn || value > kMax)
                    return false;
                applySpinValue();
                ui->pushButton->setFocus(Qt::OtherFocusReason);
                return true;
            }
            default:
                return false;
            }
        }
        if (event->type() == QEvent::Wheel && ui->spinBox->isEnabled()) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            // Each wheel event steps by exactly one, whatever its angle. A vertical delta of 0, as
            // from a horizontal wheel, counts as a step down.
            return stepSpin(wheel->angleDelta().y() > 0 ? 1 : -1);
        }
        return false;
    }
    if (watched == ui->pushButton)
        return event->type() == QEvent::KeyPress;
    if (watched == ui->horizontalSlider && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        // Only Return and Enter are swallowed on the slider; arrow and page keys still move it and
        // run its slot.
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    // All other events and objects go to the base filter.
    return QDialog::eventFilter(watched, event);
}
