// The delay editor against the product API over the simulated processor:
// QVA440 at 48 kHz (6 outputs, 960 steps), QVB540 at 96 kHz (10 outputs,
// 1920 steps). Expected values are written out from the step rules: a step is
// one sample period, shown rounded to the fields' decimals.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include <cmath>
#include <limits>

#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "widgets/appsheet.h"
#include "widgets/delaychildwidget.h"
#include "widgets/delaydlg.h"
#include "widgets/simproduct.h"

using Texts = std::vector<std::string>;
// Registers the vector of sent command texts with Qt's meta-type system, so it can travel in a
// QVariant like the Qt types the tests compare.
Q_DECLARE_METATYPE(Texts)

namespace {

// Counts what passes the row's own filter on a watched object: installed
// below it, it sees only the events the row let through.
class PassedOn : public QObject {
public:
    // Returns false for every event, so counting never stops delivery; it counts only key presses,
    // key releases and wheel events, the kinds the row's filter handles.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
            event->type() == QEvent::Wheel)
            ++count;
        return false;
    }
    int count = 0;
};

// Returns null when the row has no spin box of that name, so callers depend on the object names
// that form() checks.
QDoubleSpinBox* field(DelayChildWidget* row, const QString& name) {
    return row->findChild<QDoubleSpinBox*>(name);
}
QSlider* sliderOf(DelayChildWidget* row) {
    return row->findChild<QSlider*>("horizontalSlider");
}
// The buttons are named Group0 to Group5: Group0 shows X, and the rest carry the group numbers 1
// to 5.
QPushButton* groupButton(DelayChildWidget* row, int n) {
    return row->findChild<QPushButton*>(QStringLiteral("Group%1").arg(n));
}

// Ten zeros, as the main window's constructor makes them.
void resetGroups() {
    // The dialog reads g_delayGroups when it opens, and the table is shared global state. Clearing
    // it at both ends of each test stops a group set in one test from tying rows together in the
    // next.
    g_delayGroups = QVector<int>(10, 0);
}

}  // namespace

// Each slot gets a fresh simulated product. init opens the 96 kHz model; a test may reopen it as
// the 48 kHz model or close it; cleanup deletes any dialog still alive before it closes the
// product.
class DelayDlgTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form();
    void display_data();
    void display();
    void typed_data();
    void typed();
    void roundTripEveryStep_data();
    void roundTripEveryStep();
    void roundTripThroughLinkReadBack();
    void cachedOutsideTheRange_data();
    void cachedOutsideTheRange();
    void groupMovesByTheSameSteps();
    void groupAloneAndNone();
    void groupButtonsWriteNothingAndSurviveReopening();
    void refusedGroupCommandLeavesCachedDelays();
    void refusedDelayWriteShowsWhatTheCacheHolds();
    void channelsTheProductLacksAreDisabled();
    void allRowsDisabledWhileClosed();
    void eventFilter_data();
    void eventFilter();
    void tabMovesAcrossTheFields();
    void escapeClosesEnterDoesNot_data();
    void escapeClosesEnterDoesNot();
    void groupLook();
    void rereadAfterLink();

private:
    DelayDlg* openDialog(bool show = false);
    // Indexes the dialog's rows by channel, 0 to 9, so it is valid only while dlg points at a live
    // dialog.
    DelayChildWidget* row(int channel) { return dlg->rows().at(channel); }
    // Moves a row by its slider, as a drag does.
    void slide(int channel, int step) { sliderOf(row(channel))->setValue(step); }

    // Records every command text written toward the processor; clearSent() before an action lets
    // sent() show only what that action produced.
    SimProduct product;
    // The QPointer clears itself when the dialog deletes itself on close, so the delete in cleanup
    // and openDialog does nothing after a close.
    QPointer<DelayDlg> dlg;
};

void DelayDlgTest::init() {
    resetGroups();
    // Tests that open no model of their own run against the 96 kHz model, with ten outputs and
    // 1920 steps.
    QVERIFY(product.open("QVB540"));
}

void DelayDlgTest::cleanup() {
    delete dlg;
    product.close();
    resetGroups();
}

DelayDlg* DelayDlgTest::openDialog(bool show) {
    // Only one dialog exists at a time, so each new one reads the product and the group table
    // afresh.
    delete dlg;
    dlg = new DelayDlg(nullptr);
    // Keyboard and focus tests need a shown, active window; without one, key clicks and focus
    // changes do not arrive as they do in use.
    if (show) {
        dlg->show();
        QApplication::setActiveWindow(dlg);
        if (!QTest::qWaitForWindowActive(dlg))
            qWarning("the delay editor did not become active");
    }
    return dlg;
}

