// The preset name editor: GBK length, typing and pasting, confirm and cancel.
#include <QTextCodec>

#include "dialogs/renamedlg.h"
#include "gui/gui_test.h"

// RenameDlg limits names to 20 bytes in GBK, where an ASCII letter or digit takes one byte and a
// CJK ideograph takes two.
class RenameDlgTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    // Rows sit around the 20-byte edge. For example, 4 ideographs and 12 letters make 8 + 12 = 20
    // bytes and are valid; one more letter makes 21.
    void validName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("19 letters") << QString(19, 'a');
        QTest::newRow("20 letters") << QString(20, 'a');
        QTest::newRow("21 letters") << QString(21, 'a');
        QTest::newRow("10 ideographs") << QString("一二三四五六七八九十");
        QTest::newRow("11 ideographs") << QString("一二三四五六七八九十百");
        QTest::newRow("4 ideographs 12 letters") << QString("场景名称abcdefgh1234");
        QTest::newRow("4 ideographs 13 letters") << QString("场景名称abcdefgh12345");
        QTest::newRow("9 ideographs 1 digit") << QString("一二三四五六七八九1");
        QTest::newRow("9 ideographs 3 digits") << QString("一二三四五六七八九123");
        // U+9FA5 is two bytes, so with 19 letters it makes 21 bytes and is invalid.
        QTest::newRow("last ideograph U+9FA5") << (QString(QChar(0x9FA5)) + QString(19, 'b'));
    }

    void validName() {
        QFETCH(QString, name);
        QTextCodec* gbk = QTextCodec::codecForName("GBK");
        QVERIFY(gbk);
        // The oracle is Qt's own GBK encoder, so the test follows the codec's byte count rather
        // than counting characters.
        QCOMPARE(RenameDlg::isValidSceneName(name), gbk->fromUnicode(name).size() <= 20);
    }

    // Columns: starting text and cursor, the inserted text, then the expected text and cursor.
    void typing_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursorAfter");
        // A 20-byte name is not refused: X goes in at position 5, the tail letter t is cut to keep
        // 20 bytes, and the cursor lands after X.
        QTest::newRow("letter into a full name")
            << QString("abcdefghijklmnopqrst") << 5 << "X" << QString("abcdeXfghijklmnopqrs") << 6;
        // 19 + 2 = 21 bytes. The cut does not split an ideograph, so the whole ideograph goes and
        // the cursor stays at 19.
        QTest::newRow("ideograph at 19 bytes") << QString(19, 'a') << 19 << "中" << QString(19, 'a') << 19;
        QTest::newRow("letter at 19 bytes")
            << QString(19, 'a') << 19 << "b" << (QString(19, 'a') + "b") << 20;
        // 5 ideographs (10 bytes) plus 15 letters make 25 bytes. The cut keeps 10 letters for 20
        // bytes, and the cursor ends after 15 characters.
        QTest::newRow("25-byte paste")
            << QString() << 0 << "一二三四五abcdefghijklmno" << QString("一二三四五abcdefghij") << 15;
        // One bad character rejects the whole insert rather than being filtered out, as do the
        // punctuation, full-width and accented rows.
        QTest::newRow("paste with a space") << QString("ab") << 2 << "cd ef" << QString("ab") << 2;
        QTest::newRow("punctuation") << QString("ab") << 2 << "," << QString("ab") << 2;
        QTest::newRow("full-width mark") << QString("ab") << 2 << "，" << QString("ab") << 2;
        QTest::newRow("other script") << QString("ab") << 2 << "é" << QString("ab") << 2;
    }

    void typing() {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(int, cursorAfter);
        auto* dlg = new RenameDlg;
        auto* edit = dlg->findChild<QLineEdit*>("lineEdit");
        dlg->setSceneName(start);
        dlg->show();
        edit->setFocus();
        edit->setCursorPosition(cursor);
        edit->insert(typed);  // what a key press or a paste does
        QCOMPARE(edit->text(), text);
        QCOMPARE(edit->cursorPosition(), cursorAfter);
        delete dlg;
    }

    // setSceneName shows a 25-letter name uncut. The first edit, a backspace at the end, leaves 24
    // letters and then cuts them to 20 bytes.
    void setNameUncutUntilTheFirstEdit() {
        auto* dlg = new RenameDlg;
        auto* edit = dlg->findChild<QLineEdit*>("lineEdit");
        const QString longName(25, 'a');
        dlg->setSceneName(longName);
        QCOMPARE(edit->text(), longName);
        dlg->show();
        edit->setFocus();
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString(20, 'a'));
        QCOMPARE(dlg->windowTitle(), QString("重命名"));
        // With no context menu, pasting through a menu is not possible, so text only arrives by
        // typing or insert().
        QVERIFY(edit->contextMenuPolicy() == Qt::NoContextMenu);
        delete dlg;
    }

    // Return and the confirm button emit si_eidtFinished once, even with empty text. Cancel,
    // Escape and close() emit nothing.
    void endings_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("emitted");
        QTest::newRow("return") << "Club1"
                                << "return" << 1;
        QTest::newRow("return, empty") << ""
                                       << "return" << 1;
        QTest::newRow("confirm button") << "场景"
                                        << "sure" << 1;
        QTest::newRow("confirm, empty") << ""
                                        << "sure" << 1;
        QTest::newRow("cancel") << "Club1"
                                << "cancel" << 0;
        QTest::newRow("escape") << "Club1"
                                << "escape" << 0;
        QTest::newRow("close") << "Club1"
                               << "close" << 0;
    }

    void endings() {
        QFETCH(QString, text);
        QFETCH(QString, how);
        QFETCH(int, emitted);
        QPointer<RenameDlg> dlg = new RenameDlg;
        QSignalSpy spy(dlg.data(), &RenameDlg::si_eidtFinished);
        auto* edit = dlg->findChild<QLineEdit*>("lineEdit");
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        edit->setFocus();
        edit->insert(text);
        if (how == "return")
            QTest::keyClick(edit, Qt::Key_Return);
        else if (how == "sure")
            QTest::mouseClick(dlg->findChild<QPushButton*>("sureBtn"), Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(dlg->findChild<QPushButton*>("cancelBtn"), Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            dlg->close();
        QCOMPARE(spy.count(), emitted);
        if (emitted)
            QCOMPARE(spy.at(0).at(0).toString(), text);
        // Every way of ending deletes the dialog, later through delete-on-close, hence QTRY.
        QTRY_VERIFY(dlg.isNull());
        // Checked again after deletion, so teardown emits nothing extra.
        QCOMPARE(spy.count(), emitted);
    }
};

TARVONDEL_GUI_TEST_MAIN(RenameDlgTest)
#include "renamedlg_test.moc"
