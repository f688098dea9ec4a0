#include "factorysettingdlg.h"

FactorySettingDlg::FactorySettingDlg(QWidget* parent) : QDialog(parent) {}

