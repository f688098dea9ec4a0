// The mix-matrix editor. Stand-in with the public interface.
#ifndef WIDGETS_MATRIXSETTINGDLG_H
#define WIDGETS_MATRIXSETTINGDLG_H

#include <QWidget>

class MatrixSettingDlg : public QWidget {
    Q_OBJECT
public:
    explicit MatrixSettingDlg(QWidget* parent = nullptr);
};

#endif
