/*
 * Checks how report lines become an htm page or plain text and how the result reaches a file.
 * report() wraps the shared sample lines, ReportExportLines turns them into output lines,
 * WriteReportExport stores them under a given name, and ExportReportLines asks for that name
 * first. The file dialog is replaced by a function for each test that needs it, and a fixed time
 * keeps the headings repeatable.
 */
#include "FullDisk.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/Errors.h"
#include "foundation/Identity.h"
#include "MessageRecorder.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "reports/ReportExport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vesk;

class TestReportExport : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> m_folders;
    // The samples mix line marks with ordinary text: a leading "<B>", "<I>" or "<U>" is a mark,
    // while "<x>" and the "<i>" within a line are text.
    QStringList m_lines{QStringLiteral("<B>Club A & B <x>"), QStringLiteral("plain <i> & co"),
                        QStringLiteral("<I>it"), QStringLiteral("<U>un")};
    const QDateTime m_now{QDate(2026, 5, 17), QTime(9, 8, 7)};

    TReportExport report(bool header)
    {
        TReportExport r;
        // Holds a pointer to the member and no copy, so the export may be used only as long as
        // this object and its lines exist.
        r.Lines = &m_lines;
        r.HeaderFlag = header;
        r.Title1 = QStringLiteral("Results <M21>");
        r.CharsPerLine = 40;
        r.Caption = QStringLiteral("Results");
        return r;
    }

private slots:
    void init() { m_folders = std::make_unique<test::TestFolders>(); }
    void cleanup()
    {
        // The dialog functions refer to locals of their test, so they are removed before those
        // could be called again.
        SetFileDialogRunner({});
        m_folders.reset();
    }

    void htmPageEscapesTheReportTexts()
    {
        const QStringList out = ReportExportLines(report(true), efHtm, m_now);
        const QStringList head{
            "<html>",
            "<head>",
            "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">",
            "<meta name=\"GENERATOR\" content=\"Vesklan " + VersionText + "\">",
            "</head>",
            "<body bgcolor=\"#FFFF99\" text=\"#000000\">",
            "<pre><font face=\"Courier New\">"};
        QCOMPARE(out.mid(0, 7), head);
        // Three heading lines follow the seven of the page head, then a line with one blank at
        // index 10, the report lines and three closing tags from index 15.
        QVERIFY(out.at(7).startsWith(QStringLiteral("Results ")));
        QVERIFY(out.at(8).startsWith(QStringLiteral("<B>")) && out.at(8).endsWith(QStringLiteral("</B>")));
        QVERIFY(out.at(8).contains(QStringLiteral("Results &lt;M21&gt;")));
        QVERIFY(out.at(9).startsWith(QStringLiteral("<I>===")));
        QVERIFY(out.at(9).contains(QStringLiteral("<a href=\"http://")));
        QVERIFY(out.at(9).endsWith(ProductTitle + QStringLiteral("</A>===</I>")));
        // A mark at the start becomes a pair of tags around the line, and everything after it is
        // escaped, so the "<i>" in the second line stays visible text.
        QCOMPARE(out.mid(10, 5), QStringList({" ", "<B>Club A &amp; B &lt;x&gt;</B>", "plain &lt;i&gt; &amp; co",
                                              "<I>it</I>", "<U>un</U>"}));
        QCOMPARE(out.mid(15), QStringList({"</pre>", "</body>", "</html>"}));
    }

    void textHeadingAndMarks()
    {
        const QStringList out = ReportExportLines(report(true), efText, m_now);
        const QString date = ReportDateTimeText(m_now);
        // Each heading line is 40 characters wide, as CharsPerLine says: the caption stands left
        // and the date right.
        QCOMPARE(out.at(0), QStringLiteral("Results").leftJustified(40 - date.size()) + date);
        QCOMPARE(out.at(1), CenterStr(QStringLiteral("Results <M21>"), 40));
        // Three signs on each side of the title account for the 6, so filler, title and signs add
        // up to 40.
        QCOMPARE(out.at(2), QStringLiteral("===") + QString(40 - ProductTitle.size() - 6, '=') + ProductTitle
                                + QStringLiteral("==="));
        QCOMPARE(out.mid(3), QStringList({" ", "Club A & B <x>", "plain <i> & co", "it", "un"}));
        // An XML document: no heading, no marks, nothing escaped.
        QCOMPARE(ReportExportLines(report(false), efText, m_now),
                 QStringList({"Club A & B <x>", "plain <i> & co", "it", "un"}));
    }

    void exportFileIsUtf8WithBomAndCancelWritesNothing()
    {
        const QString target = m_folders->root() + QStringLiteral("/out.htm");
        QString asked;
        SetFileDialogRunner([&](const TFileDialogRequest &r, QString &fileName) {
            asked = r.title + QLatin1Char('|') + r.filter;
            fileName = target;
            return true;
        });
        QVERIFY(ExportReportLines(report(true), efHtm));
        QCOMPARE(asked, QStringLiteral("Export to|Htm files |*.HTM"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file begins with the three UTF-8 BOM bytes, and each line, the last one too, ends in
        // CR LF.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF<html>\r\n<head>\r\n"));
        QVERIFY(bytes.endsWith("</pre>\r\n</body>\r\n</html>\r\n"));
        f.close();

        {
            // The dialog returns the same target, which now exists. The recorder answers Yes to a
            // question raised meanwhile and lasts only for this block.
            test::MessageRecorder overwrite(mrYes);
            ExportReportLines(report(false), efText);
        }
        // Text without a heading counts as an XML document, which changes the filter offered.
        QCOMPARE(asked, QStringLiteral("Export to|XML files |*.XML"));

        const QString other = m_folders->root() + QStringLiteral("/cancel.txt");
        SetFileDialogRunner([&](const TFileDialogRequest &, QString &fileName) {
            // A name is filled in although the dialog returns false, so the test shows that the
            // return value decides and not the name.
            fileName = other;
            return false;
        });
        QVERIFY(!ExportReportLines(report(true), efText));
        QVERIFY(!QFile::exists(other));
    }

    // On a full disk the export ends in an error that names the file and
    // the cause; the file of that name keeps what it held.
    void fullDiskKeepsTheOldFile()
    {
        test::TFullDisk disk(m_folders->root() + QStringLiteral("/full"));
        const QString target = disk.Folder() + QStringLiteral("/out.htm");
        // Writes the old file as text while there is room. The later attempt uses htm, so any byte
        // of it in the file would show up in the comparison.
        WriteReportExport(target, report(true), efText, m_now);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        QVERIFY(disk.Fill());
        QString error;
        try {
            WriteReportExport(target, report(true), efHtm, m_now);
        } catch (const EInOutError &e) {
            error = e.message();
        }
        // Space is given back before the checks, because a failing QVERIFY2 leaves the function at
        // once.
        disk.Free();
        QVERIFY2(error.contains(target) && error.contains(disk.Cause()), qPrintable(error));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // Hidden files are listed too, so a partly written helper file left in the folder would
        // fail the test.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.htm")});
    }
};

VESK_TEST(TestReportExport)
#include "tst_ReportExport.moc"
