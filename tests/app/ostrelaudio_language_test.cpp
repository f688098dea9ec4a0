// The interface language: switching re-texts the window in place (form
// texts, texts that follow a state, menus, role menus) and keeps fixed
// labels; the choice goes to boot.ini and a new window starts in it.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QToolButton>

#include "app/ostrelaudio.h"
#include "dialogs/jmscreendlg.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "widgets/channelframe.h"
#include "window_rig.h"

namespace {

using tvtest::u;

void writeLanguage(const QString& value) {
    tvtest::writeBootSetting("Language/type", value);
}

// Reads the key straight from boot.ini in INI format, so the checks see what reached the file
// rather than what the window holds in memory; a missing key reads as an empty string.
QString storedLanguage() {
    return QSettings(AppData::bootIniPath(), QSettings::IniFormat).value("Language/type").toString();
}

// Positions in the language group: simplified, traditional, English.
QAction* languageAction(OstrelAudio& w, const QString& language) {
    // Maps a language by its position in the group. Any value other than "en" or "zh_Hant" falls
    // to the first action, which is how backToSimplified reaches it with "zh_Hans". The group must
    // hold at least three actions, or at() asserts.
    const QList<QAction*> actions = w.languageGroup()->actions();
    if (language == "en")
        return actions.at(2);
    if (language == "zh_Hant")
        return actions.at(1);
    return actions.at(0);
}

// One row of the expected-text table: item is the key that textOf parses, and en and hant are the
// texts expected after switching to English or to traditional Chinese, each passed through u()
// before comparing.
struct Text {
    const char* item;
    const char* en;
    const char* hant;
};

// Texts that follow no state. "combo/i" is item i of a combo, "suffix/x" a
// spin box's unit, "menu/i" action i of a menu, "title" the window title.
const Text kTexts[] = {
    {"sceneToolBtn", "Memory", "場景"},
    {"optionToolBtn", "Option", "選項"},
    {"matrixBtn", "Mixer", "混音"},
    {"soundeffectBtn", "Audio", "音效"},
    {"DelayBtn", "Delay", "延時"},
    {"audioSourceLab", "Master Source", "主音源"},
    {"audioSourceCom/0", "AUX", "AUX"},
    {"audioSourceCom/1", "BT", "BT"},
    {"audioSourceCom/2", "Hi Level", "高電平"},
    {"audioSourceCom/3", "OPT", "OPT"},
    {"audioSourceCom/4", "COAX", "同軸"},
    {"audioSourceCom/5", "USB", "USB"},
    {"outResetBtn", "Reset Output", "重置輸出"},
    {"jointTestBtn", "Link Output", "輸出聯調"},
    {"totalVolumeLab", "Volume", "总音量"},
    {"matrixSourceLab", "Mix Source", "混音音源"},
    {"matrixSourceCom/0", "OFF", "OFF"},
    {"matrixSourceCom/1", "AUX", "AUX"},
    {"matrixSourceCom/2", "BT", "BT"},
    {"matrixSourceCom/3", "Hi Level", "高電平"},
    {"matrixSourceCom/4", "OPT", "OPT"},
    {"matrixSourceCom/5", "COAX", "同軸"},
    {"matrixSourceCom/6", "USB", "USB"},
    {"hFreqLab", "Freq", "頻率"},
    {"lFreqLab", "Freq", "頻率"},
    {"hTypeLab", "Type", "類型"},
    {"lTypeLab", "Type", "類型"},
    {"hTypeCom/0", "Butter_W", "巴特沃斯"},
    {"hTypeCom/1", "Bessel", "貝塞爾"},
    {"hTypeCom/2", "Link_Ril", "寧克-銳"},
    {"lTypeCom/0", "Butter_W", "巴特沃斯"},
    {"lTypeCom/1", "Bessel", "貝塞爾"},
    {"lTypeCom/2", "Link_Ril", "寧克-銳"},
    {"hOctLab", "Slope", "斜率"},
    {"lOctLab", "Slope", "斜率"},
    {"balanceResetBtn", "EQ Reset", "重置均衡"},
    {"eqNumberLab", "ID", "標號"},
    {"eqFreqLab", "Freq", "頻率"},
    {"eqQLab", "Q", "Q值"},
    {"eqGainLab", "Gain", "增益"},
    {"label", "Type", "類型"},
    {"eqEnableLab", "Pass", "直通"},
    {"PhaseShift", "Phase Angle", "相位角度"},
    {"scene/0", "Load Machine Preset", "加載 機器預置場景"},
    {"scene/1", "Save Machine Preset", "另存為 機器預置場景"},
    {"scene/2", "Load PC Presets File", "載入 電腦上場景檔"},
    {"scene/3", "Save PC Presets File", "另存為 電腦上場景文件"},
    {"scene/4", "Load All Presets", "加載 整機場景"},
    {"scene/5", "Save All Presets", "保存 整機場景"},
    {"option/0", "Language", "語言"},
    {"option/1", "Reversing Volume", "倒車音量"},
    {"option/2", "Vocal Enhancement", "人聲增強"},
    {"option/3", "Noise Gate", "噪聲門"},
    {"option/4", "Reset Factory", "恢復出廠設置"},
    {"option/5", "Input Vol", "輸入音量"},
    {"option/6", "Boot Default Source", "開機默認音源"},
    {"option/7", "Master SRC Attenuation Ratio", "主音源衰减比例"},
    {"option/8", "On-Off Delay", "開關機延時"},
    {"option/9", "Power Saving Mode", "省電模式"},
    {"option/11", "Firmware Upgrade", "固件升級"},
    {"option/12", "About", "關於"},
    {"reverse/0", "Mute", "靜音"},
    {"reverse/1", "1/4Volume", "1/4音量"},
    {"reverse/2", "1/3Volume", "1/3音量"},
    {"reverse/3", "1/2Volume", "1/2音量"},
    {"reverse/4", "3/4Volume", "3/4音量"},
    {"vocal/0", "0", "0"},
    {"vocal/10", "10", "10"},
    {"effect/0", "NORM", "標準"},
    {"effect/1", "BASS", "低音"},
    {"effect/2", "CLASSIC", "古典"},
    {"effect/3", "JAZZ", "爵士"},
    {"effect/4", "POP", "流行"},
    {"effect/5", "ROCK", "搖滾"},
    {"overlay", "Data encrypted", "數據已加密"},
    // Channel 0 is given the front-left mid-tweeter role; its menu starts with the none role.
    {"strip0", "FL-M&&T", "前左中高頻"},
    {"strip0/menu0", "Null", "空"},
    // Fixed labels: as first set, in every language.
    {"language/0", "简体中文", "简体中文"},
    {"language/1", "繁体中文", "繁体中文"},
    {"language/2", "English", "English"},
    {"typeLab", "QVXS960E", "QVXS960E"},
    {"chLab1", "CH1", "CH1"},
    {"chLab10", "CH10", "CH10"},
    {"suffix/totalVolumeDSB", "dB", "dB"},
    {"suffix/channelGainDSB", "dB", "dB"},
    {"suffix/PhaseValue", "°", "°"},
    {"suffix/hFreqSpin", "Hz", "Hz"},
    {"hOctCom/8", "OFF", "OFF"},
    {"hOctCom/0", "6dB/Oct", "6dB/Oct"},
};

// An index past the end yields a placeholder naming that index, so a missing menu entry fails the
// QCOMPARE with a readable message instead of asserting inside at().
QString actionText(const QList<QAction*>& actions, int index) {
    return index < actions.size() ? actions.at(index)->text() : QStringLiteral("<no action %1>").arg(index);
}

// The text an item of the table shows now.
QString textOf(OstrelAudio& w, const QString& item) {
    // Splits the key at the slash, e.g. "audioSourceCom/4" gives the name "audioSourceCom" and
    // index 4. A key with no slash gives an empty second section, which toInt turns into 0.
    const QString name = item.section('/', 0, 0);
    const int index = item.section('/', 1, 1).toInt();
    // Scene items are read from the first menu of w.menus() and option items from the second, so
    // the table depends on that order.
    const QList<QMenu*> menus = w.menus();
    if (name == "scene")
        return actionText(menus.at(0)->actions(), index);
    if (name == "option")
        return actionText(menus.at(1)->actions(), index);
    if (name == "reverse")
        return actionText(w.reverseGroup()->actions(), index);
    if (name == "vocal")
        return actionText(w.vocalGroup()->actions(), index);
    if (name == "effect")
        return actionText(w.effectGroup()->actions(), index);
    if (name == "language")
        return actionText(w.languageGroup()->actions(), index);
    if (name == "title")
        return w.windowTitle();
    // The overlay is found by its type rather than by name, and its text comes from its child
    // called "label".
    if (name == "overlay") {
        auto* overlay = w.findChild<JMScreenDlg*>();
        auto* label = overlay ? overlay->findChild<QLabel*>("label") : nullptr;
        return label ? label->text() : QStringLiteral("<no overlay label>");
    }
    // Channel frame 0 is read through its first QToolButton. "strip0" alone gives the button's
    // text, while any "strip0/..." key gives action 0 of its role menu whatever follows the slash.
    if (name == "strip0") {
        ChannelFrame* strip = w.findChannelFrame(0);
        QToolButton* button = strip ? strip->findChild<QToolButton*>() : nullptr;
        if (!button || !button->menu())
            return QStringLiteral("<no role button>");
        return item.contains('/') ? actionText(button->menu()->actions(), 0) : button->text();
    }
    // Here the second section names a spin box instead of giving an index. A QDoubleSpinBox is
    // tried before a QSpinBox, since neither class derives from the other.
    if (name == "suffix") {
        const QString spin = item.section('/', 1, 1);
        if (auto* d = w.findChild<QDoubleSpinBox*>(spin))
            return d->suffix();
        if (auto* s = w.findChild<QSpinBox*>(spin))
            return s->suffix();
        return "<no spin box " + spin + ">";
    }
    // The remaining keys are object names. A combo is tried before a button or a label, so
    // "hOctCom/8" reads item 8 of that combo.
    QWidget* widget = w.findChild<QWidget*>(name);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->itemText(index);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    return "<no widget " + name + ">";
}

}  // namespace

