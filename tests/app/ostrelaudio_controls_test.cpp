// The main window's channel controls, the selection of a channel by strip,
// car picture and label, and the refresh of every control from the product
// API, on a window linked to the simulated processor (model index 4, QVB540).
#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

#include "app/ostrelaudio.h"
#include "dialogs/nodevinfodlg.h"
#include "dialogs/outlinkeddlg.h"
#include "dialogs/outresetdlg.h"
#include "dialogs/reseteqpassdlg.h"
#include "dialogs/restorebalance.h"
#include "node_writes.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "widgets/carhornwidget.h"
#include "widgets/channelframe.h"
#include "widgets/channelgraph.h"
#include "widgets/channellab.h"
#include "widgets/customeqplot.h"
#include "widgets/eqctrlwidget.h"
#include "widgets/hornlab.h"
#include "window_rig.h"

namespace {

using tvtest::u;

// A strip is marked when its captions carry the selected colours.
bool marked(ChannelFrame* strip) {
    // The marker colour is searched for in the strip's own style sheet. A null strip counts as
    // unmarked.
    return strip && strip->styleSheet().contains(QLatin1String("#ff6b6b"));
}

// Takes the first QLabel child found, which the tests treat as the strip's caption. A null strip
// gives null.
QLabel* caption(ChannelFrame* strip) {
    return strip ? strip->findChild<QLabel*>() : nullptr;
}

// Takes the first QToolButton child found, which the tests treat as the strip's role button.
QToolButton* roleButton(ChannelFrame* strip) {
    return strip ? strip->findChild<QToolButton*>() : nullptr;
}

// QIcon has no equality, so both icons are rendered at the same 18 by 18 size and their images are
// compared.
bool sameIcon(const QIcon& icon, const char* path) {
    const QSize size(18, 18);
    return icon.pixmap(size).toImage() == QIcon(QString::fromLatin1(path)).pixmap(size).toImage();
}

const char* const kMuteIcon = ":/OstrelAudio/resources/icon/mute.png";
const char* const kVoiceIcon = ":/OstrelAudio/resources/icon/voice.png";
const char* const kBypassStyle = "QPushButton:checked { background-color: red; }";

// One expected node write: the texts of argument type `argtype` (-1 all of
// them) that a node of the processor's CPU_0 sends for its record as `edit`
// leaves it, worked out by a graph of the model's own.
using ExpectedWrite = std::function<QStringList(tvtest::NodeWrites&)>;

// Puts "CPU_0:" before the node name. The lambda copies edit, so the expectation is only worked
// out later, once controls() has a NodeWrites to ask.
template <class Record>
ExpectedWrite nodeWrite(const std::string& node, std::function<void(Record&)> edit, int argtype = -1) {
    return [=](tvtest::NodeWrites& nodes) { return nodes.expected<Record>("CPU_0:" + node, argtype, edit); };
}

// Out1_Gain is the gain node of channel 0. Fields the lambda does not set keep the model's
// defaults.
ExpectedWrite gainWrite(int phase, float gain, int mute) {
    return nodeWrite<tGainParam>("Out1_Gain", [=](tGainParam& g) {
        g.phase = phase;
        g.gain_dB = gain;
        g.mute = mute;
    });
}

ExpectedWrite xoverWrite(const char* node, int enable, int func, float freq, int slope) {
    return nodeWrite<tXoverParam>(node, [=](tXoverParam& x) {
        x.enable = enable;
        x.func = func;
        x.freq_Hz = freq;
        x.slope = slope;
    });
}

// Only the texts of argument type 0 are expected, so the other texts of the PEQ node take no part
// in the comparison.
ExpectedWrite peqEnableWrite(int enable) {
    return nodeWrite<tPeqParam>(
        "Out1_PEQ", [=](tPeqParam& p) { p.enable = enable; }, 0);
}

using Window = OstrelAudio;
using Rig = tvtest::WindowRig;

// One row of the controls table: the processor before the link, the window
// after it (set with signals blocked, nothing sent), the user's action by
// events, what the processor then received, and the controls afterwards.
struct ControlCase {
    // Edits the simulated processor before the window links; empty for most rows.
    std::function<void(sim::CarAudioState&)> device;
    // Runs after the link, with signals blocked where it sets controls, so nothing is sent while a
    // row is prepared.
    std::function<void(Window&, Rig&)> prepare;
    // The user's action as mouse and key events; it may drive modal dialogs.
    std::function<void(Window&)> act;
    // Set commands the processor must receive, exactly and in order.
    std::vector<std::string> sets;
    // Node writes expected after the set commands, in order; each is worked out from a fresh model
    // graph.
    std::vector<ExpectedWrite> nodes;
    // Checks the window and the API copy after the action.
    std::function<void(Window&, Rig&)> check;
};

using tvtest::typeInto;

template <class W>
void setBlocked(W* widget, std::function<void(W*)> change) {
    // The blocker lifts when the helper returns, so only the change itself goes unsignalled.
    const QSignalBlocker block(widget);
    change(widget);
}

void setIndexBlocked(QComboBox* combo, int index) {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
}

void setValueBlocked(QSpinBox* spin, int value) {
    const QSignalBlocker block(spin);
    spin->setValue(value);
}

// Looks the button up by object name; null when the dialog has none of that name.
QPushButton* buttonOf(QWidget* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(QLatin1String(name));
}

// Clicks a button of the next modal of class T, by mouse.
template <class T>
tvtest::ModalDriver clickInNext(const char* button) {
    // A missing button records a failure and closes the dialog, so the modal loop ends instead of
    // waiting forever.
    return tvtest::nextModalOf<T>([button](T* dlg) {
        QPushButton* b = buttonOf(dlg, button);
        if (!b) {
            QTest::qFail(qPrintable(QString("no button %1").arg(button)), __FILE__, __LINE__);
            dlg->close();
            return;
        }
        QTest::mouseClick(b, Qt::LeftButton);
    });
}

// The QVERIFY returns only from this helper, so controls() checks currentTestFailed after act.
void clickAndAnswer(QAbstractButton* control, tvtest::ModalDriver driver) {
    QTest::mouseClick(control, Qt::LeftButton);
    QVERIFY(driver.wait());
}

// Walks the ten strips and returns false at the first role button whose enabled state differs.
bool roleButtonsEnabled(Window& w, bool enabled) {
    for (int ch = 0; ch < 10; ++ch)
        if (roleButton(w.findChannelFrame(ch))->isEnabled() != enabled)
            return false;
    return true;
}

// Every output without a mirrored role: no pair for the joint.
void noMirroredRoles(sim::CarAudioState& s) {
    // Clears every role, then gives output 4 position 5 alone, so one output has a role but none
    // has a mirrored one.
    for (sim::CarOutput& o : s.outputs) {
        o.speakerPosition = 0;
        o.speakerBand = 0;
    }
    s.outputs[4].speakerPosition = 5;
}

}  // namespace

// Registration lets ControlCase serve as a QTest data column.
Q_DECLARE_METATYPE(ControlCase)

class OstrelAudioControlsTest : public tvtest::GuiTest {
    Q_OBJECT

    bool link(OstrelAudio& w) { return tvtest::linkMainWindow(w); }

