// The main window's form right after setupUi, before the window completes it,
// and the application style sheet.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include "app/ostrelaudio.h"
#include "app/startup.h"
#include "gui/gui_test.h"

namespace {

// QWIDGETSIZE_MAX is the maximum size Qt gives a widget that has no limit on an axis, so rows
// using kMax expect that axis left unbounded by the form.
constexpr int kMax = QWIDGETSIZE_MAX;

}  // namespace

// Each slot builds a fresh form on a host widget it owns on its own stack. The form objects are
// heap-allocated and collected in forms so cleanup can delete them after the slot, while the host
// and its children go away when the slot returns.
class OstrelAudioFormTest : public tvtest::GuiTest {
    Q_OBJECT

private:
    // Applies setupUi to the given host and returns that same host. The form object itself is
    // recorded in forms so that cleanup, not the caller, deletes it. Callers here ignore the
    // return value and keep using the host they passed in.
    QWidget* form(QWidget& host) {
        OstrelAudioForm* ui = new OstrelAudioForm;
        ui->setupUi(&host);
        forms.append(ui);
        return &host;
    }
    // Forms created during the current test function or data row; emptied by cleanup after each
    // one.
    QList<OstrelAudioForm*> forms;

private slots:
    // QtTest calls cleanup after every test function and after every data row, so forms holds only
    // the forms built for a single run.
    void cleanup() {
        qDeleteAll(forms);
        forms.clear();
    }

