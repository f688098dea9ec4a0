// The window's side of EQ and crossover editing: what the plot's and the band
// columns' reports show in the other controls and what reaches the processor,
// from which thread, at which tick.
#include <QPushButton>
#include <QSignalSpy>

#include <cmath>

#include "app/ostrelaudio.h"
#include "node_writes.h"
#include "shell/msg_worker.h"
#include "sonarith/bqf_types.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "widgets/bqfitem.h"
#include "widgets/customeqplot.h"
#include "widgets/eqctrlwidget.h"
#include "window_rig.h"

namespace {

using tvtest::u;

// A click on the plot: press and release in place.
void clickOnPlot(CustomEqPlot* plot, QPointF at) {
    tvtest::sendMouse(plot, QEvent::MouseButtonPress, at.toPoint());
    tvtest::sendMouse(plot, QEvent::MouseButtonRelease, at.toPoint(), Qt::LeftButton, Qt::NoButton);
}

QPointF labelPixel(CustomEqPlot* plot, int id) {
    BqfItem* item = plot->findBqfItem(id);
    return item ? item->position->pixelPosition() : QPointF();
}

QPointF pixelOf(CustomEqPlot* plot, double freq, double gain) {
    return QPointF(plot->xAxis->coordToPixel(freq), plot->yAxis->coordToPixel(gain));
}

// Debug lines the window prints while a test runs; everything else goes on
// to the test base's handler.
QStringList g_debugLines;
QtMessageHandler g_previousHandler = nullptr;

void captureDebug(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg)
        g_debugLines << text;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

struct DebugCapture {
    DebugCapture() {
        g_debugLines.clear();
        g_previousHandler = qInstallMessageHandler(captureDebug);
    }
    ~DebugCapture() { qInstallMessageHandler(g_previousHandler); }
};

QMap<XoverFilter, XoverValue> pendingXovers() {
    QMutexLocker lock(&g_xoverMutex);
    return g_pendingXovers;
}

int queuedXoverRequests() {
    QMutexLocker lock(&g_xoverMutex);
    return g_xoverRequests.size();
}

QList<int> pendingBqfInts() {
    QMutexLocker lock(&g_bqfMutex);
    return g_pendingBqfInts;
}

QList<float> pendingBqfFloats() {
    QMutexLocker lock(&g_bqfMutex);
    return g_pendingBqfFloats;
}

void clearPending() {
    {
        QMutexLocker lock(&g_bqfMutex);
        g_pendingBqfInts.clear();
        g_pendingBqfFloats.clear();
    }
    QMutexLocker lock(&g_xoverMutex);
    g_pendingXovers.clear();
    g_xoverRequests.clear();
}

const char* const kPeq = "CPU_0:Out1_PEQ";
const char* const kHpf = "CPU_0:Out1_HPF";
const char* const kLpf = "CPU_0:Out1_LPF";

// A crossover drag tick on a channel's strip; enable 1.
struct XoverTick {
    int channel;
    int type;  // non-zero high-pass
    int func;
    float freq;
    int slope;
};

}  // namespace

Q_DECLARE_METATYPE(XoverTick)

class OstrelAudioPlotTest : public tvtest::GuiTest {
    Q_OBJECT

    std::unique_ptr<tvtest::WindowRig> rig;
    std::unique_ptr<tvtest::NodeWrites> nodes;
    std::unique_ptr<OstrelAudio> w;

