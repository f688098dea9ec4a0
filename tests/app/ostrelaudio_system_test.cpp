// The main window's system controls against a simulated processor: main
// volume, sources and their mix rules, sound effects, reverse gear, vocal
// enhancement, the link button, speaker roles, the data lock and the
// launchers of the settings dialogs and editors.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>

#include "app/ostrelaudio.h"
#include "dialogs/aboutdlg.h"
#include "dialogs/bootdefaultsourcedlg.h"
#include "dialogs/enterjmvalue.h"
#include "dialogs/factorysettingdlg.h"
#include "dialogs/inputvoldlg.h"
#include "dialogs/jmscreendlg.h"
#include "dialogs/linkprocessdlg.h"
#include "dialogs/noisegatedlg.h"
#include "dialogs/poweron_offdlg.h"
#include "dialogs/powersavedlg.h"
#include "dialogs/reversesourcedlg.h"
#include "dialogs/srcattenuationdlg.h"
#include "sonarith/product/car_audio/tdsp_extra.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "sonarith/product/car_audio/tdsp_sys.h"
#include "widgets/carhornwidget.h"
#include "widgets/channelframe.h"
#include "widgets/delaychildwidget.h"
#include "widgets/delaydlg.h"
#include "widgets/eqctrlwidget.h"
#include "widgets/hornlab.h"
#include "widgets/matrixsettingdlg.h"
#include "window_rig.h"

namespace {

using tvtest::u;

// Turns the simulated processor's log of set commands into a QStringList, in the order the log
// gives them, so QCOMPARE can match it against a table row.
QStringList sets(tvtest::WindowRig& rig) {
    QStringList out;
    for (const std::string& s : rig.car().sets())
        out << QString::fromStdString(s);
    return out;
}

// Picks a combo item as a user does: the popup opens, the keys move to the
// row, Return takes it; the rows passed over send nothing.
bool choose(QComboBox* combo, int index) {
    // The popup is opened first so its view exists and is visible before any key goes to it. Each
    // wait is capped at 10 s.
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 10000))
        return false;
    // Walks one row per key press towards the target, for example two Down presses to go from row
    // 0 to row 2. The guard stops the walk after 20 presses if the row is never reached. Return is
    // pressed even then, so the popup still closes, and the function reports false.
    for (int guard = 0; guard < 20 && view->currentIndex().row() != index; ++guard)
        QTest::keyClick(view, view->currentIndex().row() < index ? Qt::Key_Down : Qt::Key_Up);
    // Taken before Return, because the result must say whether the key walk landed on the wanted
    // row, not only whether the popup closed.
    const bool reached = view->currentIndex().row() == index;
    QTest::keyClick(view, Qt::Key_Return);
    return reached && QTest::qWaitFor([view] { return !view->isVisible(); }, 10000);
}

// Puts a combo on an index through its slot even when it shows that index already.
void force(QComboBox* combo, int index) {
    // Moving to -1 first makes the second call a real change, so currentIndexChanged fires and the
    // window's slot runs for the index. The slot also receives -1 on the way.
    combo->setCurrentIndex(-1);
    combo->setCurrentIndex(index);
}

using tvtest::typeInto;

// Searches only the window's second menu and matches the whole text exactly. It returns nullptr
// when no item matches; launchers checks for that, but factoryReset calls the result directly.
QAction* optionItem(OstrelAudio& w, const QString& text) {
    for (QAction* a : w.menus().at(1)->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// What a control shows, as one text, for the tables.
QString shown(OstrelAudio& w, const QString& name) {
    // The three action groups have no single widget, so the text of their checked action is shown
    // instead, or "-" when none is checked.
    if (name == "reverse" || name == "vocal" || name == "effect") {
        QActionGroup* group = name == "reverse" ? w.reverseGroup()
                              : name == "vocal" ? w.vocalGroup()
                                                : w.effectGroup();
        QAction* checked = group->checkedAction();
        return checked ? checked->text() : QString("-");
    }
    // Any other name is looked up as a child object and formatted by its kind. A spin box gives
    // its text with suffix, such as "-12.5dB". A slider gives its integer value, a combo its
    // index, a checkable button 0 or 1, and any other button its text.
    QObject* o = w.findChild<QObject*>(name);
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(o))
        return spin->text();
    if (auto* slider = qobject_cast<QSlider*>(o))
        return QString::number(slider->value());
    if (auto* combo = qobject_cast<QComboBox*>(o))
        return QString::number(combo->currentIndex());
    if (auto* button = qobject_cast<QAbstractButton*>(o))
        return button->isCheckable() ? QString::number(button->isChecked()) : button->text();
    // An unknown name still returns text, so a mistyped control fails the comparison with a
    // readable message instead of crashing.
    return QString("no control %1").arg(name);
}

// Indexes of the mix items a user cannot pick.
QList<int> greyItems(QComboBox* mix) {
    // Reads the model as a QStandardItemModel to get each item's flags; the model must be one for
    // this to work.
    QList<int> out;
    auto* model = qobject_cast<QStandardItemModel*>(mix->model());
    for (int i = 0; i < mix->count(); ++i) {
        // An item counts as greyed when its enabled flag is off. Its foreground colour must agree:
        // dark grey when off, white when on.
        const bool off = !(model->item(i)->flags() & Qt::ItemIsEnabled);
        const QColor colour = mix->itemData(i, Qt::ForegroundRole).value<QColor>();
        // A disagreement returns a single marker in place of the list: item 3 gives -103. The
        // comparison then fails and names the item.
        if (off != (colour == QColor(Qt::darkGray)) || (!off && colour != QColor(Qt::white)))
            return {-100 - i};  // flags and colour disagree
        if (off)
            out << i;
    }
    return out;
}

void clearRoles(sim::CarAudioState& s) {
    // Zeroes position and band on every output, so no role is taken in any strip before the test
    // picks one.
    for (sim::CarOutput& out : s.outputs) {
        out.speakerPosition = 0;
        out.speakerBand = 0;
    }
}

}  // namespace

