/*
 * Reads the processor's boot source into the combo box when the dialog opens and writes each new
 * choice back. Combo rows are mapped to source codes through kEntryCodes, so row 1 (高电平) sends
 * code 3.
 */
#include "dialogs/bootdefaultsourcedlg.h"

#include <QListView>
#include <QSignalBlocker>

#include <iterator>

#include "sonarith/product/car_audio/tdsp_sys.h"
#include "ui_bootdefaultsourcedlg.h"

namespace {

// The source code of each entry: AUX, 高电平, OPT, 同轴, USB, OFF.
constexpr int kEntryCodes[] = {1, 3, 4, 5, 6, 0};

}  // namespace

BootDefaultSourceDlg::BootDefaultSourceDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::BootDefaultSourceDlgClass>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("开机默认音源"));
    ui->comboBox->setView(new QListView(ui->comboBox));
    readSource();
    setFixedSize(300, 120);
}

BootDefaultSourceDlg::~BootDefaultSourceDlg() = default;

void BootDefaultSourceDlg::readSource() {
    // The blocker keeps setCurrentIndex from firing the change slot, which would otherwise write
    // the value just read back to the processor. If the read fails or the code is unknown, the
    // selection stays unchanged.
    QSignalBlocker block(ui->comboBox);
    int code = -1;
    if (tdsp_dev_sys_get_default_source(&code) != 0)
        return;
    for (int entry = 0; entry < static_cast<int>(std::size(kEntryCodes)); ++entry) {
        if (kEntryCodes[entry] == code) {
            ui->comboBox->setCurrentIndex(entry);
            return;
        }
    }
}

void BootDefaultSourceDlg::on_comboBox_currentIndexChanged(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kEntryCodes)))
        return;
    // Index -1 (a cleared combo) is ignored. After a failed write, the processor's value is read
    // back so the combo shows what the processor holds.
    if (tdsp_dev_sys_set_default_source(kEntryCodes[index]) < 0)
        readSource();
}
