/*
 * Edits one band of the shown channel's equaliser: a numbered label, a vertical gain slider in
 * tenths of a dB with its field, frequency, Q, an on/off button and a filter-type selector. The
 * setters load values with signals blocked, so loading emits nothing. Each user edit first
 * announces the band as selected, then emits the whole band with g_currentChannel and bqfId. A
 * HoldTimer on the slider splits a drag into si_ui_bqf_valueChanged for moves while held,
 * si_bqf_timer_valueChanged on its held ticks, and si_bqf_valueChanged on release or for moves
 * outside a hold. For types with gain, a flat gain keeps the button off.
 */
#include "widgets/eqctrlwidget.h"

#include <QListView>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "ui_eqctrlwidget.h"
#include "widgets/eqplotmath.h"
#include "widgets/fontfallback.h"
#include "widgets/holdtimer.h"

namespace {

// Selector entries and their filter type codes.
constexpr int kTypeOfEntry[] = {9, 0, 11, 3, 4, 7, 8};
constexpr int kEntries = 7;

// Gives -1 for a type code with no entry; setBqfType then shows an empty selector, and currentType
// reads -1.
int entryOfType(int type) {
    for (int i = 0; i < kEntries; ++i)
        if (kTypeOfEntry[i] == type)
            return i;
    return -1;
}

const char* const kGreySpin = "QDoubleSpinBox:disabled { color: gray;  }";

}  // namespace

EqCtrlWidget::EqCtrlWidget(QWidget* parent) : QWidget(parent), ui(new Ui::EqCtrlWidget) {
    installFontFallback();
    ui->setupUi(this);
    setMaximumWidth(32);
    ui->label->installEventFilter(this);
    ui->verticalSlider->installEventFilter(this);
    ui->gainDoublespin->installEventFilter(this);
    ui->freqSpin->installEventFilter(this);
    ui->freqSpin->setMaximum(AppData::maxFrequency());
    ui->qDoublespin->installEventFilter(this);
    ui->stateBtn->installEventFilter(this);
    ui->comboBox->installEventFilter(this);
    gainTimer = new HoldTimer(ui->verticalSlider, 300, this);
    ui->comboBox->setView(new QListView(ui->comboBox));
    // Held ticks send paced values; a release the slider never saw still sends the final value,
    // while an interruption only clears the hold.
    connect(gainTimer, &HoldTimer::held, this, &EqCtrlWidget::sl_gainTimer_timeout);
    connect(gainTimer, &HoldTimer::releasedUnseen, this, [this] { endLostHold(true); });
    connect(gainTimer, &HoldTimer::interrupted, this, [this] { endLostHold(false); });
}

EqCtrlWidget::~EqCtrlWidget() {
    // The form goes first: a hold must not end into it while the controls
    // are destroyed.
    gainTimer->stop();
}

int EqCtrlWidget::filterTypeForComboIndex(int index) {
    return index >= 0 && index < kEntries ? kTypeOfEntry[index] : -1;
}

void EqCtrlWidget::setBqfId(int id) {
    // Kept as 16 bits; the label counts from 1, so band 0 shows 1.
    bqfId = static_cast<qint16>(id);
    ui->label->setText(QString::number(id + 1));
}

void EqCtrlWidget::setSelected(bool selected_) {
    selected = selected_;
    ui->label->setStyleSheet(selected ? QStringLiteral("QLabel{color:red;}")
                                      : QStringLiteral("QLabel{color:#DCDCDC;}"));
}

void EqCtrlWidget::setEqType(int type) {
    // Any nonzero EQ type leaves only gain editable: frequency, Q and type are greyed, and the Q
    // wheel does nothing.
    bool graphic = type != 0;
    ui->qDoublespin->setEnabled(!graphic);
    ui->freqSpin->setEnabled(!graphic);
    ui->comboBox->setEnabled(!graphic);
    ui->qDoublespin->setStyleSheet(graphic ? kGreySpin : "");
    ui->freqSpin->setStyleSheet(graphic ? "QSpinBox:disabled{color: gray;  }" : "");
    ui->comboBox->setStyleSheet(graphic ? "QComboBox:disabled{color: gray;  }" : "");
    qWheelEnabled = !graphic;
}