// Drives the real main window against the simulated processor set up by each WindowRig. Each test
// builds its own rig and window, links them where it needs a processor, and checks both the logged
// set commands and what the widgets show.
class OstrelAudioSystemTest : public tvtest::GuiTest {
    Q_OBJECT

    bool link(OstrelAudio& w) { return tvtest::linkMainWindow(w); }

    // The action of a controls row, by real events where the control takes them.
    void act(OstrelAudio& w, const QString& action, const QString& value) {
        // Every branch acts through the form's widgets or the window's action groups. The table's
        // value column is read as a combo index, an action index, typed text or a slider key
        // choice.
        OstrelAudioForm* ui = w.form();
        if (action == "spin") {
            typeInto(ui->totalVolumeDSB, value);
        } else if (action == "slider") {
            // The slider needs focus for the key event to reach it. Its scale is tenths of a dB:
            // -200 stands for -20.0 dB. The table expects Left to give -210 (-21.0 dB) and PageUp
            // to give -199 (-19.9 dB).
            ui->totalVlumeHSlider->setFocus();
            QTest::keyClick(ui->totalVlumeHSlider, value == "left" ? Qt::Key_Left : Qt::Key_PageUp);
        } else if (action == "mute") {
            QTest::mouseClick(ui->totalMuteBtn, Qt::LeftButton);
        } else if (action == "source") {
            QVERIFY(choose(ui->audioSourceCom, value.toInt()));
        } else if (action == "mix") {
            QVERIFY(choose(ui->matrixSourceCom, value.toInt()));
        } else if (action == "effect") {
            // trigger() runs the group's triggered handling, which sends the command. setChecked
            // alone would not.
            w.effectGroup()->actions().at(value.toInt())->trigger();
        } else if (action == "reverse") {
            w.reverseGroup()->actions().at(value.toInt())->trigger();
        } else if (action == "vocal") {
            w.vocalGroup()->actions().at(value.toInt())->trigger();
        } else if (action == "link") {
            QTest::mouseClick(ui->linkBtn, Qt::LeftButton);
            // The link click hands work to the worker object. Draining it lets that work reach the
            // simulator before the command log is polled.
            tvtest::drainWorker(w.workerObject());
        } else {
            // An unknown action fails the row instead of silently checking a log with nothing
            // sent.
            QFAIL(qPrintable("unknown action " + action));
        }
    }

private slots:
    // (control, action, refusal) -> the commands the processor received and
    // what the controls then show. Before each action: main volume -20.0 dB
    // unmuted, main source AUX, mix OFF.
    void controls_data() {
        // refused names the command key that the simulator answers with -5; empty means it is
        // accepted. after holds "name=shown" pairs read back through shown().
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("after");  // control=shown

        // -12.5 dB goes out as mainVol=-12.5&0 and puts the slider at -125, the same value in
        // tenths.
        QTest::newRow("volume spin") << "spin"
                                     << "-12.5"
                                     << "" << QStringList{"prefix=2;mainVol=-12.5&0"}
                                     << QStringList{"totalVolumeDSB=-12.5dB", "totalVlumeHSlider=-125"};
        // The typed "-0.0" must go out as "-0", as a single command, and be shown as 0.0dB.
        QTest::newRow("volume spin -0.0 once") << "spin"
                                               << "-0.0"
                                               << "" << QStringList{"prefix=2;mainVol=-0&0"}
                                               << QStringList{"totalVolumeDSB=0.0dB", "totalVlumeHSlider=0"};
        // 6 dB is the top of the range. It goes out without a decimal and gives slider 60.
        QTest::newRow("volume spin top") << "spin"
                                         << "6"
                                         << "" << QStringList{"prefix=2;mainVol=6&0"}
                                         << QStringList{"totalVolumeDSB=6.0dB", "totalVlumeHSlider=60"};
        QTest::newRow("volume slider step")
            << "slider"
            << "left"
            << "" << QStringList{"prefix=2;mainVol=-21&0"}
            << QStringList{"totalVolumeDSB=-21.0dB", "totalVlumeHSlider=-210"};
        QTest::newRow("volume slider page")
            << "slider"
            << "page"
            << "" << QStringList{"prefix=2;mainVol=-19.9&0"}
            << QStringList{"totalVolumeDSB=-19.9dB", "totalVlumeHSlider=-199"};
        // Mute re-sends the current volume, -20, with the second field set to 1. Volume and mute
        // therefore travel in the same command.
        QTest::newRow("mute") << "mute"
                              << ""
                              << "" << QStringList{"prefix=2;mainVol=-20&1"}
                              << QStringList{"totalMuteBtn=1", "totalVolumeDSB=-20.0dB"};
        // The command's source number is the combo index plus one: index 1 sends inSrc=2. The mix
        // stays at OFF, index 0.
        QTest::newRow("source BT") << "source"
                                   << "1"
                                   << "" << QStringList{"prefix=2;inSrc=2"}
                                   << QStringList{"audioSourceCom=1", "matrixSourceCom=0"};
        // USB, index 5 sending inSrc=6, is accepted because the test reports a stick to the window
        // before acting.
        QTest::newRow("source USB with stick")
            << "source"
            << "5"
            << "" << QStringList{"prefix=2;inSrc=6"} << QStringList{"audioSourceCom=5"};
        QTest::newRow("mix BT") << "mix"
                                << "2"
                                << "" << QStringList{"prefix=2;mixSrc=2"} << QStringList{"matrixSourceCom=2"};
        QTest::newRow("mix USB with stick")
            << "mix"
            << "6"
            << "" << QStringList{"prefix=2;mixSrc=6"} << QStringList{"matrixSourceCom=6"};
        // Effect commands carry the action's index unchanged: index 3 sends musicEffect=3.
        QTest::newRow("effect jazz") << "effect"
                                     << "3"
                                     << "" << QStringList{"prefix=2;musicEffect=3"}
                                     << QStringList{u("effect=爵士")};
        QTest::newRow("effect normal")
            << "effect"
            << "0"
            << "" << QStringList{"prefix=2;musicEffect=0"} << QStringList{u("effect=标准")};
        // Reverse action 4 sends 75 as the last field and action 0 sends 0. The first two fields
        // stay 1 and 0 in every reverse row.
        QTest::newRow("reverse 3/4") << "reverse"
                                     << "4"
                                     << "" << QStringList{"prefix=0;carback=1&0&75"}
                                     << QStringList{u("reverse=3/4音量")};
        QTest::newRow("reverse mute")
            << "reverse"
            << "0"
            << "" << QStringList{"prefix=0;carback=1&0&0"} << QStringList{u("reverse=静音")};
        // The vocal action index goes out unchanged as the voice value.
        QTest::newRow("vocal 7") << "vocal"
                                 << "7"
                                 << "" << QStringList{"prefix=0;voice=7"} << QStringList{"vocal=7"};
        // Clicking the button while linked sends the good-bye handshake, and the button text
        // changes to its unlinked text.
        QTest::newRow("link button") << "link"
                                     << ""
                                     << "" << QStringList{"prefix=0;shakehand=0&0"}
                                     << QStringList{u("linkBtn=未连接")};

        // Refused: the command went out, the control shows the processor's value again.
        QTest::newRow("refused volume spin")
            << "spin"
            << "-12.5"
            << "mainVol" << QStringList{"prefix=2;mainVol=-12.5&0"}
            << QStringList{"totalVolumeDSB=-20.0dB", "totalVlumeHSlider=-200"};
        // The refused slider step still sends -21, but both controls go back to the simulator's
        // -20.
        QTest::newRow("refused volume slider")
            << "slider"
            << "left"
            << "mainVol" << QStringList{"prefix=2;mainVol=-21&0"}
            << QStringList{"totalVolumeDSB=-20.0dB", "totalVlumeHSlider=-200"};
        // After a refused mute the button is unchecked again.
        QTest::newRow("refused mute")
            << "mute"
            << ""
            << "mainVol" << QStringList{"prefix=2;mainVol=-20&1"} << QStringList{"totalMuteBtn=0"};
        // After a refused source the combo returns to index 0, the AUX the row started from.
        QTest::newRow("refused source")
            << "source"
            << "1"
            << "inSrc" << QStringList{"prefix=2;inSrc=2"} << QStringList{"audioSourceCom=0"};
        QTest::newRow("refused mix") << "mix"
                                     << "2"
                                     << "mixSrc" << QStringList{"prefix=2;mixSrc=2"}
                                     << QStringList{"matrixSourceCom=0"};
        // After a refused effect the window shows action 1 again, the one checked at setup to
        // match the simulator's musicEffect of 1.
        QTest::newRow("refused effect")
            << "effect"
            << "3"
            << "musicEffect" << QStringList{"prefix=2;musicEffect=3"} << QStringList{u("effect=低音")};
        // After a refused reverse the window shows the action checked at setup, action 3, which
        // matches the simulator's carback value of 50.
        QTest::newRow("refused reverse")
            << "reverse"
            << "2"
            << "carback" << QStringList{"prefix=0;carback=1&0&33"} << QStringList{u("reverse=1/2音量")};
        // After a refused vocal the window shows 4 again, the simulator's voice value.
        QTest::newRow("refused vocal")
            << "vocal"
            << "7"
            << "voice" << QStringList{"prefix=0;voice=7"} << QStringList{"vocal=4"};
    }

