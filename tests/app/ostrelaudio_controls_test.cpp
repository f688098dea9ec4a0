// The main window's channel controls, the selection of a channel by strip,
// car picture and label, and the refresh of every control from the product
// API, on a window linked to the simulated processor (model index 4, QVB540).
#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

#include <string>
#include <vector>

#include "app/ostrelaudio.h"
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

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// A strip is marked when its captions carry the selected colours.
bool marked(ChannelFrame* strip) {
    return strip && strip->styleSheet().contains(QLatin1String("#ff6b6b"));
}

QLabel* caption(ChannelFrame* strip) {
    return strip ? strip->findChild<QLabel*>() : nullptr;
}

QToolButton* roleButton(ChannelFrame* strip) {
    return strip ? strip->findChild<QToolButton*>() : nullptr;
}

bool sameIcon(const QIcon& icon, const char* path) {
    const QSize size(18, 18);
    return icon.pixmap(size).toImage() == QIcon(QString::fromLatin1(path)).pixmap(size).toImage();
}

const char* const kMuteIcon = ":/OstrelAudio/resources/icon/mute.png";
const char* const kVoiceIcon = ":/OstrelAudio/resources/icon/voice.png";

}  // namespace

class OstrelAudioControlsTest : public tvtest::GuiTest {
    Q_OBJECT

    bool link(OstrelAudio& w) { return tvtest::linkMainWindow(w); }

    // A press on a strip's caption, as the user makes it.
    static void pressStrip(OstrelAudio& w, int channel) {
        QLabel* label = caption(w.findChannelFrame(channel));
        QVERIFY(label);
        QTest::mouseClick(label, Qt::LeftButton);
    }

private slots:
    // What the processor holds reaches every control through the link's read-back.
    void refreshAfterLink() {
        tvtest::WindowRig rig;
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
        });
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        OstrelAudioForm* ui = w.form();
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
        QCOMPARE(ui->audioSourceCom->currentIndex(), 1);
        QCOMPARE(g_inputSource, 2);
        QCOMPARE(ui->matrixSourceCom->currentIndex(), 1);
        // Joint on: channel 0 (front left) with its partner channel 1 (front right).
        QVERIFY(ui->jointTestBtn->isChecked());
        QVERIFY(marked(w.findChannelFrame(0)));
        QVERIFY(marked(w.findChannelFrame(1)));
        QVERIFY(!marked(w.findChannelFrame(2)));
        QCOMPARE(ui->channelWidget->jointChannel, 1);
        for (int ch = 0; ch < 10; ++ch)
            QVERIFY2(!roleButton(w.findChannelFrame(ch))->isEnabled(), qPrintable(QString::number(ch)));
        QVERIFY(ui->channelWidget->labelFor(1, 0)->highlighted);
        QVERIFY(ui->channelWidget->labelFor(2, 0)->highlighted);
        // The refresh sends nothing of what it shows.
        QCOMPARE(rig.countSets("prefix=2;mainVol=-12.7&1"), 0);
        QCOMPARE(rig.countSets("prefix=2;musicEffect=3"), 0);
    }

    // The refresh reads the API's copy: gains it holds, the joint off again,
    // the music effect, channel 0 made current.
    void refreshAllFromTheCopy_data() {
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
        QCOMPARE(tdsp_audio_output_gain_set(0, 0, gain, 0), 0);
        rig.car().clearLog();
        w.refreshAllFromDevice();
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
            const QSignalBlocker block(ui->channelGainDSB);
            ui->channelGainDSB->setValue(-7.0);
        }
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
        QCOMPARE(w.findSelectedEqCtrlWidget(), w.form()->eqWidget5);
        w.form()->eqWidget9->setSelected(false);
        // Partners by the default roles: front left/right full, rear subwoofers;
        // the centre and the unused channels have none.
        const int partners[10] = {1, 0, 3, 2, -1, -1, -1, -1, 9, 8};
        for (int ch = 0; ch < 10; ++ch)
            QCOMPARE(w.findChannelFrame(partners[ch]), w.findJointPartnerFrame(ch));
        // Refreshing a channel leaves no band column selected.
        w.refreshChannel(2);
        QVERIFY(!w.findSelectedEqCtrlWidget());
        QCOMPARE(g_currentChannel, 2);
        QVERIFY(w.form()->chLab3->styleSheet() != w.form()->chLab1->styleSheet());
    }

    void eqWidgetsType() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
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

    // Pressing the current strip again redraws it and re-reads its controls.
    void pressCurrentStripRereads() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        OstrelAudioForm* ui = w.form();
        {
            const QSignalBlocker block(ui->channelGainDSB);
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
        QTest::addColumn<bool>("joint");
        QTest::addColumn<int>("position");  // car-picture press; 0 presses strip `channel`
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("partner");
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
        int p = 0, k = 0;
        QCOMPARE(tdsp_audio_output_speaker_get(current, &p, &k), 0);
        QVERIFY(ui->channelWidget->labelFor(p, k)->highlighted);
        if (partner >= 0) {
            QCOMPARE(tdsp_audio_output_speaker_get(partner, &p, &k), 0);
            QVERIFY(ui->channelWidget->labelFor(p, k)->highlighted);
        }
        QCOMPARE(ui->eqPlot->currentChannelGraph(), ui->eqPlot->findChannelGraph(current));
        QVERIFY(!ui->eqPlot->findChannelGraph(0) || current == 0);
        QVERIFY(ui->chLab1->styleSheet() == ui->chLab16->styleSheet() || current == 0);
        QVERIFY(rig.car().sets().empty());
    }

    // Presses the car picture ignores: no role there, position 0, both negative.
    void carPictureIgnores_data() {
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
        QSignalSpy shown(w.form()->eqPlot, &CustomEqPlot::si_update_channel_type);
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
        QVERIFY2(plot->findChannelGraph(0), "the pressed label's curve went away");
        // Unpressed, the next strip press drops it.
        QTest::mouseClick(w.form()->chLab1, Qt::LeftButton);
        QVERIFY(!plot->findChannelGraph(0));
        pressStrip(w, 0);
        pressStrip(w, 5);
        QVERIFY(!plot->findChannelGraph(0));
        QCOMPARE(plot->currentChannelGraph(), plot->findChannelGraph(5));
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioControlsTest)
#include "ostrelaudio_controls_test.moc"
