// A reverse-gear source with an on/off switch: none, a pair of high-level
// inputs or AUX. It exchanges nothing with the processor and keeps its choice
// only while it is open.
#ifndef DIALOGS_REVERSESOURCEDLG_H
#define DIALOGS_REVERSESOURCEDLG_H

#include <QDialog>

#include <memory>

namespace Ui {
class ReverseSourceDlgClass;
}

class ReverseSourceDlg : public QDialog {
    Q_OBJECT

public:
    explicit ReverseSourceDlg(QWidget* parent = nullptr);
    ~ReverseSourceDlg() override;

    // The choice so far: 0 none, n the n-th input pair, 9 AUX; the switch,
    // non-zero for ON.
    int sourceCode() const { return m_sourceCode; }
    int switchState() const { return m_switchState; }

private slots:
    void on_comboBox_currentIndexChanged(int index);
    void on_pushButton_clicked();

private:
    void fillSources();
    void showSwitchText(bool on);

    int m_entryCount = 0;
    int m_switchState = 0;
    int m_sourceCode = 0;

    std::unique_ptr<Ui::ReverseSourceDlgClass> ui;
};

#endif
