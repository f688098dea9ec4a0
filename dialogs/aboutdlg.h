// The about box: the software's build moment as its version, and the
// connected processor's version text.
#ifndef DIALOGS_ABOUTDLG_H
#define DIALOGS_ABOUTDLG_H

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class AboutDlgClass;
}

// The software version yyyymmddhhmmss from the compiler's date ("Sep  7 2023")
// and time ("01:02:03") texts.
QString buildVersionString(const QString& date, const QString& time);

class AboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit AboutDlg(QWidget* parent = nullptr);
    ~AboutDlg() override;

private:
    void showVersions();

    std::unique_ptr<Ui::AboutDlgClass> ui;
};

#endif