    void controls() {
        QFETCH(QString, action);
        QFETCH(QString, value);
        QFETCH(QString, refused);
        QFETCH(QStringList, commands);
        QFETCH(QStringList, after);
        tvtest::WindowRig rig;
        // The simulator is edited before the window links, so the refresh that follows the link
        // reads these values.
        rig.car().edit([](sim::CarAudioState& s) {
            s.mainVolDb = -20.0f;
            s.inSrc = 1;
            s.mixSrc = 0;
            s.musicEffect = 1;
            s.carback[2] = 50;
            s.voice = 4;
        });
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        OstrelAudioForm* ui = w.form();
        // The state the rows start from, whatever the refresh after the link showed.
        {
            // Blocking signals sets the controls without their slots sending any command.
            const QSignalBlocker a(ui->totalVolumeDSB), b(ui->totalVlumeHSlider), c(ui->totalMuteBtn);
            ui->totalVolumeDSB->setValue(-20.0);
            ui->totalVlumeHSlider->setValue(-200);
            ui->totalMuteBtn->setChecked(false);
        }
        // The mix is set to OFF while the main source is at 2, and main is then forced back to 0.
        // This last force runs the source slot, which leaves g_inputSource at 1, the value checked
        // below.
        force(ui->audioSourceCom, 2);
        force(ui->matrixSourceCom, 0);
        force(ui->audioSourceCom, 0);
        // setChecked does not emit triggered, so checking these actions sends nothing to the
        // processor.
        w.effectGroup()->actions().at(1)->setChecked(true);
        w.reverseGroup()->actions().at(3)->setChecked(true);
        w.vocalGroup()->actions().at(4)->setChecked(true);
        // The stick must reach the window's own view, tdsp_get_udisk, before the USB rows can be
        // accepted.
        rig.car().reportItems("udisk=1");
        QTRY_COMPARE(tdsp_get_udisk(), 1);
        QCOMPARE(g_inputSource, 1);
        // The log is cleared so that only the commands caused by the action are compared.
        rig.car().clearLog();
        if (!refused.isEmpty())
            rig.car().refuse(refused.toStdString(), -5);

        act(w, action, value);
        // Polled for the good-bye, which is answered by nobody.
        QTRY_COMPARE_WITH_TIMEOUT(sets(rig), commands, 10000);
        for (const QString& pair : after) {
            // Splits at the first '='. Comparing the rebuilt pair puts the control's name in any
            // failure message.
            const QString name = pair.section('=', 0, 0);
            QCOMPARE(name + "=" + shown(w, name), pair);
        }
        // An accepted source sets g_inputSource to the index plus one; a refused source leaves it
        // at 1.
        if (action == "source")
            QCOMPARE(g_inputSource, refused.isEmpty() ? value.toInt() + 1 : 1);
    }

