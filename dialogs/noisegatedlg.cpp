#include "dialogs/noisegatedlg.h"

#include <QSignalBlocker>

#include "sonarith/product/car_audio/tdsp_sys.h"
#include "ui_noisegatedlg.h"

namespace {

bool inSpinRange(int threshold) {
    return threshold >= 0 && threshold <= 20;
}

}  // namespace

NoisegateDlg::NoisegateDlg(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::NoisegateDlgClass>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("噪音门"));
    int threshold = 0;
    if (tdsp_dev_sys_get_noisegate(&threshold) != 0)
        return;
    // The threshold read is written back once through the live spin box; one
    // the spin box would clamp is only shown, so opening changes nothing.
    if (inSpinRange(threshold))
        ui->spinBox->setValue(threshold);
    else
        showCached();
}

NoisegateDlg::~NoisegateDlg() = default;

void NoisegateDlg::showCached() {
    int threshold = 0;
    if (tdsp_dev_sys_get_noisegate(&threshold) != 0)
        return;
    QSignalBlocker block(ui->spinBox);
    ui->spinBox->setValue(threshold);
}

void NoisegateDlg::on_spinBox_valueChanged(int value) {
    if (tdsp_dev_sys_set_noisegate(value) < 0)
        showCached();
}
