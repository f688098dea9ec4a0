/*
 * Lists the sources from the product's input count and keeps the chosen source and the on/off
 * switch in two fields that the getters read. The combo's last entry maps to code 9; every other
 * entry maps to its own index.
 */
#include "dialogs/reversesourcedlg.h"

#include <QListView>
#include <QSignalBlocker>

#include "dialogs/smalldialog.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "ui_reversesourcedlg.h"

namespace {

// The code for AUX, kept apart from the combo indices. With 8 inputs AUX sits at index 5 but
// reports 9.
constexpr int kAuxCode = 9;
// Nothing provides a remembered choice: the dialog opens switched off on "空".
constexpr int kInitialSource = 0;

}  // namespace

ReverseSourceDlg::ReverseSourceDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ReverseSourceDlgClass>()) {
    ui->setupUi(this);
    setUpSmallDialog(this, tr("倒车音量"));
    fillSources();
    m_switchState = kInitialSource;
    m_sourceCode = kInitialSource;
    showSwitchText(kInitialSource != 0);
    QSignalBlocker block(ui->comboBox);
    // The blocker keeps the index slot from running during this initial selection.
    ui->comboBox->setCurrentIndex(m_sourceCode == kAuxCode ? m_entryCount - 1 : m_sourceCode);
}

ReverseSourceDlg::~ReverseSourceDlg() = default;

void ReverseSourceDlg::fillSources() {
    int inputs = 0;
    int outputs = 0;
    tdsp_get_product_mainChannels(&inputs, &outputs);
    QSignalBlocker block(ui->comboBox);
    ui->comboBox->addItem(tr("空"));
    // One entry per input pair, so 8 inputs give pairs 1/2 to 7/8. With an odd count, the last
    // input gets no entry.
    for (int i = 0; i < inputs / 2; ++i)
        ui->comboBox->addItem(QStringLiteral("%1%2/ %3").arg(tr("高电平")).arg(2 * i + 1).arg(2 * i + 2));
    ui->comboBox->addItem(tr("AUX"));
    // The count is "none" plus the pairs plus AUX, so 8 inputs give 4 + 2 = 6 entries.
    m_entryCount = inputs / 2 + 2;
    ui->comboBox->setView(new QListView(ui->comboBox));
}

void ReverseSourceDlg::showSwitchText(bool on) {
    ui->pushButton->setText(on ? tr("ON") : tr("OFF"));
}

void ReverseSourceDlg::on_comboBox_currentIndexChanged(int index) {
    // Only the last entry, index m_entryCount - 1, becomes the AUX code.
    m_sourceCode = index + 1 == m_entryCount ? kAuxCode : index;
}

void ReverseSourceDlg::on_pushButton_clicked() {
    // Any non-zero state flips to 0, and 0 flips to 1.
    m_switchState = m_switchState == 0 ? 1 : 0;
    showSwitchText(m_switchState != 0);
}
