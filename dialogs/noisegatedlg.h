// The noise-gate threshold, 0..20. Opening writes the threshold read back to
// the processor once, as the spin box is set with its signals live.
#ifndef DIALOGS_NOISEGATEDLG_H
#define DIALOGS_NOISEGATEDLG_H

#include <QDialog>

#include <memory>

namespace Ui {
class NoisegateDlgClass;
}

class NoisegateDlg : public QDialog {
    Q_OBJECT

public:
    explicit NoisegateDlg(QWidget* parent = nullptr);
    ~NoisegateDlg() override;

private slots:
    void on_spinBox_valueChanged(int value);

private:
    // Shows the cached threshold with the spin box's signals blocked.
    void showCached();

    std::unique_ptr<Ui::NoisegateDlgClass> ui;
};

#endif
