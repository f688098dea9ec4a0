/*
 * A speaker label that swaps among its normal, hover, highlight and empty pictures according to
 * its used and highlighted flags. While used, it emits its stored role and speaker on press.
 */
#include "widgets/hornlab.h"

#include <QMouseEvent>

HornLab::HornLab(QWidget* parent) : QLabel(parent) {}

void HornLab::setUsed(bool on) {
    // An unchanged flag returns here, so calling setUsed(true) again keeps a highlight that is
    // already shown.
    if (on == used)
        return;
    used = on;
    if (on)
        setPixmap(normalPixmap);
    else
        setPixmap(QPixmap(vertical ? QStringLiteral(":/OstrelAudio/resources/icon/v_null.png")
                                   : QStringLiteral(":/OstrelAudio/resources/icon/h_null.png")));
    update();
}

void HornLab::refreshPixmap() {
    if (!used)
        return;
    setPixmap(highlighted ? highlightPixmap : normalPixmap);
    update();
}

void HornLab::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (used)
        emit si_speakerLab_pressed(index, speaker);
}

void HornLab::enterEvent(QEvent*) {
    // Hover leaves a highlighted label alone so that its highlight picture stays.
    if (used && !highlighted) {
        setPixmap(hoverPixmap);
        update();
    }
}

void HornLab::leaveEvent(QEvent*) {
    if (used && !highlighted) {
        setPixmap(normalPixmap);
        update();
    }
}
