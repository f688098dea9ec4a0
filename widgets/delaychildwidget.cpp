/*
 * Edits one output channel's delay as a whole number of sample periods, from 0 up to 20 ms, shown
 * at once in milliseconds, centimetres, inches and on a slider. readChannel takes role, delay and
 * sample rate from the product API's cache, computeSteps derives the size of one step, and
 * showStep puts a step into all four controls with their signals blocked. A user edit by slider,
 * key, wheel or typed text becomes a step: the row emits si_StepChange with the difference first,
 * then applyStep writes the shown milliseconds. Delay groups live in one process-wide table
 * indexed by channel.
 */
#include "widgets/delaychildwidget.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <cmath>

#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "ui_delaychildwidget.h"

namespace {

constexpr double kMaxDelayMs = 20.0;
constexpr double kCmPerMs = 34.6;  // sound travel at 346 m/s
constexpr double kInchPerCm = 0.3937008;
constexpr double kLastInch = 273.0;  // the inch field's maximum
constexpr int kGroups = 6;

// Rounds .5 upwards, negatives included (-2.5 gives -2); every shown value and every step position
// goes through it, so fields and step search agree.
double roundHalfUp(double x) {
    return std::floor(x + 0.5);
}

// Step n sits at R(n x unit x scale) in whole units of 1/scale, the same
// products the fields show. The first n whose half-open interval up to step
// n + 1 holds v decides, the nearer end winning and a tie going to the lower
// step; -1 when v lies beyond the interval above maxStep.
int nearestStep(double v, double unit, double scale, int maxStep) {
    // In microseconds at 48 kHz (unit 0.0208333 ms, scale 1000) the steps sit at 0, 21, 42, 63. So
    // v = 10 gives step 0, v = 11 gives 1, and v = 32 lies in [21, 42) nearer 42, which gives step
    // 2.
    auto at = [unit, scale](int n) { return roundHalfUp(n * unit * scale); };
    // NaN fails v >= 0 and so also returns -1.
    if (!(v >= 0.0) || v >= at(maxStep + 1))
        return -1;
    // Start a little below the estimate: every interval below it ends at or
    // before v, so the first match is the same as from 0.
    int n = static_cast<int>(v / (unit * scale)) - 2;
    // An estimate that is negative or already past v falls back to a scan from step 0.
    if (n < 0 || at(n) > v)
        n = 0;
    for (; n <= maxStep; ++n) {
        double a = at(n);
        double b = at(n + 1);
        if (a <= v && v < b)
            return (b - v) >= (v - a) ? n : n + 1;
    }
    return -1;
}

// No product or a failing query counts as zero outputs, so no channel is present.
int outputCount() {
    int inputs = 0;
    int outputs = 0;
    return tdsp_get_product_mainChannels(&inputs, &outputs) == 0 ? outputs : 0;
}

}  // namespace

DelayChildWidget::DelayChildWidget(QWidget* parent) : QWidget(parent), ui(new Ui::DelayChildWidget) {
    ui->setupUi(this);
    // The application sheet gives every text one colour; a row of a channel
    // the product lacks must still look switched off.
    setStyleSheet(QStringLiteral("QWidget:disabled{color:#565656;}"));
    for (QObject* watched :
         {static_cast<QObject*>(ui->delay_ms), static_cast<QObject*>(ui->delay_cm),
          static_cast<QObject*>(ui->delay_inch), static_cast<QObject*>(ui->horizontalSlider)})
        watched->installEventFilter(this);
    // Steps from the default 48000 rate, so the fields have step sizes before setChannel reads the
    // real rate.
    computeSteps();
}

DelayChildWidget::~DelayChildWidget() {
    // A field losing focus while the children go must not reach a half-gone row.
    for (QObject* watched :
         {static_cast<QObject*>(ui->delay_ms), static_cast<QObject*>(ui->delay_cm),
          static_cast<QObject*>(ui->delay_inch), static_cast<QObject*>(ui->horizontalSlider)})
        watched->removeEventFilter(this);
}

int DelayChildWidget::delayGroupOf(int channel) {
    // Channels outside the table and stored values outside 0..5 both read as group 0, no group.
    if (channel < 0 || channel >= g_delayGroups.size())
        return 0;
    int group = g_delayGroups[channel];
    return group >= 0 && group < kGroups ? group : 0;
}

void DelayChildWidget::setChannel(int channel) {
    iChannel = channel;
    ui->label_channel->setText(tr("CH") + QString::number(channel + 1));
    readChannel();
    selectGroup(delayGroupOf(channel));
}

void DelayChildWidget::reloadFromDevice() {
    readChannel();
}