void DelayDlgTest::form() {
    openDialog();
    QCOMPARE(dlg->objectName(), QStringLiteral("DelayDlg"));
    QCOMPARE(dlg->windowTitle(), QStringLiteral("延时"));
    QCOMPARE(dlg->size(), QSize(1349, 607));
    QVERIFY(dlg->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(dlg->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(dlg->windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dlg->rows().size(), 10);
    // The QVB540's roles as it comes from the factory.
    const char* roles[] = {"前左全频", "前右全频", "后左全频", "后右全频", "中置全频",
                           "空",       "空",       "空",       "左超低频", "右超低频"};
    auto* grid = dlg->findChild<QGridLayout*>("gridLayout");
    QVERIFY(grid);
    // The ten boxes sit in two rows of five: channel i goes to grid row i / 5 and column i % 5, so
    // channel 7 lands in row 1, column 2.
    for (int i = 0; i < 10; ++i) {
        auto* box = dlg->findChild<QGroupBox*>(QStringLiteral("channel%1").arg(i + 1));
        QVERIFY(box);
        int r = -1, c = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(box), &r, &c, &rs, &cs);
        QCOMPARE(r, i / 5);
        QCOMPARE(c, i % 5);
        QCOMPARE(box->title(), QString());
        QVERIFY(box->styleSheet().contains("border"));
        DelayChildWidget* w = row(i);
        QCOMPARE(w->parentWidget(), box);
        QCOMPARE(w->objectName(), QStringLiteral("DelayChildWidget"));
        QCOMPARE(w->size(), QSize(228, 257));
        QCOMPARE(w->channel(), i);
        QCOMPARE(w->findChild<QLabel*>("label_channel")->text(), QStringLiteral("CH%1").arg(i + 1));
        QCOMPARE(w->findChild<QLabel*>("label_position")->text(), QString::fromUtf8(roles[i]));
        for (const char* name : {"label_channel", "label_position"}) {
            QCOMPARE(w->findChild<QLabel*>(name)->font().pointSize(), 12);
            QCOMPARE(w->findChild<QLabel*>(name)->alignment(), Qt::AlignCenter);
        }
        // The slider range follows the sample rate, and it is 1920 here because init opened the 96
        // kHz model; the field maxima of 20 ms, 692 cm and 273 inches do not depend on it.
        QCOMPARE(sliderOf(w)->maximum(), 1920);
        QCOMPARE(sliderOf(w)->singleStep(), 1);
        for (const char* name : {"delay_ms", "delay_cm", "delay_inch"})
            QCOMPARE(field(w, name)->buttonSymbols(), QAbstractSpinBox::NoButtons);
        QCOMPARE(field(w, "delay_ms")->decimals(), 3);
        QCOMPARE(field(w, "delay_ms")->maximum(), 20.0);
        QCOMPARE(field(w, "delay_cm")->maximum(), 692.0);
        QCOMPARE(field(w, "delay_inch")->maximum(), 273.0);
        const char* texts[] = {"X", "1", "2", "3", "4", "5"};
        for (int n = 0; n < 6; ++n)
            QCOMPARE(groupButton(w, n)->text(), QString::fromLatin1(texts[n]));
    }
}

// Step -> shown milliseconds, centimetres and inches, and the seconds the
// delay node is sent.
void DelayDlgTest::display_data() {
    // Worked row, 48 kHz step 100: 100 / 48000 s = 2.0833 ms, shown as 2.083. The rows fit 692 cm
    // per 20 ms, or 34.6 cm per ms, which gives 72.08 cm, and 72.08 / 2.54 gives 28.38 inches. The
    // command carries the seconds to six decimals, 0.002083.
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("step");
    QTest::addColumn<double>("ms");
    QTest::addColumn<double>("cm");
    QTest::addColumn<double>("inch");
    QTest::addColumn<QString>("seconds");
    QTest::newRow("48k 1") << "QVA440" << 960 << 1 << 0.021 << 0.72 << 0.28 << "0.000021";
    QTest::newRow("48k 100") << "QVA440" << 960 << 100 << 2.083 << 72.08 << 28.38 << "0.002083";
    QTest::newRow("48k 959") << "QVA440" << 960 << 959 << 19.979 << 691.28 << 272.16 << "0.019979";
    QTest::newRow("48k 960") << "QVA440" << 960 << 960 << 20.0 << 692.0 << 273.0 << "0.020000";
    QTest::newRow("96k 1") << "QVB540" << 1920 << 1 << 0.010 << 0.36 << 0.14 << "0.000010";
    // At 96 kHz two steps equal one step at 48 kHz, so 96k step 2 shows the same values as 48k
    // step 1.
    QTest::newRow("96k 2") << "QVB540" << 1920 << 2 << 0.021 << 0.72 << 0.28 << "0.000021";
    QTest::newRow("96k 3") << "QVB540" << 1920 << 3 << 0.031 << 1.08 << 0.43 << "0.000031";
    QTest::newRow("96k 1919") << "QVB540" << 1920 << 1919 << 19.990 << 691.64 << 272.30 << "0.019990";
    QTest::newRow("96k 1920") << "QVB540" << 1920 << 1920 << 20.0 << 692.0 << 273.0 << "0.020000";
}

void DelayDlgTest::display() {
    QFETCH(QString, model);
    QFETCH(int, maximum);
    QFETCH(int, step);
    QFETCH(double, ms);
    QFETCH(double, cm);
    QFETCH(double, inch);
    QFETCH(QString, seconds);
    QVERIFY(product.open(model));
    openDialog();
    DelayChildWidget* w = row(0);
    QCOMPARE(w->maxStep(), maximum);
    QCOMPARE(sliderOf(w)->maximum(), maximum);
    // Cleared just before the move, so the size check counts only the single write the slide
    // causes.
    product.clearSent();
    slide(0, step);
    QCOMPARE(w->currentStep(), step);
    QCOMPARE(field(w, "delay_ms")->value(), ms);
    QCOMPARE(field(w, "delay_cm")->value(), cm);
    QCOMPARE(field(w, "delay_inch")->value(), inch);
    Texts sent = product.sent();
    QCOMPARE(sent.size(), size_t(1));
    // QVA440 has no sub-flows; QVB540 keeps Out1 in CPU_0.
    QString node = model == "QVA440" ? "Out1_Delay" : "CPU_0:Out1_Delay";
    // The command starts with the node name, then the fixed fields 0 and 1, then the seconds;
    // nothing after them is compared here.
    QVERIFY2(QString::fromStdString(sent[0]).startsWith(node + ",0,1," + seconds + ","), sent[0].c_str());
    float cached = -1.0f;
    QCOMPARE(tdsp_audio_output_delay_get(0, &cached), 0);
    // The product API's cache must hold the same seconds the command carried, compared as a float.
    QCOMPARE(cached, static_cast<float>(seconds.toDouble()));
}

// A typed value, committed by Enter, by Tab or by leaving the field, becomes
// the nearest step; a value halfway goes to the lower step.
void DelayDlgTest::typed_data() {
    // Halfway is measured between the shown, rounded values of two neighbouring steps. At 48 kHz
    // step 6 shows 4.33 cm and step 7 shows 5.05 cm, so 4.69 cm is their midpoint and goes to step
    // 6. Likewise 4.073 ms lies midway between 4.063 (step 195) and 4.083 (step 196).
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("step");
    QTest::addColumn<double>("ms");  // what the step shows, written back over the typed text
    struct Case {
        const char* what;
        const char* model;
        const char* field;
        const char* text;
        int step;
        double ms;
    };
    // Each case gives the model, the field typed into, the text, and the step and shown
    // milliseconds it must settle on. For example, 19.99 ms at 48 kHz is 959.52 steps, which
    // rounds up to 960.
    const Case cases[] = {
        {"1.00 cm at 96k", "QVB540", "delay_cm", "1.00", 3, 0.031},
        {"1.08 cm at 48k, halfway", "QVA440", "delay_cm", "1.08", 1, 0.021},
        {"1.09 cm at 48k", "QVA440", "delay_cm", "1.09", 2, 0.042},
        {"19.99 ms at 48k", "QVA440", "delay_ms", "19.99", 960, 20.0},
        {"4.69 cm at 48k, halfway", "QVA440", "delay_cm", "4.69", 6, 0.125},
        {"0.14 inch at 48k, halfway", "QVA440", "delay_inch", "0.14", 0, 0.0},
        {"4.073 ms at 48k, halfway", "QVA440", "delay_ms", "4.073", 195, 4.063},
        {"2.047 ms at 96k, halfway", "QVB540", "delay_ms", "2.047", 196, 2.042},
        {"692 cm at 48k", "QVA440", "delay_cm", "692", 960, 20.0},
        {"692 cm at 96k", "QVB540", "delay_cm", "692", 1920, 20.0},
        {"273 inch at 96k", "QVB540", "delay_inch", "273", 1920, 20.0},
    };
    // Every case is repeated for each of the three ways to commit; typed() recovers the way from
    // the data tag, after " by ".
    for (const char* commit : {"Enter", "Tab", "focus"})
        for (const Case& c : cases)
            QTest::addRow("%s by %s", c.what, commit) << c.model << c.field << c.text << c.step << c.ms;
}

void DelayDlgTest::typed() {
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, step);
    QFETCH(double, ms);
    QVERIFY(product.open(model));
    openDialog(true);
    DelayChildWidget* w = row(0);
    QDoubleSpinBox* f = field(w, name);
    // Typing needs keyboard focus on the field itself, and QTRY waits until the focus change has
    // been processed.
    f->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f));
    // Selecting all first makes the typed text replace the shown value instead of being inserted
    // beside it.
    f->selectAll();
    QTest::keyClicks(f, text);
    // Keystrokes alone commit nothing: the step stays 0 until Enter, Tab or the loss of focus.
    QCOMPARE(w->currentStep(), 0);
    QString commit = QString::fromLatin1(QTest::currentDataTag()).section(" by ", 1);
    if (commit == "Enter")
        QTest::keyClick(f, Qt::Key_Return);
    else if (commit == "Tab")
        QTest::keyClick(f, Qt::Key_Tab);
    else
        sliderOf(row(1))->setFocus(Qt::MouseFocusReason);
    QCOMPARE(w->currentStep(), step);
    QCOMPARE(sliderOf(w)->value(), step);
    // The typed number gives way to the values of its step.
    QCOMPARE(field(w, "delay_ms")->value(), ms);
    float cached = -1.0f;
    QCOMPARE(tdsp_audio_output_delay_get(0, &cached), 0);
    // The cache holds the step's time, not the typed value. For 1.00 cm at 96 kHz that is step 3:
    // 3 / 96000 = 0.00003125 s, shown as 0.031 ms.
    QCOMPARE(cached, static_cast<float>(ms / 1000));
}