    // The link button takes the processor off the link and back on.
    void linkButtonTwice() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        // The click unlinks the window at once. The flag, the state value and the button colour
        // all change before the worker runs.
        QTest::mouseClick(w.form()->linkBtn, Qt::LeftButton);
        QVERIFY(!g_deviceConnected);
        QCOMPARE(w.linkStateValue(), 0);
        QCOMPARE(w.form()->linkBtn->styleSheet(), QString("background-color:#6a2a32;"));
        tvtest::drainWorker(w.workerObject());
        // The good-bye waits for no reply: the processor takes it on its own thread.
        QTRY_COMPARE_WITH_TIMEOUT(rig.countSets("prefix=0;shakehand=0&0"), 1, 10000);
        QTRY_VERIFY(!rig.car().state().linked);

        // Relinking can take up to a minute. Two handshakes with the last field 1 are expected:
        // the first link and this one.
        QTest::mouseClick(w.form()->linkBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.linkStateValue(), 2, 60000);
        QCOMPARE(w.form()->linkBtn->text(), u("已连接"));
        QCOMPARE(rig.countSets("prefix=0;shakehand=0&1"), 2);
    }

    // Main source chosen over a mix source: what the mix combo shows, which
    // items are greyed, and what is sent.
    void mixSourceRules_data() {
        // Each row sets the main source before and the mix before, then picks a new main source.
        // It expects the resulting main and mix, the greyed mix items, the commands, and whether a
        // USB notice appears.
        QTest::addColumn<int>("mainBefore");
        QTest::addColumn<int>("main");
        QTest::addColumn<int>("mixBefore");
        QTest::addColumn<bool>("stick");
        QTest::addColumn<bool>("noticeVisible");
        QTest::addColumn<int>("mainAfter");
        QTest::addColumn<int>("mixAfter");
        QTest::addColumn<QList<int>>("grey");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("usbNotice");

        // Mix items greyed under main BT, OPT, coaxial or USB. A greyed mix source drops to OFF,
        // index 0: "BT over OPT" turns mix 4 into 0, while "BT over AUX" keeps mix 1.
        const QList<int> digital{2, 4, 5, 6};
        // Every row expects only the inSrc command, so a mix that falls back to OFF sends no
        // mixSrc command.
        QTest::newRow("BT over OPT") << 0 << 1 << 4 << false << false << 1 << 0 << digital
                                     << QStringList{"prefix=2;inSrc=2"} << false;
        QTest::newRow("BT over AUX") << 2 << 1 << 1 << false << false << 1 << 1 << digital
                                     << QStringList{"prefix=2;inSrc=2"} << false;
        QTest::newRow("high level over high level")
            << 0 << 2 << 3 << false << false << 2 << 0 << QList<int>{3} << QStringList{"prefix=2;inSrc=3"}
            << false;
        QTest::newRow("high level over BT") << 0 << 2 << 2 << false << false << 2 << 2 << QList<int>{3}
                                            << QStringList{"prefix=2;inSrc=3"} << false;
        // Under main AUX, index 0, the mix item AUX, index 1, is greyed, so the mix drops to OFF.
        QTest::newRow("AUX over AUX") << 2 << 0 << 1 << false << false << 0 << 0 << QList<int>{1}
                                      << QStringList{"prefix=2;inSrc=1"} << false;
        QTest::newRow("coaxial over USB")
            << 0 << 4 << 6 << true << false << 4 << 0 << digital << QStringList{"prefix=2;inSrc=5"} << false;
        QTest::newRow("OPT over OFF")
            << 0 << 3 << 0 << false << false << 3 << 0 << digital << QStringList{"prefix=2;inSrc=4"} << false;
        QTest::newRow("USB with stick")
            << 0 << 5 << 5 << true << false << 5 << 0 << digital << QStringList{"prefix=2;inSrc=6"} << false;
        // Refused: the AUX chosen before goes through the slot again.
        QTest::newRow("USB without stick") << 0 << 5 << 2 << false << false << 0 << 2 << QList<int>{1}
                                           << QStringList{"prefix=2;inSrc=1"} << true;
        // When an error dialog is already open, no second USB notice is shown, but the source
        // still falls back to AUX.
        QTest::newRow("USB without stick, notice shown")
            << 0 << 5 << 2 << false << true << 0 << 2 << QList<int>{1} << QStringList{"prefix=2;inSrc=1"}
            << false;
    }

    void mixSourceRules() {
        QFETCH(int, mainBefore);
        QFETCH(int, main);
        QFETCH(int, mixBefore);
        QFETCH(bool, stick);
        QFETCH(bool, noticeVisible);
        QFETCH(int, mainAfter);
        QFETCH(int, mixAfter);
        QFETCH(QList<int>, grey);
        QFETCH(QStringList, commands);
        QFETCH(bool, usbNotice);
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        OstrelAudioForm* ui = w.form();
        rig.car().reportItems("udisk=1");
        QTRY_COMPARE(tdsp_get_udisk(), 1);
        // A main source under which the mix source before may be taken.
        force(ui->audioSourceCom, mixBefore == 1 ? 2 : 0);
        force(ui->matrixSourceCom, mixBefore);
        force(ui->audioSourceCom, mainBefore);
        QCOMPARE(ui->matrixSourceCom->currentIndex(), mixBefore);
        // The stick is removed only after setup, because forcing the mix to USB, index 6, needs
        // one.
        if (!stick) {
            rig.car().reportItems("udisk=0");
            QTRY_COMPARE(tdsp_get_udisk(), 0);
        }
        if (noticeVisible)
            w.errorDialog()->show();
        rig.car().clearLog();

        // The notice watcher is armed before the choice, so the notice opened from the slot is
        // caught and closed.
        std::unique_ptr<tvtest::NoticeWatcher> notice;
        if (usbNotice)
            notice = tvtest::closeNextNotice();
        QVERIFY(choose(ui->audioSourceCom, main));
        if (usbNotice) {
            QTRY_VERIFY(notice->done);
            QCOMPARE(notice->text, u("未检测到USB"));
        }
        QTRY_COMPARE(ui->audioSourceCom->currentIndex(), mainAfter);
        QCOMPARE(ui->matrixSourceCom->currentIndex(), mixAfter);
        QCOMPARE(greyItems(ui->matrixSourceCom), grey);
        QCOMPARE(sets(rig), commands);
        // g_inputSource must follow the main source that finally stuck, including the AUX
        // fallback, as its index plus one.
        QCOMPARE(g_inputSource, mainAfter + 1);
        // The pre-opened error dialog is closed so it does not outlive the row.
        if (noticeVisible)
            w.errorDialog()->close();
    }

    // USB as the mix source without a stick: the notice, and the mix source before.
    void mixUsbWithoutStick() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        OstrelAudioForm* ui = w.form();
        force(ui->audioSourceCom, 0);
        force(ui->matrixSourceCom, 2);
        // A fresh rig reports no stick, so choosing USB as the mix source must be turned down.
        QCOMPARE(tdsp_get_udisk(), 0);
        rig.car().clearLog();
        auto notice = tvtest::closeNextNotice();
        QVERIFY(choose(ui->matrixSourceCom, 6));
        QTRY_VERIFY(notice->done);
        QCOMPARE(notice->text, u("未检测到USB"));
        // The combo goes back to BT, index 2. The rerun of the slot sends mixSrc=2 and never
        // mixSrc=6.
        QTRY_COMPARE(ui->matrixSourceCom->currentIndex(), 2);
        // The slot ran again for BT.
        QCOMPARE(sets(rig), QStringList{"prefix=2;mixSrc=2"});
    }

    // A role chosen in a strip is written, blocked in the other strips and
    // marked in the car picture; a refused one leaves the processor's roles.
    void speakerRole_data() {
        QTest::addColumn<bool>("joint");
        QTest::newRow("written") << false;
        QTest::newRow("refused while joined") << true;
    }

    void speakerRole() {
        QFETCH(bool, joint);
        tvtest::WindowRig rig;
        // Roles are cleared so the tweeter role is free everywhere. The phase of 45 on output 0
        // shows whether the phase field reveals the stored value once a role is set. outJoint
        // decides whether the role write is refused.
        rig.car().edit([joint](sim::CarAudioState& s) {
            clearRoles(s);
            s.outputs[0].phaseDegrees = 45.0f;
            s.outJoint = joint ? 1 : 0;
        });
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        QCOMPARE(g_currentChannel, 0);
        ChannelFrame* own = w.findChannelFrame(0);
        ChannelFrame* other = w.findChannelFrame(3);
        QVERIFY(own && other);
        // The role is taken through the menu action of strip 0, the current channel. Strip 3's
        // matching action serves to check the blocking.
        QAction* tweeter = own->findChild<QAction*>("front_left_tweeter");
        QVERIFY(tweeter);
        QVERIFY(other->roleAction(1, 1)->isEnabled());
        rig.car().clearLog();

        tweeter->trigger();
        int position = -1;
        int kind = -1;
        // Reads back output 0's role from the processor side; a return of 0 means success.
        QCOMPARE(tdsp_audio_output_speaker_get(0, &position, &kind), 0);
        QDoubleSpinBox* phase = w.form()->PhaseValue;
        if (!joint) {
            // The command carries the output, position and kind (0, 1, 1), the same values read
            // back just above.
            QCOMPARE(sets(rig), QStringList{"prefix=2;speaker=0&1&1"});
            QCOMPARE(position, 1);
            QCOMPARE(kind, 1);
            QVERIFY(!other->roleAction(1, 1)->isEnabled());
            QCOMPARE(own->indexType(), 1);
            QVERIFY(phase->isEnabled());
            QCOMPARE(phase->value(), 45.0);
            // The tweeter's default high-pass, 3400 Hz, reached the processor.
            QCOMPARE(rig.car().state().outputs[0].hpf.freq, 3400.0f);
        } else {
            // When joined, nothing is logged at all, the role stays 0, and the action ends up
            // unchecked.
            QVERIFY(sets(rig).isEmpty());
            QCOMPARE(position, 0);
            QVERIFY(other->roleAction(1, 1)->isEnabled());
            QCOMPARE(own->indexType(), 0);
            QVERIFY(!tweeter->isChecked());
        }
        // The car picture marks the tweeter label as in use only when the role was written.
        QCOMPARE(w.form()->channelWidget->labelFor(1, 1)->used, !joint);
        if (joint)
            return;

        // Letting the role go frees it everywhere and writes "no role".
        rig.car().clearLog();
        // null_act gives the role up. It sends position and kind 0, frees the action in the other
        // strips, clears the picture, disables the phase field showing 0 and turns the high-pass
        // off.
        own->findChild<QAction*>("null_act")->trigger();
        QCOMPARE(sets(rig), QStringList{"prefix=2;speaker=0&0&0"});
        QVERIFY(other->roleAction(1, 1)->isEnabled());
        QVERIFY(!w.form()->channelWidget->labelFor(1, 1)->used);
        QVERIFY(!phase->isEnabled());
        QCOMPARE(phase->value(), 0.0);
        QCOMPARE(rig.car().state().outputs[0].hpf.enable, 0);
    }

    // The four guarded actions refuse while the data is locked and send nothing.
    void lockedActions_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("delay") << "DelayBtn";
        QTest::newRow("matrix") << "matrixBtn";
        QTest::newRow("output reset") << "outResetBtn";
        QTest::newRow("joint") << "jointTestBtn";
    }

    void lockedActions() {
        QFETCH(QString, button);
        tvtest::WindowRig rig;
        // Locking the simulator before the link makes the window come up locked.
        rig.car().edit([](sim::CarAudioState& s) {
            s.encrypt = 1;
            s.password = "abc123";
        });
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        TV_FIND(overlay, JMScreenDlg, &w, QString());
        QTRY_VERIFY(overlay->isVisible());
        // The overlay covers the whole window except its top 64 pixels.
        QCOMPARE(overlay->geometry(), QRect(w.x(), w.y() + 64, w.width(), w.height() - 64));
        QCOMPARE(w.lockAction()->text(), u("解密"));
        rig.car().clearLog();

        QString title;
        QString text;
        // The driver is armed before the click, so the refusal box is read and closed as soon as
        // it opens.
        tvtest::ModalDriver driver = tvtest::nextModalOf<NoDevInfoDlg>([&](NoDevInfoDlg* box) {
            title = box->windowTitle();
            text = box->text();
            box->close();
        });
        TV_FIND(target, QAbstractButton, &w, button);
        QTest::mouseClick(target, Qt::LeftButton);
        QVERIFY(driver.wait());
        QCOMPARE(title, u("提示"));
        QCOMPARE(text, u("数据已加密！"));
        // Draining the worker makes sure no command is queued behind the refusal before the log is
        // checked.
        tvtest::drainWorker(w.workerObject());
        QVERIFY(sets(rig).isEmpty());
        QVERIFY(!w.findChild<DelayDlg*>());
        QVERIFY(!w.findChild<MatrixSettingDlg*>());
        // A checkable button must not be left checked by the refused click.
        if (target->isCheckable())
            QVERIFY(!target->isChecked());
    }

    // The password dialog locks, the overlay covers the tuning area below the
    // title, and unlocking takes it away again.
    void lockAndUnlock() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        TV_FIND(overlay, JMScreenDlg, &w, QString());
        QVERIFY(!overlay->isVisible());
        QList<EqCtrlWidget*> columns;
        // Only layout items whose widget is an EqCtrlWidget are counted; exactly 31 band columns
        // are expected.
        for (int i = 0; i < w.form()->eqLay->count(); ++i)
            if (auto* column = qobject_cast<EqCtrlWidget*>(w.form()->eqLay->itemAt(i)->widget()))
                columns << column;
        QCOMPARE(columns.size(), 31);
        for (int band = 0; band < 31; ++band)
            columns[band]->setBqfValues(1, 0, band, 1, 9, 1000.0f, 2.0f, 4.5f);
        rig.car().clearLog();

        // The first pass locks with the typed password and the second unlocks with the same one.
        // Both go through the same dialog and driver.
        for (int mode : {0, 1}) {
            tvtest::ModalDriver driver = tvtest::nextModalOf<EnterJmValue>([](EnterJmValue* dlg) {
                auto* field = dlg->findChild<QLineEdit*>("lineEdit");
                auto* sure = dlg->findChild<QPushButton*>("pushButton_2");
                // If a field is missing, the dialog is closed so driver.wait() ends instead of
                // hanging.
                if (!field || !sure) {
                    dlg->close();
                    return;
                }
                QTest::keyClicks(field, "q1w2e3");
                QTest::mouseClick(sure, Qt::LeftButton);
            });
            w.lockAction()->trigger();
            QVERIFY(driver.wait());
            QTRY_VERIFY(!QApplication::activeModalWidget());
            if (mode == 0) {
                QCOMPARE(w.lockAction()->text(), u("解密"));
                QVERIFY(overlay->isVisible());
                QCOMPARE(overlay->geometry(), QRect(w.x(), w.y() + 64, w.width(), w.height() - 64));
                QCOMPARE(rig.car().state().encrypt, 1);
                // The band columns show nothing of the locked tuning.
                for (EqCtrlWidget* column : columns) {
                    auto* gain = column->findChild<QDoubleSpinBox*>("gainDoublespin");
                    auto* freq = column->findChild<QSpinBox*>("freqSpin");
                    QVERIFY(gain && freq);
                    QCOMPARE(gain->value(), 0.0);
                    // A locked column shows gain 0 and its frequency at the spin box minimum.
                    QCOMPARE(freq->value(), freq->minimum());
                }
            } else {
                QCOMPARE(w.lockAction()->text(), u("加密"));
                QVERIFY(!overlay->isVisible());
                QCOMPARE(rig.car().state().encrypt, 0);
            }
        }
        // Both commands carry the typed password, with 1 for lock and 0 for unlock.
        QCOMPARE(sets(rig), QStringList({"prefix=0;encrypt=1&q1w2e3", "prefix=0;encrypt=0&q1w2e3"}));
    }

    // Clearing locked data runs the factory reset behind its progress dialog.
    void clearLockedData() {
        tvtest::WindowRig rig;
        rig.car().edit([](sim::CarAudioState& s) {
            s.encrypt = 1;
            s.password = "abc123";
            s.voice = 6;
        });
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        TV_FIND(overlay, JMScreenDlg, &w, QString());
        QTRY_VERIFY(overlay->isVisible());
        rig.car().clearLog();
        bool progressShown = false;
        // Both drivers are armed before the trigger. The progress dialog opens after the clear
        // button and may take up to 60 s.
        tvtest::ModalDriver progress = tvtest::nextModalOf<LinkProcessDlg>(
            [&progressShown](LinkProcessDlg*) { progressShown = true; }, 60000);
        tvtest::ModalDriver driver = tvtest::nextModalOf<EnterJmValue>([](EnterJmValue* dlg) {
            if (auto* clear = dlg->findChild<QPushButton*>("pushButton"))
                QTest::mouseClick(clear, Qt::LeftButton);
            else
                dlg->close();
        });
        w.lockAction()->trigger();
        QVERIFY(driver.wait());
        QVERIFY(progress.wait());
        QVERIFY(progressShown);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 60000);
        // The reset is sent once and the simulator counts it once.
        QCOMPARE(rig.countSets("prefix=0;reset="), 1);
        QCOMPARE(rig.car().state().resets, 1);
        // The window shows the processor after the reset: unlocked, vocal level 0.
        QTRY_VERIFY(!overlay->isVisible());
        QCOMPARE(w.lockAction()->text(), u("加密"));
        // The vocal value of 6 set before the link reads 0 after the reset, so the window re-read
        // the processor.
        QCOMPARE(w.vocalGroup()->checkedAction()->text(), QString("0"));
    }

    // Factory reset: not connected, refused by the processor, done.
    void factoryReset_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("refusal");
        // For a refusal, the expected text comes from AppData::errorText for the same code, -5.
        QTest::addColumn<QString>("notice");  // title|text of the box shown, empty for none
        QTest::addColumn<int>("resets");
        QTest::newRow("not connected") << false << 0 << u("提示|未连接到设备！") << 0;
        QTest::newRow("refused") << true << -5 << u("错误提示|") + AppData::errorText(-5) << 0;
        QTest::newRow("done") << true << 0 << QString() << 1;
    }

    void factoryReset() {
        QFETCH(bool, connected);
        QFETCH(int, refusal);
        QFETCH(QString, notice);
        QFETCH(int, resets);
        tvtest::WindowRig rig;
        // A vocal value of 6 shows whether the window read the processor: it is seen only after a
        // link, and 0 otherwise.
        rig.car().edit([](sim::CarAudioState& s) { s.voice = 6; });
        OstrelAudio w;
        w.show();
        if (connected)
            QVERIFY(link(w));
        QCOMPARE(w.vocalGroup()->checkedAction()->text(), connected ? QString("6") : QString("0"));
        rig.car().clearLog();
        // The simulator refuses the reset command with this code; 0 leaves it accepted.
        if (refusal)
            rig.car().refuse("reset", refusal);

        bool confirmShown = false;
        // The confirmation dialog is answered with sureBtn, or closed when the button is absent,
        // so the wait cannot hang.
        tvtest::ModalDriver confirm = tvtest::nextModalOf<FactorySettingDlg>([&](FactorySettingDlg* dlg) {
            confirmShown = true;
            if (auto* sure = dlg->findChild<QPushButton*>("sureBtn"))
                QTest::mouseClick(sure, Qt::LeftButton);
            else
                dlg->close();
        });
        QString seen;
        tvtest::ModalDriver box = tvtest::nextModalOf<NoDevInfoDlg>(
            [&seen](NoDevInfoDlg* b) {
                seen = b->windowTitle() + "|" + b->text();
                b->close();
            },
            60000);
        optionItem(w, u("恢复出厂设置"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 60000);
        // The confirmation appears only when connected. The unlinked case goes straight to its
        // notice.
        QCOMPARE(confirmShown, connected);
        QCOMPARE(seen, notice);
        if (!notice.isEmpty())
            QVERIFY(box.done());
        tvtest::drainWorker(w.workerObject());
        // A refused reset is still logged once, since the command went out; only the simulator's
        // reset count stays 0.
        QCOMPARE(rig.countSets("prefix=0;reset="), connected ? 1 : 0);
        QCOMPARE(rig.car().state().resets, resets);
        if (resets)
            QCOMPARE(w.vocalGroup()->checkedAction()->text(), QString("0"));
        // No progress dialog may remain after the reset, whatever the outcome.
        QVERIFY(!w.findChild<LinkProcessDlg*>());
    }

    // Each launcher's dialog: class, parent, modality; none needs a processor.
    void launchers_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("windowParent");
        QTest::newRow("noise gate") << u("噪声门") << "NoisegateDlg" << false;
        QTest::newRow("input volume") << u("输入音量") << "InputVolDlg" << false;
        QTest::newRow("boot source") << u("开机默认音源") << "BootDefaultSourceDlg" << false;
        QTest::newRow("attenuation") << u("主音源衰减比例") << "SRCattenuationDlg" << false;
        QTest::newRow("on-off delay") << u("开关机延时") << "PowerOn_OffDlg" << true;
        QTest::newRow("power save") << u("省电模式") << "PowerSaveDlg" << true;
        QTest::newRow("reverse source") << u("倒车音量") << "ReverseSourceDlg" << true;
        QTest::newRow("about") << u("关于") << "AboutDlg" << false;
        QTest::newRow("data lock") << u("加密") << "EnterJmValue" << false;
    }

    void launchers() {
        QFETCH(QString, item);
        QFETCH(QString, className);
        QFETCH(bool, windowParent);
        // The window is never linked here. The rows show that each dialog opens without a
        // processor.
        tvtest::WindowRig rig("QVB540", false);
        OstrelAudio w;
        w.show();
        QString seenClass;
        // Starts as an address no real parent can have, so a driver that never ran cannot pass a
        // row that expects nullptr.
        QWidget* seenParent = reinterpret_cast<QWidget*>(1);
        Qt::WindowModality modality = Qt::NonModal;
        tvtest::ModalDriver driver([&](QWidget* modal) {
            seenClass = modal->metaObject()->className();
            seenParent = modal->parentWidget();
            modality = modal->windowModality();
            modal->close();
        });
        QAction* action = optionItem(w, item);
        QVERIFY(action);
        action->trigger();
        QVERIFY(driver.wait());
        QCOMPARE(seenClass, className);
        // Some dialogs take the main window as parent and the rest have none; the table says
        // which.
        QCOMPARE(seenParent, windowParent ? static_cast<QWidget*>(&w) : nullptr);
        // Every launcher's dialog must be application-modal.
        QCOMPARE(modality, Qt::ApplicationModal);
        // Opening a dialog must not write anything to the device layer.
        QVERIFY(fakehid::writes().empty());
    }

    // The two editors: window-modal, not waited for, centred on the window.
    void editors_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("delay") << "DelayBtn";
        QTest::newRow("matrix") << "matrixBtn";
    }

    void editors() {
        QFETCH(QString, button);
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        // Moving the window off the origin makes the centring check depend on the window's
        // position.
        w.move(40, 30);
        TV_FIND(target, QAbstractButton, &w, button);
        QTest::mouseClick(target, Qt::LeftButton);
        QWidget* editor = button == "DelayBtn" ? static_cast<QWidget*>(w.findChild<DelayDlg*>())
                                               : static_cast<QWidget*>(w.findChild<MatrixSettingDlg*>());
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->parentWidget(), &w);
        QCOMPARE(editor->windowModality(), Qt::WindowModal);
        QVERIFY(editor->isWindow());
        QVERIFY(editor->layout());
        // The editor is centred on the window's geometry using its layout's size hint. For
        // example, an area starting at x 40 that is 1000 wide, with a hint 600 wide, gives x 240.
        const QSize hint = editor->layout()->sizeHint();
        const QRect area = w.geometry();
        QCOMPARE(editor->pos(), QPoint(area.x() + (area.width() - hint.width()) / 2,
                                       area.y() + (area.height() - hint.height()) / 2));
        // The guard becomes null only when the editor object is destroyed, so the editor must
        // delete itself on close.
        QPointer<QWidget> guard = editor;
        editor->close();
        QTRY_VERIFY(guard.isNull());
    }

    // An open delay editor re-reads its rows when a link completes.
    void delayEditorFollowsLink() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        QTest::mouseClick(w.form()->DelayBtn, Qt::LeftButton);
        auto* editor = w.findChild<DelayDlg*>();
        QVERIFY(editor);
        QCOMPARE(editor->rows().at(0)->currentStep(), 0);
        // Writes a 5 ms delay for output 0 straight to the processor side. The open editor must
        // not notice until it is told to re-read.
        QCOMPARE(tdsp_audio_output_delay_set(0, 0.005f), 0);
        QCOMPARE(editor->rows().at(0)->currentStep(), 0);
        // Emitting this signal stands in for a completed link and makes the editor's rows reload,
        // so row 0 now shows a step above 0.
        emit w.si_DalayReadData();
        QVERIFY(editor->rows().at(0)->currentStep() > 0);
        editor->close();
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioSystemTest)
#include "ostrelaudio_system_test.moc"
