// The repeating timer of a press and hold: a held gain slider, a dragged plot
// label or Q handle. It runs from the press until the owner's release, and it
// ends the hold by itself when that release can no longer come, so that a
// lost release never leaves it writing for the rest of the session.
#ifndef WIDGETS_HOLDTIMER_H
#define WIDGETS_HOLDTIMER_H

#include <QTimer>

class QWidget;

class HoldTimer : public QTimer {
    Q_OBJECT
public:
    // Watches `held`, the widget the user presses; `parent` owns the timer
    // and outlives its watch (the widget itself or its form).
    HoldTimer(QWidget* held, int intervalMs, QObject* parent);

    // At the press; a second press restarts the period. The release is the
    // owner's: it stops the timer and sends what is due.
    void startHold();

signals:
    // A period of the hold passed with the button still down.
    void held();
    // A tick found the button up: the release went where the widget did not
    // see it. The owner finishes the hold as its release would.
    void releasedUnseen();
    // The widget's window was blocked by a modal dialog, or the widget was
    // hidden or disabled: the hold is over and nothing more is due, for
    // whatever cut it owns the device or the shown values now.
    void interrupted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();

    QWidget* held_;
    // The application saw the press, so its button state is worth asking;
    // events sent straight to a widget leave that state alone.
    bool buttonsKnown_ = false;
};

#endif
