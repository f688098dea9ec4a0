// The mix-matrix editor: one cell per input of the current input source and
// output channel, laid out for the source of the moment it opens.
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

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildRows(const QStringList& captions, int outputs);
    void addCell(int row, int output);
    void addCaptionRows(int row, int outputs);

    std::unique_ptr<Ui::MatrixSettingDlgClass> ui;
    int iInType = 0;
};

#endif
