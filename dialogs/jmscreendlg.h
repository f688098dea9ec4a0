// The data-lock overlay.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_JMSCREENDLG_H
#define DIALOGS_JMSCREENDLG_H

#include <QWidget>

class JMScreenDlg : public QWidget {
    Q_OBJECT
public:
    explicit JMScreenDlg(QWidget* parent = nullptr);

    void showAt(int x, int y, int width, int height);
    void retranslate();
};

#endif
