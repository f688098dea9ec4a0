// The product API opened on a simulated car-audio processor with its node
// graph (SimProduct), what its PEQ nodes got, and a stand-in for the main
// window's side of the EQ editing: the plot, 31 band columns and the wiring a
// window makes between them and the product API. Mouse helpers send press, moves with the button
// held and release to the plot as a user would.
#ifndef TESTS_WIDGETS_EQFIXTURE_H
#define TESTS_WIDGETS_EQFIXTURE_H

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui_test.h"
#include "shell/appdata.h"
#include "sim/sim_car_audio.h"
#include "sim/sim_graph.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/msgCom.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "sonarith/rvk_log.h"
#include "widgets/bqfitem.h"
#include "widgets/channelgraph.h"
#include "widgets/customeqplot.h"
#include "widgets/eqctrlwidget.h"
#include "widgets/qvalueitem.h"
#include "widgets/simproduct.h"
#include "widgets/valuestritem.h"

namespace eqtest {

// One band in the order the product API returns it; the zero defaults are what a caller sees when
// a read writes nothing or a node is not found.
struct Band {
    int enable = 0;
    int type = 0;
    float freq = 0;
    float q = 0;
    float gain = 0;
};

// Reads through the library call without checking its status, so fields the call leaves untouched
// stay zero.
inline Band apiBand(int channel, int band) {
    Band b;
    tdsp_audio_output_eq_get_bqf(channel, band, &b.enable, &b.type, &b.freq, &b.q, &b.gain);
    return b;
}

inline int apiEqEnable(int channel) {
    // Starts at -1 so a value the call never writes is told apart from a real 0 or 1.
    int e = -1;
    tdsp_audio_output_eq_get_enable(channel, &e);
    return e;
}

// Band frames only: "<node>,1,<band>,...".
inline std::vector<std::string> bandTexts(SimProduct& product) {
    // nodeTexts returns every text for nodes matching "_PEQ"; only those with "_PEQ,1," after the
    // node name are band frames, the rest are dropped.
    std::vector<std::string> out;
    for (const std::string& t : product.nodeTexts("_PEQ"))
        if (t.find("_PEQ,1,") != std::string::npos)
            out.push_back(t);
    return out;
}

// A band of the processor's own node record.
inline Band deviceBand(SimProduct& product, int channel, int band) {
    // Channel 0 maps to "Out1_PEQ"; when the library's node of that name sits in a subflow, the
    // simulated graph names it with the subflow level in front, as in "CPU_0:Out1_PEQ".
    char name[32];
    std::snprintf(name, sizeof name, "Out%d_PEQ", channel + 1);
    tFlowNode* mine = tdsp_find_node(name);
    std::string deviceName = name;
    if (mine && mine->level && mine->level->is_subflow)
        deviceName = std::string(mine->level->name) + ":" + name;
    Band b;
    // A node the graph lacks gives the all-zero Band; otherwise the band is read straight from the
    // node's tPeqParam, not through the product API that apiBand uses.
    tFlowNode* node = product.graph()->node(deviceName);
    if (!node)
        return b;
    auto* peq = static_cast<tPeqParam*>(node->module.param);
    const tBqfBand& d = peq->bands[band];
    return Band{d.enable, d.type, d.freq_Hz, d.Q, d.gain_dB};
}

// What the band text of a node reads for a band ("CPU_0:Out1_PEQ,1,4,1,9,6.00,1.000,1000.0").
inline std::string bandText(const char* node, int band, int enable, int type, double gain, double q,
                            double freq) {
    char text[128];
    // Gain with two decimals, Q with three, frequency with one; gain comes before Q and frequency
    // here, the reverse of Band's order.
    std::snprintf(text, sizeof text, "%s,1,%d,%d,%d,%.2f,%.3f,%.1f", node, band, enable, type, gain, q, freq);
    return text;
}

// The main window's side of the EQ editing, as far as the plot and the
// columns need it.
class WindowStandIn : public QObject {
public:
    // Builds 31 unparented columns for band ids 0 to 30; a column's val and tick signals both feed
    // sl_update_curv_bqf, its ui signal sl_ui_update_curv_bqf, and its selection
    // sl_bqfItem_selected.
    explicit WindowStandIn(CustomEqPlot* plot_) : plot(plot_) {
        for (int i = 0; i < 31; ++i) {
            auto* column = new EqCtrlWidget;
            column->setBqfId(i);
            columns.emplace_back(column);
            connect(column, &EqCtrlWidget::si_bqf_valueChanged, plot, &CustomEqPlot::sl_update_curv_bqf);
            connect(column, &EqCtrlWidget::si_ui_bqf_valueChanged, plot,
                    &CustomEqPlot::sl_ui_update_curv_bqf);
            connect(column, &EqCtrlWidget::si_bqf_timer_valueChanged, plot,
                    &CustomEqPlot::sl_update_curv_bqf);
            connect(column, &EqCtrlWidget::si_bqf_selected, plot, &CustomEqPlot::sl_bqfItem_selected);
        }
        // Remembers the plot's last moved flag; timer changes below are dropped while it is 0.
        connect(plot, &CustomEqPlot::si_bqf_moved_if, this, [this](int moved) { bqfMoved = moved; });
        // The plot sends gain before Q, which setBqfValues takes the other way round; ids outside
        // 0 to 30, such as the crossover ids, are ignored.
        connect(plot, &CustomEqPlot::si_bqf_changed, this,
                [this](int eq, int id, int enable, int type, float freq, float gain, float q) {
                    if (id >= 0 && id < 31)
                        columns[id]->setBqfValues(eq, g_currentChannel, id, enable, type, freq, q, gain);
                });
        // Only while a move is flagged: the column shows the new values and the band is written to
        // the library for the current channel.
        connect(plot, &CustomEqPlot::si_bqf_timer_changed, this,
                [this](int eq, int id, int enable, int type, float freq, float gain, float q) {
                    if (bqfMoved == 0)
                        return;
                    columns[id]->setBqfValues(eq, g_currentChannel, id, enable, type, freq, q, gain);
                    tdsp_audio_output_eq_set_bqf(g_currentChannel, id, enable, type, freq, q, gain);
                });
        // A nonzero type goes to the high-pass setter, type 0 to the low-pass one.
        connect(plot, &CustomEqPlot::si_xover_timer_changed, this,
                [](int enable, int type, int func, float freq, int slope) {
                    if (type != 0)
                        tdsp_audio_output_hpf_set(g_currentChannel, enable, func, freq, slope);
                    else
                        tdsp_audio_output_lpf_set(g_currentChannel, enable, func, freq, slope);
                });
        // Deselects every selected column first, so at most one stays selected, and none when the
        // id is not a band.
        connect(plot, &CustomEqPlot::si_bqf_selected, this, [this](int id) {
            for (auto& c : columns)
                if (c->selected)
                    c->setSelected(false);
            if (id >= 0 && id < 31)
                columns[id]->setSelected(true);
        });
    }