class OstrelAudioLanguageTest : public tvtest::GuiTest {
    Q_OBJECT

    // Switches with the menu action and checks every text against the table;
    // the language change arrives through the event loop.
    void switchAndCheck(OstrelAudio& w, const QString& language, int link, bool locked, bool checked) {
        // Prepares the state the texts must follow, switches the language, then checks the fixed
        // table, the toggle texts, the link button and the lock action, in that order.
        const bool en = language == "en";
        OstrelAudioForm* ui = w.form();
        const QString title = w.windowTitle();
        // Gives channel 0 the speaker role that the "strip0" rows expect. The call must return 0,
        // and the strips are then refreshed so the role button shows it before the switch.
        QCOMPARE(tdsp_audio_output_speaker_set(0, 1, 4), 0);
        w.refreshChannelStrips();
        // Signals are blocked while the check state is set, so no toggled handler re-texts these
        // buttons. The texts checked further down can only come from the language switch reading
        // each button's check state.
        for (QPushButton* button : {ui->phaseBtn, ui->balanceBtn1, ui->balanceBtn2}) {
            const QSignalBlocker block(button);
            button->setChecked(checked);
        }
        QCOMPARE(w.linkStateValue(), link);

        // The switch arrives through the event loop, so the scene button is polled until it shows
        // the new language before the table is checked.
        languageAction(w, language)->trigger();
        QTRY_COMPARE(ui->sceneToolBtn->text(), u(en ? "Memory" : "場景"));

        // The item key is appended to both sides, so a failing comparison names the item it
        // concerns.
        for (const Text& t : kTexts)
            QCOMPARE(textOf(w, t.item) + " <- " + t.item, u(en ? t.en : t.hant) + " <- " + t.item);
        QCOMPARE(w.windowTitle(), title);

        // For each toggle button, index 0 of on and off holds the English text and index 1 the
        // traditional one; checked picks which pair applies.
        const struct {
            QPushButton* button;
            const char* on[2];
            const char* off[2];
        } toggles[] = {{ui->phaseBtn, {"180°", "反相"}, {"0°", "正相"}},
                       {ui->balanceBtn1, {"PEQ", "參量均衡"}, {"GEQ", "圖示均衡"}},
                       {ui->balanceBtn2, {"EQ Bypass", "直通均衡"}, {"EQ Restore", "恢復均衡"}}};
        for (const auto& t : toggles)
            QCOMPARE(t.button->text(), u((checked ? t.on : t.off)[en ? 0 : 1]));

        // Indexed by the link state, which must be 0, 1 or 2. The stylesheet only distinguishes
        // connected (2) from the other two states.
        const char* linkTexts[3][2] = {
            {"Unconnected", "未連接"}, {"Connecting", "正在連接"}, {"Connected", "已連接"}};
        QCOMPARE(ui->linkBtn->text(), u(linkTexts[link][en ? 0 : 1]));
        QCOMPARE(ui->linkBtn->styleSheet(),
                 QString(link == 2 ? "background-color:#292c33;" : "background-color:#6a2a32;"));
        // A locked window offers the action that unlocks, so locked expects the "Decryption" text
        // and unlocked the "Encryption" text.
        QCOMPARE(w.lockAction()->text(),
                 locked ? u(en ? "Decryption" : "解密") : u(en ? "Encryption" : "加密"));
    }

