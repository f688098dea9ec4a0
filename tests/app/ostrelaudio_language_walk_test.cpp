// After a switch of language every text the user can see, in the main window
// and in each dialog and editor it opens, is in that language: English shows
// no Chinese, traditional Chinese no text that is still simplified, apart
// from the texts the catalogues keep on purpose.
#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTranslator>

#include <functional>

#include "app/modelselectdlg.h"
#include "app/ostrelaudio.h"
#include "dialogs/devscenedlg.h"
#include "dialogs/enterjmvalue.h"
#include "dialogs/linkprocessdlg.h"
#include "dialogs/nodevinfodlg.h"
#include "dialogs/outlinkeddlg.h"
#include "dialogs/renamedlg.h"
#include "dialogs/restorebalance.h"
#include "widgets/delaydlg.h"
#include "widgets/matrixsettingdlg.h"
#include "widgets/xoverlab.h"
#include "window_rig.h"

namespace {

using tvtest::u;

const QRegularExpression kCjk(QStringLiteral("[\\x{3400}-\\x{9fff}\\x{f900}-\\x{faff}]"));

// One text on screen and where it sits.
struct Shown {
    QString where;
    QString text;
};

// Collects every text a widget tree shows: titles, labels, buttons, menus
// and actions, combo items, item views and their headers, spin-box units,
// group-box titles, tool tips.
class TextWalk {
public:
    void widget(const QString& name, QWidget* root) {
        QList<QWidget*> all = {root};
        all += root->findChildren<QWidget*>();
        for (QWidget* w : all)
            one(name + "/" + pathOf(root, w), w);
    }

    void menu(const QString& where, QMenu* menu) {
        if (!menu || menus_.contains(menu))
            return;
        menus_.insert(menu);
        add(where + ":title", menu->title());
        actions(where, menu->actions());
    }

    QList<Shown> texts;

private:
    void add(const QString& where, const QString& text) {
        if (!text.isEmpty())
            texts.append({where, text});
    }

    static QString pathOf(QWidget* root, QWidget* w) {
        QStringList parts;
        for (QWidget* p = w; p && p != root; p = p->parentWidget())
            parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                    : p->objectName());
        return parts.join('/');
    }

    void actions(const QString& where, const QList<QAction*>& list) {
        for (int i = 0; i < list.size(); ++i) {
            QAction* a = list.at(i);
            const QString at = QStringLiteral("%1:action%2").arg(where).arg(i);
            add(at, a->text());
            add(at + ":tip", a->toolTip());
            menu(at, a->menu());
        }
    }

    // A header shows its view's model and a combo's list its items: both
    // are walked already.
    void view(const QString& where, QAbstractItemView* v) {
        QAbstractItemModel* model = v->model();
        const QWidget* parent = v->parentWidget();
        if (!model || qobject_cast<QHeaderView*>(v) ||
            (parent && parent->inherits("QComboBoxPrivateContainer")))
            return;
        for (int c = 0; c < model->columnCount(); ++c)
            add(where + QStringLiteral(":column%1").arg(c), model->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < model->rowCount(); ++r) {
            add(where + QStringLiteral(":row%1").arg(r), model->headerData(r, Qt::Vertical).toString());
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex index = model->index(r, c);
                add(where + QStringLiteral(":cell%1,%2").arg(r).arg(c), index.data().toString());
                add(where + QStringLiteral(":cell%1,%2:tip").arg(r).arg(c),
                    index.data(Qt::ToolTipRole).toString());
            }
        }
    }

    void one(const QString& where, QWidget* w) {
        if (w->isWindow())
            add(where + ":window title", w->windowTitle());
        add(where + ":tip", w->toolTip());
        add(where + ":status tip", w->statusTip());
        if (auto* xover = qobject_cast<XoverLab*>(w))
            add(where + ":caption", xover->caption());
        if (auto* label = qobject_cast<QLabel*>(w))
            add(where, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(where, button->text());
        if (auto* button = qobject_cast<QPushButton*>(w))
            menu(where + ":menu", button->menu());
        if (auto* button = qobject_cast<QToolButton*>(w))
            menu(where + ":menu", button->menu());
        if (auto* box = qobject_cast<QGroupBox*>(w))
            add(where + ":title", box->title());
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                add(where + QStringLiteral(":item%1").arg(i), combo->itemText(i));
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            add(where + ":special value", spin->specialValueText());
        if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            add(where + ":prefix", spin->prefix());
            add(where + ":suffix", spin->suffix());
        }
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
            add(where + ":prefix", spin->prefix());
            add(where + ":suffix", spin->suffix());
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            add(where, edit->text());
            add(where + ":placeholder", edit->placeholderText());
        }
        if (auto* bar = qobject_cast<QProgressBar*>(w))
            add(where, bar->text());
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                add(where + QStringLiteral(":tab%1").arg(i), tabs->tabText(i));
        if (auto* v = qobject_cast<QAbstractItemView*>(w))
            view(where, v);
        if (auto* m = qobject_cast<QMenu*>(w))
            menu(where, m);
        else
            actions(where, w->actions());
    }

    QSet<QMenu*> menus_;
};

