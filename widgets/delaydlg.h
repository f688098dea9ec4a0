// The delay editor of the output channels. Stand-in with the public interface.
#ifndef WIDGETS_DELAYDLG_H
#define WIDGETS_DELAYDLG_H

#include <QWidget>

class DelayDlg : public QWidget {
    Q_OBJECT
public:
    explicit DelayDlg(QWidget* parent = nullptr);

public slots:
    void sl_DalayReadData();
};

#endif