void DelayDlgTest::roundTripEveryStep_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("maximum");
    QTest::newRow("48 kHz") << "QVA440" << 960;
    QTest::newRow("96 kHz") << "QVB540" << 1920;
}

void DelayDlgTest::roundTripEveryStep() {
    QFETCH(QString, model);
    QFETCH(int, maximum);
    // Cached only: the arithmetic is under test, not the link.
    QVERIFY(product.open(model, false));
    openDialog();
    // The sweep goes from 0 up to the maximum and back down on row 2. Each step must read back as
    // itself after a write and a reread, so rounding from step to seconds and back never drifts by
    // one from either side.
    DelayChildWidget* w = row(2);
    for (int step = 0; step <= maximum; ++step) {
        slide(2, step);
        dlg->sl_DalayReadData();
        // The test stops at the first mismatch and names that step, instead of comparing on every
        // one of thousands of steps.
        if (w->currentStep() != step)
            QFAIL(qPrintable(QStringLiteral("step %1 read back as %2").arg(step).arg(w->currentStep())));
    }
    for (int step = maximum; step >= 0; --step) {
        slide(2, step);
        dlg->sl_DalayReadData();
        if (w->currentStep() != step)
            QFAIL(qPrintable(QStringLiteral("step %1 read back as %2").arg(step).arg(w->currentStep())));
    }
}

