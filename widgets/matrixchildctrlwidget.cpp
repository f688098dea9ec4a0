/*
 * One cell of the routing matrix: a button, spin box and slider that read and write the matrix
 * entry chosen by setCell through tdsp_get_matrix and tdsp_set_matrix. setCell must come before
 * any edit. Switching a cell off keeps its gain in the matrix while showing 0, so switching it on
 * again restores that gain. Programmatic updates block signals so they never write back.
 */
#include "widgets/matrixchildctrlwidget.h"

#include <QSignalBlocker>

#include "sonarith/product/car_audio/tdsp_matrix.h"
#include "ui_matrixchildctrlwidget.h"

MatrixChildCtrlWidget::MatrixChildCtrlWidget(QWidget* parent)
    : QFrame(parent), ui(new Ui::MatrixChildCtrlWidgetClass) {
    ui->setupUi(this);
}

MatrixChildCtrlWidget::~MatrixChildCtrlWidget() = default;

void MatrixChildCtrlWidget::setCell(int inType, int inIndex, int outIndex) {
    iInType = inType;
    iInIndex = inIndex;
    iOutIndex = outIndex;
}

void MatrixChildCtrlWidget::setCellState(int enable, int gain) {
    const QSignalBlocker button(ui->pushButton);
    // The button is checked when the cell is off.
    ui->pushButton->setChecked(enable == 0);
    ui->pushButton->setText(enable != 0 ? QStringLiteral("ON") : QStringLiteral("OFF"));
    showLevel(enable != 0 ? gain : 0);
}

void MatrixChildCtrlWidget::showLevel(int level) {
    const QSignalBlocker spin(ui->spinBox);
    const QSignalBlocker slider(ui->horizontalSlider);
    ui->spinBox->setValue(level);
    ui->horizontalSlider->setValue(level);
}

int MatrixChildCtrlWidget::cachedLevel(int fallback) const {
    int enable = 0;
    int gain = 0;
    return tdsp_get_matrix(iInType, iInIndex, iOutIndex, &enable, &gain) == 0 ? gain : fallback;
}

void MatrixChildCtrlWidget::on_pushButton_toggled(bool checked) {
    if (checked) {
        ui->pushButton->setText(QStringLiteral("OFF"));
        // The gain the cell holds, not the shown one, which stops at 100.
        tdsp_set_matrix(iInType, iInIndex, iOutIndex, 0, cachedLevel(ui->spinBox->value()));
        showLevel(0);
    } else {
        ui->pushButton->setText(QStringLiteral("ON"));
        // Reads the gain kept at switch-off; if the read fails, the cell comes back at 0.
        int level = cachedLevel(0);
        showLevel(level);
        tdsp_set_matrix(iInType, iInIndex, iOutIndex, 1, level);
    }
}

void MatrixChildCtrlWidget::switchOnSilently() {
    // Any level edit first switches the cell on, with signals blocked so the toggled handler does
    // not write the stored gain over the new level.
    if (!ui->pushButton->isChecked())
        return;
    const QSignalBlocker button(ui->pushButton);
    ui->pushButton->setText(QStringLiteral("ON"));
    ui->pushButton->setChecked(false);
}

void MatrixChildCtrlWidget::on_horizontalSlider_valueChanged(int value) {
    switchOnSilently();
    // If the write fails, the slider goes back to the spin box's value, so both controls keep
    // showing the last accepted level.
    if (tdsp_set_matrix(iInType, iInIndex, iOutIndex, 1, value) == 0) {
        const QSignalBlocker spin(ui->spinBox);
        ui->spinBox->setValue(value);
    } else {
        const QSignalBlocker slider(ui->horizontalSlider);
        ui->horizontalSlider->setValue(ui->spinBox->value());
    }
}

void MatrixChildCtrlWidget::on_spinBox_valueChanged(int value) {
    switchOnSilently();
    // This mirrors the slider handler: on success the slider follows, and on failure the spin box
    // returns to the slider's value.
    if (tdsp_set_matrix(iInType, iInIndex, iOutIndex, 1, value) == 0) {
        const QSignalBlocker slider(ui->horizontalSlider);
        ui->horizontalSlider->setValue(value);
    } else {
        const QSignalBlocker spin(ui->spinBox);
        ui->spinBox->setValue(ui->horizontalSlider->value());
    }
}
