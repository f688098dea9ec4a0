#include "delaydlg.h"

DelayDlg::DelayDlg(QWidget* parent) : QWidget(parent) {}

void DelayDlg::sl_DalayReadData() {}
