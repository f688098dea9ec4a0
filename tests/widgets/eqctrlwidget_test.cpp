// One band column alone: what each user action emits, what setBqfValues
// shows, the gain rounding, the Q wheel, the slider hold and its timer.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <functional>

#include "eqfixture.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "widgets/eqctrlwidget.h"

namespace {

// Six significant digits in 'g' form print 1.0f as "1" and 2.3f as "2.3" rather than the widened
// float digits, so expected log lines can be written as plain decimals; 1.122018 would print as
// "1.12202".
QString num(float v) {
    return QString::number(static_cast<double>(v), 'g', 6);
}

// One vertical wheel notch at the widget's centre with no modifiers; in Qt's units +120 is one
// step up and -120 one step down.
void wheelOn(QWidget* w, int delta) {
    eqtest::wheel(w, QPointF(w->width() / 2.0, w->height() / 2.0), delta, Qt::NoModifier);
}

// Holds a single column and turns each of its four signals into a line in log, in emission order,
// so a row can compare the whole sequence at once; the pointers are the column's child controls,
// looked up by object name.
struct Column {
    EqCtrlWidget widget;
    QStringList log;
    QSlider* slider;
    QSpinBox* freq;
    QDoubleSpinBox* q;
    QDoubleSpinBox* gain;
    QComboBox* type;
    QPushButton* button;
    QLabel* label;
    QTimer* timer;

    Column() {
        // findChild gives a null pointer when no child carries the name, so a renamed control
        // leaves the matching member null.
        slider = widget.findChild<QSlider*>("verticalSlider");
        freq = widget.findChild<QSpinBox*>("freqSpin");
        q = widget.findChild<QDoubleSpinBox*>("qDoublespin");
        gain = widget.findChild<QDoubleSpinBox*>("gainDoublespin");
        type = widget.findChild<QComboBox*>("comboBox");
        button = widget.findChild<QPushButton*>("stateBtn");
        label = widget.findChild<QLabel*>("label");
        // Takes the first QTimer child of any name; form checks that it is the 300 ms repeating
        // timer behind the slider hold.
        timer = widget.findChild<QTimer*>();
        // Three of the signals share one parameter list, so the prefix (val, ui or tick) is what
        // tells them apart; a line reads prefix, channel/band, enable, type code, frequency, Q,
        // gain, e.g. "val 0/3 1 9 1000 1 3".
        auto band = [this](const char* what) {
            return [this, what](int ch, int id, int enable, int t, float f, float qq, float g) {
                log << QString("%1 %2/%3 %4 %5 %6 %7 %8")
                           .arg(what)
                           .arg(ch)
                           .arg(id)
                           .arg(enable)
                           .arg(t)
                           .arg(num(f), num(qq), num(g));
            };
        };
        QObject::connect(&widget, &EqCtrlWidget::si_bqf_valueChanged, band("val"));
        QObject::connect(&widget, &EqCtrlWidget::si_ui_bqf_valueChanged, band("ui"));
        QObject::connect(&widget, &EqCtrlWidget::si_bqf_timer_valueChanged, band("tick"));
        // Selection carries only channel and band and is logged as "sel 0/3".
        QObject::connect(&widget, &EqCtrlWidget::si_bqf_selected,
                         [this](int ch, int id) { log << QString("sel %1/%2").arg(ch).arg(id); });
    }

    QPoint sliderHandle() const { return eqtest::sliderHandle(slider); }

    // Fires the timer's timeout signal through the meta-object system, so one hold step runs
    // without waiting out the 300 ms interval; QVERIFY fails the test if the signal cannot be
    // invoked.
    void tick() { QVERIFY(QMetaObject::invokeMethod(timer, "timeout")); }

