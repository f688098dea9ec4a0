#include "poweron_offdlg.h"

PowerOn_OffDlg::PowerOn_OffDlg(QWidget* parent) : QDialog(parent) {}