    void select(int channel, bool locked = false) {
        // The previous channel's items must go before g_currentChannel is overwritten, since that
        // global is the only place its number is held.
        plot->removeBqfItems(g_currentChannel);
        plot->removeBqfItems(channel);
        plot->removeChannelGraph(channel);
        g_currentChannel = channel;
        plot->showChannel(channel, locked);
        plot->updateOtherCurves();
    }

    // The EQ bypass button: off with the bands parked, or on again.
    void bypass(bool off) {
        // Writes the enable first, then reloads the plot's bands with 1 when switched off and 0
        // when on.
        tdsp_audio_output_eq_set_enable(g_currentChannel, off ? 0 : 1);
        plot->reloadBands(g_currentChannel, off ? 1 : 0);
    }

    CustomEqPlot* plot;
    // Columns have no parent and are owned here, so they are destroyed with this object.
    std::vector<std::unique_ptr<EqCtrlWidget>> columns;
    int bqfMoved = 0;
};

// Mouse on the plot, delivered as the window system would.
inline void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    // Sent synchronously at a fractional local position and its global mapping; for a release the
    // held set is already empty, and for a move the acting button is NoButton while the held set
    // carries it.
    QMouseEvent event(type, at, w->mapToGlobal(at.toPoint()), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

inline void press(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonPress, at, button, button);
}

inline void moveHeld(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    mouse(w, QEvent::MouseMove, at, Qt::NoButton, button);
}

inline void release(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

// Presses at from, moves in steps equal hops ending exactly at to, then releases there; from (0,
// 0) to (100, 0) with 4 steps moves to x 25, 50, 75 and 100.
inline void drag(QWidget* w, QPointF from, QPointF to, int steps = 4,
                 Qt::MouseButton button = Qt::LeftButton) {
    press(w, from, button);
    for (int i = 1; i <= steps; ++i)
        moveHeld(w, from + (to - from) * (double(i) / steps), button);
    release(w, to, button);
}

inline void wheel(QWidget* w, QPointF at, int delta, Qt::KeyboardModifiers mods) {
    // A pure vertical angle delta with no pixel delta, outside any scroll phase and not inverted.
    QWheelEvent event(at, w->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// The centre of a slider's handle, where a press grabs it without stepping.
inline QPoint sliderHandle(QSlider* slider) {
    // Fills the style option as the slider would for itself; a vertical slider draws its minimum
    // at the bottom, so upsideDown is the inverse of invertedAppearance there.
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.singleStep = slider->singleStep();
    opt.pageStep = slider->pageStep();
    opt.upsideDown =
        slider->orientation() == Qt::Vertical ? !slider->invertedAppearance() : slider->invertedAppearance();
    opt.subControls = QStyle::SC_SliderHandle;
    return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider).center();
}

inline QPointF pixelOf(CustomEqPlot* plot, double freq, double gain) {
    return QPointF(plot->xAxis->coordToPixel(freq), plot->yAxis->coordToPixel(gain));
}

inline QPointF labelPixel(CustomEqPlot* plot, int id) {
    // An id without a label item yields the null point (0, 0).
    BqfItem* item = plot->findBqfItem(id);
    return item ? item->position->pixelPosition() : QPointF();
}

inline QPointF handleCentre(QValueItem* handle) {
    // (9, 9) lies inside a 19 x 18 box anchored at its top-left corner, the size qHandleBox gives.
    return handle->position->pixelPosition() + QPointF(9, 9);
}

}  // namespace eqtest

#endif