void DelayDlgTest::roundTripThroughLinkReadBack() {
    // One step per row at 96 kHz, covering 0, both ends and values on either side of the 48 kHz
    // maximum of 960.
    const int steps[10] = {0, 1, 2, 3, 100, 959, 1000, 1500, 1919, 1920};
    openDialog();
    for (int i = 0; i < 10; ++i)
        slide(i, steps[i]);
    // The product API forgets: only the processor keeps the delays now.
    product.setConnected(false);
    // While disconnected, these calls reach only the cache, so zeroing it leaves the processor as
    // the sole holder of the steps.
    for (int i = 0; i < 10; ++i)
        QCOMPARE(tdsp_audio_output_delay_set(i, 0.0f), 0);
    // The link must be made again with result 0. The reread that follows must then restore every
    // row from the processor, because the cache now holds zeros.
    QCOMPARE(product.link(), 0);
    dlg->sl_DalayReadData();
    for (int i = 0; i < 10; ++i)
        QCOMPARE(row(i)->currentStep(), steps[i]);
    tdsp_dev_link(0, 0);
}

void DelayDlgTest::cachedOutsideTheRange_data() {
    // Values outside the range clamp to the ends: a negative value or NaN gives step 0, and
    // anything above 0.02 s, infinity included, gives 960 at 48 kHz. Inside the range the nearest
    // step wins: 0.000011 × 48000 = 0.528 gives 1, and 0.000010 × 48000 = 0.48 gives 0.
    QTest::addColumn<float>("seconds");
    QTest::addColumn<int>("step");
    QTest::newRow("-0.001 s") << -0.001f << 0;
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
    QTest::newRow("0.0205 s") << 0.0205f << 960;
    QTest::newRow("0.020015 s, upper half above the last step") << 0.020015f << 960;
    QTest::newRow("0.020005 s, lower half above the last step") << 0.020005f << 960;
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << 960;
    QTest::newRow("0.000011 s, nearer to step 1") << 0.000011f << 1;
    QTest::newRow("0.000010 s, nearer to step 0") << 0.000010f << 0;
}

void DelayDlgTest::cachedOutsideTheRange() {
    QFETCH(float, seconds);
    QFETCH(int, step);
    QVERIFY(product.open("QVA440"));
    // The value lands only in the cache; the product is reconnected before the dialog opens, so
    // any write the dialog made would be recorded.
    product.setConnected(false);
    QCOMPARE(tdsp_audio_output_delay_set(1, seconds), 0);
    product.setConnected(true);
    product.clearSent();
    openDialog();
    QCOMPARE(row(1)->currentStep(), step);
    QCOMPARE(sliderOf(row(1))->value(), step);
    // Opening clamps the value for display but writes nothing back.
    QCOMPARE(product.sent(), Texts{});
    // The cache keeps what the processor reported until the user acts.
    float cached = 0.0f;
    QCOMPARE(tdsp_audio_output_delay_get(1, &cached), 0);
    // NaN never equals itself, so that row is checked with isnan.
    QVERIFY(std::isnan(seconds) ? std::isnan(cached) : cached == seconds);
}