void EqCtrlWidget::setBqfValues(int eq_enable, int, int, int enable, int type, float freq, float Q,
                                float gain) {
    // A band shows its gain only when both the channel's EQ and the band are on; otherwise it
    // shows 0 dB. The two unnamed ints are not used.
    bool on = eq_enable != 0 && enable != 0;
    setGain(on ? gain : 0.0f);
    {
        QSignalBlocker blockFreq(ui->freqSpin);
        QSignalBlocker blockQ(ui->qDoublespin);
        // The frequency field holds whole hertz, so the fraction is cut: 1000.7 shows 1000.
        ui->freqSpin->setValue(static_cast<int>(freq));
        ui->qDoublespin->setValue(Q);
    }
    // The type goes in before the button, since updateStateBtn tests the shown type and gain.
    setBqfType(type);
    updateStateBtn(on ? 1 : 0);
}

int EqCtrlWidget::currentType() const {
    return filterTypeForComboIndex(ui->comboBox->currentIndex());
}

void EqCtrlWidget::announce() {
    if (!selected)
        emit si_bqf_selected(g_currentChannel, bqfId);
}

void EqCtrlWidget::emitBand(void (EqCtrlWidget::*signal)(int, int, int, int, float, float, float), int enable,
                            int type, float freq, float Q, float gain) {
    emit(this->*signal)(g_currentChannel, bqfId, enable, type, freq, Q, gain);
}

void EqCtrlWidget::updateStateBtn(int enable) {
    QSignalBlocker block(ui->stateBtn);
    float gain = static_cast<float>(ui->gainDoublespin->value());
    // For types with gain, a flat gain forces the button off whatever enable asks, and bandEnabled
    // follows the button.
    if (eqplot::isGainType(currentType()) && std::fabs(gain) <= eqplot::kFlatDb) {
        ui->stateBtn->setChecked(false);
        bandEnabled = false;
    } else {
        ui->stateBtn->setChecked(enable != 0);
        bandEnabled = enable != 0;
    }
}

void EqCtrlWidget::setGain(float gain) {
    QSignalBlocker blockSlider(ui->verticalSlider);
    QSignalBlocker blockGain(ui->gainDoublespin);
    // Slider and field show the same tenth: rounded, not cut.
    int tenths = eqplot::sliderOfGain(gain);
    ui->verticalSlider->setValue(tenths);
    ui->gainDoublespin->setValue(tenths / 10.0);
}

void EqCtrlWidget::enableGainControls() {
    QSignalBlocker blockSlider(ui->verticalSlider);
    QSignalBlocker blockGain(ui->gainDoublespin);
    ui->gainDoublespin->setEnabled(true);
    ui->verticalSlider->setEnabled(true);
    ui->gainDoublespin->setStyleSheet(QString());
}

void EqCtrlWidget::disableGainControls() {
    {
        QSignalBlocker blockSlider(ui->verticalSlider);
        QSignalBlocker blockGain(ui->gainDoublespin);
        // Types without gain show 0 dB; the blockers keep this from emitting a band.
        ui->gainDoublespin->setValue(0);
        ui->verticalSlider->setValue(0);
        ui->gainDoublespin->setEnabled(false);
        ui->verticalSlider->setEnabled(false);
        ui->gainDoublespin->setStyleSheet(kGreySpin);
    }
    // A disabled slider never sees its release.
    gainTimer->stop();
    // Counts as released, so a later slider change emits the final signal rather than the interim
    // one.
    sliderReleased = true;
}

void EqCtrlWidget::setBqfType(int type) {
    {
        QSignalBlocker block(ui->comboBox);
        ui->comboBox->setCurrentIndex(entryOfType(type));
    }
    if (eqplot::isGainType(type))
        enableGainControls();
    else
        disableGainControls();
}

int EqCtrlWidget::enableForGain(int tenths) {
    // Types without gain keep the button's state; types with gain switch on exactly when the
    // slider is off zero.
    int enable = ui->stateBtn->isChecked() ? 1 : 0;
    if (eqplot::isGainType(currentType())) {
        enable = tenths != 0 ? 1 : 0;
        updateStateBtn(enable);
    }
    return enable;
}