    // setCurrentIndex alone does not emit activated, which Qt reserves for user choices, so it is
    // emitted by hand after setting the index to mimic picking an entry from the list.
    void choose(int index) {
        type->setCurrentIndex(index);
        emit type->activated(index);
    }
};

// One row of the actions test: a user action on a column set up as PEAK +3 dB, the exact log it
// must produce, and what the column shows afterwards.
struct Case {
    const char* name;
    std::function<void(Column&)> action;
    // Trailing underscore because signals is a Qt keyword macro.
    QStringList signals_;
    // Shown afterwards: gain field, slider, button, gain controls enabled.
    double gain;
    // Slider positions are tenths of a decibel: +3.0 dB is 30, -7.5 dB is -75.
    int slider;
    bool checked;
    bool gainEnabled;
};

// Band 3 of channel 0 stored and shown as PEAK +3.0 dB, Q 1, 1 kHz, on.
const std::vector<Case>& cases() {
    // Built once on first call; actions_data names rows from it and actions fetches the same entry
    // again by index.
    static const std::vector<Case> table = {
        {"typed 0.0: enable 0",
         [](Column& c) { c.gain->setValue(0.0); },
         {"sel 0/3", "val 0/3 0 9 1000 1 0"},
         0.0,
         0,
         false,
         true},
        {"typed -0.04 shows 0.0, sends 0",
         [](Column& c) { c.gain->setValue(-0.04); },
         {"sel 0/3", "val 0/3 0 9 1000 1 0"},
         0.0,
         0,
         false,
         true},
        {"typed -7.5",
         [](Column& c) { c.gain->setValue(-7.5); },
         {"sel 0/3", "val 0/3 1 9 1000 1 -7.5"},
         -7.5,
         -75,
         true,
         true},
        {"slider to 23 sends 2.3",
         [](Column& c) { c.slider->setValue(23); },
         {"sel 0/3", "val 0/3 1 9 1000 1 2.3"},
         2.3,
         23,
         true,
         true},
        {"slider to 0 switches off",
         [](Column& c) { c.slider->setValue(0); },
         {"sel 0/3", "val 0/3 0 9 1000 1 0"},
         0.0,
         0,
         false,
         true},
        {"typed frequency",
         [](Column& c) { c.freq->setValue(2500); },
         {"sel 0/3", "val 0/3 1 9 2500 1 3"},
         3.0,
         30,
         true,
         true},
        {"AP1 zeroes, greys, checks, sends enable 1 gain 0",
         [](Column& c) { c.choose(1); },
         {"sel 0/3", "val 0/3 1 0 1000 1 0"},
         0.0,
         0,
         true,
         false},
        {"AP1 then PEAK: unchecked, sends enable 1 gain 0",
         [](Column& c) {
             // Each choose logs sel then val: AP1 (type 0) goes out with gain 0 and enable 1, and
             // back on PEAK (type 9) the gain stays 0, so the button ends unchecked although the
             // emitted enable is still 1.
             c.choose(1);
             c.choose(0);
         },
         {"sel 0/3", "val 0/3 1 0 1000 1 0", "sel 0/3", "val 0/3 1 9 1000 1 0"},
         0.0,
         0,
         false,
         true},
        {"button off sends the stored gain with enable 0",
         [](Column& c) { QTest::mouseClick(c.button, Qt::LeftButton); },
         {"sel 0/3", "sel 0/3", "val 0/3 0 9 1000 1 3"},
         0.0,
         0,
         false,
         true},
        {"button off and on again",
         [](Column& c) {
             // Each mouse click is expected to log sel twice before its val; the second click
             // sends the stored +3 dB again with enable 1 and brings the slider back to 30.
             QTest::mouseClick(c.button, Qt::LeftButton);
             QTest::mouseClick(c.button, Qt::LeftButton);
         },
         {"sel 0/3", "sel 0/3", "val 0/3 0 9 1000 1 3", "sel 0/3", "sel 0/3", "val 0/3 1 9 1000 1 3"},
         3.0,
         30,
         true,
         true},
        {"PEAK stored at 0 dB refuses to switch on",
         [](Column& c) {
             // Library and column both hold PEAK at 0 dB here, so the click logs only its two sel
             // lines, no val, and the button stays unchecked.
             tdsp_audio_output_eq_set_bqf(0, 3, 0, 9, 1000, 1.0f, 0.0f);
             c.widget.setBqfValues(1, 0, 3, 0, 9, 1000, 1.0f, 0.0f);
             QTest::mouseClick(c.button, Qt::LeftButton);
         },
         {"sel 0/3", "sel 0/3"},
         0.0,
         0,
         false,
         true},
        {"failed read refuses",
         [](Column& c) {
             // The column is selected and g_currentChannel moved to 42 for the click, which must
             // then emit nothing at all; click() sends no mouse events, unlike QTest::mouseClick
             // in the rows above, and the channel returns to 0 straight after.
             c.widget.setSelected(true);
             g_currentChannel = 42;
             c.button->click();
             g_currentChannel = 0;
         },
         {},
         3.0,
         30,
         true,
         true},
        {"Q wheel up",
         [](Column& c) { wheelOn(c.q, 120); },
         {"sel 0/3", "val 0/3 1 9 1000 1.122 3"},
         3.0,
         30,
         true,
         true},
        {"Q wheel down",
         [](Column& c) { wheelOn(c.q, -120); },
         {"sel 0/3", "val 0/3 1 9 1000 0.891 3"},
         3.0,
         30,
         true,
         true},
        {"Q wheel up at 28.852 stays",
         [](Column& c) {
             // 28.852 is the upper bound clampQ returns; the row expects a notch up from it to
             // emit nothing and change nothing shown.
             c.widget.setBqfValues(1, 0, 3, 1, 9, 1000, 28.852f, 3.0f);
             wheelOn(c.q, 120);
         },
         {},
         3.0,
         30,
         true,
         true},
        {"Q wheel down at 0.404 stays",
         [](Column& c) {
             // 0.404 is the lower bound clampQ returns; a notch down from it is expected to emit
             // nothing.
             c.widget.setBqfValues(1, 0, 3, 1, 9, 1000, 0.404f, 3.0f);
             wheelOn(c.q, -120);
         },
         {},
         3.0,
         30,
         true,
         true},
        {"Q wheel in graphic mode does nothing",
         [](Column& c) {
             // setEqType(1) disables the Q field, as form checks, and the row expects a wheel on
             // it to emit nothing.
             c.widget.setEqType(1);
             wheelOn(c.q, 120);
         },
         {},
         3.0,
         30,
         true,
         true},
        {"slider held: three ticks and the release",
         [](Column& c) {
             // The press starts the repeating timer; each tick logs a tick line with the held
             // values, and the release logs sel followed by val, after which actions checks the
             // timer has stopped.
             QPoint at = c.sliderHandle();
             QTest::mousePress(c.slider, Qt::LeftButton, Qt::NoModifier, at);
             c.tick();
             c.tick();
             c.tick();
             QTest::mouseRelease(c.slider, Qt::LeftButton, Qt::NoModifier, at);
         },
         {"sel 0/3", "tick 0/3 1 9 1000 1 3", "tick 0/3 1 9 1000 1 3", "tick 0/3 1 9 1000 1 3", "sel 0/3",
          "val 0/3 1 9 1000 1 3"},
         3.0,
         30,
         true,
         true},
        {"press on the selected column's label, type and button",
         [](Column& c) {
             // With the column already selected, a press on each of the three controls still logs
             // one sel apiece.
             c.widget.setSelected(true);
             for (QWidget* w : {static_cast<QWidget*>(c.label), static_cast<QWidget*>(c.type),
                                static_cast<QWidget*>(c.button)}) {
                 tvtest::sendMouse(w, QEvent::MouseButtonPress, QPoint(2, 2));
             }
         },
         {"sel 0/3", "sel 0/3", "sel 0/3"},
         3.0,
         30,
         true,
         true},
    };
    return table;
}

}  // namespace

