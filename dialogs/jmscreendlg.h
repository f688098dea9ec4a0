// The data-lock overlay: a frameless, half-transparent window laid over the
// tuning area while the processor's data is locked. It swallows keys, and
// the clicks meant for the controls below land on it.
#ifndef DIALOGS_JMSCREENDLG_H
#define DIALOGS_JMSCREENDLG_H

#include <QScopedPointer>
#include <QWidget>

namespace Ui {
class JMScreenDlg;
}

class JMScreenDlg : public QWidget {
    Q_OBJECT
public:
    explicit JMScreenDlg(QWidget* parent = nullptr);
    ~JMScreenDlg() override;

    // Fixed to w x h at (x, y), then shown; hide() hides it.
    void showAt(int x, int y, int width, int height);
    void retranslate();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QScopedPointer<Ui::JMScreenDlg> ui;
};

#endif