    // A press on a strip's caption, as the user makes it.
    static void pressStrip(OstrelAudio& w, int channel) {
        // A QVERIFY here returns only from this helper; the press is skipped when the strip has no
        // caption.
        QLabel* label = caption(w.findChannelFrame(channel));
        QVERIFY(label);
        QTest::mouseClick(label, Qt::LeftButton);
    }

private slots:
    // What the processor holds reaches every control through the link's read-back.
    void refreshAfterLink() {
        tvtest::WindowRig rig;
        // The state is changed before the window exists, so every value below can only come from
        // the link's read-back.
        rig.car().edit([](sim::CarAudioState& s) {
            s.outputs[0].gainDb = -12.7f;
            s.outputs[0].phaseInvert = 1;
            s.outputs[0].mute = 1;
            s.mainVolDb = -12.7f;
            s.mainMute = 1;
            s.musicEffect = 3;
            s.inSrc = 2;
            s.mixSrc = 1;
            s.outJoint = 1;
            s.outputs[8].phaseDegrees = 56.25f;
        });
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        OstrelAudioForm* ui = w.form();
        // The link makes channel 0 current.
        QCOMPARE(g_currentChannel, 0);
        QCOMPARE(ui->channelGainDSB->value(), -12.7);
        QCOMPARE(ui->channelGainDSB->text(), u("-12.7dB"));
        // The float -12.7 times ten is -126.99998 in double: the nearest tenth.
        QCOMPARE(ui->channelVolumeHSlider->value(), -127);
        QVERIFY(ui->phaseBtn->isChecked());
        QCOMPARE(ui->phaseBtn->text(), u("反相"));
        QVERIFY(ui->channelMuteBtn->isChecked());
        QVERIFY(sameIcon(ui->channelMuteBtn->icon(), kMuteIcon));
        QCOMPARE(ui->totalVolumeDSB->value(), -12.7);
        QCOMPARE(ui->totalVlumeHSlider->value(), -127);
        QVERIFY(ui->totalMuteBtn->isChecked());
        QVERIFY(sameIcon(ui->totalMuteBtn->icon(), kMuteIcon));
        QCOMPARE(w.effectGroup()->checkedAction(), w.effectGroup()->actions().at(3));
        // Combo index 1 stands for source code 2; the USB row below likewise shows index 2 with
        // code 3.
        QCOMPARE(ui->audioSourceCom->currentIndex(), 1);
        QCOMPARE(g_inputSource, 2);
        QCOMPARE(ui->matrixSourceCom->currentIndex(), 1);
        // Joint on: channel 0 (front left) with its partner channel 1 (front right).
        QVERIFY(ui->jointTestBtn->isChecked());
        QVERIFY(marked(w.findChannelFrame(0)));
        QVERIFY(marked(w.findChannelFrame(1)));
        QVERIFY(!marked(w.findChannelFrame(2)));
        // With the joint on, channel 1 is channel 0's partner.
        QCOMPARE(ui->channelWidget->jointChannel, 1);
        for (int ch = 0; ch < 10; ++ch)
            QVERIFY2(!roleButton(w.findChannelFrame(ch))->isEnabled(), qPrintable(QString::number(ch)));
        // Positions 1 and 2 of kind 0 are the speakers of the joint pair, so both are highlighted.
        QVERIFY(ui->channelWidget->labelFor(1, 0)->highlighted);
        QVERIFY(ui->channelWidget->labelFor(2, 0)->highlighted);
        // A subwoofer's phase angle shows once its strip is pressed.
        pressStrip(w, 8);
        QVERIFY(ui->PhaseValue->isEnabled());
        QCOMPARE(ui->PhaseValue->value(), 56.25);
        QCOMPARE(double(w.lastPhaseAngleValue()), 56.25);
        // The refresh sends nothing of what it shows.
        QCOMPARE(rig.countSets("prefix=2;mainVol=-12.7&1"), 0);
        QCOMPARE(rig.countSets("prefix=2;musicEffect=3"), 0);
    }

    // The crossover panels and the EQ-type button follow what the plot
    // reports when it shows the channel.
    void refreshAfterLinkThroughThePlot() {
        tvtest::WindowRig rig;
        rig.car().edit([](sim::CarAudioState& s) {
            // The fields are enable, family, frequency and slope, in the order the checks below
            // read them. The low-pass is disabled, so its slope combo shows OFF while
            // lpfSlopeValue keeps code 5.
            s.outputs[0].hpf = {1, 1, 63.0f, 3};
            s.outputs[0].lpf = {0, 2, 4000.0f, 5};
            s.outputs[0].eqType = 1;
        });
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        OstrelAudioForm* ui = w.form();
        QCOMPARE(ui->hFreqSpin->value(), 63);
        QCOMPARE(ui->hTypeCom->currentIndex(), 1);
        QCOMPARE(ui->hOctCom->currentIndex(), 3);
        QCOMPARE(ui->lFreqSpin->value(), 4000);
        QCOMPARE(ui->lTypeCom->currentIndex(), 2);
        QCOMPARE(ui->lOctCom->currentText(), QString("OFF"));
        QCOMPARE(w.hpfSlopeValue(), 3);
        QCOMPARE(w.lpfSlopeValue(), 5);
        QVERIFY(!ui->balanceBtn1->isChecked());
        QCOMPARE(ui->balanceBtn1->text(), u("图示均衡"));
        // EQ type 1 is graphic, and it disables the frequency spin of each band column.
        QVERIFY(!w.findEqCtrlWidget(0)->findChild<QSpinBox*>("freqSpin")->isEnabled());
    }

    // A source report of USB without a stick: the notice, and the previous
    // source applied again.
    void refreshUsbSourceWithoutStick() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        // Index 2 is the source shown by default, which is code 3.
        QCOMPARE(w.form()->audioSourceCom->currentIndex(), 2);
        rig.car().clearLog();
        tvtest::NoticeWatcher notice([](NoDevInfoDlg* box) { box->close(); });
        // The report is pushed from the processor side. The NoticeWatcher closes the notice so the
        // test can go on.
        QCOMPARE(rig.car().reportItems("insrc=6"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(notice.done, 20000);
        QCOMPARE(notice.text, u("未检测到USB"));
        // The window answers by setting the previous source, code 3, again. The combo and
        // g_inputSource keep that source.
        QTRY_COMPARE_WITH_TIMEOUT(rig.countSets("prefix=2;inSrc=3"), 1, 20000);
        QCOMPARE(w.form()->audioSourceCom->currentIndex(), 2);
        QCOMPARE(g_inputSource, 3);
    }

    // The refresh reads the API's copy: gains it holds, the joint off again,
    // the music effect, channel 0 made current.
    void refreshAllFromTheCopy_data() {
        // The slider shows the gain times ten, rounded: -12.7 gives -127. The spin text has one
        // decimal and a "dB" suffix, and -60 is the lowest gain in these rows.
        QTest::addColumn<float>("gain");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("text");
        QTest::newRow("-12.7") << -12.7f << -127 << "-12.7dB";
        QTest::newRow("-30.5") << -30.5f << -305 << "-30.5dB";
        QTest::newRow("-45.6") << -45.6f << -456 << "-45.6dB";
        QTest::newRow("-59.8") << -59.8f << -598 << "-59.8dB";
        QTest::newRow("-25.1") << -25.1f << -251 << "-25.1dB";
        QTest::newRow("0") << 0.0f << 0 << "0.0dB";
        QTest::newRow("at the floor -60") << -60.0f << -600 << "-60.0dB";
    }

    void refreshAllFromTheCopy() {
        QFETCH(float, gain);
        QFETCH(int, slider);
        QFETCH(QString, text);
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        OstrelAudioForm* ui = w.form();
        pressStrip(w, 3);
        QCOMPARE(g_currentChannel, 3);
        // The gain is set straight in the API copy with phase 0 and mute 0, past the window, so
        // only the refresh can bring it to the controls.
        QCOMPARE(tdsp_audio_output_gain_set(0, 0, gain, 0), 0);
        // Clearing here leaves only the refresh's own commands for the check below.
        rig.car().clearLog();
        w.refreshAllFromDevice();
        // The refresh makes channel 0 current again, even though strip 3 was pressed.
        QCOMPARE(g_currentChannel, 0);
        QVERIFY(marked(w.findChannelFrame(0)));
        QVERIFY(!marked(w.findChannelFrame(3)));
        QCOMPARE(ui->channelGainDSB->text(), text);
        QCOMPARE(ui->channelVolumeHSlider->value(), slider);
        QVERIFY(!ui->phaseBtn->isChecked());
        QCOMPARE(ui->phaseBtn->text(), u("正相"));
        QVERIFY(!ui->channelMuteBtn->isChecked());
        QVERIFY(sameIcon(ui->channelMuteBtn->icon(), kVoiceIcon));
        QVERIFY(!ui->jointTestBtn->isChecked());
        QCOMPARE(ui->channelWidget->jointChannel, -1);
        for (int ch = 0; ch < 10; ++ch)
            QVERIFY(roleButton(w.findChannelFrame(ch))->isEnabled());
        QVERIFY(ui->eqPlot->currentChannelGraph());
        QCOMPARE(ui->eqPlot->currentChannelGraph(), ui->eqPlot->findChannelGraph(0));
        // Only the input source goes back to the processor.
        for (const std::string& set : rig.car().sets())
            QVERIFY2(set.find("inSrc") != std::string::npos, set.c_str());
    }

    // A refused gain read leaves the controls as they were; a channel
    // outside the outputs has none.
    void refreshGainOfAChannelWithoutOne() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        OstrelAudioForm* ui = w.form();
        {
            // Blocked so nothing is sent and -7 stays the shown value for the comparison.
            const QSignalBlocker block(ui->channelGainDSB);
            ui->channelGainDSB->setValue(-7.0);
        }
        // Channels 10 and -1 lie outside the ten outputs, so neither refresh may touch the spin.
        w.refreshGain(10);
        w.refreshGain(-1);
        QCOMPARE(ui->channelGainDSB->value(), -7.0);
    }