// Members move by the same number of steps, each clamped at its own ends;
// the group command goes first, then the changed row's own delay.
void DelayDlgTest::groupMovesByTheSameSteps() {
    QVERIFY(product.open("QVA440"));
    product.setConnected(false);
    tdsp_audio_output_delay_set(0, 0.000208f);  // step 10
    tdsp_audio_output_delay_set(1, 0.019792f);  // step 950
    product.setConnected(true);
    // Rows 0 and 1 share group 1 before the dialog opens, which is when it reads the table.
    g_delayGroups[0] = 1;
    g_delayGroups[1] = 1;
    openDialog();
    QCOMPARE(row(0)->currentStep(), 10);
    QCOMPARE(row(1)->currentStep(), 950);
    product.clearSent();
    // Row 0 goes from 10 to 30, a move of +20. Row 1 would go from 950 to 970, so it is clamped at
    // 960, 0.02 s, and the group command carries that value for member 1.
    slide(0, 30);
    QCOMPARE(row(0)->currentStep(), 30);
    QCOMPARE(row(1)->currentStep(), 960);
    QCOMPARE(field(row(1), "delay_inch")->value(), 273.0);
    // The group command comes first, listing "index&seconds" for the other member. Row 0's own
    // write follows: 30 / 48000 = 0.000625 s.
    QCOMPARE(product.sent(), (Texts{"prefix=2;delayGroup=1&0.02", "Out1_Delay,0,1,0.000625,0.020"}));
    product.clearSent();
    // The move back of -20 leaves row 1 at 940, 0.019583 s, not at 950: the ten steps lost to the
    // clamp are not recovered.
    slide(0, 10);
    QCOMPARE(row(0)->currentStep(), 10);
    QCOMPARE(row(1)->currentStep(), 940);
    QCOMPARE(product.sent(), (Texts{"prefix=2;delayGroup=1&0.019583", "Out1_Delay,0,1,0.000208,0.020"}));
    // The simulated processor applied the group command, so output 1 now holds the member's new
    // seconds.
    QCOMPARE(product.car().state().outputs[1].delaySeconds, 0.019583f);
}

void DelayDlgTest::groupAloneAndNone() {
    QVERIFY(product.open("QVA440"));
    // Channel 2 is the only member of group 3.
    g_delayGroups[2] = 3;
    openDialog();
    product.clearSent();
    slide(2, 5);
    // A lone member still sends the group command, with nothing after the equals sign. Channel 3,
    // in no group, sends only its own delay: 5 / 48000 = 0.000104 s.
    QCOMPARE(product.sent(), (Texts{"prefix=2;delayGroup=", "Out3_Delay,0,1,0.000104,0.020"}));
    product.clearSent();
    slide(3, 5);
    QCOMPARE(product.sent(), (Texts{"Out4_Delay,0,1,0.000104,0.020"}));
}

void DelayDlgTest::groupButtonsWriteNothingAndSurviveReopening() {
    // On init's 96 kHz model, 1 ms and 2 ms land in the cache only.
    product.setConnected(false);
    tdsp_audio_output_delay_set(0, 0.001f);
    tdsp_audio_output_delay_set(3, 0.002f);
    product.setConnected(true);
    openDialog(true);
    product.clearSent();
    QTest::mouseClick(groupButton(row(0), 2), Qt::LeftButton);
    QTest::mouseClick(groupButton(row(3), 2), Qt::LeftButton);
    QCOMPARE(g_delayGroups[0], 2);
    QCOMPARE(g_delayGroups[3], 2);
    // Choosing a group changes only the global table; no command goes out.
    QCOMPARE(product.sent(), Texts{});
    dlg->close();
    // The dialog deletes itself on close, and the QPointer reads null once that deferred deletion
    // has run.
    QTRY_VERIFY(dlg.isNull());
    openDialog();
    // After reopening, the chosen button of each row has a red border and the others a grey one;
    // row 1, still in no group, shows its X button in red.
    for (int ch : {0, 3})
        for (int n = 0; n < 6; ++n)
            QCOMPARE(groupButton(row(ch), n)->styleSheet(),
                     n == 2 ? QStringLiteral("QPushButton{border-color:red;}")
                            : QStringLiteral("QPushButton{border-color:#DCDCDC;}"));
    QCOMPARE(groupButton(row(1), 0)->styleSheet(), QStringLiteral("QPushButton{border-color:red;}"));
    QCOMPARE(row(0)->currentStep(), 96);   // 1 ms at 96 kHz
    QCOMPARE(row(3)->currentStep(), 192);  // 2 ms
    QCOMPARE(product.sent(), Texts{});
}

