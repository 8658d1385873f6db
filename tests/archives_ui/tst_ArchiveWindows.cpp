/*
 * Drives the archive viewer, the format definition frame and the person update form without a
 * user: the tests set widgets, call the click handlers directly and compare grids, saved files and
 * message texts. Before each test init gives fresh folders, a default VeskConfig and an answerer
 * that records message boxes instead of showing them; cleanup undoes this. The windows take their
 * defaults from the global VeskConfig, so a test sets it before it builds or initialises a window.
 * Formats come from formatFile, which saves real definition files in the temporary formats folder.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "archives/ClubArchive.h"
#include "archives/PersonArchive.h"
#include "archives/PersonRecord.h"
#include "archives/ui/ArchiveDefinitionControl.h"
#include "archives/ui/ArchiveUpdateForms.h"
#include "archives/ui/ArchiveViewer.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <deque>

using namespace vesk;
using namespace vesk::test;

namespace {

// Ends the last line with CR LF too, so {"a", "b"} becomes a, CR LF, b, CR LF in the program's
// code page.
QByteArray lines(const QStringList &list) { return ToCodePage(list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")); }

// Each field is written as name or name:width: "fullName:2" gives width 2, a bare "eCard" gives 0.
// The folder is made first because a fresh test root has none. Returns the path of the saved file.
QString formatFile(const QString &name, int kind, quint8 format, const QStringList &fields)
{
    QDir().mkpath(GetFormatsFolder());
    auto d = std::make_unique<ArchiveDefinition>();
    d->FileFormat = format;
    d->Delimiter = QLatin1Char(';');
    for (const QString &f : fields) {
        const QStringList parts = f.split(QLatin1Char(':'));
        d->FieldList.push_back({parts.at(0), 0, parts.size() > 1 ? parts.at(1).toInt() : 0});
    }
    const QString file = GetArchiveFormatFileName(name, kind);
    d->SaveToFile(file);
    return file;
}

// A file that can't be opened reads as empty, just like one without content.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A cell without an item gives an empty string, so the list has one entry per column and positions
// stay aligned.
QStringList rowTexts(const QTableWidget *g, int row)
{
    QStringList l;
    for (int c = 0; c < g->columnCount(); ++c)
        l << (g->item(row, c) ? g->item(row, c)->text() : QString());
    return l;
}

// Joins the texts of columns 1 and 2 of each row, top to bottom, as in "eCard:1".
QStringList selectedNames(const TArchiveDefinitionControl &f)
{
    QStringList l;
    for (int r = 0; r < f.lvSelected->topLevelItemCount(); ++r)
        l << f.lvSelected->topLevelItem(r)->text(1).trimmed() + QLatin1Char(':')
                + f.lvSelected->topLevelItem(r)->text(2).trimmed();
    return l;
}

} // namespace

class TestArchiveWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> m_folders;
    QStringList m_messages;
    // Answers for coming message boxes, taken from the front; once the queue is empty each box
    // gets mrOk.
    std::deque<int> m_answers;
    MessageDlgAnswerer m_previous;

private slots:
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        VeskConfig = TVeskConfig();
        m_messages.clear();
        m_answers.clear();
        // The lambda holds this, so it must not stay installed after the test object is gone;
        // cleanup puts the previous answerer back.
        m_previous = SetMessageDlgAnswerer([this](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons, int) {
            m_messages << msg;
            if (m_answers.empty())
                return mrOk;
            const int a = m_answers.front();
            m_answers.pop_front();
            return a;
        });
    }
    void cleanup()
    {
        SetMessageDlgAnswerer(m_previous);
        VeskConfig = TVeskConfig();
        // Must be released before the next init: assigning a new TestFolders over a living one
        // would build the new one first, and the old one's destructor would then unset the
        // environment variables just set.
        m_folders.reset();
    }

    void viewerShowsAndSearches()
    {
        const QString archive = m_folders->writeFile(QStringLiteral("a.csv"), lines({"Ann;ABC;5", "Bob;DEF;1", "Cyd;ABC;7"}));
        const QString delimited = formatFile(QStringLiteral("d"), akPersons, ffDelimited, {"fullName", "clubShort", "EmptyField"});
        bool copied = false;
        // With a callback the copy button is shown; the viewers in the next test get an empty one
        // and the first of them is checked to hide it.
        TArchiveViewer v(archive, [&] { copied = true; }, delimited);
        QCOMPARE(v.RowsLoaded(), 3);
        // Column 0 holds the row number, so the first field of the format sits in column 1 and
        // EmptyField in column 3.
        QCOMPARE(v.StringGrid1->horizontalHeaderItem(1)->text(), QStringLiteral("fullName"));
        QCOMPARE(v.StringGrid1->columnWidth(3), 5);
        QCOMPARE(rowTexts(v.StringGrid1, 1), QStringList({"2", "Bob", "DEF", "1"}));
        QVERIFY(!v.btFind->isEnabled());

        // "2" stands only in the number column of row 2.
        v.edFind->setText(QStringLiteral("2"));
        QVERIFY(v.btFind->isEnabled());
        v.btFindClick();
        QCOMPARE(v.FoundRow(), -1);
        v.edFind->setText(QStringLiteral("ABC"));
        v.btFindClick();
        // FoundRow counts from 1 while the grid counts from 0: ABC stands in grid rows 0 and 2,
        // found as 1 and 3. A further search does not wrap round to the first hit; it gives -1 and
        // disables btFindNext.
        QCOMPARE(v.FoundRow(), 1);
        QVERIFY(v.btFindNext->isEnabled());
        v.btFindNextClick();
        QCOMPARE(v.FoundRow(), 3);
        v.btFindNextClick();
        QCOMPARE(v.FoundRow(), -1);
        QVERIFY(!v.btFindNext->isEnabled());

        v.StringGrid1->setCurrentCell(2, 1);
        const TItemList items = v.GetCurrentRowItems();
        // One item per field of the format, without the number column. Grid row 2 is Cyd's.
        QCOMPARE(int(items.size()), 3);
        QCOMPARE(items[0].name, QStringLiteral("fullName"));
        QCOMPARE(items[0].value, QStringLiteral("Cyd"));
        QVERIFY(v.btCopyToDb->isVisibleTo(&v));
        v.CopyToDb();
        QVERIFY(copied);
        QVERIFY(m_messages.isEmpty());
    }

    void viewerWithWrongFormats()
    {
        const QString archive = m_folders->writeFile(QStringLiteral("a.csv"), lines({"Ann;ABC;5"}));
        // A fixed layout on a delimited file splits wrongly, without an error.
        const QString fixed = formatFile(QStringLiteral("f"), akPersons, ffFixed, {"fullName:2", "clubShort:3"});
        {
            TArchiveViewer v(archive, {}, fixed);
            // Widths 2 and 3 cut "Ann;ABC;5" into "An" and "n;A"; the semicolon counts as plain
            // text and the rest of the line is not shown.
            QCOMPARE(rowTexts(v.StringGrid1, 0), QStringList({"1", "An", "n;A"}));
            QVERIFY(!v.btCopyToDb->isVisibleTo(&v));
            // With no callback to run, a double click must pass without a message.
            QTest::mouseDClick(v.StringGrid1->viewport(), Qt::LeftButton);
        }
        QVERIFY(m_messages.isEmpty());
        // Written by hand, since formatFile can only produce what SaveToFile writes. The formats
        // folder already exists from the formatFile call above. The constructor must report the
        // bad format and leave an empty grid instead of throwing.
        const QString broken = GetArchiveFormatFileName(QStringLiteral("b"), akPersons);
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><archiveDefinition noEntry=\"\"><field name=\"fullName\"/></archiveDefinition>\n");
        f.close();
        TArchiveViewer v(archive, {}, broken);
        QCOMPARE(m_messages, QStringList({"Error while displaying archive. Check if the default archive format matches "
                                          "the opened archive file"}));
        QCOMPARE(v.StringGrid1->rowCount(), 0);
    }

    void frameEditsFields()
    {
        formatFile(QStringLiteral("reg"), akPersons, ffDelimited, {"fullName", "eCard", "clubShort"});
        // Init selects the configured format, so the name has to be set before it.
        VeskConfig.PersonArchiveFormat = QStringLiteral("reg");
        TArchiveDefinitionControl f;
        f.Init();
        QCOMPARE(f.cbFormats->currentText(), QStringLiteral("reg"));
        QCOMPARE(selectedNames(f), QStringList({"fullName:1", "eCard:1", "clubShort:1"}));
        QVERIFY(f.lbxAvailableFields->findItems(QStringLiteral("eCard"), Qt::MatchExactly).isEmpty());
        QVERIFY(!f.seWidth->isVisibleTo(&f));

        f.btRemoveAllClick();
        // All person fields are back in the list, plus EmptyField in row 0. EmptyField stays
        // available after being added, so the same row can be added twice below.
        QCOMPARE(f.lbxAvailableFields->count(), 1 + int(PersonFieldNames().size()));
        f.lbxAvailableFields->setCurrentRow(0); // EmptyField
        f.btAddClick();
        f.lbxAvailableFields->setCurrentRow(0);
        f.btAddClick();
        QCOMPARE(selectedNames(f), QStringList({"EmptyField:1", "EmptyField:1"}));
        QCOMPARE(f.lbxAvailableFields->item(0)->text(), QStringLiteral("EmptyField"));

        // Widths 10 and 5 put the third field at 16.
        f.lvSelected->setCurrentItem(f.lvSelected->topLevelItem(0));
        f.seWidth->setValue(10);
        f.lvSelected->setCurrentItem(f.lvSelected->topLevelItem(1));
        f.seWidth->setValue(5);
        // Row 1 is the first real field, after EmptyField.
        f.lbxAvailableFields->setCurrentRow(1);
        f.btAddClick();
        QCOMPARE(f.edStart->text(), QStringLiteral("16"));
        // Starts count from 1: behind widths 10 and 5 the field begins at 1 + 10 + 5 = 16. Moved
        // up one place it follows only the first, at 1 + 10 = 11, and it stays the current item.
        f.btUpClick();
        QCOMPARE(f.lvSelected->indexOfTopLevelItem(f.lvSelected->currentItem()), 1);
        QCOMPARE(f.edStart->text(), QStringLiteral("11"));
    }

    void frameSavesAndSetsDefault()
    {
        TArchiveDefinitionControl f;
        f.Init();
        f.cbFormats->setEditText(QString());
        f.btSaveClick();
        QCOMPARE(m_messages, QStringList({"Name is empty"}));
        QVERIFY(QDir(GetFormatsFolder()).entryList(QDir::Files).isEmpty());

        m_messages.clear();
        f.rgArchiveTypeClick(1);
        f.rgFormat->SetItemIndex(0);
        f.btAddClick();
        f.cbFormats->setEditText(QStringLiteral("../evil"));
        f.btSaveClick();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(!QFile::exists(GetArchiveFormatFileName(QStringLiteral("x"), akClubs)));

        m_messages.clear();
        // Saving under a valid name asks whether to make the format the default. Without a queued
        // mrYes the box would be answered with mrOk.
        m_answers = {mrYes};
        f.cbFormats->setEditText(QStringLiteral("myclubs"));
        f.btSaveClick();
        QCOMPARE(m_messages, QStringList({"Set as default?"}));
        QVERIFY(f.cbFormats->findText(QStringLiteral("myclubs")) >= 0);
        ArchiveDefinition saved(GetArchiveFormatFileName(QStringLiteral("myclubs"), akClubs));
        QCOMPARE(saved.FileFormat, ffFixed);
        // The field added before the earlier save attempt is still selected, so the frame keeps
        // its selection when a save ends in a message.
        QCOMPARE(int(saved.FieldList.size()), 1);
        // Clearing the configuration and reading it again shows that the default was stored, not
        // merely set in memory.
        VeskConfig = TVeskConfig();
        ReadVeskConfig1();
        QCOMPARE(VeskConfig.ClubArchiveFormat, QStringLiteral("myclubs"));
    }

    void updateDialogs()
    {
        TFixtureEvent ev(m_folders->workFolder(), 1);
        const qint32 cls = ev.AddClass(QStringLiteral("H21"), 0);
        const qint32 ann = ev.AddRun(ev.AddCompetitor(QStringLiteral("Ann")), cls);
        const qint32 bob = ev.AddRun(ev.AddCompetitor(QStringLiteral("Bob")), cls);
        ev.Edit(rkRun, ann, [](quint8 *r) { SetI32(r, RunField::CardNo, 100); });
        // Bob's card is marked as lent, which keeps him out of the first update.
        ev.Edit(rkRun, bob, [](quint8 *r) {
            SetI32(r, RunField::CardNo, 200);
            SetU8(r, RunField::CardLent, 1);
        });
        formatFile(QStringLiteral("p"), akPersons, ffDelimited, {"fullName", "eCard"});
        VeskConfig.PersonArchiveFormat = QStringLiteral("p");
        VeskConfig.PersonArchiveFile = m_folders->root() + QStringLiteral("/persons.csv");
        VeskConfig.DBSearchType = 1;

        TPersonArchiveUpdateForm form;
        QCOMPARE(form.rgSearchType->ItemIndex(), 1);
        // The configured file does not exist yet, so both buttons are off until ShowSettings looks
        // again after it is written.
        QVERIFY(!form.btUpdate->isEnabled() && !form.btViewArchive->isEnabled());
        m_folders->writeFile(QStringLiteral("persons.csv"), lines({"Old;100", "Zed;300"}));
        form.ShowSettings();
        QVERIFY(form.btUpdate->isEnabled() && form.btViewArchive->isEnabled());

        form.btUpdateClick();
        const QString file = VeskConfig.PersonArchiveFile;
        // Ann's card 100 matches the line "Old;100", which is replaced in place. Zed's card 300
        // belongs to no run and his line stays as it was.
        QCOMPARE(FromCodePage(ReadBytes(file)), QStringLiteral("Ann;100\r\nZed;300\r\n"));
        form.chbIncludeRentedCards->setChecked(true);
        form.btUpdateClick();
        QCOMPARE(FromCodePage(ReadBytes(file)), QStringLiteral("Ann;100\r\nZed;300\r\nBob;200\r\n"));
        // The backup holds the archive as it was before the latest update, so Bob is not in it.
        QCOMPARE(FromCodePage(ReadBytes(file + ".bak")), QStringLiteral("Ann;100\r\nZed;300\r\n"));

        form.rgSearchType->SetItemIndex(0);
        form.btUpdateClick();
        // The search type chosen in the form applies there only; updating does not write it back
        // to the configuration.
        QCOMPARE(VeskConfig.DBSearchType, 1);
        QVERIFY(m_messages.isEmpty());
    }
};

VESK_TEST(TestArchiveWindows)
#include "tst_ArchiveWindows.moc"