    void lookups() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        for (int ch = 0; ch < 10; ++ch)
            QCOMPARE(w.form()->channelGridLay->indexOf(w.findChannelFrame(ch)), ch);
        // Ten strips, sixteen channel labels and thirty-one band columns; one past each end gives
        // null.
        QVERIFY(!w.findChannelFrame(10));
        QCOMPARE(w.findChannelLab(0), w.form()->chLab1);
        QCOMPARE(w.findChannelLab(15), w.form()->chLab16);
        QVERIFY(!w.findChannelLab(16));
        QCOMPARE(w.findEqCtrlWidget(0), w.form()->eqWidget1);
        QCOMPARE(w.findEqCtrlWidget(30), w.form()->eqWidget31);
        QVERIFY(!w.findEqCtrlWidget(31));
        QVERIFY(!w.findSelectedEqCtrlWidget());
        w.form()->eqWidget5->setSelected(true);
        w.form()->eqWidget9->setSelected(true);
        // With columns 5 and 9 both selected, the lower band is the one returned.
        QCOMPARE(w.findSelectedEqCtrlWidget(), w.form()->eqWidget5);
        // Column 9 is unselected again; column 5 is cleared by the refresh below, as its check
        // shows.
        w.form()->eqWidget9->setSelected(false);
        // Partners by the default roles: front left/right full, rear subwoofers;
        // the centre and the unused channels have none.
        const int partners[10] = {1, 0, 3, 2, -1, -1, -1, -1, 9, 8};
        // Strips without a partner expect findChannelFrame(-1), which is null.
        for (int ch = 0; ch < 10; ++ch)
            QCOMPARE(w.findChannelFrame(partners[ch]), w.findJointPartnerFrame(ch));
        // Refreshing a channel leaves no band column selected.
        w.refreshChannel(2);
        QVERIFY(!w.findSelectedEqCtrlWidget());
        QCOMPARE(g_currentChannel, 2);
        // The current channel's label is styled apart from the others, so label 3 no longer
        // matches label 1.
        QVERIFY(w.form()->chLab3->styleSheet() != w.form()->chLab1->styleSheet());
    }

    void eqWidgetsType() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        // Type 1 is set first and then type 0, so the freq spins are seen being both disabled and
        // enabled. No link is needed for this.
        for (int type : {1, 0}) {
            w.setEqWidgetsType(type);
            for (int band = 0; band < 31; ++band) {
                EqCtrlWidget* column = w.findEqCtrlWidget(band);
                auto* freq = column->findChild<QSpinBox*>("freqSpin");
                QVERIFY(freq);
                QCOMPARE(freq->isEnabled(), type == 0);
            }
        }
    }

    // The controls of the current channel: each user action against exactly
    // what the processor received and what the window shows afterwards.
    void controls_data() {
        QTest::addColumn<ControlCase>("row");
        auto ui = [](Window& w) { return w.form(); };
        // Gives output 0 speaker position 1 with band 1, for the phase-angle rows.
        auto tweeterOnZero = [](sim::CarAudioState& s) {
            s.outputs[0].speakerPosition = 1;
            s.outputs[0].speakerBand = 1;
        };

        // Typing the gain sends one gain write, with phase and mute left at 0. The API copy then
        // holds -30.5, which the check reads back.
        QTest::newRow("gain typed -30.5")
            << ControlCase{{},
                           {},
                           [=](Window& w) { typeInto(ui(w)->channelGainDSB, "-30.5"); },
                           {},
                           {gainWrite(0, -30.5f, 0)},
                           [=](Window& w, Rig&) {
                               QCOMPARE(ui(w)->channelVolumeHSlider->value(), -305);
                               // The 9s are sentinels, so the get call must overwrite them.
                               int phase = 9, mute = 9;
                               float gain = 0;
                               QCOMPARE(tdsp_audio_output_gain_get(0, &phase, &gain, &mute), 0);
                               QCOMPARE(gain, -30.5f);
                           }};
        // The spin first stands at -5 so that typing -0 changes the value. The write carries -0.0
        // while the spin shows 0.0dB.
        QTest::newRow("gain typed -0: one write, the spin at 0") << ControlCase{
            {},
            [=](Window& w, Rig&) {
                setBlocked<QDoubleSpinBox>(ui(w)->channelGainDSB, [](auto* s) { s->setValue(-5); });
            },
            [=](Window& w) { typeInto(ui(w)->channelGainDSB, "-0"); },
            {},
            {gainWrite(0, -0.0f, 0)},
            [=](Window& w, Rig&) {
                QCOMPARE(ui(w)->channelGainDSB->text(), u("0.0dB"));
                QCOMPARE(ui(w)->channelVolumeHSlider->value(), 0);
            }};
        // One slider step is 0.1 dB: the Left key moves -304 to -305, which is -30.5 dB.
        QTest::newRow("slider key left to -305") << ControlCase{
            {},
            [=](Window& w, Rig&) {
                setBlocked<QSlider>(ui(w)->channelVolumeHSlider, [](auto* s) { s->setValue(-304); });
            },
            [=](Window& w) { QTest::keyClick(ui(w)->channelVolumeHSlider, Qt::Key_Left); },
            {},
            {gainWrite(0, -30.5f, 0)},
            [=](Window& w, Rig&) {
                QCOMPARE(ui(w)->channelGainDSB->value(), -30.5);
                QCOMPARE(ui(w)->channelGainDSB->text(), u("-30.5dB"));
            }};
        // The click lands at the left end, away from the handle. It moves the slider one step from
        // -120 to -121, which is -12.1 dB.
        QTest::newRow("slider clicked left of its handle") << ControlCase{
            {},
            [=](Window& w, Rig&) {
                setBlocked<QSlider>(ui(w)->channelVolumeHSlider, [](auto* s) { s->setValue(-120); });
            },
            [=](Window& w) {
                QSlider* slider = ui(w)->channelVolumeHSlider;
                QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
            },
            {},
            {gainWrite(0, -12.1f, 0)},
            [=](Window& w, Rig&) { QCOMPARE(ui(w)->channelGainDSB->value(), -12.1); }};
        // The mute write carries the gain the spin shows, -6, alongside mute 1.
        QTest::newRow("mute") << ControlCase{
            {},
            [=](Window& w, Rig&) {
                setBlocked<QDoubleSpinBox>(ui(w)->channelGainDSB, [](auto* s) { s->setValue(-6); });
            },
            [=](Window& w) { QTest::mouseClick(ui(w)->channelMuteBtn, Qt::LeftButton); },
            {},
            {gainWrite(0, -6.0f, 1)},
            [=](Window& w, Rig&) {
                QVERIFY(ui(w)->channelMuteBtn->isChecked());
                QVERIFY(sameIcon(ui(w)->channelMuteBtn->icon(), kMuteIcon));
            }};
        // The device starts muted, so one click unmutes and the write carries mute 0.
        QTest::newRow("unmute") << ControlCase{
            [](sim::CarAudioState& s) { s.outputs[0].mute = 1; },
            {},
            [=](Window& w) { QTest::mouseClick(ui(w)->channelMuteBtn, Qt::LeftButton); },
            {},
            {gainWrite(0, 0.0f, 0)},
            [=](Window& w, Rig&) { QVERIFY(sameIcon(ui(w)->channelMuteBtn->icon(), kVoiceIcon)); }};
        // Mute is still 1 from the device, and the phase write carries it unchanged alongside
        // phase 1.
        QTest::newRow("phase inverted")
            << ControlCase{[](sim::CarAudioState& s) { s.outputs[0].mute = 1; },
                           {},
                           [=](Window& w) { QTest::mouseClick(ui(w)->phaseBtn, Qt::LeftButton); },
                           {},
                           {gainWrite(1, 0.0f, 1)},
                           [=](Window& w, Rig&) { QCOMPARE(ui(w)->phaseBtn->text(), u("反相")); }};
        QTest::newRow("phase normal again")
            << ControlCase{[](sim::CarAudioState& s) { s.outputs[0].phaseInvert = 1; },
                           {},
                           [=](Window& w) { QTest::mouseClick(ui(w)->phaseBtn, Qt::LeftButton); },
                           {},
                           {gainWrite(0, 0.0f, 0)},
                           [=](Window& w, Rig&) { QCOMPARE(ui(w)->phaseBtn->text(), u("正相")); }};

        // Phase angles snap to the nearer 5.625-degree step.
        struct Angle {
            const char* name;
            const char* typed;
            const char* sent;
            double shown;
        };
        // Worked steps of 5.625 degrees: 8.438 is about 1.5001 steps and rounds to 2, giving
        // 11.25. 2.8 is about 0.498 steps, giving 0. 354.375 is exactly 63 steps. 100 is about
        // 17.78 steps, giving 18, which is 101.25. The angle is sent with three decimals.
        const Angle angles[] = {{"angle 8.438 up to 11.25", "8.438", "prefix=0;outphase=0&11.250", 11.25},
                                {"angle 2.8 down to 0", "2.8", "prefix=0;outphase=0&0.000", 0.0},
                                {"angle 354.375 stays", "354.375", "prefix=0;outphase=0&354.375", 354.375},
                                {"angle 100 to 101.25", "100", "prefix=0;outphase=0&101.250", 101.25}};
        for (const Angle& a : angles) {
            const QString typed = QString::fromLatin1(a.typed);
            const double shown = a.shown;
            // Angle rows expect only the outphase set command and no node write. The check also
            // reads the angle back from the API copy.
            QTest::newRow(a.name) << ControlCase{tweeterOnZero,
                                                 {},
                                                 [=](Window& w) { typeInto(ui(w)->PhaseValue, typed); },
                                                 {a.sent},
                                                 {},
                                                 [=](Window& w, Rig&) {
                                                     QCOMPARE(ui(w)->PhaseValue->value(), shown);
                                                     QCOMPARE(double(w.lastPhaseAngleValue()), shown);
                                                     float held = -1;
                                                     QCOMPARE(tdsp_audio_output_phase_get(0, &held), 0);
                                                     QCOMPARE(double(held), shown);
                                                 }};
        }
        // No typed value lies half-way between two steps; the stepping of
        // the window can bring one.
        QTest::newRow("angle half-way goes up")
            << ControlCase{tweeterOnZero,
                           {},
                           [=](Window& w) { emit ui(w)->PhaseValue->valueChanged(2.8125); },
                           {"prefix=0;outphase=0&5.625"},
                           {},
                           [=](Window& w, Rig&) { QCOMPARE(ui(w)->PhaseValue->value(), 5.625); }};
        // The device holds 45 and refuses outphase. The command is still logged, but the window
        // and its remembered angle go back to 45.
        QTest::newRow("angle refused: the held angle again")
            << ControlCase{[=](sim::CarAudioState& s) {
                               tweeterOnZero(s);
                               s.outputs[0].phaseDegrees = 45.0f;
                           },
                           [](Window&, Rig& rig) { rig.car().refuse("outphase", -1); },
                           [=](Window& w) { typeInto(ui(w)->PhaseValue, "90"); },
                           {"prefix=0;outphase=0&90.000"},
                           {},
                           [=](Window& w, Rig&) {
                               QCOMPARE(ui(w)->PhaseValue->value(), 45.0);
                               QCOMPARE(double(w.lastPhaseAngleValue()), 45.0);
                           }};

        // Crossovers: the panels prepared as the plot shows a channel.
        auto panels = [=](Window& w, int hFreq, int hSlope, int lFreq, int lSlope) {
            // Sets the crossover panels without sending anything: both families at index 0, the
            // given frequencies and the given slope indices.
            setValueBlocked(ui(w)->hFreqSpin, hFreq);
            setValueBlocked(ui(w)->lFreqSpin, lFreq);
            setIndexBlocked(ui(w)->hTypeCom, 0);
            setIndexBlocked(ui(w)->lTypeCom, 0);
            setIndexBlocked(ui(w)->hOctCom, hSlope);
            setIndexBlocked(ui(w)->lOctCom, lSlope);
        };
        // The typed 1200 is capped at the low-pass frequency of 1000. The write goes out with the
        // capped value, family 0 and slope 3.
        QTest::newRow("high-pass 1200 under a low-pass at 1000")
            << ControlCase{{},
                           [=](Window& w, Rig&) { panels(w, 80, 3, 1000, 3); },
                           [=](Window& w) { typeInto(ui(w)->hFreqSpin, "1200"); },
                           {},
                           {xoverWrite("Out1_HPF", 1, 0, 1000, 3)},
                           [=](Window& w, Rig&) { QCOMPARE(ui(w)->hFreqSpin->value(), 1000); }};
        // Slope index 8 is the low-pass OFF entry. The cap at 1000 still applies.
        QTest::newRow("high-pass 1200 under a low-pass at 1000 that is OFF")
            << ControlCase{{},
                           [=](Window& w, Rig&) { panels(w, 80, 3, 1000, 8); },
                           [=](Window& w) { typeInto(ui(w)->hFreqSpin, "1200"); },
                           {},
                           {xoverWrite("Out1_HPF", 1, 0, 1000, 3)},
                           [=](Window& w, Rig&) { QCOMPARE(ui(w)->hFreqSpin->value(), 1000); }};
        // Below the low-pass, the typed value is sent unchanged with the high-pass slope 1.
        QTest::newRow("high-pass 500 below the low-pass")
            << ControlCase{{},
                           [=](Window& w, Rig&) { panels(w, 80, 1, 1000, 3); },
                           [=](Window& w) { typeInto(ui(w)->hFreqSpin, "500"); },
                           {},
                           {xoverWrite("Out1_HPF", 1, 0, 500, 1)},
                           [=](Window& w, Rig&) { QCOMPARE(ui(w)->hFreqSpin->value(), 500); }};
        // A low-pass below the high-pass is raised to it, 500 Hz, and keeps its slope 2.
        QTest::newRow("low-pass 300 raised to the high-pass at 500")
            << ControlCase{{},
                           [=](Window& w, Rig&) { panels(w, 500, 3, 8000, 2); },
                           [=](Window& w) { typeInto(ui(w)->lFreqSpin, "300"); },
                           {},
                           {xoverWrite("Out1_LPF", 1, 0, 500, 2)},
                           [=](Window& w, Rig&) { QCOMPARE(ui(w)->lFreqSpin->value(), 500); }};
        // Key Down moves the family from index 0 to 1, which sends one write with family 1 at the
        // prepared 120 Hz and slope 3.
        QTest::newRow("high-pass family Bessel")
            << ControlCase{{},
                           [=](Window& w, Rig&) { panels(w, 120, 3, 8000, 3); },
                           [=](Window& w) { QTest::keyClick(ui(w)->hTypeCom, Qt::Key_Down); },
                           {},
                           {xoverWrite("Out1_HPF", 1, 1, 120, 3)},
                           {}};
        // Down moves the slope from index 1 to 2 and sends it enabled. End picks OFF, which sends
        // the filter disabled with slope 2 kept. The family change while OFF sends family 2, still
        // disabled.
        QTest::newRow("low-pass 18 dB, OFF, then family Linkwitz-Riley")
            << ControlCase{{},
                           [=](Window& w, Rig&) {
                               panels(w, 120, 3, 8000, 1);
                               setIndexBlocked(ui(w)->lTypeCom, 1);
                           },
                           [=](Window& w) {
                               QTest::keyClick(ui(w)->lOctCom, Qt::Key_Down);
                               QTest::keyClick(ui(w)->lOctCom, Qt::Key_End);
                               QTest::keyClick(ui(w)->lTypeCom, Qt::Key_Down);
                           },
                           {},
                           {xoverWrite("Out1_LPF", 1, 1, 8000, 2), xoverWrite("Out1_LPF", 0, 1, 8000, 2),
                            xoverWrite("Out1_LPF", 0, 2, 8000, 2)},
                           [=](Window& w, Rig&) { QCOMPARE(w.lpfSlopeValue(), 2); }};
        // OFF keeps the 24 dB slope (code 3) and sends it disabled; 36 dB then
        // turns the filter on with code 5.
        QTest::newRow("high-pass slope 24, OFF, then 36")
            << ControlCase{{},
                           [=](Window& w, Rig&) { panels(w, 80, 2, 8000, 3); },
                           [=](Window& w) {
                               QComboBox* slope = ui(w)->hOctCom;
                               QTest::keyClick(slope, Qt::Key_Down);
                               QCOMPARE(w.hpfSlopeValue(), 3);
                               QTest::keyClick(slope, Qt::Key_End);
                               QCOMPARE(slope->currentText(), QString("OFF"));
                               QCOMPARE(w.hpfSlopeValue(), 3);
                               // Moves from OFF to index 6 without a write, so the Up key that
                               // follows lands on index 5.
                               setIndexBlocked(slope, 6);
                               QTest::keyClick(slope, Qt::Key_Up);
                           },
                           {},
                           {xoverWrite("Out1_HPF", 1, 0, 80, 3), xoverWrite("Out1_HPF", 0, 0, 80, 3),
                            xoverWrite("Out1_HPF", 1, 0, 80, 5)},
                           [=](Window& w, Rig&) {
                               QCOMPARE(w.hpfSlopeValue(), 5);
                               QCOMPARE(ui(w)->hOctCom->currentIndex(), 5);
                           }};
        // Down takes index 5 to 6. End picks OFF, which keeps code 6. Up from OFF lands on index
        // 7, the entry just above it, and turns the filter on with code 7.
        QTest::newRow("low-pass slope OFF then 48")
            << ControlCase{{},
                           [=](Window& w, Rig&) { panels(w, 80, 3, 8000, 5); },
                           [=](Window& w) {
                               QComboBox* slope = ui(w)->lOctCom;
                               QTest::keyClick(slope, Qt::Key_Down);
                               QTest::keyClick(slope, Qt::Key_End);
                               QTest::keyClick(slope, Qt::Key_Up);
                           },
                           {},
                           {xoverWrite("Out1_LPF", 1, 0, 8000, 6), xoverWrite("Out1_LPF", 0, 0, 8000, 6),
                            xoverWrite("Out1_LPF", 1, 0, 8000, 7)},
                           [=](Window& w, Rig&) { QCOMPARE(w.lpfSlopeValue(), 7); }};

        // Equaliser type, reset, bypass and restore.
        QTest::newRow("EQ type graphic") << ControlCase{
            {},
            [=](Window& w, Rig&) {
                // A checked button means parametric. Unchecking it by click asks for graphic, sent
                // as the set command for channel 0 with type 1.
                setBlocked<QPushButton>(ui(w)->balanceBtn1, [](auto* b) { b->setChecked(true); });
            },
            [=](Window& w) { QTest::mouseClick(ui(w)->balanceBtn1, Qt::LeftButton); },
            {"prefix=2;outEqType=0&1"},
            {},
            [=](Window& w, Rig&) {
                QVERIFY(!ui(w)->balanceBtn1->isChecked());
                QCOMPARE(ui(w)->balanceBtn1->text(), u("图示均衡"));
                QVERIFY(!w.findEqCtrlWidget(4)->findChild<QSpinBox*>("freqSpin")->isEnabled());
                int type = -1;
                QCOMPARE(tdsp_audio_output_eq_get_type(0, &type), 0);
                QCOMPARE(type, 1);
            }};
        // The device starts graphic, so the click checks the button and sends type 0. The band
        // frequency spins become editable.
        QTest::newRow("EQ type parametric")
            << ControlCase{[](sim::CarAudioState& s) { s.outputs[0].eqType = 1; },
                           {},
                           [=](Window& w) { QTest::mouseClick(ui(w)->balanceBtn1, Qt::LeftButton); },
                           {"prefix=2;outEqType=0&0"},
                           {},
                           [=](Window& w, Rig&) {
                               QVERIFY(ui(w)->balanceBtn1->isChecked());
                               QCOMPARE(ui(w)->balanceBtn1->text(), u("参量均衡"));
                               QVERIFY(w.findEqCtrlWidget(4)->findChild<QSpinBox*>("freqSpin")->isEnabled());
                           }};
        // The refused command is still logged. The button goes back to checked, and the API copy
        // keeps type 0.
        QTest::newRow("EQ type graphic refused") << ControlCase{
            {},
            [=](Window& w, Rig& rig) {
                setBlocked<QPushButton>(ui(w)->balanceBtn1, [](auto* b) { b->setChecked(true); });
                rig.car().refuse("outEqType", -1);
            },
            [=](Window& w) { QTest::mouseClick(ui(w)->balanceBtn1, Qt::LeftButton); },
            {"prefix=2;outEqType=0&1"},
            {},
            [=](Window& w, Rig&) {
                QVERIFY(ui(w)->balanceBtn1->isChecked());
                QCOMPARE(ui(w)->balanceBtn1->text(), u("参量均衡"));
                int type = -1;
                QCOMPARE(tdsp_audio_output_eq_get_type(0, &type), 0);
                QCOMPARE(type, 0);
            }};
        // Confirming the dialog sends one reset for channel 0, which the processor records.
        QTest::newRow("EQ reset confirmed") << ControlCase{
            {},
            {},
            [=](Window& w) {
                clickAndAnswer(ui(w)->balanceResetBtn, clickInNext<ResetEqPassDlg>("sureBtn"));
            },
            {"prefix=2;outEqReset=0"},
            {},
            [](Window&, Rig& rig) { QCOMPARE(rig.car().state().eqResets, std::vector<int>{0}); }};
        // Cancelling sends nothing, and the row needs no check.
        QTest::newRow("EQ reset cancelled") << ControlCase{{},
                                                           {},
                                                           [=](Window& w) { clickAndAnswer(ui(w)->balanceResetBtn, clickInNext<ResetEqPassDlg>("cancelBtn")); },
                                                           {},
                                                           {},
                                                           {}};
        // The plot's flat test reports the bypass state when it shows a channel.
        auto restoreLook = [](Window& w, Rig&) {
            // Calls the slot by name through the meta-object system with false, as the plot's
            // report would.
            QMetaObject::invokeMethod(&w, "sl_bqf_recovery", Q_ARG(bool, false));
        };
        // With a flat EQ, confirming neither sends anything nor turns the EQ on.
        QTest::newRow("restore on a flat EQ sends nothing") << ControlCase{
            {},
            restoreLook,
            [=](Window& w) { clickAndAnswer(ui(w)->balanceBtn2, clickInNext<RestoreBalance>("Confirm")); },
            {},
            {},
            [=](Window& w, Rig&) {
                QVERIFY(!w.eqActiveValue());
                QVERIFY(!ui(w)->balanceBtn2->isChecked());
                QCOMPARE(ui(w)->balanceBtn2->text(), u("恢复均衡"));
                QCOMPARE(ui(w)->balanceBtn2->styleSheet(), QString());
            }};
        QTest::newRow("restore, then bypass")
            << ControlCase{{},
                           [=](Window& w, Rig& rig) {
                               // A band set through the API copy makes channel 0's EQ non-flat.
                               // Restoring it now sends a PEQ write, unlike the flat row.
                               QCOMPARE(tdsp_audio_output_eq_set_bqf(0, 5, 1, 9, 1000.0f, 1.0f, 6.0f), 0);
                               restoreLook(w, rig);
                           },
                           [=](Window& w) {
                               // The first confirm enables the PEQ and gives the button the red
                               // bypass look. The second confirm bypasses it again, which makes
                               // two writes, enable 1 then 0.
                               clickAndAnswer(ui(w)->balanceBtn2, clickInNext<RestoreBalance>("Confirm"));
                               QVERIFY(w.eqActiveValue());
                               QVERIFY(ui(w)->balanceBtn2->isChecked());
                               QCOMPARE(ui(w)->balanceBtn2->text(), u("直通均衡"));
                               QCOMPARE(ui(w)->balanceBtn2->styleSheet(), QString(kBypassStyle));
                               clickAndAnswer(ui(w)->balanceBtn2, clickInNext<RestoreBalance>("Confirm"));
                           },
                           {},
                           {peqEnableWrite(1), peqEnableWrite(0)},
                           [=](Window& w, Rig&) {
                               QVERIFY(!w.eqActiveValue());
                               QVERIFY(!ui(w)->balanceBtn2->isChecked());
                               QCOMPARE(ui(w)->balanceBtn2->text(), u("恢复均衡"));
                               int enable = -1;
                               QCOMPARE(tdsp_audio_output_eq_get_enable(0, &enable), 0);
                               QCOMPARE(enable, 0);
                           }};
        // Answering with the dialog's "Cancer" button leaves the EQ off and sends nothing.
        QTest::newRow("restore declined") << ControlCase{
            {},
            [=](Window& w, Rig& rig) {
                QCOMPARE(tdsp_audio_output_eq_set_bqf(0, 5, 1, 9, 1000.0f, 1.0f, 6.0f), 0);
                restoreLook(w, rig);
            },
            [=](Window& w) { clickAndAnswer(ui(w)->balanceBtn2, clickInNext<RestoreBalance>("Cancer")); },
            {},
            {},
            [=](Window& w, Rig&) {
                QVERIFY(!w.eqActiveValue());
                QVERIFY(!ui(w)->balanceBtn2->isChecked());
            }};

        // The joint button.
        auto jointOn = [](sim::CarAudioState& s) { s.outJoint = 1; };
        // The confirm uses the dialog's default direction, which sends mode 1. Channel 1 becomes
        // the marked partner, and every role button is disabled while the joint holds.
        QTest::newRow("joint on, left to right") << ControlCase{
            {},
            {},
            [=](Window& w) { clickAndAnswer(ui(w)->jointTestBtn, clickInNext<OutLinkedDlg>("sureBtn")); },
            {"prefix=0;outJoint=1"},
            {},
            [=](Window& w, Rig&) {
                QVERIFY(ui(w)->jointTestBtn->isChecked());
                QVERIFY(marked(w.findChannelFrame(1)));
                QCOMPARE(ui(w)->channelWidget->jointChannel, 1);
                QVERIFY(roleButtonsEnabled(w, false));
                QVERIFY(ui(w)->channelWidget->labelFor(2, 0)->highlighted);
                int mode = -1;
                QCOMPARE(tdsp_output_joint_get(&mode), 0);
                QCOMPARE(mode, 1);
            }};
        QTest::newRow("joint on, right to left") << ControlCase{
            {},
            {},
            [=](Window& w) {
                // Choosing the r2lBtn radio button before confirming sends mode 2 instead.
                clickAndAnswer(ui(w)->jointTestBtn, tvtest::nextModalOf<OutLinkedDlg>([](OutLinkedDlg* d) {
                                   QTest::mouseClick(d->findChild<QRadioButton*>("r2lBtn"), Qt::LeftButton);
                                   QTest::mouseClick(buttonOf(d, "sureBtn"), Qt::LeftButton);
                               }));
            },
            {"prefix=0;outJoint=2"},
            {},
            [=](Window& w, Rig&) { QVERIFY(ui(w)->jointTestBtn->isChecked()); }};
        // A refused joint is shown off. The partner is unmarked and the role buttons are enabled
        // again.
        QTest::newRow("joint on refused: shown off") << ControlCase{
            {},
            [](Window&, Rig& rig) { rig.car().refuse("outJoint", -1); },
            [=](Window& w) { clickAndAnswer(ui(w)->jointTestBtn, clickInNext<OutLinkedDlg>("sureBtn")); },
            {"prefix=0;outJoint=1"},
            {},
            [=](Window& w, Rig&) {
                QVERIFY(!ui(w)->jointTestBtn->isChecked());
                QVERIFY(!marked(w.findChannelFrame(1)));
                QCOMPARE(ui(w)->channelWidget->jointChannel, -1);
                QVERIFY(roleButtonsEnabled(w, true));
                QVERIFY(!ui(w)->channelWidget->labelFor(2, 0)->highlighted);
            }};
        // Cancelling sends nothing and leaves the joint off.
        QTest::newRow("joint cancelled") << ControlCase{
            {},
            {},
            [=](Window& w) { clickAndAnswer(ui(w)->jointTestBtn, clickInNext<OutLinkedDlg>("cancelBtn")); },
            {},
            {},
            [=](Window& w, Rig&) {
                QVERIFY(!ui(w)->jointTestBtn->isChecked());
                QCOMPARE(ui(w)->channelWidget->jointChannel, -1);
                QVERIFY(roleButtonsEnabled(w, true));
            }};
        // Closing the dialog acts like cancelling.
        QTest::newRow("joint dialog closed") << ControlCase{
            {},
            {},
            [=](Window& w) {
                clickAndAnswer(ui(w)->jointTestBtn,
                               tvtest::nextModalOf<OutLinkedDlg>([](OutLinkedDlg* d) { d->close(); }));
            },
            {},
            {},
            [=](Window& w, Rig&) { QVERIFY(!ui(w)->jointTestBtn->isChecked()); }};
        // With no mirrored pair, a notice is shown instead of the dialog, and joint mode 0 is
        // sent.
        QTest::newRow("joint without mirrored roles")
            << ControlCase{noMirroredRoles,
                           {},
                           [=](Window& w) {
                               // Shared so the copied driver lambda and the comparison after it
                               // see the same string.
                               auto notice = std::make_shared<QString>();
                               clickAndAnswer(ui(w)->jointTestBtn,
                                              tvtest::nextModalOf<NoDevInfoDlg>([notice](NoDevInfoDlg* box) {
                                                  *notice = box->windowTitle() + "|" + box->text();
                                                  box->close();
                                              }));
                               QCOMPARE(*notice, u("提示|没有可联调声道"));
                           },
                           {"prefix=0;outJoint=0"},
                           {},
                           [=](Window& w, Rig&) {
                               QVERIFY(!ui(w)->jointTestBtn->isChecked());
                               QCOMPARE(ui(w)->channelWidget->jointChannel, -1);
                           }};
        // Turning the joint off needs no dialog. It sends mode 0 and leaves channel 0 marked
        // without a partner.
        QTest::newRow("joint off") << ControlCase{
            jointOn,
            {},
            [=](Window& w) { QTest::mouseClick(ui(w)->jointTestBtn, Qt::LeftButton); },
            {"prefix=0;outJoint=0"},
            {},
            [=](Window& w, Rig&) {
                QVERIFY(!ui(w)->jointTestBtn->isChecked());
                QVERIFY(!marked(w.findChannelFrame(1)));
                QVERIFY(marked(w.findChannelFrame(0)));
                QCOMPARE(ui(w)->channelWidget->jointChannel, -1);
                QVERIFY(roleButtonsEnabled(w, true));
            }};
        // When the device refuses, the joint stays on and the role buttons stay disabled.
        QTest::newRow("joint off refused")
            << ControlCase{jointOn,
                           [](Window&, Rig& rig) { rig.car().refuse("outJoint", -1); },
                           [=](Window& w) { QTest::mouseClick(ui(w)->jointTestBtn, Qt::LeftButton); },
                           {"prefix=0;outJoint=0"},
                           {},
                           [=](Window& w, Rig&) {
                               QVERIFY(ui(w)->jointTestBtn->isChecked());
                               QVERIFY(roleButtonsEnabled(w, false));
                           }};
        // With the joint on a gain edit repeats on the partner.
        QTest::newRow("gain with the joint on")
            << ControlCase{jointOn,
                           {},
                           [=](Window& w) { typeInto(ui(w)->channelGainDSB, "-3"); },
                           {},
                           {gainWrite(0, -3.0f, 0),
                            nodeWrite<tGainParam>("Out2_Gain", [](tGainParam& g) { g.gain_dB = -3.0f; })},
                           {}};

        // Output reset.
        QTest::newRow("output roles to the defaults") << ControlCase{
            noMirroredRoles,
            {},
            [=](Window& w) { clickAndAnswer(ui(w)->outResetBtn, clickInNext<OutResetDlg>("defaultBtn")); },
            {"prefix=2;speakerReset="},
            {},
            [=](Window& w, Rig&) {
                // The default roles are back although the device had no mirrored pair. Channel 0
                // stays current and the joint stays off.
                QCOMPARE(w.findChannelFrame(1)->indexType(), 2);
                QCOMPARE(w.findChannelFrame(9)->speakerType(), 6);
                QVERIFY(ui(w)->channelWidget->labelFor(2, 0)->used);
                QVERIFY(marked(w.findChannelFrame(0)));
                QVERIFY(!ui(w)->jointTestBtn->isChecked());
            }};
        QTest::newRow("output roles to the defaults with the joint on") << ControlCase{
            jointOn,
            {},
            [=](Window& w) { clickAndAnswer(ui(w)->outResetBtn, clickInNext<OutResetDlg>("defaultBtn")); },
            {"prefix=2;speakerReset="},
            {},
            [=](Window& w, Rig&) {
                // The reset restores the pairs, so the joint stays on and channel 1 is marked
                // again as the partner.
                QVERIFY(ui(w)->jointTestBtn->isChecked());
                QVERIFY(marked(w.findChannelFrame(1)));
                QCOMPARE(ui(w)->channelWidget->jointChannel, 1);
                QVERIFY(roleButtonsEnabled(w, false));
            }};
        QTest::newRow("output roles cleared with the joint on") << ControlCase{
            jointOn,
            {},
            [=](Window& w) { clickAndAnswer(ui(w)->outResetBtn, clickInNext<OutResetDlg>("clearBtn")); },
            {"prefix=2;speakerClear="},
            {},
            [=](Window& w, Rig&) {
                // After clearing, the button stays checked but channel 0 has no role and so no
                // partner.
                QVERIFY(ui(w)->jointTestBtn->isChecked());
                QVERIFY(!marked(w.findChannelFrame(1)));
                QVERIFY(marked(w.findChannelFrame(0)));
                QCOMPARE(ui(w)->channelWidget->jointChannel, -1);
                QCOMPARE(w.findChannelFrame(0)->indexType(), 0);
                QVERIFY(!ui(w)->channelWidget->labelFor(1, 0)->used);
            }};

        // While the data is locked the joint and output-reset buttons do nothing.
        auto locked = [](sim::CarAudioState& s) {
            // A set password and encrypt flag make the window treat the data as locked.
            s.encrypt = 1;
            s.password = "123456";
        };
        QTest::newRow("joint while locked")
            << ControlCase{locked,
                           {},
                           [=](Window& w) {
                               // Kept in a local so it stays alive through the click that opens
                               // the notice.
                               auto notice = tvtest::closeNextNotice();
                               QTest::mouseClick(ui(w)->jointTestBtn, Qt::LeftButton);
                           },
                           {},
                           {},
                           [=](Window& w, Rig&) { QVERIFY(!ui(w)->jointTestBtn->isChecked()); }};
        QTest::newRow("output reset while locked")
            << ControlCase{locked,
                           {},
                           [=](Window& w) {
                               auto notice = tvtest::closeNextNotice();
                               QTest::mouseClick(ui(w)->outResetBtn, Qt::LeftButton);
                           },
                           {},
                           {},
                           {}};
    }

    // The order matters. NodeWrites is built before the link so that the link's read-back is
    // answered by its graph. The device is edited before the window exists.
    void controls() {
        QFETCH(ControlCase, row);
        Rig rig;
        tvtest::NodeWrites nodes(rig);
        QVERIFY(nodes.ready());
        if (row.device)
            rig.car().edit(row.device);
        Window w;
        w.show();
        QVERIFY(link(w));
        if (row.prepare)
            row.prepare(w, rig);
        // Stops the row if prepare failed inside a helper.
        QVERIFY(!QTest::currentTestFailed());
        // The worker and the processor are drained before the logs are cleared, so traffic from
        // the link or from prepare cannot leak into the row's counts.
        tvtest::drainWorker(w.workerObject());
        rig.car().processor().waitIdle();
        rig.car().clearLog();
        nodes.clear();

        row.act(w);
        QVERIFY(!QTest::currentTestFailed());
        tvtest::drainWorker(w.workerObject());
        QVERIFY(rig.car().processor().waitIdle());
        // The set commands must match exactly and in order; an empty list means none.
        QCOMPARE(rig.car().sets(), row.sets);
        QStringList expected;
        for (const ExpectedWrite& write : row.nodes) {
            const QStringList texts = write(nodes);
            QVERIFY(!texts.isEmpty());  // the node is in the model's graph
            expected << texts;
        }
        // The node writes since the clear must equal the expected texts, concatenated in the row's
        // order.
        QCOMPARE(tvtest::NodeWrites::texts(nodes.writes()), expected);
        if (row.check)
            row.check(w, rig);
        // Every dialog the row opened is closed, the joint dialog released.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<QDialog*>(top) || !top->isVisible(), top->metaObject()->className());
        // Retried because the joint dialog may be deleted only after later event processing.
        QTRY_VERIFY(!w.findChild<OutLinkedDlg*>());
    }

    // Pressing the current strip again redraws it and re-reads its controls.
    void pressCurrentStripRereads() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        OstrelAudioForm* ui = w.form();
        {
            const QSignalBlocker block(ui->channelGainDSB);
            // Blocked so -20 is only shown; pressing the current strip must read 0.0 from the
            // device again.
            ui->channelGainDSB->setValue(-20.0);
        }
        ChannelGraph* before = ui->eqPlot->findChannelGraph(0);
        QVERIFY(before);
        pressStrip(w, 0);
        QCOMPARE(g_currentChannel, 0);
        QCOMPARE(ui->channelGainDSB->value(), 0.0);
        QVERIFY(ui->eqPlot->findChannelGraph(0));
        QCOMPARE(ui->eqPlot->currentChannelGraph(), ui->eqPlot->findChannelGraph(0));
        QVERIFY(marked(w.findChannelFrame(0)));
    }

    // Strip and car-picture presses move the selection; with the joint on the
    // partner strip and its speaker follow.
    void selection_data() {
        // A row either presses a strip, when position is 0, or presses the speaker at position and
        // kind in the car picture. It then expects the current channel and the partner, -1 for
        // none.
        QTest::addColumn<bool>("joint");
        QTest::addColumn<int>("position");  // car-picture press; 0 presses strip `channel`
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("partner");
        // Position 3, kind 6 selects channel 8. Position 4 with the joint on selects 9 with
        // partner 8.
        QTest::newRow("strip 1, joint off") << false << 0 << 0 << 1 << 1 << -1;
        QTest::newRow("strip 1 (front right) with the joint") << true << 0 << 0 << 1 << 1 << 0;
        QTest::newRow("strip 4 (centre) with the joint") << true << 0 << 0 << 4 << 4 << -1;
        QTest::newRow("car: rear left subwoofer") << false << 3 << 6 << 0 << 8 << -1;
        QTest::newRow("car: rear right subwoofer with the joint") << true << 4 << 6 << 0 << 9 << 8;
    }

    void selection() {
        QFETCH(bool, joint);
        QFETCH(int, position);
        QFETCH(int, kind);
        QFETCH(int, channel);
        QFETCH(int, current);
        QFETCH(int, partner);
        tvtest::WindowRig rig;
        // The joint state is set on the device before the link, so the window starts with it.
        rig.car().edit([joint](sim::CarAudioState& s) { s.outJoint = joint ? 1 : 0; });
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        OstrelAudioForm* ui = w.form();
        QCOMPARE(ui->jointTestBtn->isChecked(), joint);
        rig.car().clearLog();
        if (position == 0) {
            pressStrip(w, channel);
        } else {
            HornLab* speaker = ui->channelWidget->labelFor(position, kind);
            QVERIFY(speaker && speaker->used);
            QTest::mouseClick(speaker, Qt::LeftButton);
        }
        QCOMPARE(g_currentChannel, current);
        for (int ch = 0; ch < 10; ++ch)
            QCOMPARE(marked(w.findChannelFrame(ch)), ch == current || ch == partner);
        QCOMPARE(ui->channelWidget->jointChannel, partner);
        // The current channel's role is read from the API, and the car-picture speaker at that
        // role must be highlighted; the same holds for the partner.
        int p = 0, k = 0;
        QCOMPARE(tdsp_audio_output_speaker_get(current, &p, &k), 0);
        QVERIFY(ui->channelWidget->labelFor(p, k)->highlighted);
        if (partner >= 0) {
            QCOMPARE(tdsp_audio_output_speaker_get(partner, &p, &k), 0);
            QVERIFY(ui->channelWidget->labelFor(p, k)->highlighted);
        }
        QCOMPARE(ui->eqPlot->currentChannelGraph(), ui->eqPlot->findChannelGraph(current));
        // Channel 0's curve is dropped unless channel 0 is still current.
        QVERIFY(!ui->eqPlot->findChannelGraph(0) || current == 0);
        // Label 1 looks like unselected label 16 unless channel 0 is current.
        QVERIFY(ui->chLab1->styleSheet() == ui->chLab16->styleSheet() || current == 0);
        // Moving the selection sends no set command.
        QVERIFY(rig.car().sets().empty());
    }

    // Presses the car picture ignores: no role there, position 0, both negative.
    void carPictureIgnores_data() {
        // Positions and kinds with no strip behind them, position 0, and negative values all leave
        // the selection where it is.
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("kind");
        QTest::newRow("left surround, no strip") << 7 << 0;
        QTest::newRow("front left tweeter, no strip") << 1 << 1;
        QTest::newRow("position 0") << 0 << 0;
        QTest::newRow("both negative") << -1 << -1;
    }

    void carPictureIgnores() {
        QFETCH(int, position);
        QFETCH(int, kind);
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        pressStrip(w, 2);
        // Counts the plot's channel updates, so an ignored press must cause none.
        QSignalSpy shown(w.form()->eqPlot, &CustomEqPlot::si_update_channel_type);
        // Emitted directly, since positions 0 and -1 could not be pressed in the picture.
        emit w.form()->channelWidget->si_peaker_select(position, kind);
        QCOMPARE(g_currentChannel, 2);
        QVERIFY(marked(w.findChannelFrame(2)));
        QCOMPARE(shown.count(), 0);
    }

    // Another channel's label pressed twice adds its curve and takes it away;
    // the current channel's label is no comparison, but a pressed label keeps
    // its curve when that channel stops being current.
    void channelLabels() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        CustomEqPlot* plot = w.form()->eqPlot;
        QVERIFY(!plot->findChannelGraph(2));
        // Pressing label 3 adds channel 2's curve, while channel 0 stays the current curve.
        QTest::mouseClick(w.form()->chLab3, Qt::LeftButton);
        QVERIFY(plot->findChannelGraph(2));
        QVERIFY(plot->findChannelGraph(0));
        QCOMPARE(plot->currentChannelGraph(), plot->findChannelGraph(0));
        QTest::mouseClick(w.form()->chLab3, Qt::LeftButton);
        QVERIFY(!plot->findChannelGraph(2));
        QCOMPARE(plot->currentChannelGraph(), plot->findChannelGraph(0));

        // Label of the current channel pressed: nothing drawn, but remembered.
        QTest::mouseClick(w.form()->chLab1, Qt::LeftButton);
        QVERIFY(plot->findChannelGraph(0));
        pressStrip(w, 4);
        QCOMPARE(plot->currentChannelGraph(), plot->findChannelGraph(4));
        // The press on the current channel's label is remembered, so channel 0's curve stays after
        // strip 4 becomes current.
        QVERIFY2(plot->findChannelGraph(0), "the pressed label's curve went away");
        // Unpressed, the next strip press drops it.
        QTest::mouseClick(w.form()->chLab1, Qt::LeftButton);
        QVERIFY(!plot->findChannelGraph(0));
        // Making 0 current and then leaving it with no pressed label drops its curve.
        pressStrip(w, 0);
        pressStrip(w, 5);
        QVERIFY(!plot->findChannelGraph(0));
        QCOMPARE(plot->currentChannelGraph(), plot->findChannelGraph(5));
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioControlsTest)
#include "ostrelaudio_controls_test.moc"