// The processor refuses the group: the product API keeps the members' delays
// and so does the window; the changed row still writes its own.
void DelayDlgTest::refusedGroupCommandLeavesCachedDelays() {
    product.setConnected(false);
    // 0.001042 × 96000 = 100.03, so step 100.
    tdsp_audio_output_delay_set(4, 0.001042f);  // step 100
    product.setConnected(true);
    g_delayGroups[1] = 4;
    g_delayGroups[4] = 4;
    openDialog();
    // From now on the simulated processor answers -3 to the group command.
    product.car().refuse("delayGroup", -3);
    product.clearSent();
    // Row 1 moves from 0 to 5. The group command asks row 4 to go to 105, that is 105 / 96000 =
    // 0.00109375 s, sent as 0.001094. The refusal keeps row 4 at 100, both on screen and in the
    // cache.
    slide(1, 5);
    QCOMPARE(row(1)->currentStep(), 5);
    QCOMPARE(row(4)->currentStep(), 100);
    QCOMPARE(field(row(4), "delay_ms")->value(), 1.042);
    QCOMPARE(product.sent(),
             (Texts{"prefix=2;delayGroup=4&0.001094", "CPU_0:Out2_Delay,0,1,0.000052,0.030"}));
    // With the faults cleared, the next +1 move starts from row 4's kept 100 and reaches 101,
    // 0.001052 s, not 106. Row 1's 6 / 96000 = 0.0000625 s is sent as 0.000063.
    product.car().clearFaults();
    product.clearSent();
    slide(1, 6);
    QCOMPARE(row(4)->currentStep(), 101);
    QCOMPARE(product.sent(),
             (Texts{"prefix=2;delayGroup=4&0.001052", "CPU_0:Out2_Delay,0,1,0.000063,0.030"}));
}

// The product API keeps a delay it could not send, so the row shows what the
// cache holds and the next step starts from there.
void DelayDlgTest::refusedDelayWriteShowsWhatTheCacheHolds() {
    openDialog();
    product.clearSent();
    // Only writes to row 1's node, CPU_0:Out2_Delay, are refused with -3; every other node
    // accepts.
    product.setNodeHandler([](const std::string& name) { return name == "CPU_0:Out2_Delay" ? -3 : 0; });
    slide(1, 5);
    QCOMPARE(row(1)->currentStep(), 5);
    QCOMPARE(product.sent(), Texts{"CPU_0:Out2_Delay,0,1,0.000052,0.030"});
    QCOMPARE(product.car().state().outputs[1].delaySeconds, 0.0f);  // refused: the processor kept 0
    // A direct set returns the same refusal code, -3, yet the get below shows that the cache kept
    // the value.
    QCOMPARE(tdsp_audio_output_delay_set(1, 0.000052f), -3);
    float cached = 0.0f;
    QCOMPARE(tdsp_audio_output_delay_get(1, &cached), 0);
    QCOMPARE(cached, 0.000052f);
    // The reread takes the cached value, so row 1 stays at step 5 even though the processor holds
    // 0.
    dlg->sl_DalayReadData();
    QCOMPARE(row(1)->currentStep(), 5);
}

void DelayDlgTest::channelsTheProductLacksAreDisabled() {
    QVERIFY(product.open("QVA440"));
    product.setConnected(false);
    // 1 ms at 48 kHz is 48 steps, cached for output 1.
    tdsp_audio_output_delay_set(1, 0.001f);
    product.setConnected(true);
    // A stale group entry of a channel the model lacks must not spoil the group.
    g_delayGroups[0] = 1;
    g_delayGroups[1] = 1;
    // Channel 7 does not exist on the six-output model.
    g_delayGroups[7] = 1;
    openDialog();
    for (int i = 0; i < 10; ++i) {
        DelayChildWidget* w = row(i);
        // Rows 0 to 5 exist on this model. Rows 6 to 9 are disabled, along with their group
        // buttons and sliders; they show the empty role and stay at step 0.
        QCOMPARE(w->isEnabled(), i < 6);
        QCOMPARE(groupButton(w, 1)->isEnabled(), i < 6);
        QCOMPARE(sliderOf(w)->isEnabled(), i < 6);
        if (i >= 6) {
            QCOMPARE(w->findChild<QLabel*>("label_position")->text(), QStringLiteral("空"));
            QCOMPARE(w->currentStep(), 0);
            QCOMPARE(field(w, "delay_ms")->value(), 0.0);
        }
    }
    product.clearSent();
    // Row 0 moves +48, taking row 1 from 48 to 96 steps, or 2 ms. The group command lists only
    // member 1 and leaves out the stale channel 7.
    slide(0, 48);  // 1 ms
    QCOMPARE(row(1)->currentStep(), 96);
    QCOMPARE(product.sent(), (Texts{"prefix=2;delayGroup=1&0.002", "Out1_Delay,0,1,0.001000,0.020"}));
    float cached = 0.0f;
    QCOMPARE(tdsp_audio_output_delay_get(1, &cached), 0);
    QCOMPARE(cached, 0.002f);
}

