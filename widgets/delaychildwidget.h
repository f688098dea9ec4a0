// One output channel's row of the delay editor: the delay as a whole number
// of sample periods, shown in milliseconds, centimetres and inches of sound
// travel, with a slider over the steps and the six delay-group buttons.
#ifndef WIDGETS_DELAYCHILDWIDGET_H
#define WIDGETS_DELAYCHILDWIDGET_H

#include <QWidget>

#include <memory>

class QDoubleSpinBox;

namespace Ui {
class DelayChildWidget;
}

class DelayChildWidget : public QWidget {
    Q_OBJECT

public:
    explicit DelayChildWidget(QWidget* parent = nullptr);
    ~DelayChildWidget() override;

    // Binds the row to an output channel: caption, role, delay and group
    // buttons from the product API's cache. Writes nothing.
    void setChannel(int channel);
    // The role and the delay again from the cache; caption and group stay.
    void reloadFromDevice();
    // Shows a delay read from the product API as its nearest step; no write.
    void setDelaySeconds(float seconds);
    // Moves the row by delta steps for its group, clamped to its own range;
    // no write.
    void shiftSteps(int delta);
    // Shows the current step and writes it to the product API.
    void applyStep();
    // Turn the number typed into one field into a step (emits si_StepChange).
    void snapTypedMs();
    void snapTypedCm();
    void snapTypedInch();

    int channel() const { return iChannel; }
    int currentStep() const { return iCurStep; }
    int maxStep() const { return iMaxStep; }
    double groupMs() const { return dGroupMs; }
    // False for a channel the open product does not have (or no product):
    // such a row is disabled and takes no part in a group.
    bool hasChannel() const { return bHasChannel; }

    // The delay group 0..5 of an output channel (0: none), kept for the life
    // of the process; channels without an entry count as 0.
    static int delayGroupOf(int channel);

signals:
    // The step changed by user action; iStep is the difference in steps.
    void si_StepChange(int iChannelID, int iStep);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_Group0_clicked();
    void on_Group1_clicked();
    void on_Group2_clicked();
    void on_Group3_clicked();
    void on_Group4_clicked();
    void on_Group5_clicked();
    void on_horizontalSlider_valueChanged(int value);

private:
    void readChannel();
    void computeSteps();
    void showStep(int step);
    void selectGroup(int group);
    void snapTyped(QDoubleSpinBox* field, double scale, double unit);
    // One step up or down by key or wheel; false at the end of the range.
    bool stepBy(int delta);
    // Enter and focus loss: the typed value becomes its step and is written.
    void commitField(QDoubleSpinBox* field);
    QDoubleSpinBox* fieldOf(QObject* watched) const;

    std::unique_ptr<Ui::DelayChildWidget> ui;
    int iChannel = 0;
    int iSampleRate = 48000;
    int iCurStep = 0;
    int iMaxStep = 0;
    double dStepMs = 0.0;
    double dStepCm = 0.0;
    double dStepInch = 0.0;
    double dGroupMs = 0.0;
    bool bHasChannel = false;
};

#endif
