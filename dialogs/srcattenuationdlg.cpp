#include "srcattenuationdlg.h"

SRCattenuationDlg::SRCattenuationDlg(QWidget* parent) : QDialog(parent) {}