void EqCtrlWidget::on_freqSpin_valueChanged(int value) {
    // announce emits the selection only when the band is not selected yet, and it does so before
    // the value goes out.
    announce();
    emitBand(&EqCtrlWidget::si_bqf_valueChanged, ui->stateBtn->isChecked() ? 1 : 0, currentType(),
             static_cast<float>(value), static_cast<float>(ui->qDoublespin->value()),
             static_cast<float>(ui->gainDoublespin->value()));
}

void EqCtrlWidget::on_qDoublespin_valueChanged(double value) {
    announce();
    emitBand(&EqCtrlWidget::si_bqf_valueChanged, ui->stateBtn->isChecked() ? 1 : 0, currentType(),
             static_cast<float>(ui->freqSpin->value()), static_cast<float>(value),
             static_cast<float>(ui->gainDoublespin->value()));
}

void EqCtrlWidget::on_gainDoublespin_valueChanged(double value) {
    // A field showing -0.0 is set to 0 with its signal blocked, so the band goes out as 0.
    if (ui->gainDoublespin->text() == QLatin1String("-0.0")) {
        QSignalBlocker block(ui->gainDoublespin);
        ui->gainDoublespin->setValue(0);
        value = 0;
    }
    announce();
    {
        QSignalBlocker block(ui->verticalSlider);
        // Blocked because the slider handler would emit the band a second time; lround of value x
        // 10 makes -1.25 dB into -13 tenths.
        ui->verticalSlider->setValue(static_cast<int>(std::lround(value * 10.0)));
    }
    int enable = ui->stateBtn->isChecked() ? 1 : 0;
    if (eqplot::isGainType(currentType())) {
        // Here the switch uses the kFlatDb threshold in dB, while slider moves use a nonzero tenth
        // in enableForGain.
        enable = std::fabs(static_cast<float>(value)) > eqplot::kFlatDb ? 1 : 0;
        updateStateBtn(enable);
    }
    emitBand(&EqCtrlWidget::si_bqf_valueChanged, enable, currentType(),
             static_cast<float>(ui->freqSpin->value()), static_cast<float>(ui->qDoublespin->value()),
             static_cast<float>(value));
}

void EqCtrlWidget::emitSliderGain(void (EqCtrlWidget::*signal)(int, int, int, int, float, float, float),
                                  int tenths) {
    {
        QSignalBlocker block(ui->gainDoublespin);
        ui->gainDoublespin->setValue(tenths / 10.0);
    }
    int enable = enableForGain(tenths);
    emitBand(signal, enable, currentType(), static_cast<float>(ui->freqSpin->value()),
             static_cast<float>(ui->qDoublespin->value()), tenths / 10.0f);
}

void EqCtrlWidget::on_verticalSlider_valueChanged(int value) {
    announce();
    // While held a move goes out only as the interim signal; the hold's ticks and its release
    // carry the paced and final values.
    emitSliderGain(
        sliderReleased ? &EqCtrlWidget::si_bqf_valueChanged : &EqCtrlWidget::si_ui_bqf_valueChanged, value);
}

void EqCtrlWidget::sl_gainTimer_timeout() {
    // Each held tick sends the slider's present value.
    emitSliderGain(&EqCtrlWidget::si_bqf_timer_valueChanged, ui->verticalSlider->value());
}

void EqCtrlWidget::endLostHold(bool sendFinal) {
    sliderReleased = true;
    // Clears the slider's pressed state, which its own release would have done.
    ui->verticalSlider->setSliderDown(false);
    // An interruption ends the hold without sending; a lost release still sends the value the
    // slider stopped at.
    if (!sendFinal)
        return;
    announce();
    emitSliderGain(&EqCtrlWidget::si_bqf_valueChanged, ui->verticalSlider->value());
}