    // Checks what setupUi does to the host itself. With no object name set, the host is named
    // OstrelAudioClass and gets the 1280 x 728 size, Ignored policies in both directions and the
    // title. The second host shows that a name set before setupUi is kept rather than overwritten.
    void objectNames() {
        QWidget plain;
        form(plain);
        QCOMPARE(plain.objectName(), QString("OstrelAudioClass"));
        QCOMPARE(plain.size(), QSize(1280, 728));
        QCOMPARE(plain.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
        QCOMPARE(plain.sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
        QCOMPARE(plain.windowTitle(), QString("OstrelAudio"));
        QWidget named;
        named.setObjectName("kept");
        form(named);
        QCOMPARE(named.objectName(), QString("kept"));
    }

    // One row per named widget: its class, minimum and maximum size, and for labels and buttons
    // its text. The row name doubles as the object name the widgets slot looks up, so each name
    // must be unique and exact.
    void widgets_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        QTest::addColumn<QString>("text");
        // text defaults to empty, so a label or button row written without text expects an empty
        // caption. fromUtf8 keeps the non-ASCII captions intact.
        const auto row = [](const char* name, const char* cls, QSize min, QSize max, const char* text = "") {
            QTest::newRow(name) << QString(name) << QString(cls) << min << max << QString::fromUtf8(text);
        };
        row("titleWidget", "QWidget", {0, 28}, {kMax, 28});
        row("typeLab", "QLabel", {120, 28}, {120, 28}, "QVB960");
        row("sceneToolBtn", "QToolButton", {95, 20}, {95, 20}, "场景");
        row("optionToolBtn", "QToolButton", {95, 20}, {95, 20}, "选项");
        row("soundeffectBtn", "QToolButton", {95, 20}, {95, 20}, "音效");
        row("DelayBtn", "QPushButton", {95, 20}, {95, 20}, "延时");
        row("matrixBtn", "QPushButton", {95, 20}, {95, 20}, "混音");
        // The logo keeps a 190 pixel minimum width with no height floor; the frame test's title
        // spacer arithmetic subtracts half of this 190.
        row("logoLab", "QLabel", {190, 0}, {kMax, kMax});
        row("titleLab", "QLabel", {0, 20}, {kMax, 20});
        row("audioSourceLab", "QLabel", {0, 20}, {kMax, 20}, "主音源");
        row("audioSourceCom", "QComboBox", {72, 20}, {kMax, 20});
        row("minBtn", "QPushButton", {25, 25}, {25, 25});
        row("maxBtn", "QPushButton", {25, 25}, {25, 25});
        row("closeBtn", "QPushButton", {25, 25}, {25, 25});
        row("outResetBtn", "QPushButton", {70, 26}, {kMax, 26}, "重置输出");
        row("jointTestBtn", "QPushButton", {70, 26}, {kMax, 26}, "输出联调");
        row("totalVolumeLab", "QLabel", {0, 26}, {kMax, 26}, "总音量");
        row("totalVolumeDSB", "QDoubleSpinBox", {0, 26}, {kMax, 26});
        // The total volume slider may grow to at most 400 wide, unlike most rows, which are
        // unbounded in width.
        row("totalVlumeHSlider", "QSlider", {300, 0}, {400, 26});
        row("totalMuteBtn", "QPushButton", {45, 20}, {kMax, 20});
        row("matrixSourceLab", "QLabel", {0, 26}, {kMax, 26}, "混音音源");
        row("matrixSourceCom", "QComboBox", {72, 20}, {kMax, 20});
        row("linkBtn", "QPushButton", {100, 26}, {kMax, 26}, "未连接");
        row("channelMuteBtn", "QPushButton", {45, 20}, {kMax, 20});
        row("channelGainDSB", "QDoubleSpinBox", {0, 20}, {kMax, 20});
        row("phaseBtn", "QPushButton", {45, 20}, {kMax, 20}, "正相");
        row("channelVolumeHSlider", "QSlider", {0, 0}, {kMax, kMax});
        row("channelWidget", "CarHornWidget", {0, 0}, {kMax, kMax});
        row("PhaseShift", "QLabel", {0, 20}, {kMax, 20}, "相位角度");
        row("PhaseValue", "QDoubleSpinBox", {0, 20}, {kMax, 20});
        row("highPassLab", "XoverLab", {0, 20}, {kMax, 20});
        row("lowPassLab", "XoverLab", {0, 20}, {kMax, 20});
        row("hFreqLab", "QLabel", {0, 20}, {kMax, 20}, "频率");
        row("lFreqLab", "QLabel", {0, 20}, {kMax, 20}, "频率");
        // Both frequency spins and the filter type and slope combos are capped at 100 wide and
        // held at 18 high.
        row("hFreqSpin", "QSpinBox", {0, 18}, {100, 18});
        row("lFreqSpin", "QSpinBox", {0, 18}, {100, 18});
        row("hTypeLab", "QLabel", {0, 18}, {kMax, 18}, "类型");
        row("lTypeLab", "QLabel", {0, 18}, {kMax, 18}, "类型");
        row("hTypeCom", "QComboBox", {0, 18}, {100, 18});
        row("lTypeCom", "QComboBox", {0, 18}, {100, 18});
        row("hOctLab", "QLabel", {0, 18}, {kMax, 18}, "斜率");
        row("lOctLab", "QLabel", {0, 18}, {kMax, 18}, "斜率");
        row("hOctCom", "QComboBox", {0, 18}, {100, 18});
        row("lOctCom", "QComboBox", {0, 18}, {100, 18});
        row("balanceBtn1", "QPushButton", {0, 26}, {kMax, 26}, "图示均衡");
        row("balanceResetBtn", "QPushButton", {0, 26}, {kMax, 26}, "重置均衡");
        row("balanceBtn2", "QPushButton", {0, 26}, {kMax, 26}, "恢复均衡");
        row("eqPlot", "CustomEqPlot", {0, 150}, {kMax, kMax});
        // The label class holds itself to 18 pixels, the band column to 32.
        row("chLab1", "ChannelLab", {0, 0}, {kMax, 18}, "CH1");
        // Only the first and last channel labels are listed; beforeWindowSetUp walks all sixteen
        // by name.
        row("chLab16", "ChannelLab", {0, 0}, {kMax, 18}, "CH16");
        row("eqNumberLab", "QLabel", {0, 20}, {kMax, 20}, "标号");
        row("eqFreqLab", "QLabel", {0, 20}, {kMax, 20}, "频率");
        row("eqQLab", "QLabel", {0, 20}, {kMax, 20}, "Q值");
        row("eqGainLab", "QLabel", {0, 20}, {kMax, 20}, "增益");
        // This header is found by the plain object name label, so renaming it in the form breaks
        // this row.
        row("label", "QLabel", {0, 20}, {kMax, 20}, "类型");
        row("eqEnableLab", "QLabel", {0, 20}, {kMax, 20}, "直通");
        row("eqCtrlWidget", "QWidget", {0, 0}, {kMax, kMax});
        row("eqWidget1", "EqCtrlWidget", {0, 0}, {32, kMax});
        // Only the first and last of the 31 band widgets are listed; beforeWindowSetUp checks the
        // order and parent of all 31.
        row("eqWidget31", "EqCtrlWidget", {0, 0}, {32, kMax});
    }

    // The text check runs only for widgets that are QLabel or QAbstractButton subclasses, so
    // combo, spin, slider and container rows carry text only as an unused empty placeholder.
    // QToolButton and QPushButton rows both go through the button branch. className compares the
    // most-derived meta-object name, so a row naming a custom class such as XoverLab fails if
    // setupUi creates a plain base widget instead.
    void widgets() {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        QFETCH(QString, text);
        QWidget host;
        form(host);
        TV_FIND(w, QWidget, &host, name);
        QCOMPARE(QString(w->metaObject()->className()), className);
        QCOMPARE(w->minimumSize(), minimum);
        QCOMPARE(w->maximumSize(), maximum);
        // A widget that is neither a label nor a button skips the text comparison entirely.
        if (auto* label = qobject_cast<QLabel*>(w))
            QCOMPARE(label->text(), text);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            QCOMPARE(button->text(), text);
    }

    // Six buttons must be checkable and six must not; the slot also requires every one of them to
    // start unchecked.
    void checkability_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("checkable");
        for (const char* name :
             {"jointTestBtn", "totalMuteBtn", "channelMuteBtn", "phaseBtn", "balanceBtn1", "balanceBtn2"})
            QTest::newRow(name) << QString(name) << true;
        for (const char* name :
             {"linkBtn", "outResetBtn", "balanceResetBtn", "DelayBtn", "matrixBtn", "minBtn"})
            QTest::newRow(name) << QString(name) << false;
    }

