/*
 * Reads the main-source percentage into the label and slider at construction, then writes each
 * slider move to the device. A failed write rereads the device, so the controls return to the
 * device's value.
 */
#include "dialogs/srcattenuationdlg.h"

#include <QSignalBlocker>

#include "sonarith/product/car_audio/tdsp_sys.h"
#include "ui_srcattenuationdlg.h"

SRCattenuationDlg::SRCattenuationDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::SRCattenuationDlgClass>()) {
    ui->setupUi(this);
    setWindowTitle(tr("主音源衰减比例"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    readAttenuation();
    setFixedSize(300, 120);
}

SRCattenuationDlg::~SRCattenuationDlg() = default;

void SRCattenuationDlg::readAttenuation() {
    int percent = 0;
    // If the read fails, the label and slider keep their form defaults.
    if (tdsp_dev_sys_get_mainSource_attenuation(&percent) != 0)
        return;
    ui->label_2->setText(QString::number(percent));
    // The blocker stops setValue from writing the value straight back to the device.
    QSignalBlocker block(ui->horizontalSlider);
    ui->horizontalSlider->setValue(percent);
}

void SRCattenuationDlg::on_horizontalSlider_valueChanged(int value) {
    // The label changes only after the device accepts the value.
    if (tdsp_dev_sys_set_mainSource_attenuation(value) != 0) {
        readAttenuation();
        return;
    }
    ui->label_2->setText(QString::number(value));
}
