// The frameless window's own frame: moves by the title, maximise and restore
// with the strip and title widths, the lock overlay following the window, and
// the stepping of the phase and crossover frequency spins.
#include <QDoubleSpinBox>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>

#include "app/ostrelaudio.h"
#include "dialogs/jmscreendlg.h"
#include "node_writes.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "widgets/channelframe.h"
#include "window_rig.h"

// Qt 5's offscreen platform has a single 800 x 600 screen and no option to
// change it; the window-system interface (exported by QtGui, no public
// header) reports a new geometry as a real platform would.
class QWindowSystemInterface {
public:
    // Declares only the static member used here, with the signature QtGui exports, so the linker
    // binds the call to Qt's own implementation.
    static void handleScreenGeometryChange(QScreen* screen, const QRect& geometry, const QRect& available);
};

namespace {

using tvtest::sendMouse;

// Replays the press, release, double-click and release sequence of a real double click, all at the
// widget's centre. Handlers that react either to the double-click event or to the presses
// therefore see what a real platform would deliver.
void doubleClick(QWidget* w) {
    const QPoint at = w->rect().center();
    sendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    sendMouse(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Sends a bare key event with no text or modifiers. KeyPress and KeyRelease can then be sent
// separately, which the press up rows need.
void sendKey(QWidget* w, QEvent::Type type, int key) {
    QKeyEvent event(type, key, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Builds a vertical wheel event at the widget's centre with angleDelta (0, delta) and no pixel
// delta. 120 is one standard notch, so 240 is two notches and 100 is less than one.
void sendWheel(QWidget* w, int delta) {
    const QPointF at = w->rect().center();
    QWheelEvent event(at, w->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// The screen as wide as asked while it lives, the offscreen default after.
class ScreenWidth {
public:
    // Saves the primary screen's geometry before widening it to width x 1080, with the available
    // area equal to the full area.
    explicit ScreenWidth(int width) : screen_(QGuiApplication::primaryScreen()), saved_(screen_->geometry()) {
        const QRect wide(0, 0, width, 1080);
        QWindowSystemInterface::handleScreenGeometryChange(screen_, wide, wide);
    }
    // Puts the saved geometry back, so later test functions see the default offscreen screen
    // again.
    ~ScreenWidth() { QWindowSystemInterface::handleScreenGeometryChange(screen_, saved_, saved_); }
    // The new geometry may be delivered later, so callers poll here for up to 10 s until the
    // available width matches before creating windows.
    bool applied(int width) const {
        return QTest::qWaitFor([&] { return screen_->availableGeometry().width() == width; }, 10000);
    }

private:
    QScreen* screen_;
    QRect saved_;
};

// The expected overlay rectangle is the window's rectangle minus its top 64 pixels. For example, a
// window at (100, 80) measuring 1280 x 728 gives (100, 144, 1280, 664). showOverlay passes the
// same rectangle to showAt.
QRect overlayPlace(const QWidget& w) {
    return QRect(w.x(), w.y() + 64, w.width(), w.height() - 64);
}

}  // namespace

class OstrelAudioFrameTest : public tvtest::GuiTest {
    Q_OBJECT

    // The window shown and placed away from the screen's corner.
    static bool showAt(OstrelAudio& w, QPoint at) {
        // The move comes after exposure and is then polled for up to 10 s, because the position
        // reaches w only through the window system. A false return is checked by callers with
        // QVERIFY.
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            return false;
        w.move(at);
        return QTest::qWaitFor([&] { return w.pos() == at; }, 10000);
    }

    // The lock overlay shown where the system shows it.
    static JMScreenDlg* showOverlay(OstrelAudio& w) {
        // Returns null when the window has no JMScreenDlg child, and callers check for that.
        auto* overlay = w.findChild<JMScreenDlg*>();
        if (overlay)
            overlay->showAt(w.x(), w.y() + 64, w.width(), w.height() - 64);
        return overlay;
    }

    // strip is a pseudo-name for the channel frame at index 3; any other name is looked up as an
    // object name and yields null if absent.
    static QWidget* pressTarget(OstrelAudio& w, const QString& name) {
        if (name == "strip")
            return w.findChannelFrame(3);
        return w.findChild<QWidget*>(name);
    }

    // Maps the strip's orient property to 0 for horizontal and 1 for anything else, including an
    // unset property.
    static int orientOf(ChannelFrame* strip) {
        return strip->property("orient").toString() == "horizontal" ? 0 : 1;
    }

private slots:
    // A drag starts on the title widgets only; each move event carries the
    // motion since the last one, as the window follows the mouse.
    void titleDrag_data() {
        // moved is the expected horizontal shift. Five move events, each 6 pixels past the press
        // point, give 30 for title widgets and 0 where a press does not start a drag.
        QTest::addColumn<QString>("pressOn");
        QTest::addColumn<int>("moved");
        QTest::newRow("title") << "titleLab" << 30;
        QTest::newRow("model name") << "typeLab" << 30;
        QTest::newRow("logo") << "logoLab" << 30;
        // widget is the title spacer whose width the maximise test pins.
        QTest::newRow("spacer before the logo") << "widget" << 30;
        QTest::newRow("minimise button") << "minBtn" << 0;
        QTest::newRow("strip area") << "strip" << 0;
    }

    void titleDrag() {
        QFETCH(QString, pressOn);
        QFETCH(int, moved);
        tvtest::WindowRig rig;
        OstrelAudio w;
        QVERIFY(showAt(w, {100, 80}));
        JMScreenDlg* overlay = showOverlay(w);
        QVERIFY(overlay);
        QWidget* target = pressTarget(w, pressOn);
        QVERIFY(target);
        const QPoint at = target->rect().center();
        sendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        for (int step = 0; step < 5; ++step)
            sendMouse(target, QEvent::MouseMove, at + QPoint(6, 0), Qt::NoButton, Qt::LeftButton);
        // Polled because the window's new position arrives through the window system.
        QTRY_COMPARE(w.pos(), QPoint(100 + moved, 80));
        // The overlay's top-left is compared at once, 64 pixels below the window's; its full
        // geometry is then polled.
        QCOMPARE(overlay->pos(), QPoint(w.x(), w.y() + 64));
        QTRY_COMPARE(overlay->geometry(), overlayPlace(w));
        // Released away from the press, so the minimise button is not clicked.
        sendMouse(target, QEvent::MouseButtonRelease, at + QPoint(-300, -300), Qt::LeftButton, Qt::NoButton);
        // After the release, the window's cursor is back to the arrow.
        QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
        // The drag ends with the release.
        sendMouse(&w, QEvent::MouseMove, QPoint(200, 10), Qt::NoButton, Qt::LeftButton);
        // A move reported with the button still down, but after the release, must leave the window
        // where the drag left it.
        QCOMPARE(w.pos(), QPoint(100 + moved, 80));
        QCOMPARE(w.windowState(), Qt::WindowNoState);
    }

    // Maximise shares the screen's width out among the strips; restore gives
    // the strips and the title spacer their normal sizes back.
    void maximiseAndRestore_data() {
        QTest::addColumn<QString>("by");
        QTest::newRow("max button") << "maxBtn";
        QTest::newRow("double click on the title") << "titleLab";
        QTest::newRow("double click on the model name") << "typeLab";
        QTest::newRow("double click on the logo") << "logoLab";
    }

    // The 1920-wide screen is the width divided among the strips and the title spacer below.
    void maximiseAndRestore() {
        QFETCH(QString, by);
        ScreenWidth screen(1920);
        QVERIFY(screen.applied(1920));
        tvtest::WindowRig rig;
        OstrelAudio w;
        QVERIFY(showAt(w, {100, 80}));
        auto* trigger = w.findChild<QWidget*>(by);
        QVERIFY(trigger);
        auto toggle = [&] {
            if (by == "maxBtn")
                QTest::mouseClick(trigger, Qt::LeftButton);
            else
                doubleClick(trigger);
        };
        // toggle is the same action both times, either a max button click or a double click on the
        // chosen title widget.
        toggle();
        QTRY_COMPARE(w.windowState(), Qt::WindowMaximized);
        // 1920 / 10 - 5 for the ten strips of this model.
        for (int ch = 0; ch < 10; ++ch)
            QCOMPARE(w.findChannelFrame(ch)->minimumWidth(), 187);
        // The logo towards the middle: 1920 / 2 - 3 x 95 (tool button) - 5 x 5 (spacer)
        // - 190 / 2 (logo) - 120 (model name).
        QCOMPARE(w.form()->widget->minimumWidth(), 435);
        // Equal minimum and maximum pin the spacer at 435 pixels while the window is maximised.
        QCOMPARE(w.form()->widget->maximumWidth(), 435);

        // A drag does not move a maximised window.
        const QPoint maximised = w.pos();
        const QPoint at = w.form()->titleLab->rect().center();
        sendMouse(w.form()->titleLab, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(w.form()->titleLab, QEvent::MouseMove, at + QPoint(20, 20), Qt::NoButton, Qt::LeftButton);
        sendMouse(w.form()->titleLab, QEvent::MouseButtonRelease, at + QPoint(20, 20), Qt::LeftButton,
                  Qt::NoButton);
        // Compared without polling, right after the synthetic drag.
        QCOMPARE(w.pos(), maximised);

        // The second toggle restores. Strips return to the minimum for their orientation, 140 x 32
        // for horizontal and 120 x 46 for vertical, and the spacer returns to a fixed 115.
        toggle();
        QTRY_COMPARE(w.windowState(), Qt::WindowNoState);
        for (int ch = 0; ch < 10; ++ch) {
            ChannelFrame* strip = w.findChannelFrame(ch);
            QCOMPARE(strip->minimumSize(), orientOf(strip) == 0 ? QSize(140, 32) : QSize(120, 46));
        }
        QCOMPARE(w.form()->widget->width(), 115);
        QCOMPARE(w.form()->widget->minimumWidth(), 115);
        QCOMPARE(w.form()->widget->maximumWidth(), 115);
    }

    // Without an open product API there is no channel count to divide by.
    void maximiseWithTheApiClosed() {
        // With mainChannelCount at 0, the 16 strips keep their 140 x 32 minimum through maximise,
        // and the spacer still returns to 115 on restore.
        ScreenWidth screen(1920);
        QVERIFY(screen.applied(1920));
        tvtest::WindowRig rig;
        AppData::setModelType(10);  // no built-in graph: the API stays closed
        OstrelAudio w;
        QVERIFY(showAt(w, {50, 50}));
        // The count is read after the window is shown, confirming the model choice left it at
        // zero.
        QCOMPARE(AppData::mainChannelCount(), 0);
        QTest::mouseClick(w.form()->maxBtn, Qt::LeftButton);
        QTRY_COMPARE(w.windowState(), Qt::WindowMaximized);
        for (int ch = 0; ch < 16; ++ch)
            QCOMPARE(w.findChannelFrame(ch)->minimumSize(), QSize(140, 32));
        QTest::mouseClick(w.form()->maxBtn, Qt::LeftButton);
        QTRY_COMPARE(w.windowState(), Qt::WindowNoState);
        QCOMPARE(w.form()->widget->width(), 115);
    }

    // Minimised or full screen, the title's double click does nothing.
    void doubleClickInOtherStates_data() {
        QTest::addColumn<int>("state");
        QTest::newRow("minimised") << int(Qt::WindowMinimized);
        QTest::newRow("full screen") << int(Qt::WindowFullScreen);
    }

    void doubleClickInOtherStates() {
        QFETCH(int, state);
        tvtest::WindowRig rig;
        OstrelAudio w;
        QVERIFY(showAt(w, {100, 80}));
        // Puts the window into the state under test, then waits until windowState reports it.
        if (state == Qt::WindowMinimized)
            w.showMinimized();
        else
            w.showFullScreen();
        QTRY_COMPARE(int(w.windowState()), state);
        doubleClick(w.form()->titleLab);
        // Gives any queued reaction to the double click a chance to run before the state is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(int(w.windowState()), state);
        // Strip 0 keeps the 120 x 46 minimum and the spacer keeps 115, the unmaximised values.
        QCOMPARE(w.findChannelFrame(0)->minimumSize(), QSize(120, 46));
        QCOMPARE(w.form()->widget->width(), 115);
        // Nor does a drag move it.
        const QPoint pos = w.pos();
        // The press and move alone, with no release, must already leave the position unchanged.
        const QPoint at = w.form()->titleLab->rect().center();
        sendMouse(w.form()->titleLab, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(w.form()->titleLab, QEvent::MouseMove, at + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(w.pos(), pos);
    }

    // The lock overlay covers the tuning area through drags, maximise and
    // restore while it is shown; a hidden overlay stays hidden.
    void overlayFollowsTheWindow_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("hidden") << false;
    }

    // Three moves, each 10 pixels past the press point, take the window from x = 100 to 130. The
    // unmaximised geometry is saved so that restore can be checked against it.
    void overlayFollowsTheWindow() {
        QFETCH(bool, shown);
        ScreenWidth screen(1920);
        QVERIFY(screen.applied(1920));
        tvtest::WindowRig rig;
        OstrelAudio w;
        QVERIFY(showAt(w, {100, 80}));
        auto* overlay = w.findChild<JMScreenDlg*>();
        QVERIFY(overlay);
        if (shown)
            showOverlay(w);
        QLabel* title = w.form()->titleLab;
        const QPoint at = title->rect().center();
        sendMouse(title, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        for (int step = 0; step < 3; ++step)
            sendMouse(title, QEvent::MouseMove, at + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(title, QEvent::MouseButtonRelease, at + QPoint(10, 0), Qt::LeftButton, Qt::NoButton);
        QTRY_COMPARE(w.pos(), QPoint(130, 80));
        const QRect normal = w.geometry();
        if (shown)
            QTRY_COMPARE(overlay->geometry(), overlayPlace(w));

        QTest::mouseClick(w.form()->maxBtn, Qt::LeftButton);
        QTRY_COMPARE(w.windowState(), Qt::WindowMaximized);
        // The geometry is polled separately from the state; the overlay check below needs the
        // maximised rectangle.
        QTRY_VERIFY(w.geometry() != normal);
        if (shown)
            QTRY_COMPARE(overlay->geometry(), overlayPlace(w));
        // Maximise must neither show a hidden overlay nor hide a shown one.
        QCOMPARE(overlay->isVisible(), shown);

        QTest::mouseClick(w.form()->maxBtn, Qt::LeftButton);
        QTRY_COMPARE(w.windowState(), Qt::WindowNoState);
        // Restore must bring the window back to the top-left it had before maximising.
        QTRY_COMPARE(w.geometry().topLeft(), normal.topLeft());
        if (shown)
            QTRY_COMPARE(overlay->geometry(), overlayPlace(w));
        QCOMPARE(overlay->isVisible(), shown);
    }

    // Key and wheel stepping of the phase spin (5.625 degrees) and the
    // crossover frequency spins (twenty steps per decade), and what each
    // step sends.
    void stepping_data() {
        // value is the spin's value right after the events. command is what must reach the device
        // afterwards, and an empty command means nothing may be sent at all.
        QTest::addColumn<QString>("spin");
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("action");  // "up", "down", "press up", "wheel <delta>"
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("command");  // text command, HPF/LPF node frequency, or ""
        // Phase steps: 11.25 + 5.625 = 16.875. Key steps write the value as 16.875 or 5.625, while
        // wheel steps write three decimals, such as 11.250 and 0.000.
        QTest::newRow("phase up") << "PhaseValue" << 11.25 << "up" << true << 16.875
                                  << "prefix=0;outphase=0&16.875";
        QTest::newRow("phase up at the top") << "PhaseValue" << 354.375 << "up" << true << 354.375 << "";
        QTest::newRow("phase down at 0") << "PhaseValue" << 0.0 << "down" << true << 0.0 << "";
        QTest::newRow("phase down") << "PhaseValue" << 11.25 << "down" << true << 5.625
                                    << "prefix=0;outphase=0&5.625";
        // A key press with no release leaves the value unchanged and sends nothing.
        QTest::newRow("phase key press alone") << "PhaseValue" << 11.25 << "press up" << true << 11.25 << "";
        // 240 is two notches: 0 + 2 x 5.625 = 11.25.
        QTest::newRow("phase wheel 240")
            << "PhaseValue" << 0.0 << "wheel 240" << true << 11.25 << "prefix=0;outphase=0&11.250";
        // 100 is under one notch of 120, so the value stays at 5.625 and nothing is sent.
        QTest::newRow("phase wheel below a notch")
            << "PhaseValue" << 5.625 << "wheel 100" << true << 5.625 << "";
        // Three notches down from 5.625 would give -11.25, which is clamped to 0; the clamped
        // value is still sent.
        QTest::newRow("phase wheel down past 0")
            << "PhaseValue" << 5.625 << "wheel -360" << true << 0.0 << "prefix=0;outphase=0&0.000";
        // 348.75 + 3 x 5.625 = 365.625, which is clamped to the 354.375 maximum and sent.
        QTest::newRow("phase wheel past the top")
            << "PhaseValue" << 348.75 << "wheel 360" << true << 354.375 << "prefix=0;outphase=0&354.375";
        // A disabled spin ignores the wheel.
        QTest::newRow("phase wheel, disabled") << "PhaseValue" << 0.0 << "wheel 240" << false << 0.0 << "";
        // Twenty steps per decade multiply or divide by 10^(1/20), about 1.122, so 1000 goes up to
        // 1122 or down to 891. Only whole hertz are sent.
        QTest::newRow("high-pass up") << "hFreqSpin" << 1000.0 << "up" << true << 1122.0 << "HPF 1122";
        QTest::newRow("high-pass down") << "hFreqSpin" << 1000.0 << "down" << true << 891.0 << "HPF 891";
        QTest::newRow("high-pass key press alone")
            << "hFreqSpin" << 1000.0 << "press up" << true << 1000.0 << "";
        // 20 x 1.122 is about 22.4, which becomes 22.
        QTest::newRow("high-pass wheel up from 20")
            << "hFreqSpin" << 20.0 << "wheel 120" << true << 22.0 << "HPF 22";
        // A zero-delta wheel event still steps once downward, from 1000 to 891.
        QTest::newRow("high-pass wheel of 0 steps down")
            << "hFreqSpin" << 1000.0 << "wheel 0" << true << 891.0 << "HPF 891";
        QTest::newRow("low-pass down") << "lFreqSpin" << 10000.0 << "down" << true << 8912.0 << "LPF 8912";
        // At the 20 Hz minimum a down step leaves the value unchanged and sends nothing.
        QTest::newRow("low-pass down at the bottom") << "lFreqSpin" << 20.0 << "down" << true << 20.0 << "";
    }

    void stepping() {
        QFETCH(QString, spin);
        QFETCH(double, start);
        QFETCH(QString, action);
        QFETCH(bool, enabled);
        QFETCH(double, value);
        QFETCH(QString, command);
        tvtest::WindowRig rig;
        // Must be ready before the window exists, so that node writes made from then on can be
        // inspected.
        tvtest::NodeWrites nodes(rig);
        QVERIFY(nodes.ready());
        OstrelAudio w;
        w.show();
        QVERIFY(tvtest::linkMainWindow(w));
        OstrelAudioForm* ui = w.form();
        if (spin == "PhaseValue") {
            // A tweeter has a phase angle; the spin starts from the one shown.
            QCOMPARE(tdsp_audio_output_speaker_set(0, 3, enabled ? 1 : 0), 0);
            QCOMPARE(tdsp_audio_output_phase_set(0, float(start)), 0);
            // Loads the output's phase angle into the spin and enables or disables the spin
            // according to the speaker set above.
            w.refreshSpeakerPhase();
            QCOMPARE(ui->PhaseValue->isEnabled(), enabled);
        } else {
            // Room on both sides: the other filter out of the way.
            QCOMPARE(tdsp_audio_output_lpf_set(0, 1, 0, 20000.0f, 3), 0);
            QCOMPARE(tdsp_audio_output_hpf_set(0, 1, 0, 20.0f, 3), 0);
            {
                // Signals stay blocked while the filters are preset, so setup produces no
                // commands; the blockers release at the closing brace. Slope index 3 matches slope
                // = 3 in the expected node parameters.
                const QSignalBlocker blockH(ui->hFreqSpin);
                const QSignalBlocker blockL(ui->lFreqSpin);
                const QSignalBlocker blocks[] = {QSignalBlocker(ui->hTypeCom), QSignalBlocker(ui->hOctCom),
                                                 QSignalBlocker(ui->lTypeCom), QSignalBlocker(ui->lOctCom)};
                ui->hTypeCom->setCurrentIndex(0);
                ui->lTypeCom->setCurrentIndex(0);
                ui->hOctCom->setCurrentIndex(3);
                ui->lOctCom->setCurrentIndex(3);
                ui->lFreqSpin->setValue(20000);
                ui->hFreqSpin->setValue(20);
                auto* target = spin == "hFreqSpin" ? ui->hFreqSpin : ui->lFreqSpin;
                target->setValue(int(start));
            }
        }
        // The worker and processor are drained before the log and node writes are cleared, so no
        // setup traffic is counted.
        tvtest::drainWorker(w.workerObject());
        rig.car().processor().waitIdle();
        rig.car().clearLog();
        nodes.clear();

        auto* target = w.findChild<QAbstractSpinBox*>(spin);
        QVERIFY(target);
        if (action == "up" || action == "down") {
            const int key = action == "up" ? Qt::Key_Up : Qt::Key_Down;
            sendKey(target, QEvent::KeyPress, key);
            sendKey(target, QEvent::KeyRelease, key);
        } else if (action == "press up") {
            sendKey(target, QEvent::KeyPress, Qt::Key_Up);
        } else {
            // The number after wheel is the delta, e.g. 240 or -360.
            sendWheel(target, action.section(' ', 1).toInt());
        }
        // The value is checked right after the events, before the worker is drained.
        if (spin == "PhaseValue")
            QCOMPARE(ui->PhaseValue->value(), value);
        else
            QCOMPARE(double(static_cast<QSpinBox*>(target)->value()), value);

        tvtest::drainWorker(w.workerObject());
        rig.car().processor().waitIdle();
        // Only outphase set commands are kept; frequency changes are checked through node writes
        // instead.
        std::vector<std::string> sets;
        for (const std::string& s : rig.car().sets())
            if (s.find("outphase") != std::string::npos)
                sets.push_back(s);
        const auto writes = nodes.writes();
        if (command.isEmpty()) {
            QVERIFY(sets.empty());
            QVERIFY(writes.empty());
        } else if (command.startsWith("prefix=")) {
            QCOMPARE(sets, std::vector<std::string>{command.toStdString()});
        } else {
            const bool high = command.startsWith("HPF");
            const float freq = command.section(' ', 1).toFloat();
            // The expected write goes to the Out1 high- or low-pass node at index 0, with enable
            // 1, func 0, the command's frequency and slope 3.
            const QStringList expected = nodes.expected<tXoverParam>(
                high ? "CPU_0:Out1_HPF" : "CPU_0:Out1_LPF", 0, [&](tXoverParam& x) {
                    x.enable = 1;
                    x.func = 0;
                    x.freq_Hz = freq;
                    x.slope = 3;
                });
            QCOMPARE(tvtest::NodeWrites::texts(writes), expected);
        }
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioFrameTest)
#include "ostrelaudio_frame_test.moc"
