/*
 * Edits three source input volumes through the product API. The constructor reads each source into
 * its slider and label. A slider change writes only its own source, and a refused write re-reads
 * all three rows.
 */
#include "dialogs/inputvoldlg.h"

#include <QSignalBlocker>

#include "sonarith/product/car_audio/tdsp_sys.h"
#include "ui_inputvoldlg.h"

namespace {

// Source ids as passed to tdsp_dev_sys_get_inupt_volume and tdsp_dev_sys_set_inupt_volume.
enum { kCoaxSource = 5, kUsbSource = 6, kBtSource = 2 };

}  // namespace

InputVolDlg::InputVolDlg(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::InputVolDlgClass>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("输入音量"));
    readVolumes();
    setFixedSize(300, 120);
}

InputVolDlg::~InputVolDlg() = default;

void InputVolDlg::readVolumes() {
    const struct {
        int source;
        QSlider* slider;
        QLabel* label;
    } rows[] = {{kCoaxSource, ui->coaxSlider, ui->coaxVolLab},
                {kUsbSource, ui->usbSlider, ui->usbVolLab},
                {kBtSource, ui->btSlider, ui->btVolLab}};
    for (const auto& row : rows) {
        int level = 0;
        // A row whose read fails keeps its current slider and label.
        if (tdsp_dev_sys_get_inupt_volume(row.source, &level) != 0)
            continue;
        // Without the blocker, setValue would run the row's valueChanged slot and write the level
        // just read straight back to the device.
        QSignalBlocker block(row.slider);
        row.label->setText(QString::number(level));
        row.slider->setValue(level);
    }
}

// A refused level puts back every row as the product API keeps it.
void InputVolDlg::on_coaxSlider_valueChanged(int value) {
    // The label follows the slider before the write; if the write is refused, readVolumes
    // overwrites the label with the kept level.
    ui->coaxVolLab->setText(QString::number(value));
    if (tdsp_dev_sys_set_inupt_volume(kCoaxSource, value) < 0)
        readVolumes();
}

void InputVolDlg::on_usbSlider_valueChanged(int value) {
    ui->usbVolLab->setText(QString::number(value));
    if (tdsp_dev_sys_set_inupt_volume(kUsbSource, value) < 0)
        readVolumes();
}

void InputVolDlg::on_btSlider_valueChanged(int value) {
    ui->btVolLab->setText(QString::number(value));
    if (tdsp_dev_sys_set_inupt_volume(kBtSource, value) < 0)
        readVolumes();
}