    // A linked window on channel 0; the logs start empty.
    bool open() {
        rig = std::make_unique<tvtest::WindowRig>();
        nodes = std::make_unique<tvtest::NodeWrites>(*rig);
        if (!nodes->ready())
            return false;
        w = std::make_unique<OstrelAudio>();
        w->resize(1400, 900);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()) || !tvtest::linkMainWindow(*w))
            return false;
        tvtest::drainWorker(w->workerObject());
        w->form()->eqPlot->replot();
        rig->car().processor().waitIdle();
        rig->car().clearLog();
        nodes->clear();
        clearPending();
        return true;
    }

    // The band column of the form, found by its band id.
    EqCtrlWidget* column(int band) {
        QLayout* columns = w->form()->eqLay;
        for (int i = 0; i < columns->count(); ++i)
            if (auto* c = qobject_cast<EqCtrlWidget*>(columns->itemAt(i)->widget()); c && c->bqfId == band)
                return c;
        return nullptr;
    }

    QStringList bandText(int band, int enable, int type, float gain, float q, float freq) {
        return nodes->expected<tPeqParam>(
            kPeq, 1,
            [=](tPeqParam& p) {
                p.bands[band] = tBqfBand{enable, type, gain, q, freq};
            },
            std::to_string(band));
    }

    // The device name of a channel's filter node, in whichever sub-flow holds it.
    std::string xoverNode(int channel, bool highPass) {
        const std::string name = "Out" + std::to_string(channel + 1) + (highPass ? "_HPF" : "_LPF");
        for (const char* subflow : {"CPU_0:", "CPU_1:"})
            if (nodes->graph()->node(subflow + name))
                return subflow + name;
        return name;
    }

    QStringList xoverText(const char* node, int enable, int func, float freq, int slope) {
        return nodes->expected<tXoverParam>(node, 0, [=](tXoverParam& x) {
            x.enable = enable;
            x.func = func;
            x.freq_Hz = freq;
            x.slope = slope;
        });
    }