    // isChecked is asserted false for every row, including the non-checkable ones.
    void checkability() {
        QFETCH(QString, name);
        QFETCH(bool, checkable);
        QWidget host;
        form(host);
        TV_FIND(button, QAbstractButton, &host, name);
        QCOMPARE(button->isCheckable(), checkable);
        QVERIFY(!button->isChecked());
    }

    // shown is the text a spin displays straight after setupUi: its value formatted with the given
    // decimals followed by the suffix. For example, PhaseValue at 0 with 3 decimals shows 0.000°.
    // The phase range holds 64 positions, since 63 steps of 5.625 give exactly 354.375.
    void spinBoxes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("shown");
        // The total volume starts at 0 inside -60..6; channel gain starts at 0, which is its
        // maximum.
        QTest::newRow("totalVolumeDSB") << "totalVolumeDSB" << -60.0 << 6.0 << 0.1 << 1 << "dB"
                                        << "0.0dB";
        QTest::newRow("channelGainDSB") << "channelGainDSB" << -60.0 << 0.0 << 0.1 << 1 << "dB"
                                        << "0.0dB";
        QTest::newRow("PhaseValue") << "PhaseValue" << 0.0 << 354.375 << 5.625 << 3 << QString::fromUtf8("°")
                                    << QString::fromUtf8("0.000°");
        // The frequency spins are integer spins starting at their minimum of 20, shown as 20Hz.
        QTest::newRow("hFreqSpin") << "hFreqSpin" << 20.0 << 20000.0 << 1.0 << 0 << "Hz"
                                   << "20Hz";
        QTest::newRow("lFreqSpin") << "lFreqSpin" << 20.0 << 20000.0 << 1.0 << 0 << "Hz"
                                   << "20Hz";
    }

    // The common checks run through QAbstractSpinBox. The branch then reads range and step from
    // the concrete type, converting the integer spin's values to double so one set of columns
    // serves both types. decimals and the empty prefix are checked only for double spins.
    void spinBoxes() {
        QFETCH(QString, name);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, step);
        QFETCH(int, decimals);
        QFETCH(QString, suffix);
        QFETCH(QString, shown);
        QWidget host;
        form(host);
        TV_FIND(spin, QAbstractSpinBox, &host, name);
        QCOMPARE(spin->alignment(), Qt::AlignCenter);
        QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
        // With keyboard tracking off, valueChanged fires only when editing finishes;
        // spinBoxWaitsForEnter exercises this.
        QVERIFY(!spin->keyboardTracking());
        QVERIFY(spin->specialValueText().isEmpty());
        QCOMPARE(spin->text(), shown);
        if (auto* d = qobject_cast<QDoubleSpinBox*>(spin)) {
            QCOMPARE(d->minimum(), minimum);
            QCOMPARE(d->maximum(), maximum);
            QCOMPARE(d->singleStep(), step);
            QCOMPARE(d->decimals(), decimals);
            QCOMPARE(d->suffix(), suffix);
            QVERIFY(d->prefix().isEmpty());
        } else {
            auto* i = qobject_cast<QSpinBox*>(spin);
            QVERIFY(i);
            QCOMPARE(double(i->minimum()), minimum);
            QCOMPARE(double(i->maximum()), maximum);
            QCOMPARE(double(i->singleStep()), step);
            QCOMPARE(i->suffix(), suffix);
        }
    }

    // Typing changes nothing until editing ends.
    void spinBoxWaitsForEnter() {
        QWidget host;
        form(host);
        TV_FIND(spin, QDoubleSpinBox, &host, "channelGainDSB");
        // The host is shown so the spin can take focus and receive the typed keys.
        host.show();
        spin->setFocus();
        // QOverload selects the double signal, since Qt 5's QDoubleSpinBox also has a QString
        // valueChanged.
        QSignalSpy changed(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
        // Selecting all makes the typed text replace 0.0dB instead of being inserted into it. -12
        // lies inside -60..0, so Return accepts it and emits exactly one change.
        spin->selectAll();
        QTest::keyClicks(spin, "-12");
        QCOMPARE(changed.count(), 0);
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(spin->value(), -12.0);
    }

    // The integer ranges are ten times those of the matching spin boxes: -600..60 against -60..6
    // and -600..0 against -60..0.
    void sliders_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("single");
        QTest::addColumn<int>("page");
        QTest::newRow("totalVlumeHSlider") << "totalVlumeHSlider" << -600 << 60 << 10 << 30;
        QTest::newRow("channelVolumeHSlider") << "channelVolumeHSlider" << -600 << 0 << 1 << 10;
    }

    void sliders() {
        QFETCH(QString, name);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, single);
        QFETCH(int, page);
        QWidget host;
        form(host);
        TV_FIND(slider, QSlider, &host, name);
        QCOMPARE(slider->orientation(), Qt::Horizontal);
        QCOMPARE(slider->minimum(), minimum);
        QCOMPARE(slider->maximum(), maximum);
        QCOMPARE(slider->singleStep(), single);
        QCOMPARE(slider->pageStep(), page);
        // Both sliders start at their minimum, -600, whatever their step sizes.
        QCOMPARE(slider->value(), -600);
    }

    // matrixSourceCom lists the same six sources as audioSourceCom with OFF in front, so its
    // indices are shifted by one against the main source combo. The slope list runs in 6 dB steps
    // from 6 to 48 at indices 0 to 7, with OFF last at 8; index 3 is 24dB/Oct.
    void comboItems_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("items");
        const QStringList sources = {
            "AUX", "BT", QString::fromUtf8("高电平"), "OPT", QString::fromUtf8("同轴"), "USB"};
        QTest::newRow("audioSourceCom") << "audioSourceCom" << sources;
        QTest::newRow("matrixSourceCom") << "matrixSourceCom" << (QStringList{"OFF"} + sources);
        const QStringList families = {QString::fromUtf8("巴特沃斯"), QString::fromUtf8("贝塞尔"),
                                      QString::fromUtf8("宁克-锐")};
        QTest::newRow("hTypeCom") << "hTypeCom" << families;
        QTest::newRow("lTypeCom") << "lTypeCom" << families;
        const QStringList slopes = {"6dB/Oct",  "12dB/Oct", "18dB/Oct", "24dB/Oct", "30dB/Oct",
                                    "36dB/Oct", "42dB/Oct", "48dB/Oct", "OFF"};
        QTest::newRow("hOctCom") << "hOctCom" << slopes;
        QTest::newRow("lOctCom") << "lOctCom" << slopes;
    }

    // Compares the whole item list in order, so an added, removed or reordered item fails the row.
    void comboItems() {
        QFETCH(QString, name);
        QFETCH(QStringList, items);
        QWidget host;
        form(host);
        TV_FIND(combo, QComboBox, &host, name);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        QCOMPARE(shown, items);
    }

    // The three title tool buttons open their menus on press, show text only and draw no arrow.
    // The window buttons use 20 pixel icons in 25 pixel buttons; the mute button uses 18 pixel
    // icons.
    void titleButtons() {
        QWidget host;
        form(host);
        for (const char* name : {"sceneToolBtn", "optionToolBtn", "soundeffectBtn"}) {
            TV_FIND(tool, QToolButton, &host, name);
            QCOMPARE(tool->popupMode(), QToolButton::InstantPopup);
            QCOMPARE(tool->toolButtonStyle(), Qt::ToolButtonTextOnly);
            QCOMPARE(tool->arrowType(), Qt::NoArrow);
        }
        TV_FIND(matrix, QPushButton, &host, "matrixBtn");
        QCOMPARE(matrix->focusPolicy(), Qt::StrongFocus);
        for (const char* name : {"minBtn", "maxBtn", "closeBtn"}) {
            TV_FIND(button, QPushButton, &host, name);
            QCOMPARE(button->iconSize(), QSize(20, 20));
        }
        TV_FIND(mute, QPushButton, &host, "totalMuteBtn");
        QCOMPARE(mute->iconSize(), QSize(18, 18));
    }

    // Before the window completes it: no strips, every label visible, no band numbers.
    void beforeWindowSetUp() {
        QWidget host;
        form(host);
        // After setupUi the channel grid is empty, so any widget the form placed in it would show
        // up in this count.
        TV_FIND(grid, QGridLayout, &host, "channelGridLay");
        QCOMPARE(grid->count(), 0);
        QCOMPARE(grid->horizontalSpacing(), 5);
        QCOMPARE(grid->verticalSpacing(), 0);
        // The host is shown so isVisible reports the real state; before show, every child reports
        // not visible.
        host.show();
        for (int i = 1; i <= 16; ++i) {
            TV_FIND(label, QLabel, &host, QString("chLab%1").arg(i));
            QVERIFY(label->isVisible());
        }
        // eqLay holds the 31 band widgets in order, eqWidget1 to eqWidget31, each parented to
        // eqCtrlWidget. Every stretch is 1 except at indices 3 and 5, that is eqWidget4 and
        // eqWidget6, which have 0.
        TV_FIND(eqLay, QHBoxLayout, &host, "eqLay");
        QCOMPARE(eqLay->count(), 31);
        for (int i = 0; i < 31; ++i) {
            QCOMPARE(eqLay->itemAt(i)->widget()->objectName(), QString("eqWidget%1").arg(i + 1));
            QCOMPARE(eqLay->itemAt(i)->widget()->parentWidget()->objectName(), QString("eqCtrlWidget"));
            QCOMPARE(eqLay->stretch(i), (i == 3 || i == 5) ? 0 : 1);
        }
        TV_FIND(channelVLay, QVBoxLayout, &host, "channelVLay");
        QCOMPARE(channelVLay->count(), 31);
        // Stretches of 1 and 10 share any extra width between the two main columns in a 1:10
        // ratio.
        TV_FIND(mainHLay, QHBoxLayout, &host, "mainHLay");
        QCOMPARE(mainHLay->stretch(0), 1);
        QCOMPARE(mainHLay->stretch(1), 10);
    }

    // The product's sheet: words joined by line breaks, the palette colour at 20,
    // and Qt parses it whole (a parse failure would print a warning and fail).
    void styleSheet() {
        // The first 29 characters are exactly the QPalette rule. "QPalette{background:" is 20
        // characters long, so the seven-character colour starts at index 20 and ends at 27,
        // followed by ";}".
        const QString sheet = startup::loadStyleSheet();
        QCOMPARE(sheet.left(29), QString("QPalette{background:#292c33;}"));
        QVERIFY(sheet.startsWith("QPalette{background:#292c33;}*{outline:0px;color:#DCDCDC;}"));
        QCOMPARE(sheet.mid(20, 7), QString("#292c33"));
        // The selectors are matched as they appear in the sheet text, embedded line breaks
        // included, so reformatting the sheet changes what these strings must be.
        for (const char* selector : {"QMenu::indicator:exclusive:checked", "QWidget\n#titleWidget",
                                     "ChannelFrame[orient\n=\n\"vertical\"]", "MatrixChildCtrlWidget"})
            QVERIFY2(sheet.contains(selector), selector);
        QWidget host;
        form(host);
        // Applying the sheet to a shown host makes Qt parse all of it. The title widget's
        // background role then resolves to #3f484d rather than the palette's #292c33.
        host.setStyleSheet(sheet);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        TV_FIND(title, QWidget, &host, "titleWidget");
        QCOMPARE(title->palette().color(title->backgroundRole()), QColor("#3f484d"));
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioFormTest)
#include "ostrelaudio_form_test.moc"
