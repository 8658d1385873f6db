/*
 * Drives the pin-punch editor and the pattern choice window through their real widgets and
 * compares the results with the pattern file on disk. The windows and the free functions share
 * that one file, so a test prepares it, through the editor or with WritePatterns, before it opens
 * the window under test. init sets up new folders and the program folder variable before a window
 * is built. Message boxes are answered by a MessageRecorder, the modal choice window by a timer
 * queued before the blocking call.
 */
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "descriptions/ui/Punc_frm.h"
#include "foundation/AppConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace vesk;

namespace {

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Writes the records P1, P2 and so on back to back, replacing what was there. A count of 0 still
// creates the file, with no bytes in it, which is a different case from no file.
void WritePatterns(int count)
{
    QByteArray bytes;
    for (int n = 1; n <= count; ++n) {
        std::array<bool, PunchPinCount> pins{};
        // One pin per pattern; the remainder keeps the index inside pins whatever the count.
        pins[size_t(n % PunchPinCount)] = true;
        const TPunchPatternRec rec = MakePunchPattern(QStringLiteral("P%1").arg(n), pins);
        bytes.append(reinterpret_cast<const char *>(rec.data()), PunchRecSize);
    }
    QFile file(PunchPatternFile());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

} // namespace

class TestPunchWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> folders;

private slots:
    void init()
    {
        folders = std::make_unique<test::TestFolders>();
        // A program folder without the shipped patterns.
        qputenv("VESK_PROGRAM_FOLDER", (folders->root() + QStringLiteral("/program")).toUtf8());
        AppConfig.Language = 2;
    }
    void cleanup() { folders.reset(); }

    void editorSavesOverwritesAndDeletes()
    {
        TPunchEditDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Edit punches"));
        QVERIFY(QFile::exists(PunchPatternFile()));
        QCOMPARE(dlg.Position(), 0);
        QVERIFY(!dlg.btNext->isEnabled() && !dlg.btPrevious->isEnabled());
        {
            test::MessageRecorder boxes;
            dlg.btSave->click();
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Name was not entered")});
        }
        dlg.Edit1->setText(QStringLiteral("ABCD"));
        dlg.CheckBox[0]->setChecked(true); // row 1, column 1
        dlg.btSave->click();
        dlg.Edit1->setText(QStringLiteral("X"));
        dlg.CheckBox[0]->setChecked(false);
        dlg.CheckBox[24]->setChecked(true);
        dlg.btSave->click();
        QCOMPARE(dlg.File().Count(), 2);
        // Positions count from 1, so 2 is the record just appended and Next has nowhere to go. The
        // 0 seen on opening stood for no record.
        QCOMPARE(dlg.Position(), 2);
        QVERIFY(dlg.btPrevious->isEnabled() && !dlg.btNext->isEnabled());
        dlg.btPrevious->click();
        // The four letters typed above come back as the first three.
        QCOMPARE(dlg.Edit1->text(), QStringLiteral("ABC"));
        QVERIFY(dlg.CheckBox[0]->isChecked() && !dlg.CheckBox[24]->isChecked());

        // An existing name: No leaves the file byte for byte, Yes rewrites
        // that record in place.
        const QByteArray before = FileBytes(PunchPatternFile());
        // Index 12 is row 3, column 3 of the five-wide grid: 2 * 5 + 2.
        dlg.CheckBox[12]->setChecked(true);
        {
            test::MessageRecorder boxes(mrNo);
            dlg.btSave->click();
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Pattern ABC already exist. Overwrite it?")});
        }
        QCOMPARE(FileBytes(PunchPatternFile()), before);
        {
            test::MessageRecorder boxes(mrYes);
            dlg.btSave->click();
        }
        QCOMPARE(dlg.File().Count(), 2);
        QVERIFY(PunchPin(dlg.File().Record(1), 3, 3));

        const QByteArray beforeDelete = FileBytes(PunchPatternFile());
        dlg.btDeleteClick();
        QCOMPARE(dlg.File().Count(), 1);
        // X moves up into the place of the deleted record and is shown at once.
        QCOMPARE(dlg.Edit1->text(), QStringLiteral("X"));
        QCOMPARE(FileBytes(PunchPatternBackupFile()), beforeDelete);
    }

    void choiceGridAndResult()
    {
        // No click is queued here, so the call has to return by itself instead of waiting in a
        // dialog.
        QCOMPARE(SelectPunchPattern(QStringLiteral("P1")), QStringLiteral("-1")); // no file
        WritePatterns(16);
        TfSelectPunch form(QStringLiteral("P2"));
        // Sixteen patterns at 15 to a row need a second row, with P16 alone in it.
        QCOMPARE(form.sgPunch->rowCount(), 2);
        QCOMPARE(form.sgPunch->columnCount(), 15);
        QCOMPARE(form.SelectedNumber(), 2);
        // Numbers run along the rows from 1, so this cell is 1 * 15 + 1 + 1 = 17.
        form.sgPunch->setCurrentCell(1, 1);
        QCOMPARE(PunchPatternNameAt(form.SelectedNumber()), QString()); // 17 is beyond the end

        // OK gives the selected pattern, Cancel "-1".
        const auto answer = [](bool ok, int row, int column) {
            // SelectPunchPattern blocks in its own event loop, so the click is queued first and
            // fires once that loop runs. The values are captured by copy because answer has
            // returned by then.
            QTimer::singleShot(0, [=] {
                auto *f = qobject_cast<TfSelectPunch *>(QApplication::activeModalWidget());
                QVERIFY(f);
                f->sgPunch->setCurrentCell(row, column);
                (ok ? f->OKBtn : f->CancelBtn)->click();
            });
        };
        answer(true, 1, 0);
        QCOMPARE(SelectPunchPattern(QStringLiteral("P1")), QStringLiteral("P16"));
        // Cell (0, 3) is P4, yet Cancel must not return it.
        answer(false, 0, 3);
        QCOMPARE(SelectPunchPattern(QStringLiteral("P1")), QStringLiteral("-1"));
    }

    void emptyFileGivesOneRow()
    {
        WritePatterns(0);
        TfSelectPunch form{QString()};
        QCOMPARE(form.sgPunch->rowCount(), 1);
        QCOMPARE(PunchPatternNameAt(form.SelectedNumber()), QString());
    }
};

VESK_TEST(TestPunchWindows)
#include "tst_PunchWindows.moc"