void DelayChildWidget::readChannel() {
    int position = 0;
    int kind = 0;
    // Presence comes only from the product's output count; the reads below may still fail and then
    // leave zeros.
    bHasChannel = iChannel >= 0 && iChannel < outputCount();
    if (tdsp_audio_output_speaker_get(iChannel, &position, &kind) != 0)
        position = kind = 0;
    ui->label_position->setText(AppData::speakerName(position, kind));
    float seconds = 0.0f;
    if (tdsp_audio_output_delay_get(iChannel, &seconds) != 0)
        seconds = 0.0f;
    // The rate is read on every reload, so the step size and the slider range follow a rate
    // change.
    iSampleRate = tdsp_get_srate();
    computeSteps();
    {
        // Blocked so that a clamp by setRange cannot reach the slider handler, which would emit
        // si_StepChange and write a delay during a plain read.
        const QSignalBlocker blocker(ui->horizontalSlider);
        ui->horizontalSlider->setRange(0, iMaxStep);
        ui->horizontalSlider->setSingleStep(1);
    }
    // An absent channel shows step 0, whatever the cache holds.
    setDelaySeconds(bHasChannel ? seconds : 0.0f);
    // A channel the product lacks would only be refused: nothing to edit.
    setEnabled(bHasChannel);
}

void DelayChildWidget::computeSteps() {
    // A zero or negative rate falls back to 48000 rather than being divided by.
    if (iSampleRate <= 0)
        iSampleRate = 48000;
    // At 48000 one step is 0.0208333 ms, about 0.7208 cm and 0.2838 inch, and the last step is
    // about 960; the cast drops the fraction of 20 ms over the step.
    dStepMs = 1000.0 / iSampleRate;
    dStepCm = dStepMs * kCmPerMs;
    dStepInch = dStepCm * kInchPerCm;
    iMaxStep = static_cast<int>(kMaxDelayMs / (1000.0 / iSampleRate));
}

void DelayChildWidget::setDelaySeconds(float seconds) {
    computeSteps();
    // Seconds become whole microseconds, the units of nearestStep with dStepMs and scale 1000.
    double micros = static_cast<double>(seconds) * 1000 * 1000;
    if (!(micros >= 0.0)) {
        // Below 0 or not a number: the nearest step there is.
        iCurStep = 0;
    } else {
        int n = nearestStep(roundHalfUp(micros), dStepMs, 1000.0, iMaxStep);
        // Beyond the last interval (-1) the delay pins to the top step.
        iCurStep = n < 0 || n > iMaxStep ? iMaxStep : n;
    }
    showStep(iCurStep);
}

void DelayChildWidget::showStep(int step) {
    const QSignalBlocker ms(ui->delay_ms);
    const QSignalBlocker cm(ui->delay_cm);
    const QSignalBlocker inch(ui->delay_inch);
    const QSignalBlocker slider(ui->horizontalSlider);
    // Three decimals of ms and two of cm and inch, the same scales snapTyped uses, so a shown
    // value typed again snaps back to its own step.
    ui->delay_ms->setValue(roundHalfUp(step * dStepMs * 1000) / 1000);
    ui->delay_cm->setValue(roundHalfUp(step * dStepCm * 100) / 100);
    // The top step shows the inch field's maximum in place of its product.
    ui->delay_inch->setValue(step == iMaxStep ? kLastInch : roundHalfUp(step * dStepInch * 100) / 100);
    ui->horizontalSlider->setValue(step);
}

void DelayChildWidget::shiftSteps(int delta) {
    iCurStep = qBound(0, iCurStep + delta, iMaxStep);
    showStep(iCurStep);
    // The value kept is the rounded milliseconds shown; the dialog reads it through groupMs for
    // its batch write.
    dGroupMs = ui->delay_ms->value();
}

void DelayChildWidget::applyStep() {
    showStep(iCurStep);
    // The write is the shown milliseconds over 1000, so device and field agree to the thousandth
    // of a millisecond.
    tdsp_audio_output_delay_set(iChannel, static_cast<float>(ui->delay_ms->value() / 1000));
}

void DelayChildWidget::snapTypedMs() {
    snapTyped(ui->delay_ms, 1000.0, dStepMs);
}

void DelayChildWidget::snapTypedCm() {
    snapTyped(ui->delay_cm, 100.0, dStepCm);
}

void DelayChildWidget::snapTypedInch() {
    snapTyped(ui->delay_inch, 100.0, dStepInch);
}

