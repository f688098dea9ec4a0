#include "noisegatedlg.h"

NoisegateDlg::NoisegateDlg(QWidget* parent) : QDialog(parent) {}

