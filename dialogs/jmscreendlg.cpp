/*
 * A frameless, translucent overlay. showAt fixes its size and position and then shows it,
 * retranslate sets its label text again, and key presses are dropped.
 */
#include "jmscreendlg.h"

#include "ui_jmscreendlg.h"

JMScreenDlg::JMScreenDlg(QWidget* parent) : QWidget(parent), ui(new Ui::JMScreenDlg) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

JMScreenDlg::~JMScreenDlg() = default;

void JMScreenDlg::showAt(int x, int y, int width, int height) {
    setFixedSize(width, height);
    move(x, y);
    show();
}

void JMScreenDlg::retranslate() {
    ui->label->setText(tr("数据已加密"));
}

// The event is left accepted, so it does not pass on to the parent widget.
void JMScreenDlg::keyPressEvent(QKeyEvent* event) {
    Q_UNUSED(event);
}