void DelayChildWidget::snapTyped(QDoubleSpinBox* field, double scale, double unit) {
    // The text may still be waiting to be taken as the value.
    field->interpretText();
    // Whole numbers of the field's last decimal: comparing c x K in doubles
    // would break the ties the wrong way.
    double typed = roundHalfUp(field->value() * scale);
    int step;
    // At or above the last step's own value, such as 273 in the inch field, the step is the last
    // one without a search.
    if (typed / scale >= iMaxStep * unit) {
        step = iMaxStep;
    } else {
        int n = nearestStep(typed, unit, scale, iMaxStep);
        // Here -1 means a negative typed value, which falls to step 0, or one beyond the top,
        // which goes to the last step.
        step = n < 0 ? (typed > 0 ? iMaxStep : 0) : qMin(n, iMaxStep);
    }
    // Emitted before iCurStep changes: a direct handler such as the dialog's group move runs
    // before the caller writes through applyStep.
    int delta = step - iCurStep;
    emit si_StepChange(iChannel, delta);
    iCurStep = step;
}

void DelayChildWidget::selectGroup(int group) {
    // A negative channel stores nothing but still restyles the buttons; the table grows to fit a
    // larger channel.
    if (iChannel >= 0) {
        if (iChannel >= g_delayGroups.size())
            g_delayGroups.resize(iChannel + 1);
        g_delayGroups[iChannel] = group;
    }
    QPushButton* buttons[kGroups] = {ui->Group0, ui->Group1, ui->Group2, ui->Group3, ui->Group4, ui->Group5};
    for (int i = 0; i < kGroups; ++i)
        buttons[i]->setStyleSheet(i == group ? QStringLiteral("QPushButton{border-color:red;}")
                                             : QStringLiteral("QPushButton{border-color:#DCDCDC;}"));
}

void DelayChildWidget::on_Group0_clicked() {
    selectGroup(0);
}
void DelayChildWidget::on_Group1_clicked() {
    selectGroup(1);
}
void DelayChildWidget::on_Group2_clicked() {
    selectGroup(2);
}
void DelayChildWidget::on_Group3_clicked() {
    selectGroup(3);
}
void DelayChildWidget::on_Group4_clicked() {
    selectGroup(4);
}
void DelayChildWidget::on_Group5_clicked() {
    selectGroup(5);
}

// Moves made by showStep and readChannel are blocked, so this runs for user moves and writes at
// once.
void DelayChildWidget::on_horizontalSlider_valueChanged(int value) {
    int delta = value - iCurStep;
    emit si_StepChange(iChannel, delta);
    iCurStep = value;
    applyStep();
}

bool DelayChildWidget::stepBy(int delta) {
    int step = iCurStep + delta;
    // An absent channel never steps; at either end nothing is emitted, and false lets the event go
    // on.
    if (!bHasChannel || step < 0 || step > iMaxStep)
        return false;
    iCurStep = step;
    emit si_StepChange(iChannel, delta);
    applyStep();
    return true;
}

void DelayChildWidget::commitField(QDoubleSpinBox* field) {
    // A disabled row's field may still lose focus; nothing is snapped or written then.
    if (!bHasChannel)
        return;
    if (field == ui->delay_ms)
        snapTypedMs();
    else if (field == ui->delay_cm)
        snapTypedCm();
    else
        snapTypedInch();
    applyStep();
}

QDoubleSpinBox* DelayChildWidget::fieldOf(QObject* watched) const {
    if (watched == ui->delay_ms)
        return ui->delay_ms;
    if (watched == ui->delay_cm)
        return ui->delay_cm;
    if (watched == ui->delay_inch)
        return ui->delay_inch;
    return nullptr;
}

bool DelayChildWidget::eventFilter(QObject* watched, QEvent* event) {
    QDoubleSpinBox* field = fieldOf(watched);
    bool slider = watched == ui->horizontalSlider;
    if (!field && !slider)
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress: {
        int key = static_cast<QKeyEvent*>(event)->key();
        // Presses of Up and Down, and of Left and Right on the slider, are eaten so the controls
        // do not step on their own; the step is taken on release.
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            return true;
        if (slider && (key == Qt::Key_Left || key == Qt::Key_Right))
            return true;
        // Tab cycles ms, cm, inch and back to ms inside the row.
        if (field && key == Qt::Key_Tab) {
            QDoubleSpinBox* next = field == ui->delay_ms   ? ui->delay_cm
                                   : field == ui->delay_cm ? ui->delay_inch
                                                           : ui->delay_ms;
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || (slider && key == Qt::Key_Right))
            return stepBy(1);
        if (key == Qt::Key_Down || (slider && key == Qt::Key_Left))
            return stepBy(-1);
        // Enter commits on release; the press passes on to the field.
        if (field && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            commitField(field);
            return true;
        }
        break;
    }
    case QEvent::Wheel: {
        QPoint angle = static_cast<QWheelEvent*>(event)->angleDelta();
        // Only the sign counts: each wheel event is one step and is always consumed.
        int delta = angle.y() != 0 ? angle.y() : angle.x();
        stepBy(delta > 0 ? 1 : -1);
        return true;
    }
    case QEvent::FocusOut:
        // Focus loss commits the field and still passes the event on.
        if (field)
            commitField(field);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
