#include "widgets/matrixsettingdlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QStringList>
#include <QVector>

#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_matrix.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "ui_matrixsettingdlg.h"
#include "widgets/matrixchildctrlwidget.h"

namespace {

constexpr int kHighLevel = 3;
constexpr int kSpacerSize = 10;

}  // namespace

MatrixSettingDlg::MatrixSettingDlg(QWidget* parent) : QWidget(parent), ui(new Ui::MatrixSettingDlgClass) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("混音"));
    setAttribute(Qt::WA_DeleteOnClose);

    build();
}

// Built for the source of this moment, and kept until a link reads the
// processor back: a source reported meanwhile must not send these cells'
// writes to another source's columns.
void MatrixSettingDlg::build() {
    iInType = g_inputSource;
    iRows = 0;
    iOutputs = 0;
    int inputs = 0;
    int outputs = 0;
    if (tdsp_get_product_mainChannels(&inputs, &outputs) != 0 || outputs <= 0)
        return;
    QStringList captions;
    if (iInType == kHighLevel) {
        for (int r = 0; r < inputs; ++r)
            captions << QStringLiteral("%1 %2").arg(tr("高电平")).arg(r + 1);
    } else {
        const QString source = AppData::matrixSourceName();
        captions << QStringLiteral("%1: L").arg(source) << QStringLiteral("%1: R").arg(source);
    }
    buildRows(captions, outputs);
    iRows = static_cast<int>(captions.size());
    iOutputs = outputs;
    readCells();
}

// A row the product API cannot read keeps what its cells show.
void MatrixSettingDlg::readCells() {
    QVector<int> enables(iOutputs);
    QVector<int> gains(iOutputs);
    for (int r = 0; r < iRows; ++r) {
        if (tdsp_get_matrix_oneline(iInType, r, enables.data(), gains.data()) != 0)
            continue;
        for (int j = 0; j < iOutputs; ++j)
            if (MatrixChildCtrlWidget* cell = cellAt(r, j))
                cell->setCellState(enables[j], gains[j]);
    }
}

void MatrixSettingDlg::sl_matrixReadData() {
    if (g_inputSource == iInType) {
        readCells();
        return;
    }
    clearGrid();
    build();
}

// The old grid's widgets are hidden now and deleted by the event loop, never
// inside a call of their own.
void MatrixSettingDlg::clearGrid() {
    while (QLayoutItem* item = ui->gridLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

MatrixSettingDlg::~MatrixSettingDlg() = default;

MatrixChildCtrlWidget* MatrixSettingDlg::cellAt(int row, int output) const {
    QLayoutItem* item = ui->gridLayout->itemAtPosition(row, output + 2);
    return item ? qobject_cast<MatrixChildCtrlWidget*>(item->widget()) : nullptr;
}

void MatrixSettingDlg::addCell(int row, int output) {
    auto* cell = new MatrixChildCtrlWidget;
    cell->setCell(iInType, row, output);
    ui->gridLayout->addWidget(cell, row, output + 2);
}

void MatrixSettingDlg::addCaptionRows(int row, int outputs) {
    for (int j = 0; j < outputs; ++j) {
        auto* spacer = new QLabel;
        spacer->setFixedHeight(kSpacerSize);
        ui->gridLayout->addWidget(spacer, row, j + 2);
        auto* caption = new QLabel(QStringLiteral("%1 %2").arg(tr("输出通道")).arg(j + 1));
        caption->setAlignment(Qt::AlignCenter);
        ui->gridLayout->addWidget(caption, row + 1, j + 2);
    }
}

// One row of cells per caption, then the output captions under them.
void MatrixSettingDlg::buildRows(const QStringList& captions, int outputs) {
    const int rows = static_cast<int>(captions.size());
    for (int r = 0; r < rows; ++r) {
        ui->gridLayout->addWidget(new QLabel(captions[r]), r, 0);
        auto* spacer = new QLabel;
        spacer->setFixedWidth(kSpacerSize);
        ui->gridLayout->addWidget(spacer, r, 1);
        for (int j = 0; j < outputs; ++j)
            addCell(r, j);
    }
    addCaptionRows(rows, outputs);
}

void MatrixSettingDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    event->accept();
}
