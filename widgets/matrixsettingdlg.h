// The mix-matrix editor: one cell per input of the current input source and
// output channel, laid out for the source of the moment it opens and
// refreshed from the processor after every completed link.
#ifndef WIDGETS_MATRIXSETTINGDLG_H
#define WIDGETS_MATRIXSETTINGDLG_H

#include <QWidget>

#include <memory>

class MatrixChildCtrlWidget;

namespace Ui {
class MatrixSettingDlgClass;
}

class MatrixSettingDlg : public QWidget {
    Q_OBJECT

public:
    explicit MatrixSettingDlg(QWidget* parent = nullptr);
    ~MatrixSettingDlg() override;

    // The input type the window was built for; every cell writes to it.
    int inputType() const { return iInType; }
    // The cell of a grid row and an output, or null.
    MatrixChildCtrlWidget* cellAt(int row, int output) const;

public slots:
    // The cells again from the product API once a link has read the
    // processor back; writes nothing. A source changed meanwhile gets a grid
    // of its own, as a window opened now would have.
    void sl_matrixReadData();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The grid for the source of this moment, then its cells.
    void build();
    void readCells();
    void clearGrid();
    void buildRows(const QStringList& captions, int outputs);
    void addCell(int row, int output);
    void addCaptionRows(int row, int outputs);

    std::unique_ptr<Ui::MatrixSettingDlgClass> ui;
    int iInType = 0;
    int iRows = 0;
    int iOutputs = 0;
};

#endif