void DelayDlgTest::allRowsDisabledWhileClosed() {
    product.close();
    // With no product open, every row is disabled, at step 0, with the empty role label, and a
    // reread must not enable them.
    openDialog();
    for (int i = 0; i < 10; ++i) {
        QVERIFY(!row(i)->isEnabled());
        QCOMPARE(row(i)->currentStep(), 0);
        QCOMPARE(row(i)->findChild<QLabel*>("label_position")->text(), QStringLiteral("空"));
    }
    dlg->sl_DalayReadData();
    QVERIFY(!row(0)->isEnabled());
}

// The row's filter, one event at a time: how the step changes and whether
// the event goes on to the field or the slider.
void DelayDlgTest::eventFilter_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("key");  // the wheel's delta for wheel events
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("passed");
    const int press = QEvent::KeyPress, release = QEvent::KeyRelease, wheel = QEvent::Wheel;
    // For each field: a press of Up or Down is swallowed without a move, and the release moves one
    // step and is swallowed too. At an end the release moves nothing and passes on. The wheel is
    // always swallowed, moving ±1 within the range and 0 at an end. Left and Home pass untouched.
    for (const char* f : {"delay_ms", "delay_cm", "delay_inch"}) {
        QTest::addRow("%s press Up", f) << f << press << int(Qt::Key_Up) << 500 << 0 << false;
        QTest::addRow("%s press Down", f) << f << press << int(Qt::Key_Down) << 500 << 0 << false;
        QTest::addRow("%s release Up", f) << f << release << int(Qt::Key_Up) << 500 << 1 << false;
        QTest::addRow("%s release Down", f) << f << release << int(Qt::Key_Down) << 500 << -1 << false;
        QTest::addRow("%s release Up at the maximum", f)
            << f << release << int(Qt::Key_Up) << 1920 << 0 << true;
        QTest::addRow("%s release Down at 0", f) << f << release << int(Qt::Key_Down) << 0 << 0 << true;
        QTest::addRow("%s wheel up", f) << f << wheel << 120 << 500 << 1 << false;
        QTest::addRow("%s wheel down", f) << f << wheel << -120 << 500 << -1 << false;
        QTest::addRow("%s wheel up at the maximum", f) << f << wheel << 120 << 1920 << 0 << false;
        QTest::addRow("%s wheel down at 0", f) << f << wheel << -120 << 0 << 0 << false;
        QTest::addRow("%s release Left", f) << f << release << int(Qt::Key_Left) << 500 << 0 << true;
        QTest::addRow("%s press Home", f) << f << press << int(Qt::Key_Home) << 500 << 0 << true;
    }
    const char* s = "horizontalSlider";
    // Every arrow press on the slider is swallowed. On release, Up and Right add one step, and
    // Down and Left take one away.
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down})
        QTest::addRow("slider press %d", int(k)) << s << press << int(k) << 500 << 0 << false;
    QTest::newRow("slider release Up") << s << release << int(Qt::Key_Up) << 500 << 1 << false;
    QTest::newRow("slider release Right") << s << release << int(Qt::Key_Right) << 500 << 1 << false;
    QTest::newRow("slider release Down") << s << release << int(Qt::Key_Down) << 500 << -1 << false;
    QTest::newRow("slider release Left") << s << release << int(Qt::Key_Left) << 500 << -1 << false;
    QTest::newRow("slider release Right at the maximum")
        << s << release << int(Qt::Key_Right) << 1920 << 0 << true;
    QTest::newRow("slider release Left at 0") << s << release << int(Qt::Key_Left) << 0 << 0 << true;
    QTest::newRow("slider wheel up") << s << wheel << 120 << 500 << 1 << false;
    QTest::newRow("slider wheel down at 0") << s << wheel << -120 << 0 << 0 << false;
    QTest::newRow("slider wheel up at the maximum") << s << wheel << 120 << 1920 << 0 << false;
    // Not the filter's: the slider's own keys move it by a page or to an end.
    QTest::newRow("slider press Page Up") << s << press << int(Qt::Key_PageUp) << 500 << 10 << true;
    // End moves the slider to its maximum, 1920 − 500 = 1420 steps; Page Up moves it by 10.
    QTest::newRow("slider press End") << s << press << int(Qt::Key_End) << 500 << 1420 << true;
}

