#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/ui/EditGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <utility>

using namespace vesk;
using test::MessageRecorder;

namespace {

// Rows of texts behind the grid; every store is logged.
class TTestGrid : public TMyEditGrid {
    Q_OBJECT
public:
    explicit TTestGrid(QWidget *parent) : TMyEditGrid(parent) {}
    QList<QStringList> rows; // rows[r - 1][c - 1]
    QStringList stored;      // "c,r=text"
    QStringList *storedOutside = nullptr; // the same, kept beyond the grid's life
    bool valid = true;
    int appended = 0;
    // Runs while a text is stored, as a descendant's box or list does.
    std::function<void()> whileStoring;

    void Fill(int count, int cols)
    {
        SetColCount(cols + 1);
        rows.clear();
        for (int r = 1; r <= count; ++r) {
            QStringList row;
            for (int c = 1; c <= cols; ++c)
                row << QStringLiteral("r%1c%2").arg(r).arg(c);
            rows << row;
        }
        SetRowCount(count + 1);
    }
    QString header = QStringLiteral("head");
    int blankHeader = 0; // the column whose header is empty
    void GetCellText(int col, int row, QString &text) override
    {
        text = row == 0 ? (col == blankHeader ? QString() : header + QString::number(col))
               : col == 0 ? QString::number(row)
                          : rows.value(row - 1).value(col - 1);
    }
    void SetCellText(int col, int row, const QString &text) override
    {
        if (whileStoring)
            std::exchange(whileStoring, {})();
        stored << QStringLiteral("%1,%2=%3").arg(col).arg(row).arg(text);
        if (storedOutside)
            *storedOutside << stored.last();
        if (row >= 1 && row <= rows.size() && col >= 1 && !text.isEmpty())
            rows[row - 1][col - 1] = text;
    }
    void AppendRowRecord() override
    {
        ++appended;
        rows << QStringList(ColCount() - 1, QString());
    }
    void DeleteRowRecord() override
    {
        rows.removeAt(Row() - 1);
        if (Row() <= RowKeys.size())
            RowKeys.removeAt(Row() - 1);
    }
    bool IsCellValid(int) override { return valid; }
};

} // namespace

class TestEditGrid : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> m_folders;
    std::unique_ptr<QWidget> m_window;
    TTestGrid *m_grid = nullptr;

    // The widget that takes the keys: the in-place editor when it is open.
    QWidget *keyTarget() const
    {
        QWidget *f = QApplication::focusWidget();
        return f ? f : m_grid;
    }
    QLineEdit *editor() const { return m_grid->InplaceEditor(); }
    void clickCell(int col, int row)
    {
        const QRect r = m_grid->visualRect(m_grid->model()->index(row - 1, col - 1));
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, r.center());
    }

