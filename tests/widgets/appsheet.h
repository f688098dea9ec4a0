// The application's style sheet for tests and pictures of the editors: the
// real one when the resources carry it, else the rules of it that these
// editors meet (dark ground, buttons with a grey border, group boxes without
// one, matrix cells framed).
#ifndef TESTS_WIDGETS_APPSHEET_H
#define TESTS_WIDGETS_APPSHEET_H

#include <QFile>
#include <QString>

inline QString applicationSheet() {
    QFile file(QStringLiteral(":/OstrelAudio/resources/qssStyle/blackblue.qss"));
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readAll());
    return QStringLiteral(
        "*{outline:0px;color:#DCDCDC;}\n"
        "QDialog,QWidget#MatrixSettingDlgClass{background-color:#292c33;}\n"
        "QPushButton{color:#DCDCDC;background-color:transparent;padding:0px;border:1px solid gray;"
        "border-radius:5px;}\n"
        "QSpinBox,QDoubleSpinBox{color:#DCDCDC;margin:0px;padding:0px;border:1 solid "
        "gray;background:#292c33;}\n"
        "QSlider::groove:horizontal,QSlider::add-page:horizontal{height:3px;border-radius:1px;background:#"
        "1c1f24;}\n"
        "QSlider::sub-page:horizontal{height:3px;border-radius:1px;background:#fc4341;}\n"
        "QSlider::handle:horizontal{width:12px;margin-top:-5px;margin-bottom:-5px;border-radius:6px;"
        "background:#DCDCDC;}\n"
        "QGroupBox{border:0px;}\n"
        "MatrixChildCtrlWidget{border:1px solid grey;border-radius:5px;}\n");
}

#endif