    // Returns the window to simplified Chinese and waits until the scene button shows the
    // simplified text, so the switch has landed before the window goes away.
    void backToSimplified(OstrelAudio& w) {
        languageAction(w, "zh_Hans")->trigger();
        QTRY_COMPARE(w.form()->sceneToolBtn->text(), u("场景"));
    }

private slots:
    // Runs after every test function, so a language stored by choiceKept does not decide the
    // starting language of the next test.
    void cleanup() { writeLanguage(QString()); }

    // Builds two languages times four states, giving eight rows. Only the connecting row needs the
    // held worker in switchTexts.
    void switchTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("checked");
        for (const char* language : {"en", "zh_Hant"}) {
            const QString l = language;
            QTest::addRow("%s, not connected", language) << l << 0 << false << false;
            QTest::addRow("%s, connecting, buttons checked", language) << l << 1 << false << true;
            QTest::addRow("%s, connected", language) << l << 2 << false << false;
            QTest::addRow("%s, connected, data locked, buttons checked", language) << l << 2 << true << true;
        }
    }

    void switchTexts() {
        QFETCH(QString, language);
        QFETCH(int, link);
        QFETCH(bool, locked);
        QFETCH(bool, checked);
        tvtest::WindowRig rig;
        // The encryption flag is set in the simulated car state before the window is built, so the
        // link reads it as locked.
        if (locked)
            rig.car().edit([](sim::CarAudioState& s) { s.encrypt = 1; });
        OstrelAudio w;
        w.show();
        // State 0 is checked with no link at all, and state 2 after a completed link.
        if (link == 0) {
            switchAndCheck(w, language, link, locked, checked);
        } else if (link == 2) {
            QVERIFY(tvtest::linkMainWindow(w));
            switchAndCheck(w, language, link, locked, checked);
        } else {
            // The worker is held so that the link stays in the making while
            // the language changes inside the progress dialog's loop.
            tvtest::WorkerHold hold(w.workerObject());
            // The 5 ms timer fires inside the progress dialog's loop that linkMainWindow runs. The
            // timer stops on its first sight of state 1, so the checks run only once.
            bool checkedInside = false;
            QTimer poll;
            connect(&poll, &QTimer::timeout, this, [&] {
                if (w.linkStateValue() != 1)
                    return;
                poll.stop();
                switchAndCheck(w, language, link, locked, checked);
                checkedInside = true;
                hold.release();
            });
            poll.start(5);
            const bool linked = tvtest::linkMainWindow(w);
            // The hold is released before the QVERIFYs, because they return on failure and would
            // otherwise leave the worker held.
            if (!checkedInside)
                hold.release();
            QVERIFY(checkedInside);
            QVERIFY(linked);
            // The link ends in the language now in force.
            QCOMPARE(w.form()->linkBtn->text(), u(language == "en" ? "Connected" : "已連接"));
        }
        // After a failed check the window is left as it is, instead of waiting on a switch back
        // from a state that is not known.
        if (QTest::currentTestFailed())
            return;
        backToSimplified(w);
    }

    // The slot stores its type in boot.ini; a new window starts in the stored
    // language with its action checked. A value of another kind is Chinese.
    void choiceKept_data() {
        // before is written ahead of the first window; editedTo, when not null, overwrites the
        // file after that window is built; chosen is the action triggered; stored is the value
        // expected on disk; checked, scene and link are what a second window then shows. Choosing
        // zh_Hans, zh_Hant or en stores "1", "2" or "3".
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("editedTo");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("link");
        QTest::newRow("traditional") << "1" << QString() << "zh_Hant"
                                     << "2" << u("繁体中文") << u("場景") << u("未連接");
        QTest::newRow("english") << "2" << QString() << "en"
                                 << "3"
                                 << "English"
                                 << "Memory"
                                 << "Unconnected";
        QTest::newRow("simplified") << "3" << QString() << "zh_Hans"
                                    << "1" << u("简体中文") << u("场景") << u("未连接");
        // Choosing the language in force loads it again and rewrites the value.
        QTest::newRow("english again") << "3"
                                       << "9"
                                       << "en"
                                       << "3"
                                       << "English"
                                       << "Memory"
                                       << "Unconnected";
        QTest::newRow("type 7, no choice")
            << "7" << QString() << QString() << "7" << u("简体中文") << u("场景") << u("未连接");
    }

    void choiceKept() {
        QFETCH(QString, before);
        QFETCH(QString, editedTo);
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        QFETCH(QString, checked);
        QFETCH(QString, scene);
        QFETCH(QString, link);
        tvtest::WindowRig rig;
        writeLanguage(before);
        {
            OstrelAudio first;
            // Writing after construction makes the file differ from what the window read. In
            // "english again" the stored "9" turns back into "3" only because the slot writes it.
            if (!editedTo.isNull())
                writeLanguage(editedTo);
            if (!chosen.isNull()) {
                // Declares the debug line the switch prints when it loads that translation file,
                // so it is expected rather than printed.
                const char* file = chosen == "en"        ? "load   /qt/app_en.qm"
                                   : chosen == "zh_Hant" ? "load   /qt/app_zh_Hant.qm"
                                                         : "load   /qt/app_zh_Hans.qm";
                QTest::ignoreMessage(QtDebugMsg, file);
                languageAction(first, chosen)->trigger();
                QTRY_COMPARE(first.form()->sceneToolBtn->text(), scene);
            }
            // Checked while the first window is still alive; the block then destroys that window
            // before the second one is built.
            QCOMPARE(storedLanguage(), stored);
        }
        // The second window reads boot.ini when it is built. For "type 7" nothing was chosen, so
        // it starts simplified with the simplified action checked, and the stored 7 is left as it
        // was.
        OstrelAudio second;
        QCOMPARE(second.languageGroup()->checkedAction()->text(), checked);
        QTRY_COMPARE(second.form()->sceneToolBtn->text(), scene);
        // An unlinked new window shows the unconnected text in the stored language, e.g.
        // "Unconnected" after English was chosen.
        QCOMPARE(second.form()->linkBtn->text(), link);
        QCOMPARE(storedLanguage(), stored);
        backToSimplified(second);
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioLanguageTest)
#include "ostrelaudio_language_test.moc"