class EqCtrlWidgetTest : public tvtest::GuiTest {
    Q_OBJECT
private slots:
    void initTestCase() { quietLibrary(); }

    // Only the row index passes through QTest's data table; the Case itself, holding a
    // std::function, is fetched again from cases() in actions.
    void actions_data() {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << int(i);
    }

    void actions() {
        QFETCH(int, row);
        const Case& c = cases()[row];
        // Each row gets its own product, checked open before any library call runs.
        tvtest::Product product;
        QVERIFY(product.isOpen());
        g_currentChannel = 0;
        // Library and column start from the same band, PEAK (type 9) +3 dB, Q 1, 1 kHz, on; the
        // button rows send the stored gain, so the two must agree.
        tdsp_audio_output_eq_set_bqf(0, 3, 1, 9, 1000, 1.0f, 3.0f);
        Column column;
        column.widget.setBqfId(3);
        column.widget.setBqfValues(1, 0, 3, 1, 9, 1000, 1.0f, 3.0f);
        column.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column.widget));
        // The label is one-based: band id 3 reads "4".
        QCOMPARE(column.label->text(), QString("4"));
        // Cleared so that only what the action emits is compared.
        column.log.clear();
        c.action(column);
        QCOMPARE(column.log, c.signals_);
        QCOMPARE(column.gain->value(), c.gain);
        QCOMPARE(column.slider->value(), c.slider);
        QCOMPARE(column.button->isChecked(), c.checked);
        QCOMPARE(column.gain->isEnabled(), c.gainEnabled);
        // The slider follows the gain field: both enabled or both disabled.
        QCOMPARE(column.slider->isEnabled(), c.gainEnabled);
        // Every row, the hold included, must leave the timer stopped.
        QVERIFY(!column.timer->isActive());
    }

    // setBqfValues takes eqEnable, channel, band, enable, type code, frequency, Q, gain; the rest
    // is what the controls show. Gain ±0.01 reads 0.0 unchecked while ±0.1 stays on, 3.46 rounds
    // to 3.5 and slider 35, type 5 gives index -1 with gain disabled, frequency 0 shows 20 and Q 0
    // shows 0.404, and EQ or band off shows 0.0 unchecked.
    void shown_data() {
        QTest::addColumn<int>("eqEnable");
        QTest::addColumn<int>("enable");
        QTest::addColumn<int>("type");
        QTest::addColumn<float>("freq");
        QTest::addColumn<float>("q");
        QTest::addColumn<float>("gain");
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<int>("shownFreq");
        QTest::addColumn<double>("shownQ");
        QTest::addColumn<double>("shownGain");
        QTest::addColumn<int>("slider");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("gainEnabled");
        // Type codes land on list positions as form maps them: 9 on 0, 11 on 2, 3 on 3, 4 on 4, 8
        // on 6.
        QTest::newRow("PEAK 0.0 off")
            << 1 << 1 << 9 << 1000.f << 1.f << 0.0f << 0 << 1000 << 1.0 << 0.0 << 0 << false << true;
        QTest::newRow("PEAK 0.01 off")
            << 1 << 1 << 9 << 1000.f << 1.f << 0.01f << 0 << 1000 << 1.0 << 0.0 << 0 << false << true;
        QTest::newRow("PEAK -0.01 off")
            << 1 << 1 << 9 << 1000.f << 1.f << -0.01f << 0 << 1000 << 1.0 << 0.0 << 0 << false << true;
        QTest::newRow("PEAK 0.1 on") << 1 << 1 << 9 << 1000.f << 1.f << 0.1f << 0 << 1000 << 1.0 << 0.1 << 1
                                     << true << true;
        QTest::newRow("PEAK -0.1 on")
            << 1 << 1 << 9 << 1000.f << 1.f << -0.1f << 0 << 1000 << 1.0 << -0.1 << -1 << true << true;
        QTest::newRow("gain 0.7") << 1 << 1 << 9 << 1000.f << 1.f << 0.7f << 0 << 1000 << 1.0 << 0.7 << 7
                                  << true << true;
        QTest::newRow("gain 2.3") << 1 << 1 << 3 << 1000.f << 1.f << 2.3f << 3 << 1000 << 1.0 << 2.3 << 23
                                  << true << true;
        QTest::newRow("gain -19.3") << 1 << 1 << 8 << 1000.f << 1.f << -19.3f << 6 << 1000 << 1.0 << -19.3
                                    << -193 << true << true;
        QTest::newRow("gain 3.46 rounds to 3.5")
            << 1 << 1 << 9 << 1000.f << 1.f << 3.46f << 0 << 1000 << 1.0 << 3.5 << 35 << true << true;
        QTest::newRow("type 5 has no entry")
            << 1 << 1 << 5 << 1000.f << 1.f << 6.0f << -1 << 1000 << 1.0 << 0.0 << 0 << true << false;
        QTest::newRow("freq 0, Q 0 clamp")
            << 1 << 1 << 11 << 0.f << 0.f << 0.0f << 2 << 20 << 0.404 << 0.0 << 0 << true << false;
        QTest::newRow("EQ off shows 0.0, off")
            << 0 << 1 << 9 << 1000.f << 1.f << 6.0f << 0 << 1000 << 1.0 << 0.0 << 0 << false << true;
        QTest::newRow("band off shows 0.0")
            << 1 << 0 << 4 << 8000.f << 2.5f << 6.0f << 4 << 8000 << 2.5 << 0.0 << 0 << false << true;
    }

    void shown() {
        QFETCH(int, eqEnable);
        QFETCH(int, enable);
        QFETCH(int, type);
        QFETCH(float, freq);
        QFETCH(float, q);
        QFETCH(float, gain);
        QFETCH(int, typeIndex);
        QFETCH(int, shownFreq);
        QFETCH(double, shownQ);
        QFETCH(double, shownGain);
        QFETCH(int, slider);
        QFETCH(bool, checked);
        QFETCH(bool, gainEnabled);
        Column column;
        // No product is opened and the column is never shown: setBqfValues must update the display
        // by itself and, per the next check, emit nothing.
        column.widget.setBqfValues(eqEnable, 0, 3, enable, type, freq, q, gain);
        QVERIFY(column.log.isEmpty());
        QCOMPARE(column.type->currentIndex(), typeIndex);
        QCOMPARE(column.freq->value(), shownFreq);
        QCOMPARE(column.q->value(), shownQ);
        QCOMPARE(column.gain->value(), shownGain);
        QCOMPARE(column.slider->value(), slider);
        QCOMPARE(column.button->isChecked(), checked);
        // bandEnabled is expected to match the button's checked state.
        QCOMPARE(column.widget.bandEnabled, checked);
        QCOMPARE(column.gain->isEnabled(), gainEnabled);
    }

    // Layout and mapping: list positions map to type codes PEAK 9, AP1 0, AP2 11, LS1 3, HS1 4,
    // LS2 7, HS2 8, and positions -1 and 7 outside the list give -1.
    void form() {
        Column column;
        QCOMPARE(column.widget.maximumWidth(), 32);
        QCOMPARE(column.freq->maximum(), AppData::maxFrequency());
        QCOMPARE(column.timer->interval(), 300);
        QVERIFY(!column.timer->isSingleShot());
        QStringList entries;
        for (int i = 0; i < column.type->count(); ++i)
            entries << column.type->itemText(i);
        QCOMPARE(entries, QStringList({"PEAK", "AP1", "AP2", "LS1", "HS1", "LS2", "HS2"}));
        QList<int> codes;
        for (int i = -1; i <= 7; ++i)
            codes << EqCtrlWidget::filterTypeForComboIndex(i);
        QCOMPARE(codes, QList<int>({-1, 9, 0, 11, 3, 4, 7, 8, -1}));
        // Graphic mode (1) locks Q, frequency and type but leaves the gain slider usable; mode 0
        // unlocks them.
        column.widget.setEqType(1);
        QVERIFY(!column.q->isEnabled() && !column.freq->isEnabled() && !column.type->isEnabled());
        QVERIFY(column.slider->isEnabled());
        column.widget.setEqType(0);
        QVERIFY(column.q->isEnabled() && column.freq->isEnabled() && column.type->isEnabled());
        column.widget.setSelected(true);
        // Selection shows as a red label.
        QCOMPARE(column.label->styleSheet(), QString("QLabel{color:red;}"));
    }

    // While the slider is held, blanking the column must stop the hold timer and disable the
    // slider, and the later release must emit nothing.
    void aHoldBlankedMidwayStopsItsTimer() {
        tvtest::Product product;
        g_currentChannel = 0;
        Column column;
        column.widget.setBqfId(3);
        column.widget.setBqfValues(1, 0, 3, 1, 9, 1000, 1.0f, 3.0f);
        column.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column.widget));
        QPoint at = column.sliderHandle();
        QTest::mousePress(column.slider, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(column.timer->isActive());
        // The data lock blanks every column while the slider is held.
        column.widget.setBqfValues(0, 0, 0, 0, 0, 0, 0, 0);
        QVERIFY(!column.timer->isActive());
        QVERIFY(!column.slider->isEnabled());
        column.log.clear();
        QTest::mouseRelease(column.slider, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(column.log.isEmpty());
        QVERIFY(!column.timer->isActive());

        // A release ends the hold even when the slider is no longer enabled.
        column.widget.setBqfValues(1, 0, 3, 1, 9, 1000, 1.0f, 3.0f);
        // Blanking and restoring moved the handle, so its centre is looked up again before the
        // second press.
        at = column.sliderHandle();
        QTest::mousePress(column.slider, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(column.timer->isActive());
        column.widget.setEnabled(false);
        QTest::mouseRelease(column.slider, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(!column.timer->isActive());
    }
};

TARVONDEL_GUI_TEST_MAIN(EqCtrlWidgetTest)
#include "eqctrlwidget_test.moc"