void EqCtrlWidget::on_comboBox_activated(int index) {
    // Qt emits activated only for a user's choice, so a load through setBqfType does not get here.
    int type = filterTypeForComboIndex(index);
    announce();
    float gain = static_cast<float>(ui->gainDoublespin->value());
    // Types without gain go out switched on with gain 0; types with gain keep the button's state,
    // which updateStateBtn may still force off at a flat gain.
    int enable = 1;
    if (eqplot::isGainType(type)) {
        enable = ui->stateBtn->isChecked() ? 1 : 0;
        enableGainControls();
    } else {
        disableGainControls();
        gain = 0;
    }
    updateStateBtn(enable);
    emitBand(&EqCtrlWidget::si_bqf_valueChanged, enable, type, static_cast<float>(ui->freqSpin->value()),
             static_cast<float>(ui->qDoublespin->value()), gain);
}

void EqCtrlWidget::on_stateBtn_toggled(bool checked) {
    announce();
    int shownType = currentType();
    int enable = 0, type = 0;
    float freq = 0, q = 0, gain = 0;
    // The switch applies to the band as stored in the product API's cache, not to the fields: the
    // stored type, frequency, Q and gain go out.
    if (tdsp_audio_output_eq_get_bqf(g_currentChannel, bqfId, &enable, &type, &freq, &q, &gain) != 0) {
        // Nothing stored to switch: the button goes back.
        QSignalBlocker block(ui->stateBtn);
        ui->stateBtn->setChecked(!checked);
        return;
    }
    // A flat band of a shown gain type cannot be switched on; the button drops back and nothing is
    // emitted.
    if (std::fabs(gain) <= eqplot::kFlatDb && eqplot::isGainType(shownType)) {
        QSignalBlocker block(ui->stateBtn);
        ui->stateBtn->setChecked(false);
        bandEnabled = false;
        return;
    }
    emitBand(&EqCtrlWidget::si_bqf_valueChanged, checked ? 1 : 0, type, freq, q, gain);
    // Shows the stored gain when on and 0 dB when off.
    setGain(checked ? gain : 0.0f);
}

bool EqCtrlWidget::eventFilter(QObject* watched, QEvent* event) {
    QObject* const watchedControls[] = {ui->label,       ui->verticalSlider, ui->gainDoublespin, ui->freqSpin,
                                        ui->qDoublespin, ui->stateBtn,       ui->comboBox};
    // Events of unwatched objects pass untouched.
    if (std::find(std::begin(watchedControls), std::end(watchedControls), watched) ==
        std::end(watchedControls))
        return false;
    bool onSlider = watched == ui->verticalSlider;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Any press on the strip selects the band, even one already selected, and the press still
        // reaches the control.
        emit si_bqf_selected(g_currentChannel, bqfId);
        if (onSlider && ui->verticalSlider->isEnabled()) {
            // A press on the enabled slider starts the hold, so its moves go out as interim values
            // until release.
            gainTimer->startHold();
            sliderReleased = false;
        }
        return false;
    case QEvent::MouseButtonRelease: {
        // Any release ends a hold, wherever it lands.
        gainTimer->stop();
        sliderReleased = true;
        // A release elsewhere only ends the hold; a release on the enabled slider sends the final
        // value.
        if (!onSlider || !ui->verticalSlider->isEnabled())
            return false;
        announce();
        emitSliderGain(&EqCtrlWidget::si_bqf_valueChanged, ui->verticalSlider->value());
        return false;
    }
    case QEvent::Wheel:
        if (onSlider && ui->verticalSlider->isEnabled()) {
            // Wheel moves on the slider are not held, so they go out as final values.
            sliderReleased = true;
            return false;
        }
        if (watched == ui->qDoublespin) {
            if (qWheelEnabled) {
                auto* wheel = static_cast<QWheelEvent*>(event);
                // Q moves on a log scale: each notch multiplies or divides Q by 10 to the power
                // kQStepLog, by the sign of the wheel.
                double base = std::log10(ui->qDoublespin->value());
                double step = wheel->angleDelta().y() > 0 ? eqplot::kQStepLog : -eqplot::kQStepLog;
                ui->qDoublespin->setValue(std::pow(10.0, base + step));
            }
            // Consumed even when disabled, so the spin box never takes a linear wheel step.
            return true;
        }
        return false;
    default:
        return false;
    }
}
