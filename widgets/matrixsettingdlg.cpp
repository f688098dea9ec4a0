#include "matrixsettingdlg.h"

MatrixSettingDlg::MatrixSettingDlg(QWidget* parent) : QWidget(parent) {}