private slots:
    void init()
    {
        m_folders = std::make_unique<test::TestFolders>();
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_grid = new TTestGrid(m_window.get());
        layout->addWidget(m_grid);
        m_grid->Fill(8, 3);
        m_window->resize(400, 400);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_grid->setFocus();
    }
    void cleanup()
    {
        m_window.reset();
        m_folders.reset();
    }

    void ctrlDeleteAsksBeforeDeleting()
    {
        m_grid->ColKind[0] = TMyEditGrid::RowsDelete;
        m_grid->GotoCell(1, 5);
        {
            MessageRecorder no(mrNo);
            QTest::keyClick(keyTarget(), Qt::Key_Delete, Qt::ControlModifier);
            QCOMPARE(no.texts(), QStringList{"Delete row 5 ?!"});
            QCOMPARE(no.shown[0].type, mtConfirmation);
            QCOMPARE(no.shown[0].buttons, TMsgDlgButtons(mbYes | mbNo));
        }
        QCOMPARE(m_grid->RowCount(), 9);
        MessageRecorder yes(mrYes);
        QTest::keyClick(keyTarget(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(m_grid->RowCount(), 8);
        QCOMPARE(m_grid->rows[4].first(), QStringLiteral("r6c1"));
    }

    void deletedRowTakesItsPendingEditAlong()
    {
        m_grid->ColKind[0] = TMyEditGrid::RowsDelete;
        m_grid->GotoCell(1, 5);
        QTest::keyClicks(keyTarget(), "typed");
        QVERIFY(m_grid->EditPending());
        MessageRecorder yes(mrYes);
        QTest::keyClick(keyTarget(), Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(keyTarget(), Qt::Key_Down);
        QVERIFY(m_grid->stored.isEmpty());
        QCOMPARE(m_grid->rows[4].first(), QStringLiteral("r6c1"));
    }

    void ctrlInsertNeedsFlagAndValidRow()
    {
        m_grid->GotoCell(1, 2);
        MessageRecorder rec;
        QTest::keyClick(keyTarget(), Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(m_grid->RowCount(), 9); // no insert flag: nothing
        QVERIFY(rec.shown.empty());

        m_grid->ColKind[0] = TMyEditGrid::RowsInsert;
        m_grid->valid = false;
        QTest::keyClick(keyTarget(), Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(rec.texts(), QStringList{"Current row is not valid"});
        QCOMPARE(rec.shown[0].type, mtWarning);
        QCOMPARE(m_grid->RowCount(), 9);

        m_grid->valid = true;
        QTest::keyClick(keyTarget(), Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(m_grid->RowCount(), 10);
        QCOMPARE(m_grid->appended, 1);
    }

    // A grid without rows has no row to refuse: Ctrl+Insert makes the first,
    // even for a descendant that finds every row invalid.
    void firstRowOfAnEmptyGrid()
    {
        m_grid->ColKind[0] = TMyEditGrid::RowsInsert;
        m_grid->Fill(0, 3);
        m_grid->valid = false;
        MessageRecorder rec;
        QTest::keyClick(keyTarget(), Qt::Key_Insert, Qt::ControlModifier);
        QVERIFY(rec.shown.empty());
        QCOMPARE(m_grid->RowCount(), 2);
        QCOMPARE(m_grid->appended, 1);
    }

    // A column is never narrower than its header: set narrower, loaded
    // narrower, or left at a narrow default width.
    void columnsAreAsWideAsTheirHeaders()
    {
        m_grid->header = QStringLiteral("A rather long title");
        QFont font = m_grid->horizontalHeader()->font();
        font.setPixelSize(14);
        const int text = QFontMetrics(font).horizontalAdvance(m_grid->header + QStringLiteral("1"));
        m_grid->SetColWidth(1, 10);
        QVERIFY(m_grid->ColWidth(1) >= text + 2);
        m_grid->horizontalHeader()->setDefaultSectionSize(20);
        m_grid->SetColCount(6);
        m_window->hide();
        m_window->show();
        for (int c = 1; c < m_grid->ColCount(); ++c)
            QVERIFY(m_grid->ColWidth(c) >= text + 2);
        // A column without a header text keeps the width it is given.
        m_grid->header = QStringLiteral("-");
        m_grid->blankHeader = 2;
        m_grid->SetColWidth(2, 10);
        QVERIFY(m_grid->ColWidth(2) < text);
    }

    void keyFilterByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("digits") << 2 << "-1a.,2" << "-12";
        QTest::newRow("number") << 3 << "1.5,x" << "1.5";
        QTest::newRow("either separator") << 7 << "1,5.-" << "1,5.-";
        QTest::newRow("text") << 0 << "a,b" << "a,b";
        QTest::newRow("combo") << 6 << "a1" << "a1";
    }
    void keyFilterByKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        m_grid->ColKind[2] = quint8(kind);
        m_grid->GotoCell(2, 3);
        QTest::keyClicks(keyTarget(), typed);
        QVERIFY(m_grid->stored.isEmpty()); // pending until a commit point
        QTest::keyClick(keyTarget(), Qt::Key_Return);
        QCOMPARE(m_grid->stored, QStringList{"2,3=" + stored});
    }

    void maxLengthAfterFreshReplace()
    {
        m_grid->ColMaxLen[1] = 3;
        m_grid->GotoCell(1, 2);
        QCOMPARE(editor()->text(), QStringLiteral("r2c1"));
        QTest::keyClicks(keyTarget(), "wxyz");
        QCOMPARE(editor()->text(), QStringLiteral("wxy"));
        QTest::keyClick(keyTarget(), Qt::Key_Tab);
        QCOMPARE(m_grid->stored, QStringList{"1,2=wxy"});
        QCOMPARE(m_grid->Col(), 2);
    }

    void openingAnotherCellCommits()
    {
        m_grid->GotoCell(1, 2);
        QTest::keyClicks(keyTarget(), "new");
        clickCell(3, 6);
        QCOMPARE(m_grid->stored, QStringList{"1,2=new"});
        QCOMPARE(m_grid->Row(), 6);
        QCOMPARE(editor()->text(), QStringLiteral("r6c3"));
    }

    // Closing the window is the last commit point of a typed text.
    void closingWindowCommits()
    {
        m_grid->GotoCell(2, 3);
        QTest::keyClicks(keyTarget(), "late");
        QVERIFY(m_grid->stored.isEmpty());
        m_window->close();
        QCOMPARE(m_grid->stored, QStringList{"2,3=late"});
    }

    // A grid destroyed while its window shows still passes the typed text
    // on, whether it goes alone (deleteLater) or with its window.
    void destroyingWhileVisibleCommits_data()
    {
        QTest::addColumn<bool>("withWindow");
        QTest::newRow("the grid") << false;
        QTest::newRow("its window") << true;
    }
    void destroyingWhileVisibleCommits()
    {
        QFETCH(bool, withWindow);
        QStringList stored;
        m_grid->storedOutside = &stored;
        m_grid->GotoCell(2, 3);
        QTest::keyClicks(keyTarget(), "gone");
        QVERIFY(m_window->isVisible());
        if (withWindow) {
            m_window.reset();
        } else {
            QPointer<TTestGrid> grid = m_grid;
            m_grid->deleteLater();
            QTRY_VERIFY(grid.isNull());
        }
        QCOMPARE(stored, QStringList{"2,3=gone"});
    }

    // Typing at once after a click into a cell keeps every key, whether
    // the click moves to the cell or lands on the current one, its editor
    // open or closed (Escape, or a cell chosen before the grid showed).
    void typingRightAfterAClick_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("stored");
        QTest::newRow("another cell") << 0 << "typed";
        // The click puts the caret behind the text in the open editor.
        QTest::newRow("the current cell, editing") << 1 << "r4c2typed";
        QTest::newRow("the current cell after Escape") << 2 << "typed";
        QTest::newRow("the cell chosen before showing") << 3 << "typed";
    }
    void typingRightAfterAClick()
    {
        QFETCH(int, before);
        QFETCH(QString, stored);
        if (before == 3) {
            m_window->hide();
            m_grid->GotoCell(2, 4);
            m_window->show();
            QApplication::setActiveWindow(m_window.get());
            QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        } else {
            m_grid->GotoCell(before == 0 ? 1 : 2, before == 0 ? 2 : 4);
        }
        if (before == 2)
            QTest::keyClick(keyTarget(), Qt::Key_Escape);
        // Through the window, as the user's click comes: onto the cell's
        // editor when it is open.
        const QRect r = m_grid->visualRect(m_grid->model()->index(3, 1));
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {},
                          m_grid->viewport()->mapTo(m_window.get(), r.center()));
        QTest::keyClicks(keyTarget(), "typed");
        QTest::keyClick(keyTarget(), Qt::Key_Return);
        QCOMPARE(m_grid->stored, QStringList{"2,4=" + stored});
    }

    // A window that storing opens takes the focus, and the view closes and
    // deletes the cell's editor meanwhile: the key goes on without it (Enter
    // stays, Tab and arrows move), and nothing uses the editor that went.
    void windowOpenedByStoringTakesTheEditor_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 3 << 4;
        QTest::newRow("Down") << int(Qt::Key_Down) << 2 << 5;
        QTest::newRow("Right") << int(Qt::Key_Right) << 3 << 4;
        QTest::newRow("Enter") << int(Qt::Key_Return) << 2 << 4;
        QTest::newRow("a click on another cell") << 0 << 1 << 7;
    }
    void windowOpenedByStoringTakesTheEditor()
    {
        QFETCH(int, key);
        QFETCH(int, col);
        QFETCH(int, row);
        m_grid->GotoCell(2, 4);
        QTest::keyClicks(keyTarget(), "new");
        QPointer<QLineEdit> typedInto = editor();
        bool focusLeft = false;
        m_grid->whileStoring = [&] {
            QDialog box(m_window.get());
            QTimer::singleShot(0, &box, [&] {
                const bool active = QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; }, 20000);
                focusLeft = active && (!typedInto || !typedInto->hasFocus());
                box.accept();
            });
            box.exec();
        };
        if (key == 0)
            clickCell(1, 7);
        else
            QTest::keyClick(keyTarget(), Qt::Key(key));
        QVERIFY(focusLeft);
        QCOMPARE(m_grid->stored, QStringList{"2,4=new"});
        QCOMPARE(m_grid->Col(), col);
        QCOMPARE(m_grid->Row(), row);
        // Active again, as the window system makes it when the box closes,
        // the grid takes the next typing into its current cell.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClicks(keyTarget(), "x");
        QTest::keyClick(keyTarget(), Qt::Key_Return);
        QCOMPARE(m_grid->stored.last(), QStringLiteral("%1,%2=x").arg(col).arg(row));
    }

    // Rows loaded anew while "Delete row" asks: the row asked about goes,
    // wherever it stands now; one that went meanwhile takes no other along.
    void deleteFindsTheRowItAskedAbout()
    {
        m_grid->ColKind[0] = TMyEditGrid::RowsDelete;
        for (int r = 1; r <= 8; ++r)
            m_grid->RowKeys << QStringLiteral("k%1").arg(r);
        const auto firsts = [this] {
            QStringList texts;
            for (const QStringList &r : std::as_const(m_grid->rows))
                texts << r.first();
            return texts;
        };
        // While asking, a row comes in at the top; the asked one may go.
        const auto answer = [this](const QString &top, const QString &gone) {
            return [=, this](const QString &, const QString &, TMsgDlgType, TMsgDlgButtons, int) {
                m_grid->rows.prepend({top, QString(), QString()});
                m_grid->RowKeys.prepend(QStringLiteral("k") + top);
                if (const qsizetype i = m_grid->RowKeys.indexOf(gone); i >= 0) {
                    m_grid->rows.removeAt(i);
                    m_grid->RowKeys.removeAt(i);
                }
                m_grid->SetRowCount(int(m_grid->rows.size()) + 1);
                return int(mrYes);
            };
        };
        m_grid->GotoCell(1, 5);
        const MessageDlgAnswerer old = SetMessageDlgAnswerer(answer(QStringLiteral("new"), QString()));
        QTest::keyClick(keyTarget(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(firsts(), (QStringList{"new", "r1c1", "r2c1", "r3c1", "r4c1", "r6c1", "r7c1", "r8c1"}));
        m_grid->GotoCell(1, 2);
        SetMessageDlgAnswerer(answer(QStringLiteral("newer"), QStringLiteral("k1")));
        QTest::keyClick(keyTarget(), Qt::Key_Delete, Qt::ControlModifier);
        SetMessageDlgAnswerer(old);
        QCOMPARE(firsts(), (QStringList{"newer", "new", "r2c1", "r3c1", "r4c1", "r6c1", "r7c1", "r8c1"}));
    }

    // A pasted text goes by the rules of typed keys: the column's characters
    // and its length; a copied cell's line end and a number's blanks go.
    void pasteByTheRulesOfTypedKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("maxLen");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown"); // the editor afterwards
        QTest::newRow("digits") << 2 << 0 << "-12" << "-12";
        QTest::newRow("digits, a letter") << 2 << 0 << "12a" << "r3c2";
        QTest::newRow("digits, a decimal point") << 2 << 0 << "1.5" << "r3c2";
        QTest::newRow("digits, a copied cell") << 2 << 0 << "12\r\n" << "12";
        QTest::newRow("digits, blanks around") << 2 << 0 << " 12 " << "12";
        QTest::newRow("number") << 3 << 0 << "1.5" << "1.5";
        QTest::newRow("number, a comma") << 3 << 0 << "1,5" << "r3c2";
        QTest::newRow("either separator") << 7 << 0 << "1,5" << "1,5";
        QTest::newRow("text") << 0 << 0 << "a b" << "a b";
        QTest::newRow("text, two cells") << 0 << 0 << "a\tb" << "r3c2";
        QTest::newRow("text, two lines") << 0 << 0 << "a\nb" << "r3c2";
        QTest::newRow("text, a copied cell") << 0 << 0 << " a b\n" << " a b";
        QTest::newRow("length") << 0 << 3 << "abc" << "abc";
        QTest::newRow("past the length") << 0 << 3 << "abcd" << "r3c2";
    }
    void pasteByTheRulesOfTypedKeys()
    {
        QFETCH(int, kind);
        QFETCH(int, maxLen);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        m_grid->ColKind[2] = quint8(kind);
        m_grid->ColMaxLen[2] = maxLen;
        m_grid->GotoCell(2, 3);
        QVERIFY(editor());
        editor()->selectAll();
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor()->text(), shown);
        QTest::keyClick(keyTarget(), Qt::Key_Return);
        QCOMPARE(m_grid->stored, shown == QLatin1String("r3c2") ? QStringList() : QStringList{"2,3=" + shown});
    }

    void checkBoxClickTogglesWithoutMoving()
    {
        m_grid->ColKind[3] = TMyEditGrid::ckCheckBox;
        m_grid->rows[3][2] = QStringLiteral("1");
        m_grid->GotoCell(1, 2);
        clickCell(3, 4);
        QCOMPARE(m_grid->stored, QStringList{"3,4=0"});
        QCOMPARE(m_grid->Row(), 2);
        QCOMPARE(m_grid->Col(), 1);
        clickCell(3, 4);
        QCOMPARE(m_grid->stored.last(), QStringLiteral("3,4=1"));
        // A double click: a click, then the second press comes as a double click.
        clickCell(3, 4);
        const QRect r = m_grid->visualRect(m_grid->model()->index(3, 2));
        QTest::mouseDClick(m_grid->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(m_grid->stored.mid(2), QStringList({"3,4=0", "3,4=1"})); // two clicks, two toggles
        QCOMPARE(m_grid->Row(), 2);
    }

    void arrowRightSkipsUnselectableColumns()
    {
        m_grid->ColKind[2] = TMyEditGrid::ckCheckBox;
        m_grid->GotoCell(1, 2);
        QTest::keyClick(keyTarget(), Qt::Key_Right);
        QCOMPARE(m_grid->Col(), 3);
        QCOMPARE(m_grid->Row(), 2);
        QTest::keyClick(keyTarget(), Qt::Key_Left);
        QCOMPARE(m_grid->Col(), 1);
    }

    void popupCellAsksTheDescendant()
    {
        m_grid->ColKind[2] = TMyEditGrid::ckPopupList;
        m_grid->GotoCell(1, 2);
        clickCell(2, 5);
        QCOMPARE(m_grid->stored, QStringList{"2,5="});
        QCOMPARE(m_grid->Row(), 2);
        const QRect cell = m_grid->visualRect(m_grid->model()->index(4, 1));
        const QPoint inWindow = m_grid->viewport()->mapTo(m_window.get(), cell.topLeft());
        QCOMPARE(m_grid->PopupX, m_window->x() + inWindow.x() + 8);
        QCOMPARE(m_grid->PopupY, m_window->y() + inWindow.y() + 2 * cell.height() + 5);
    }

    void searches()
    {
        MessageRecorder rec;
        QVERIFY(m_grid->FindInColumn(2, QStringLiteral("R8C2"), true));
        QCOMPARE(m_grid->Row(), 8);
        QCOMPARE(m_grid->LastFoundRow, 8);
        QVERIFY(!m_grid->FindInColumn(2, QStringLiteral("nothing"), true));
        QCOMPARE(rec.texts(), QStringList{"Not found"});
        QCOMPARE(m_grid->Row(), 8); // selection left as it was

        m_grid->rows[2][1] = QStringLiteral("common");
        m_grid->rows[5][0] = QStringLiteral("also common");
        QVERIFY(m_grid->FindText(QStringLiteral("COMMON"), true));
        QCOMPARE(m_grid->Row(), 3);
        QVERIFY(m_grid->FindText(QStringLiteral("COMMON"), true));
        QCOMPARE(m_grid->Row(), 3);
        QVERIFY(m_grid->FindText(QStringLiteral("common"), false));
        QCOMPARE(m_grid->Row(), 6);
        QCOMPARE(m_grid->Col(), 1);
    }
};
VESK_TEST(TestEditGrid)
#include "tst_EditGrid.moc"