private slots:
    void cleanup() {
        w.reset();
        nodes.reset();
        rig.reset();
        clearPending();
    }

    // The plot's tick during a band drag: written on the GUI thread once the
    // band has moved, the column showing the values, the pending lists whole.
    void bandTick_data() {
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("eqEnable");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<double>("shownGain");
        QTest::newRow("moved") << 1 << 1 << 0 << 6.5;
        QTest::newRow("not moved: ignored") << 0 << 1 << 0 << 0.0;
        QTest::newRow("EQ off: column shows 0 dB, device gets the gain") << 1 << 0 << 0 << 0.0;
        QTest::newRow("refused: the column keeps the user's value") << 1 << 1 << -5 << 6.5;
    }

    void bandTick() {
        QFETCH(int, moved);
        QFETCH(int, eqEnable);
        QFETCH(int, refusal);
        QFETCH(double, shownGain);
        QVERIFY(open());
        if (refusal)
            nodes->refuse("Out1_PEQ", refusal);
        EqCtrlWidget* col = column(12);
        QVERIFY(col);
        CustomEqPlot* plot = w->form()->eqPlot;
        QSignalSpy bqfRequests(w.get(), &OstrelAudio::si_bqf_valueChanged);

        emit plot->si_bqf_moved_if(moved);
        emit plot->si_bqf_timer_changed(eqEnable, 12, 1, BQF_PEAK, 2500.0f, 6.5f, 1.75f);

        const auto freq = col->findChild<QSpinBox*>("freqSpin");
        const auto q = col->findChild<QDoubleSpinBox*>("qDoublespin");
        const auto gain = col->findChild<QDoubleSpinBox*>("gainDoublespin");
        QVERIFY(freq && q && gain);
        if (!moved) {
            QCOMPARE(bqfRequests.count(), 0);
            QVERIFY(pendingBqfInts().isEmpty());
            QVERIFY(nodes->writes().empty());
            QVERIFY(freq->value() != 2500);
            return;
        }
        QCOMPARE(bqfRequests.count(), 1);
        QCOMPARE(pendingBqfInts(), QList<int>({0, 12, 1, BQF_PEAK}));
        QCOMPARE(pendingBqfFloats(), QList<float>({2500.0f, 6.5f, 1.75f}));
        QCOMPARE(freq->value(), 2500);
        QCOMPARE(q->value(), 1.75);
        QCOMPARE(gain->value(), shownGain);
        // Gain 6.5 dB and Q 1.75 in their places, whatever the EQ switch shows.
        const auto writes = nodes->writes("Out1_PEQ");
        QCOMPARE(tvtest::NodeWrites::texts(writes), bandText(12, 1, BQF_PEAK, 6.5f, 1.75f, 2500.0f));
        tvtest::drainWorker(w->workerObject());
        QCOMPARE(nodes->writes().size(), writes.size());
    }

    // A real drag of a band label: nothing is written while it moves, the
    // release tick writes the band where the plot left it.
    void bandDragWritesTheReleasedValue() {
        QVERIFY(open());
        CustomEqPlot* plot = w->form()->eqPlot;
        QSignalSpy ticks(plot, &CustomEqPlot::si_bqf_timer_changed);
        tvtest::drag(plot, labelPixel(plot, 17).toPoint(), pixelOf(plot, 1500, 8).toPoint());
        QVERIFY(!ticks.isEmpty());
        const QList<QVariant> last = ticks.last();
        BqfItem* item = plot->findBqfItem(17);
        QCOMPARE(last.at(4).toFloat(), item->freq);
        QVERIFY(std::fabs(item->freq - 1500) < 30);
        QVERIFY(std::fabs(item->gain - 8) < 0.2);
        const auto written = tvtest::NodeWrites::texts(nodes->writes("Out1_PEQ"));
        const auto band = bandText(17, last.at(2).toInt(), last.at(3).toInt(), item->gain,
                                   last.at(6).toFloat(), item->freq);
        QCOMPARE(band.size(), 1);
        QVERIFY(!written.isEmpty());
        QCOMPARE(written.back(), band.front());
        QVERIFY(column(17));
        QCOMPARE(column(17)->findChild<QSpinBox*>("freqSpin")->value(), int(item->freq));
        // The band is in effect now: the flat test switched the EQ on.
        QCOMPARE(w->form()->balanceBtn2->isChecked(), true);
        QCOMPARE(w->eqActiveValue(), true);

        // A press and release without a move sends nothing more.
        nodes->clear();
        clickOnPlot(plot, labelPixel(plot, 17));
        QVERIFY(nodes->writes("Out1_PEQ").empty());
    }

    // A band column's own tick: the plot writes the band, the window refills
    // the pending lists for the current channel.
    void columnTick() {
        QVERIFY(open());
        EqCtrlWidget* col = column(3);
        QVERIFY(col);
        QSignalSpy bqfRequests(w.get(), &OstrelAudio::si_bqf_valueChanged);
        emit col->si_bqf_timer_valueChanged(0, 3, 1, BQF_PEAK, 500.0f, 2.0f, -4.5f);
        QCOMPARE(bqfRequests.count(), 1);
        QCOMPARE(pendingBqfInts(), QList<int>({0, 3, 1, BQF_PEAK}));
        QCOMPARE(pendingBqfFloats(), QList<float>({500.0f, -4.5f, 2.0f}));
        const auto written = tvtest::NodeWrites::texts(nodes->writes("Out1_PEQ"));
        const auto band = bandText(3, 1, BQF_PEAK, -4.5f, 2.0f, 500.0f);
        QCOMPARE(band.size(), 1);
        QVERIFY2(written.contains(band.front()), qPrintable(written.join('|')));
        BqfItem* item = w->form()->eqPlot->findBqfItem(3);
        QCOMPARE(item->freq, 500.0f);
        QCOMPARE(item->gain, -4.5f);
    }

    // Crossover reports only show; ticks show and leave the write to the worker.
    void xoverTick_data() {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("enable");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("func");
        QTest::addColumn<float>("freq");
        QTest::addColumn<int>("slope");
        QTest::addColumn<int>("spin");
        QTest::addColumn<int>("familyIndex");  // -1: left as it was
        QTest::addColumn<int>("slopeIndex");
        QTest::newRow("low-pass OFF") << true << 0 << 0 << 1 << 5000.0f << 5 << 5000 << 1 << 8;
        QTest::newRow("high-pass on, fraction truncated in the spin")
            << true << 1 << 1 << 2 << 120.7f << 3 << 120 << 2 << 3;
        QTest::newRow("family without combo item") << true << 1 << 1 << 4 << 300.0f << 2 << 300 << -1 << 2;
        QTest::newRow("report: shown only") << false << 1 << 0 << 2 << 8000.0f << 6 << 8000 << 2 << 6;
    }

    void xoverTick() {
        QFETCH(bool, tick);
        QFETCH(int, enable);
        QFETCH(int, type);
        QFETCH(int, func);
        QFETCH(float, freq);
        QFETCH(int, slope);
        QFETCH(int, spin);
        QFETCH(int, familyIndex);
        QFETCH(int, slopeIndex);
        QVERIFY(open());
        OstrelAudioForm* ui = w->form();
        CustomEqPlot* plot = ui->eqPlot;
        QSpinBox* freqSpin = type ? ui->hFreqSpin : ui->lFreqSpin;
        QComboBox* family = type ? ui->hTypeCom : ui->lTypeCom;
        QComboBox* slopes = type ? ui->hOctCom : ui->lOctCom;
        const int familyBefore = family->currentIndex();
        QSignalSpy freqChanged(freqSpin, QOverload<int>::of(&QSpinBox::valueChanged));
        QSignalSpy slopeChanged(slopes, QOverload<int>::of(&QComboBox::currentIndexChanged));

        if (tick)
            emit plot->si_xover_timer_changed(enable, type, func, freq, slope);
        else
            emit plot->si_xover_changed(enable, type, func, freq, slope);

        QCOMPARE(freqSpin->value(), spin);
        QCOMPARE(family->currentIndex(), familyIndex < 0 ? familyBefore : familyIndex);
        QCOMPARE(slopes->currentIndex(), slopeIndex);
        QCOMPARE(type ? w->hpfSlopeValue() : w->lpfSlopeValue(), slope);
        QCOMPARE(freqChanged.count(), 0);
        QCOMPARE(slopeChanged.count(), 0);
        tvtest::drainWorker(w->workerObject());
        if (!tick) {
            QVERIFY(pendingXovers().isEmpty());
            QVERIFY(nodes->writes().empty());
            return;
        }
        // The request is taken; the value stays for later requests of the filter.
        const QMap<XoverFilter, XoverValue> pending = pendingXovers();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.firstKey().channel, 0);
        QCOMPARE(pending.firstKey().highPass, type != 0);
        QCOMPARE(pending.first().enable, enable);
        QCOMPARE(pending.first().family, func);
        QCOMPARE(pending.first().freq, freq);
        QCOMPARE(pending.first().slope, slope);
        QCOMPARE(queuedXoverRequests(), 0);
        // One write, the worker's: the blocked controls sent nothing.
        QCOMPARE(tvtest::NodeWrites::texts(nodes->writes()),
                 xoverText(type ? kHpf : kLpf, enable, func, freq, slope));
    }

    // The worker reads the pending lists when it gets to a request: two ticks
    // queued behind a busy worker make two writes of the second tick's values.
    void queuedTicksSendTheLatestValues() {
        QVERIFY(open());
        CustomEqPlot* plot = w->form()->eqPlot;
        {
            tvtest::WorkerHold hold(w->workerObject());
            QVERIFY(hold.waitHeld());
            emit plot->si_xover_timer_changed(1, 0, 0, 9000.0f, 2);
            emit plot->si_xover_timer_changed(1, 0, 1, 7000.0f, 4);
            QVERIFY(nodes->writes().empty());
        }
        tvtest::drainWorker(w->workerObject());
        const auto second = xoverText(kLpf, 1, 1, 7000.0f, 4);
        QCOMPARE(second.size(), 1);
        QCOMPARE(tvtest::NodeWrites::texts(nodes->writes()), QStringList({second.front(), second.front()}));
    }

    // Ticks of several filters queued behind a busy worker: every request
    // sends the latest value of its own filter, and no filter's last value
    // is lost. `sent` names, for each write in order, the tick whose values
    // it carries.
    void queuedTicksOfSeveralFilters_data() {
        QTest::addColumn<QList<XoverTick>>("ticks");
        QTest::addColumn<QList<int>>("sent");
        QTest::newRow("high-pass, then low-pass")
            << QList<XoverTick>{{0, 1, 0, 150.0f, 3}, {0, 0, 1, 8000.0f, 4}} << QList<int>{0, 1};
        QTest::newRow("high-pass on two channels")
            << QList<XoverTick>{{0, 1, 0, 150.0f, 3}, {1, 1, 2, 200.0f, 5}} << QList<int>{0, 1};
        QTest::newRow("one filter twice: the later values, twice")
            << QList<XoverTick>{{0, 1, 0, 150.0f, 3}, {0, 1, 0, 180.0f, 3}} << QList<int>{1, 1};
        QTest::newRow("one filter twice around the other")
            << QList<XoverTick>{{0, 1, 0, 150.0f, 3}, {0, 0, 1, 8000.0f, 4}, {0, 1, 2, 180.0f, 2}}
            << QList<int>{2, 1, 2};
    }

    void queuedTicksOfSeveralFilters() {
        QFETCH(QList<XoverTick>, ticks);
        QFETCH(QList<int>, sent);
        QVERIFY(open());
        OstrelAudioForm* ui = w->form();
        // The simulated processor answers the read-back from its settings and
        // node writes from its graph: the graph's filters start as read back.
        for (int channel = 0; channel < AppData::mainChannelCount(); ++channel) {
            for (bool highPass : {true, false}) {
                tFlowNode* node = nodes->graph()->node(xoverNode(channel, highPass));
                QVERIFY(node);
                auto* device = static_cast<tXoverParam*>(node->module.param);
                QCOMPARE((highPass ? tdsp_audio_output_hpf_get : tdsp_audio_output_lpf_get)(
                             channel, &device->enable, &device->func, &device->freq_Hz, &device->slope),
                         0);
            }
        }
        {
            tvtest::WorkerHold hold(w->workerObject());
            QVERIFY(hold.waitHeld());
            for (const XoverTick& t : ticks) {
                if (t.channel != g_currentChannel)
                    w->sl_channelFrame_pressed(t.channel);
                QCOMPARE(g_currentChannel, t.channel);
                emit ui->eqPlot->si_xover_timer_changed(1, t.type, t.func, t.freq, t.slope);
            }
            QVERIFY(nodes->writes().empty());
        }
        tvtest::drainWorker(w->workerObject());

        QStringList expected;
        for (int i : sent) {
            const XoverTick& t = ticks.at(i);
            expected << xoverText(xoverNode(t.channel, t.type != 0).c_str(), 1, t.func, t.freq, t.slope);
        }
        QCOMPARE(tvtest::NodeWrites::texts(nodes->writes()), expected);

        // The panel, the records and the processor agree on every filter; a
        // filter that was dragged holds its last tick.
        for (int channel = 0; channel < AppData::mainChannelCount(); ++channel) {
            for (bool highPass : {true, false}) {
                const QString where = QString("channel %1 %2").arg(channel).arg(highPass ? "HPF" : "LPF");
                int enable = -1, func = -1, slope = -1;
                float freq = 0;
                QCOMPARE((highPass ? tdsp_audio_output_hpf_get : tdsp_audio_output_lpf_get)(
                             channel, &enable, &func, &freq, &slope),
                         0);
                tFlowNode* node = nodes->graph()->node(xoverNode(channel, highPass));
                QVERIFY(node);
                const auto* device = static_cast<const tXoverParam*>(node->module.param);
                QVERIFY2(device->enable == enable && device->func == func && device->freq_Hz == freq &&
                             device->slope == slope,
                         qPrintable(where + QString(": processor %1,%2,%3 Hz,%4, records %5,%6,%7 Hz,%8")
                                                .arg(device->enable)
                                                .arg(device->func)
                                                .arg(device->freq_Hz)
                                                .arg(device->slope)
                                                .arg(enable)
                                                .arg(func)
                                                .arg(freq)
                                                .arg(slope)));
                for (auto t = ticks.crbegin(); t != ticks.crend(); ++t) {
                    if (t->channel != channel || (t->type != 0) != highPass)
                        continue;
                    QVERIFY2(enable == 1 && func == t->func && freq == t->freq && slope == t->slope,
                             qPrintable(where +
                                        QString(": records %1 Hz, last tick %2 Hz").arg(freq).arg(t->freq)));
                    break;
                }
                if (channel == g_currentChannel)
                    QCOMPARE((highPass ? ui->hFreqSpin : ui->lFreqSpin)->value(), int(freq));
            }
        }
    }

    // A panel edit made after a drag tick of the same filter is the later
    // edit: the worker, reaching the tick only afterwards, must not send the
    // older value over it. A tick of the other filter is still sent.
    void panelEditAfterADragTick_data() {
        QTest::addColumn<int>("tickType");
        QTest::newRow("the same filter") << 1;
        QTest::newRow("the other filter") << 0;
    }

    void panelEditAfterADragTick() {
        QFETCH(int, tickType);
        QVERIFY(open());
        OstrelAudioForm* ui = w->form();
        // Below the low-pass corner, which the high-pass one never passes.
        const float tickFreq = tickType ? 250.0f : 5000.0f;
        {
            tvtest::WorkerHold hold(w->workerObject());
            QVERIFY(hold.waitHeld());
            emit ui->eqPlot->si_xover_timer_changed(1, tickType, 0, tickFreq, 3);
            ui->hTypeCom->setCurrentIndex(0);
            ui->hOctCom->setCurrentIndex(3);
            ui->hFreqSpin->setValue(400);
        }
        tvtest::drainWorker(w->workerObject());
        rig->car().processor().waitIdle();

        const QString panel = xoverText(kHpf, 1, 0, 400.0f, 3).front();
        const QString tick = xoverText(tickType ? kHpf : kLpf, 1, 0, tickFreq, 3).front();
        const QStringList texts = tvtest::NodeWrites::texts(nodes->writes());
        const QStringList highPass = texts.filter(kHpf);
        QVERIFY2(!highPass.isEmpty() && highPass.back() == panel, qPrintable(texts.join(" | ")));
        QCOMPARE(texts.contains(tick), tickType == 0);
        int enable = 0, func = -1, slope = 0;
        float freq = 0;
        QCOMPARE(tdsp_audio_output_hpf_get(0, &enable, &func, &freq, &slope), 0);
        QCOMPARE(freq, 400.0f);
    }

    // A request whose filter has no pending value is not sent, though the
    // other filter of the channel has one.
    void requestWithoutAPendingValueIsIgnored() {
        QVERIFY(open());
        {
            QMutexLocker lock(&g_xoverMutex);
            g_pendingXovers.insert(XoverFilter{0, false}, XoverValue{1, 0, 9000.0f, 2});
            g_xoverRequests.enqueue(XoverFilter{0, true});
        }
        emit w->si_xover_valueChange();
        tvtest::drainWorker(w->workerObject());
        QVERIFY(nodes->writes().empty());
        QCOMPARE(queuedXoverRequests(), 0);
    }

    // A refused crossover write reaches the debug output only.
    void refusedXoverPrintsTheCode() {
        QVERIFY(open());
        nodes->refuse("Out1_HPF", -5);
        DebugCapture capture;
        emit w->form()->eqPlot->si_xover_timer_changed(1, 1, 0, 250.0f, 3);
        tvtest::drainWorker(w->workerObject());
        QTRY_VERIFY(g_debugLines.filter("ErrorId: ").size() == 1);
        QCOMPARE(g_debugLines.filter("ErrorId: ").first().simplified(), QString("ErrorId: -5"));
        QCOMPARE(w->form()->hFreqSpin->value(), 250);
    }

    void flatTestResult_data() {
        QTest::addColumn<bool>("recovered");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        QTest::newRow("in effect") << true << u("直通均衡")
                                   << "QPushButton:checked { background-color: red; }";
        QTest::newRow("flat") << false << u("恢复均衡") << "";
    }

    // The bypass button follows the plot's flat test without opening its
    // dialog or writing anything.
    void flatTestResult() {
        QFETCH(bool, recovered);
        QFETCH(QString, text);
        QFETCH(QString, style);
        QVERIFY(open());
        QPushButton* bypass = w->form()->balanceBtn2;
        {
            const QSignalBlocker block(bypass);
            bypass->setChecked(!recovered);
        }
        QSignalSpy toggled(bypass, &QPushButton::toggled);
        emit w->form()->eqPlot->si_bqf_recovery(recovered);
        QCOMPARE(bypass->isChecked(), recovered);
        QCOMPARE(bypass->text(), text);
        QCOMPARE(bypass->styleSheet(), style);
        QCOMPARE(w->eqActiveValue(), recovered);
        QCOMPARE(toggled.count(), 0);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(nodes->writes().empty());
        QVERIFY(rig->car().sets().empty());
    }

    void eqTypeShown_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("freqEnabled");
        QTest::newRow("graphic") << 1 << false << u("图示均衡") << false;
        QTest::newRow("parametric") << 0 << true << u("参量均衡") << true;
    }

    // The type indicator follows the channel the plot shows; nothing is written.
    void eqTypeShown() {
        QFETCH(int, type);
        QFETCH(bool, checked);
        QFETCH(QString, text);
        QFETCH(bool, freqEnabled);
        QVERIFY(open());
        QPushButton* typeBtn = w->form()->balanceBtn1;
        {
            const QSignalBlocker block(typeBtn);
            typeBtn->setChecked(!checked);
        }
        emit w->form()->eqPlot->si_update_channel_type(type);
        QCOMPARE(typeBtn->isChecked(), checked);
        QCOMPARE(typeBtn->text(), text);
        QVERIFY(column(5));
        QCOMPARE(column(5)->findChild<QSpinBox*>("freqSpin")->isEnabled(), freqEnabled);
        tvtest::drainWorker(w->workerObject());
        QVERIFY(rig->car().sets().empty());
        QVERIFY(nodes->writes().empty());
    }

    // A click on a plot label moves the column selection with it.
    void bandSelectionFollowsThePlot() {
        QVERIFY(open());
        CustomEqPlot* plot = w->form()->eqPlot;
        for (int band : {4, 9}) {
            clickOnPlot(plot, labelPixel(plot, band));
            QList<int> selected;
            for (int b = 0; b < 31; ++b)
                if (column(b) && column(b)->selected)
                    selected << b;
            QCOMPARE(selected, QList<int>({band}));
        }
        QVERIFY(nodes->writes("Out1_PEQ").empty());
    }

    // The panels re-read from the API; a failed read leaves them as they are.
    void panelsFromTheApi() {
        QVERIFY(open());
        QCOMPARE(tdsp_audio_output_hpf_set(2, 0, 1, 321.9f, 4), 0);
        OstrelAudioForm* ui = w->form();
        QSignalSpy freqChanged(ui->hFreqSpin, QOverload<int>::of(&QSpinBox::valueChanged));
        QMetaObject::invokeMethod(w.get(), "sl_update_hpass_widget", Q_ARG(short, 2));
        QCOMPARE(ui->hFreqSpin->value(), 321);
        QCOMPARE(ui->hTypeCom->currentIndex(), 1);
        QCOMPARE(ui->hOctCom->currentIndex(), 8);
        QCOMPARE(freqChanged.count(), 0);
        const int low = ui->lFreqSpin->value();
        QMetaObject::invokeMethod(w.get(), "sl_update_lpass_widget", Q_ARG(short, 99));
        QCOMPARE(ui->lFreqSpin->value(), low);
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioPlotTest)
#include "ostrelaudio_plot_test.moc"
