// The main window's set-up: channel strips per model, channel labels, the
// phase control by speaker kind, the menus and their directly acting items.
#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QToolButton>

#include "app/ostrelaudio.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "widgets/channelframe.h"
#include "widgets/channellab.h"
#include "window_rig.h"

namespace {

// Collects the texts of all non-separator actions in menu order, so comparing against a list
// checks both the names and their order.
QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        if (!a->isSeparator())
            out << a->text();
    return out;
}

// Keeps only the checked actions, in order. For an exclusive group, a one-item result shows
// exactly one item is checked.
QStringList checkedTexts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        if (a->isChecked())
            out << a->text();
    return out;
}

using tvtest::u;

// Returns the first action whose text matches exactly, or null when none does. Callers take its
// menu() to reach a submenu.
QAction* submenuAction(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Goes through writeBootSetting, so a null QString removes the Language/type key instead of
// writing an empty value.
void writeLanguage(const QString& value) {
    tvtest::writeBootSetting("Language/type", value);
}

}  // namespace

// Each slot builds its own WindowRig before any OstrelAudio, so the simulated processor, the short
// timings and the model index are in place when the window is constructed.
class OstrelAudioWindowTest : public tvtest::GuiTest {
    Q_OBJECT

    bool link(OstrelAudio& w) { return tvtest::linkMainWindow(w); }

private slots:
    // The columns are the simulated processor, the model index set before the window is built, the
    // expected type label, the strip count, the grid's column count, each strip's orient property,
    // and whether size policies are checked. The last row keeps the QVB540 simulation but sets
    // model 10, which gives 16 strips in two rows of 8.
    void strips_data() {
        QTest::addColumn<QString>("sim");
        QTest::addColumn<int>("modelType");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<int>("strips");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("orient");
        QTest::addColumn<bool>("expanding");
        QTest::newRow("1 QVA440") << "QVA440" << 1 << "QVA440" << 6 << 6 << "vertical" << false;
        QTest::newRow("2 QVB440") << "QVB440" << 2 << "QVB440" << 8 << 8 << "vertical" << true;
        QTest::newRow("4 QVB540") << "QVB540" << 4 << "QVXS960E" << 10 << 10 << "vertical" << true;
        QTest::newRow("10 QVB980, API closed")
            << "QVB540" << 10 << "QVB980" << 16 << 8 << "horizontal" << true;
    }