void DelayDlgTest::eventFilter() {
    QFETCH(QString, target);
    QFETCH(int, type);
    QFETCH(int, key);
    QFETCH(int, start);
    QFETCH(int, change);
    QFETCH(bool, passed);
    openDialog(true);
    // Row 5 runs on init's 96 kHz model, so its maximum is 1920.
    DelayChildWidget* w = row(5);
    slide(5, start);
    QWidget* watched = w->findChild<QWidget*>(target);
    QVERIFY(watched);
    watched->setFocus();
    PassedOn spy;
    // Qt runs the filter installed last first. Re-installing the row's filter after the spy lets
    // the row see each event first, and the spy sees only what the row passes on.
    watched->removeEventFilter(w);
    watched->installEventFilter(&spy);
    watched->installEventFilter(w);
    product.clearSent();
    if (type == QEvent::Wheel) {
        QPoint at(watched->width() / 2, watched->height() / 2);
        // A vertical angle delta of ±120 is one notch of the wheel.
        QWheelEvent event(at, watched->mapToGlobal(at), QPoint(), QPoint(0, key), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(watched, &event);
    } else {
        QKeyEvent event(static_cast<QEvent::Type>(type), key, Qt::NoModifier);
        QApplication::sendEvent(watched, &event);
    }
    // Removed before the checks, since the spy is a local that the widget must stop referring to.
    watched->removeEventFilter(&spy);
    QCOMPARE(w->currentStep(), start + change);
    QCOMPARE(sliderOf(w)->value(), start + change);
    QCOMPARE(spy.count, passed ? 1 : 0);
    // One write per step taken, none otherwise.
    QCOMPARE(product.sent().size(), size_t(change != 0 ? 1 : 0));
}

void DelayDlgTest::tabMovesAcrossTheFields() {
    openDialog(true);
    DelayChildWidget* w = row(0);
    QWidget* ms = field(w, "delay_ms");
    QWidget* cm = field(w, "delay_cm");
    QWidget* inch = field(w, "delay_inch");
    ms->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), ms);
    // Tab moves through ms, cm and inch, then wraps back to ms within the same row.
    QTest::keyClick(ms, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), cm);
    QTest::keyClick(cm, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), inch);
    QTest::keyClick(inch, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ms);
    // Leaving a field unchanged writes the same delay again.
    QCOMPARE(product.sent().size(), size_t(3));
}

void DelayDlgTest::escapeClosesEnterDoesNot_data() {
    QTest::addColumn<QString>("target");
    // Each of the three fields, the slider and the Group3 button takes focus in turn.
    for (const char* t : {"delay_ms", "delay_cm", "delay_inch", "horizontalSlider", "Group3"})
        QTest::newRow(t) << t;
}

void DelayDlgTest::escapeClosesEnterDoesNot() {
    QFETCH(QString, target);
    openDialog(true);
    QWidget* w = row(0)->findChild<QWidget*>(target);
    w->setFocus();
    // Return and Enter, on the focused widget and on the dialog itself, must leave the dialog open
    // and visible.
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClick(w, Qt::Key_Enter);
    QTest::keyClick(dlg, Qt::Key_Return);
    QVERIFY(!dlg.isNull());
    QVERIFY(dlg->isVisible());
    // Escape closes the dialog, and the close deletes it.
    QTest::keyClick(w, Qt::Key_Escape);
    QTRY_VERIFY(dlg.isNull());
}

// The chosen group's button wears a red border, the others a light grey one,
// over the application sheet's buttons; the boxes keep a grey border that
// sheet would take away.
void DelayDlgTest::groupLook() {
    // The current sheet is kept and restored at the end, so the application sheet does not carry
    // into later tests.
    const QString appSheet = qApp->styleSheet();
    qApp->setStyleSheet(applicationSheet());
    g_delayGroups[0] = 4;
    openDialog(true);
    auto edgeColour = [](QWidget* w) {
        QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Samples the leftmost pixel column at mid-height, where the border is drawn.
        return image.pixelColor(0, image.height() / 2);
    };
    for (int n = 0; n < 6; ++n) {
        QColor edge = edgeColour(groupButton(row(0), n));
        QColor expected = n == 4 ? QColor(Qt::red) : QColor(0xDC, 0xDC, 0xDC);
        QVERIFY2(edge == expected, qPrintable(QStringLiteral("button %1: %2").arg(n).arg(edge.name())));
    }
    QCOMPARE(edgeColour(dlg->findChild<QGroupBox*>("channel1")), QColor(0x80, 0x80, 0x80));
    qApp->setStyleSheet(appSheet);
}

void DelayDlgTest::rereadAfterLink() {
    // CH8 is bound to group 2 when the dialog opens.
    g_delayGroups[7] = 2;
    openDialog();
    product.setConnected(false);
    // 0.01 s at 96 kHz is 960 steps. Set while disconnected, it reaches only the cache that the
    // reread draws on, along with the speaker setting below.
    tdsp_audio_output_delay_set(7, 0.01f);
    tdsp_audio_output_speaker_set(7, 1, 1);
    // The table changes after opening; the reread must leave the group buttons as they were bound.
    g_delayGroups[7] = 5;
    dlg->sl_DalayReadData();
    QCOMPARE(row(7)->currentStep(), 960);
    QCOMPARE(field(row(7), "delay_ms")->value(), 10.0);
    QCOMPARE(row(7)->findChild<QLabel*>("label_position")->text(), QStringLiteral("前左高频"));
    // Caption and group buttons stay as bound.
    QCOMPARE(row(7)->findChild<QLabel*>("label_channel")->text(), QStringLiteral("CH8"));
    QCOMPARE(groupButton(row(7), 2)->styleSheet(), QStringLiteral("QPushButton{border-color:red;}"));
}

TARVONDEL_GUI_TEST_MAIN(DelayDlgTest)
#include "delaydlg_test.moc"