// Shown in every language as they are: the names of the languages, and the
// two lock messages that have no translation.
const char* const kSameInEveryLanguage[] = {"简体中文", "繁体中文", "请输入六位字符", "加密失败"};

// The texts the traditional Chinese catalogue keeps as its exceptions table
// gives them, simplified characters included.
QSet<QString> keptInTraditional() {
    QSet<QString> kept;
    for (const char* text : kSameInEveryLanguage)
        kept.insert(u(text));
    QFile table(QStringLiteral(TRANSLATIONS_DIR "/zh_Hant_exceptions.tsv"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("cannot read the exceptions table");
        return kept;
    }
    for (const QString& line : QString::fromUtf8(table.readAll()).split('\n')) {
        const QStringList fields = line.split('\t');
        if (line.startsWith('#') || fields.size() != 3)
            continue;
        // An empty text leaves the source in force.
        kept.insert(fields.at(2).isEmpty() ? fields.at(1) : fields.at(2));
    }
    return kept;
}

// Each text as OpenCC's simplified-to-Taiwan conversion writes it.
QHash<QString, QString> toTraditional(const QStringList& texts) {
    QStringList lines;
    for (const QString& text : texts)
        lines += text.split('\n');
    lines.removeDuplicates();
    QProcess opencc;
    opencc.start(QStringLiteral(OPENCC_EXECUTABLE), {"-c", "s2tw.json"});
    opencc.write((lines.join('\n') + '\n').toUtf8());
    opencc.closeWriteChannel();
    QHash<QString, QString> converted;
    if (!opencc.waitForFinished(120000) || opencc.exitCode() != 0) {
        qWarning("opencc failed");
        return converted;
    }
    const QStringList out = QString::fromUtf8(opencc.readAllStandardOutput()).split('\n');
    QHash<QString, QString> lineTable;
    for (int i = 0; i < lines.size() && i < out.size(); ++i)
        lineTable.insert(lines.at(i), out.at(i));
    for (const QString& text : texts) {
        QStringList parts = text.split('\n');
        for (QString& part : parts)
            part = lineTable.value(part, part);
        converted.insert(text, parts.join('\n'));
    }
    return converted;
}

// "where: text" for every text that is not in the language.
QStringList wrongTexts(const QList<Shown>& texts, const QString& language) {
    QStringList wrong;
    if (language == "en") {
        QSet<QString> kept;
        for (const char* text : kSameInEveryLanguage)
            kept.insert(u(text));
        for (const Shown& s : texts)
            if (s.text.contains(kCjk) && !kept.contains(s.text))
                wrong << s.where + ": " + s.text;
        return wrong;
    }
    QStringList chinese;
    for (const Shown& s : texts)
        if (s.text.contains(kCjk))
            chinese << s.text;
    const QHash<QString, QString> traditional = toTraditional(chinese);
    const QSet<QString> kept = keptInTraditional();
    for (const Shown& s : texts)
        if (s.text.contains(kCjk) && traditional.value(s.text, s.text) != s.text && !kept.contains(s.text))
            wrong << s.where + ": " + s.text + " (" + traditional.value(s.text) + ")";
    return wrong;
}

// Positions in the language group: simplified, traditional, English.
QAction* languageAction(OstrelAudio& w, const QString& language) {
    return w.languageGroup()->actions().at(language == "en" ? 2 : language == "zh_Hant" ? 1 : 0);
}

}  // namespace

class OstrelAudioLanguageWalkTest : public tvtest::GuiTest {
    Q_OBJECT

    TextWalk walk_;
    QStringList missed_;

    // Opens a modal and walks it once it shows, then closes it; `inside`
    // runs in the modal before it closes (to open what it opens in turn).
    // A class name waits for a modal of that class.
    void walkModal(const QString& name, const std::function<void()>& open,
                   const std::function<void(QWidget*)>& inside = nullptr, const char* className = nullptr) {
        tvtest::ModalDriver driver(
            [className](QWidget* modal) { return !className || modal->inherits(className); },
            [this, name, inside](QWidget* modal) {
                walk_.widget(name, modal);
                if (inside)
                    inside(modal);
                modal->close();
            });
        open();
        if (!driver.wait())
            missed_ << name;
    }

    // A window-modal editor the window shows without waiting.
    template <class Editor>
    void walkEditor(OstrelAudio& w, const QString& name, QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QPointer<Editor> editor = w.findChild<Editor*>();
        if (!editor || !editor->isVisible()) {
            missed_ << name;
            return;
        }
        walk_.widget(name, editor);
        editor->close();
        QTRY_VERIFY(!editor);
    }