    void strips() {
        QFETCH(QString, sim);
        QFETCH(int, modelType);
        QFETCH(QString, typeText);
        QFETCH(int, strips);
        QFETCH(int, columns);
        QFETCH(QString, orient);
        QFETCH(bool, expanding);
        tvtest::WindowRig rig(sim.toStdString());
        // This must come after the rig, because the rig's constructor sets its own model index
        // from the simulated model name.
        AppData::setModelType(modelType);
        OstrelAudio w;
        w.show();
        OstrelAudioForm* ui = w.form();
        QCOMPARE(ui->typeLab->text(), typeText);
        // Masking with both flags and comparing against both requires each flag to be set; one
        // alone would fail.
        QCOMPARE(w.windowFlags() & (Qt::FramelessWindowHint | Qt::WindowFullscreenButtonHint),
                 Qt::FramelessWindowHint | Qt::WindowFullscreenButtonHint);
        QCOMPARE(ui->channelGridLay->count(), strips);
        QCOMPARE(ui->channelGridLay->columnCount(), columns);
        // Strips fill the grid row by row. Strip ch sits at row ch / columns and column ch %
        // columns; with 16 strips in 8 columns, ch 9 is at row 1, column 1. indexOf then confirms
        // the strips were added in channel order.
        for (int ch = 0; ch < strips; ++ch) {
            QLayoutItem* item = ui->channelGridLay->itemAtPosition(ch / columns, ch % columns);
            QVERIFY(item);
            auto* strip = qobject_cast<ChannelFrame*>(item->widget());
            QVERIFY(strip);
            QCOMPARE(ui->channelGridLay->indexOf(strip), ch);
            QCOMPARE(strip->property("orient").toString(), orient);
            QCOMPARE(item->alignment(), Qt::AlignCenter);
            QCOMPARE(strip->focusPolicy(), Qt::ClickFocus);
            if (expanding) {
                QCOMPARE(strip->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
                QCOMPARE(strip->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
            }
            // A strip counts as named when any child label reads "CH" plus its one-based number,
            // e.g. strip 0 needs "CH1".
            bool named = false;
            for (QLabel* label : strip->findChildren<QLabel*>())
                named |= label->text() == QString("CH%1").arg(ch + 1);
            QVERIFY2(named, qPrintable(QString("strip %1").arg(ch)));
        }
        // In the 16-strip layout, row 1 column 0 holds the ninth strip. findChannelFrame(8) must
        // return it, so that lookup counts from zero across rows.
        if (strips == 16)
            QCOMPARE(qobject_cast<ChannelFrame*>(ui->channelGridLay->itemAtPosition(1, 0)->widget()),
                     w.findChannelFrame(8));

        // Labels past the strip count hidden, their spacers gone; ids 0..15 all the same.
        QCOMPARE(ui->channelVLay->count(), 16 + strips - 1);
        // With 10 strips, the layout above holds 16 labels and 9 spacers, 25 items. Every one of
        // the 16 labels exists for every model. A hidden label still reports its zero-based id
        // when pressed, because sendEvent delivers the press to it directly.
        for (int i = 1; i <= 16; ++i) {
            TV_FIND(label, ChannelLab, &w, QString("chLab%1").arg(i));
            QCOMPARE(label->isVisible(), i <= strips);
            QSignalSpy pressed(label, &ChannelLab::si_channelLab_pressed);
            // The press lands at (2, 2), inside the label's area, with the left button as both the
            // cause and the held button.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(label, &press);
            QCOMPARE(pressed.count(), 1);
            QCOMPARE(pressed.at(0).at(0).toInt(), i - 1);
        }
        // These checks do not vary by row: page steps of 1, a 20000 frequency ceiling, a 115-wide
        // title spacer, a hidden effect button, a loaded logo and close icon, a custom list view
        // only on the source combo, and ten zeroed delay groups.
        QCOMPARE(ui->channelVolumeHSlider->pageStep(), 1);
        QCOMPARE(ui->totalVlumeHSlider->pageStep(), 1);
        QCOMPARE(ui->hFreqSpin->maximum(), 20000);
        QCOMPARE(ui->lFreqSpin->maximum(), 20000);
        QCOMPARE(ui->widget->width(), 115);
        QVERIFY(!ui->soundeffectBtn->isVisible());
        QVERIFY(!ui->logoLab->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(!ui->closeBtn->icon().isNull());
        QCOMPARE(ui->audioSourceCom->view()->metaObject()->className(), "CustomListView");
        QCOMPARE(ui->hOctCom->view()->metaObject()->className(), "QListView");
        QCOMPARE(g_delayGroups, QVector<int>(10, 0));
    }

    // The phase control follows the current channel's speaker kind.
    void phaseBySpeakerKind() {
        // The default rig simulates a QVB540. The window must complete a link before the
        // processor's speaker kind can matter.
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        QDoubleSpinBox* phase = w.form()->PhaseValue;
        QSignalSpy changed(phase, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
        // For each speaker kind from 0 to 6, the processor gets that kind and a 45° phase before
        // the window refreshes.
        for (int kind = 0; kind <= 6; ++kind) {
            QCOMPARE(tdsp_audio_output_speaker_set(0, 3, kind), 0);
            QCOMPARE(tdsp_audio_output_phase_set(0, 45.0f), 0);
            // The spin box starts enabled for even kinds and disabled for odd ones. That way the
            // refresh must set the enabled state in both directions rather than leave it as it
            // was.
            phase->setEnabled(kind % 2 == 0);
            w.refreshSpeakerPhase();
            // Only kinds 1, 2 and 6 show the phase. Every other kind leaves the box disabled at 0,
            // greyed by the style sheet, and showing "0.000°".
            const bool shown = kind == 1 || kind == 2 || kind == 6;
            QCOMPARE(phase->isEnabled(), shown);
            QCOMPARE(phase->value(), shown ? 45.0 : 0.0);
            if (!shown) {
                QCOMPARE(phase->styleSheet(), QString("QDoubleSpinBox:disabled { color: gray;  }"));
                QCOMPARE(phase->text(), u("0.000°"));
            }
        }
        // The spy staying at 0 across all seven refreshes requires the refresh to change the value
        // without emitting valueChanged.
        QCOMPARE(changed.count(), 0);
    }

    // The menus are checked without showing or linking the window, so these are the states as
    // constructed.
    void menus() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        // Menu order is scene, options, sound effect; each tool button is tied to one of them, and
        // the window parents all three.
        const QList<QMenu*> menus = w.menus();
        QCOMPARE(menus.size(), 3);
        QCOMPARE(w.form()->sceneToolBtn->menu(), menus.at(0));
        QCOMPARE(w.form()->optionToolBtn->menu(), menus.at(1));
        QCOMPARE(w.form()->soundeffectBtn->menu(), menus.at(2));
        for (QMenu* menu : menus)
            QCOMPARE(menu->parent(), &w);

        // The scene menu holds six commands, none of them checkable.
        QCOMPARE(texts(menus.at(0)->actions()),
                 QStringList({u("加载 机器预置场景"), u("另存为 机器预置场景"), u("加载 电脑上场景文件"),
                              u("另存为 电脑上场景文件"), u("加载 整机场景"), u("保存 整机场景")}));
        for (QAction* a : menus.at(0)->actions())
            QVERIFY(!a->isCheckable());
        QCOMPARE(texts(menus.at(1)->actions()),
                 QStringList({u("语言"), u("倒车音量"), u("人声增强"), u("噪声门"), u("恢复出厂设置"),
                              u("输入音量"), u("开机默认音源"), u("主音源衰减比例"), u("开关机延时"),
                              u("省电模式"), u("加密"), u("固件升级"), u("关于")}));
        QCOMPARE(w.lockAction()->text(), u("加密"));

        // The three submenus are reached through their items in the options menu. The test needs
        // all three to exist.
        QMenu* language = submenuAction(menus.at(1), u("语言"))->menu();
        QMenu* reverse = submenuAction(menus.at(1), u("倒车音量"))->menu();
        QMenu* vocal = submenuAction(menus.at(1), u("人声增强"))->menu();
        QVERIFY(language && reverse && vocal);
        QCOMPARE(texts(language->actions()), QStringList({u("简体中文"), u("繁体中文"), "English"}));
        QCOMPARE(texts(reverse->actions()),
                 QStringList({u("静音"), u("1/4音量"), u("1/3音量"), u("1/2音量"), u("3/4音量")}));
        // The vocal levels run "0" to "10", eleven items.
        QStringList levels;
        for (int n = 0; n <= 10; ++n)
            levels << QString::number(n);
        QCOMPARE(texts(vocal->actions()), levels);
        // Before any link, the checks sit on mute, level 0 and Simplified Chinese. The effect menu
        // starts with nothing checked.
        QCOMPARE(checkedTexts(reverse->actions()), QStringList{u("静音")});
        QCOMPARE(checkedTexts(vocal->actions()), QStringList{"0"});
        QCOMPARE(checkedTexts(language->actions()), QStringList{u("简体中文")});

        QCOMPARE(texts(menus.at(2)->actions()),
                 QStringList({u("标准"), u("低音"), u("古典"), u("爵士"), u("流行"), u("摇滚")}));
        QVERIFY(checkedTexts(menus.at(2)->actions()).isEmpty());

        // Each group must be exclusive and hold exactly 3, 5, 11 and 6 checkable actions.
        const struct {
            QActionGroup* group;
            int size;
        } groups[] = {
            {w.languageGroup(), 3}, {w.reverseGroup(), 5}, {w.vocalGroup(), 11}, {w.effectGroup(), 6}};
        for (const auto& g : groups) {
            QVERIFY(g.group->isExclusive());
            QCOMPARE(g.group->actions().size(), g.size);
            for (QAction* a : g.group->actions())
                QVERIFY(a->isCheckable());
        }
        // 6 + 13 + 6 + 3 + 5 + 11 = 44. actions() counts separators, which texts() skips, so
        // reaching 44 means none of these menus has a separator.
        int actions = 0;
        for (QMenu* menu : {menus.at(0), menus.at(1), menus.at(2), language, reverse, vocal})
            actions += menu->actions().size();
        QCOMPARE(actions, 44);
    }

    // Values 1 to 3 pick a language. A missing key or the unknown value 7 falls back to Simplified
    // Chinese.
    void startupLanguage_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("checked");
        QTest::newRow("none") << QString() << u("简体中文");
        QTest::newRow("1") << "1" << u("简体中文");
        QTest::newRow("2") << "2" << u("繁体中文");
        QTest::newRow("3") << "3"
                           << "English";
        QTest::newRow("7") << "7" << u("简体中文");
    }

    void startupLanguage() {
        QFETCH(QString, value);
        QFETCH(QString, checked);
        tvtest::WindowRig rig;
        // The key is written before the window is built, since the check reads the group right
        // after construction.
        writeLanguage(value);
        OstrelAudio w;
        QCOMPARE(checkedTexts(w.languageGroup()->actions()), QStringList{checked});
        // Removing the key again keeps the next row and later tests starting without it.
        writeLanguage(QString());
    }

    // Each reverse-gear and vocal item sets the processor's value; a refused
    // one puts the check back on the processor's value.
    void directItems() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        // volumes[i] is the processor value for reverse item i: mute 0, 1/4 25, 1/3 33, 1/2 50,
        // 3/4 75.
        const int volumes[] = {0, 25, 33, 50, 75};
        const QList<QAction*> reverse = w.reverseGroup()->actions();
        // The order visits every item and both starts and ends on 3/4. The refusal below therefore
        // begins from 75.
        for (int i : {4, 1, 2, 3, 0, 4}) {
            reverse.at(i)->trigger();
            QCOMPARE(rig.car().state().carback[2], volumes[i]);
            QCOMPARE(w.reverseGroup()->checkedAction(), reverse.at(i));
        }
        const QList<QAction*> vocal = w.vocalGroup()->actions();
        // Counting down visits all eleven levels and leaves the processor at 0 before the refusal.
        for (int n = 10; n >= 0; --n) {
            vocal.at(n)->trigger();
            QCOMPARE(rig.car().state().voice, n);
            QCOMPARE(w.vocalGroup()->checkedAction(), vocal.at(n));
        }
        // From here the processor refuses both commands with -5. Triggering 1/3 and level 7 leaves
        // it at 75 and 0, and each group's check returns to the item matching the processor.
        rig.car().refuse("carback", -5);
        rig.car().refuse("voice", -5);
        reverse.at(2)->trigger();
        vocal.at(7)->trigger();
        QCOMPARE(rig.car().state().carback[2], 75);
        QCOMPARE(rig.car().state().voice, 0);
        QCOMPARE(w.reverseGroup()->checkedAction(), reverse.at(4));
        QCOMPARE(w.vocalGroup()->checkedAction(), vocal.at(0));
    }

    // A completed link checks the processor's reverse-gear volume and vocal level.
    void linkChecksTheDeviceValues() {
        tvtest::WindowRig rig;
        // The processor's values are set before the window exists, so only the link can bring them
        // in. 33 maps to "1/3音量", voice 6 to "6", and mixSrc 2 to matrix source index 2.
        rig.car().edit([](sim::CarAudioState& s) {
            s.carback[2] = 33;
            s.voice = 6;
            s.mixSrc = 2;
        });
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        QCOMPARE(w.reverseGroup()->checkedAction()->text(), u("1/3音量"));
        QCOMPARE(w.vocalGroup()->checkedAction()->text(), QString("6"));
        QCOMPARE(w.form()->matrixSourceCom->currentIndex(), 2);
        QCOMPARE(w.lockAction()->text(), u("加密"));
    }

    void titleButtons() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.form()->maxBtn, Qt::LeftButton);
        QTRY_VERIFY(w.windowState() & Qt::WindowMaximized);
        const int width = QGuiApplication::primaryScreen()->availableGeometry().width();
        // The tenth strip's minimum width is a tenth of the screen less 5, by integer division: a
        // 1920-wide screen gives 187.
        QCOMPARE(w.findChannelFrame(9)->minimumWidth(), width / 10 - 5);
        // Narrower than the title row: the spacer before the logo stays at 0, not below.
        QVERIFY(w.form()->widget->width() >= 0);
        QTest::mouseClick(w.form()->maxBtn, Qt::LeftButton);
        QTRY_COMPARE(w.windowState(), Qt::WindowNoState);
        // Restoring puts the title spacer back to 115 and the first strip's minimum size back to
        // 120 by 46. The close button then hides the window.
        QCOMPARE(w.form()->widget->width(), 115);
        QCOMPARE(w.findChannelFrame(0)->minimumSize(), QSize(120, 46));
        QTest::mouseClick(w.form()->closeBtn, Qt::LeftButton);
        QTRY_VERIFY(!w.isVisible());
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioWindowTest)
#include "ostrelaudio_window_test.moc"