    // The window linked, in the language, with every dialog and editor it
    // opens walked.
    void walkWindow(const QString& language) {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(tvtest::linkMainWindow(w));
        languageAction(w, language)->trigger();
        QTRY_VERIFY(w.form()->sceneToolBtn->text() != u("场景"));

        walk_.widget("OstrelAudio", &w);
        for (QMenu* menu : w.menus())
            walk_.menu("OstrelAudio:menu", menu);

        const QList<QAction*> scene = w.menus().at(0)->actions();
        walkModal("load preset", [&] { scene.at(0)->trigger(); });
        walkModal(
            "save preset", [&] { scene.at(1)->trigger(); },
            [this](QWidget* modal) {
                // The name editor behind the context menu's rename.
                auto* table = modal->findChild<QTableWidget*>("tableWidget");
                emit table->customContextMenuRequested(table->visualItemRect(table->item(1, 1)).center());
                QMenu* menu = modal->findChild<QMenu*>();
                if (!menu || menu->actions().size() < 2) {
                    missed_ << "preset menu";
                    return;
                }
                walk_.menu("save preset:context menu", menu);
                menu->close();
                walkModal(
                    "rename", [menu] { menu->actions().at(1)->trigger(); }, nullptr, "RenameDlg");
            });

        // Option menu: the items that open a dialog.
        const QList<QAction*> options = w.menus().at(1)->actions();
        const struct {
            int item;
            const char* name;
        } launchers[] = {{1, "reverse-gear volume"}, {3, "noise gate"},   {4, "factory reset"},
                         {5, "input volumes"},       {6, "boot source"},  {7, "main-source attenuation"},
                         {8, "on-off delays"},       {9, "power saving"}, {10, "data lock"},
                         {11, "firmware upgrade"},   {12, "about"}};
        for (const auto& l : launchers)
            walkModal(l.name, [&] { options.at(l.item)->trigger(); });

        walkEditor<DelayDlg>(w, "delay editor", w.form()->DelayBtn);
        walkEditor<MatrixSettingDlg>(w, "matrix editor", w.form()->matrixBtn);

        OstrelAudioForm* ui = w.form();
        walkModal("output reset", [ui] { QTest::mouseClick(ui->outResetBtn, Qt::LeftButton); });
        walkModal("EQ reset", [ui] { QTest::mouseClick(ui->balanceResetBtn, Qt::LeftButton); });
        walkModal("EQ bypass", [ui] { QTest::mouseClick(ui->balanceBtn2, Qt::LeftButton); });
        walkModal("link output", [ui] { QTest::mouseClick(ui->jointTestBtn, Qt::LeftButton); });
        // No USB stick: the notice box.
        walkModal("USB source", [ui] { ui->audioSourceCom->setCurrentIndex(5); });
        walkModal("error box", [&w] { w.showErrorDialog(-12); });

        // What the window opens only in states the walk does not reach.
        auto direct = [this](const QString& name, QWidget* dlg) {
            walk_.widget(name, dlg);
            delete dlg;
        };
        direct("notice", new NoDevInfoDlg);
        for (int type = 0; type <= 6; ++type) {
            auto* progress = new LinkProcessDlg;
            progress->start(type);
            direct(QStringLiteral("progress %1").arg(type), progress);
        }
        auto* unlock = new EnterJmValue;
        unlock->setMode(1);
        direct("data unlock", unlock);
        for (int mode : {0, 1}) {
            auto* question = new RestoreBalance;
            question->setMode(mode);
            direct(QStringLiteral("EQ question %1").arg(mode), question);
        }
        direct("link output dialog", new OutLinkedDlg);

        // The model dialog reads the language from boot.ini and installs a
        // translator of its own, removed again here.
        const QList<QTranslator*> before = qApp->findChildren<QTranslator*>();
        auto* models = new ModelSelectDlg;
        walk_.widget("model dialog", models);
        walkModal("model refused", [models] {
            models->findChild<QComboBox*>("comboBox")->setCurrentIndex(5);
            QTest::mouseClick(models->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
        });
        delete models;
        for (QTranslator* t : qApp->findChildren<QTranslator*>())
            if (!before.contains(t))
                delete t;

        languageAction(w, "zh_Hans")->trigger();
        QTRY_COMPARE(w.form()->sceneToolBtn->text(), u("场景"));
    }

private slots:
    void cleanup() {
        tvtest::writeBootSetting("Language/type", QString());
        walk_ = TextWalk();
        missed_.clear();
    }

    void everyTextInTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("traditional Chinese") << "zh_Hant";
    }

    void everyTextInTheLanguage() {
        QFETCH(QString, language);
        walkWindow(language);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(missed_.isEmpty(), qPrintable("not opened: " + missed_.join(", ")));
        // The walk reaches the dialogs' own texts, not only the window's.
        QVERIFY(walk_.texts.size() > 400);
        const QStringList wrong = wrongTexts(walk_.texts, language);
        QVERIFY2(wrong.isEmpty(), qPrintable("\n" + wrong.join('\n')));
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioLanguageWalkTest)
#include "ostrelaudio_language_walk_test.moc"
