/*
 * Drives the clubs grid and the form for a single club against a fixture event, from typed keys
 * and button clicks to the stored records. Grid tests open the window with ShowClubsEditor, while
 * form tests construct TFOddil directly after preparing ClubBuf, the shared record buffer the form
 * works on. Messages and questions are collected in the event's Messages and answered from its
 * Answers, so no box waits for a user. A stored result is checked after loading the record again,
 * since ClubBuf alone could still hold unsaved values.
 */
#include "ScopedPort.h"
#include "FixtureEvent.h"
#include "GridDriving.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/ClubTable.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/ClubAddressFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "entries/ClubAccounts.h"
#include "entries/ui/EOddilu.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "datastore/DatastorePorts.h"
#include "entries/EntriesPorts.h"

#include <QDir>
#include <QLabel>
#include <QSpinBox>
#include <optional>

using namespace vesk;
using namespace vesk::test;
namespace CF = ClubField;
using tablesupport::GetDouble;
using tablesupport::SetDouble;

namespace {

// Gives the event in EventBuf two fee items of 100 and 50, numbered from 1. The sums in
// clubFormAccount are built on these amounts.
void SetFeeItems()
{
    SetU8(EventBuf, EventField::FeeCount, 2);
    SetFloat(EventBuf, EventField::FeeAmounts(1), 100);
    SetFloat(EventBuf, EventField::FeeAmounts(2), 50);
}

} // namespace

class TestClubsEditor : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(DatastorePorts.EditClub)>> m_editClub;
    // Lives as long as the test object, so the events of all tests here are built on the same
    // root, one after the other.
    TestFolders folders;

    // The club archive of the import folder.
    void WriteClubArchive(const QByteArray &lines)
    {
        // Opening a QFile for writing does not create missing folders. The file is closed when f
        // goes out of scope, so the archive is complete on return.
        QDir().mkpath(GetImportFolder());
        QFile f(GetImportFolder() + "/CLUBS.CSV");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }

private slots:
    void init() { m_editClub.emplace(DatastorePorts.EditClub); }
    void cleanup()
    {
        // The QPointer in a test does not own the window, so the editor is deleted here, also when
        // a failed check ended the test early.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TKWMForm *>(w))
                delete w;
        EntriesPorts = TEntriesPorts{};
        m_editClub.reset();
    }

    void gridEditsShortNames()
    {
        TFixtureEvent ev(folders.root());
        SetU8(EventBuf, EventField::EventClubShortNameLength, 5);
        WriteClubArchive("ABCDE;Alpha club;Jan;Street 1;12345;Town;a@b.cz;CZE\r\n");
        // A new event opens with one empty club to type into.
        QPointer<TfEditOddilu> form = ShowClubsEditor();
        TOddilGrid *g = form->Grid;
        Activate(form, g);
        QCOMPARE(Headers(g), (QStringList{"Short name", "Name", "Country", "Paid"}));
        // RowCount includes the header row: 2 means one club. Rows for Type, Cell and RowClubNo
        // therefore start at 1.
        QCOMPARE(g->RowCount(), 2);
        QCOMPARE(RecordCount(rkClub), 1);

        // Blanks go.
        Type(g, 1, 1, "C Z E");
        QCOMPARE(Cell(g, 1, 1), QStringLiteral("CZE"));
        // The archive knows the short name ABCDE only. CZE appears there as a country, which must
        // not count as a match, so the name stays empty.
        QCOMPARE(Cell(g, 2, 1), QString());
        QCOMPARE(FindClubByShortName("CZE"), g->RowClubNo(1));

        // A club without a name takes it from the club archive; it cannot
        // take another club's short name and keeps its own.
        form->btAdd->click();
        QCOMPARE(g->RowCount(), 3);
        Type(g, 1, 2, "ABCDE");
        QCOMPARE(Cell(g, 2, 2), QStringLiteral("Alpha club"));
        Type(g, 1, 2, "CZE");
        QCOMPARE(ev.Messages.last(), QStringLiteral("Club short name CZE already exists"));
        QCOMPARE(Cell(g, 1, 2), QStringLiteral("ABCDE"));
        QCOMPARE(FindClubByShortName("ABCDE"), g->RowClubNo(2));
        Type(g, 4, 2, "12.5");
        QCOMPARE(Cell(g, 4, 2), QStringLiteral(" 12.50"));

        // A new row is not added while the current one has no short name.
        form->btAdd->click();
        // The first click adds row 3, as row 2 has its short name by now. The second is refused
        // because row 3 is still empty, so the count stays at 4 with the header.
        form->btAdd->click();
        QCOMPARE(ev.Messages.last(), QStringLiteral("Current row is not valid"));
        QCOMPARE(g->RowCount(), 4);
        g->GotoCell(1, 3);
        form->btEdit->click();
        QCOMPARE(ev.Messages.last(), QStringLiteral("Club short name is empty"));
    }

    void clubOfCompetitorIsNotDeleted()
    {
        TFixtureEvent ev(folders.root());
        const qint32 cze = ev.AddClub("CZE", "Czech");
        ev.AddClub("SVK", "Slovak");
        const qint32 comp = ev.AddCompetitor("Novak");
        ev.Edit(rkCompetitor, comp, [&](quint8 *rec) { SetU16(rec, CompetitorField::ClubId, quint16(cze)); });
        QPointer<TfEditOddilu> form = ShowClubsEditor();
        TOddilGrid *g = form->Grid;
        Activate(form, g);
        QCOMPARE(g->RowClubNo(1), cze);

        // The button and Ctrl+Delete both refuse, before any question.
        g->GotoCell(1, 1);
        form->btDelete->click();
        // Comparing the whole list, not just its last entry, shows that no question was asked
        // before the refusal.
        QCOMPARE(ev.Messages, QStringList{"Competitor ID 1 has club CZE"});
        g->GotoCell(2, 1);
        QTest::keyClick(KeyTarget(g), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(ev.Messages, (QStringList{"Competitor ID 1 has club CZE", "Competitor ID 1 has club CZE"}));
        QCOMPARE(g->RowCount(), 3);
        // The lookup gives a positive club number when it finds the name and a negative value when
        // it does not, as the check after the deletion uses.
        QVERIFY(FindClubByShortName("CZE") > 0);

        // A club nobody has goes after the question.
        ev.Messages.clear();
        // Has to be set before the click, since the question is asked and answered while btDelete
        // is handled.
        ev.Answers = {mrYes};
        g->GotoCell(1, 2);
        form->btDelete->click();
        QCOMPARE(ev.Messages, QStringList{"Delete row 2 ?!"});
        QCOMPARE(g->RowCount(), 2);
        QVERIFY(FindClubByShortName("SVK") < 0);
    }

    void copyShortToCountry()
    {
        TFixtureEvent ev(folders.root());
        SetU8(EventBuf, EventField::EventClubShortNameLength, 5);
        const qint32 club = ev.AddClub("CZE01", "Prague");
        QPointer<TfEditOddilu> form = ShowClubsEditor();
        form->btCopyCountry->click();
        QCOMPARE(ev.Messages, QStringList{"Finished"});
        QCOMPARE(form->Grid->RowClubNo(1), club);
        // The country takes the first three characters of the short name: CZE01 gives CZE.
        QCOMPARE(Cell(form->Grid, 3, 1), QStringLiteral("CZE"));
    }

    void clubFormAccount()
    {
        TFixtureEvent ev(folders.root());
        SetFeeItems();
        const qint32 club = ev.AddClub("CZE", "Czech");
        ev.Edit(rkClub, club, [](quint8 *rec) {
            SetI32(rec, CF::FeeCount(1), 3);
            SetI32(rec, CF::FeeCount(2), 1);
            SetDouble(rec, CF::EntryFee, 400);
            SetDouble(rec, CF::CardFee, 20);
        });
        // The form is opened on the club in ClubBuf, so the edited record has to be loaded before
        // the constructor runs.
        LoadRecordInPlace(rkClub, club);
        TFOddil form("CZE", 1);
        QVERIFY(!form.edShortName->isEnabled());
        // The boxes count from 0 and the fee items from 1: seFee[1] belongs to item 2. The event
        // has two items, which leaves seFee[2] disabled.
        QVERIFY(form.seFee[1]->isEnabled());
        QVERIFY(!form.seFee[2]->isEnabled());
        // Entry fee 400, card fee 20, 3 times 100 and 1 times 50 make 770.
        QCOMPARE(form.edPayment->text(), QStringLiteral("  770.00"));
        QCOMPARE(form.lbAmount[0]->text(), QStringLiteral("  300.00"));
        form.edPaid->clear();
        QTest::keyClicks(form.edPaid, "700");
        // The difference is paid minus payment, 700 - 770 = -70, so a negative amount is what the
        // club still owes.
        QCOMPARE(form.lbDiffAmount->text(), QStringLiteral("    -70.00"));
        // One more of item 2 costs 50 more.
        form.seFee[1]->setValue(2);
        QCOMPARE(form.edPayment->text(), QStringLiteral("  820.00"));
        form.BitBtn1->click();
        QCOMPARE(form.result(), mrOk);
        LoadRecordInPlace(rkClub, club);
        QCOMPARE(GetDouble(ClubBuf, CF::Paid), 700.0);
        QCOMPARE(GetDouble(ClubBuf, CF::Payment), 820.0);
        QCOMPARE(GetI32(ClubBuf, CF::FeeCount(2)), 2);
        // Fees are now 3 times 100 plus 2 times 50, which is 400; with 400 for entry and 20 for
        // cards the total is 820.
        QCOMPARE(ClubFeesLine(), QStringLiteral("CZE 0 entry:400.00 cards: 0 20.00 fees:400.00 total:820.00"));
    }

    // The form takes an e-mail as long as the club mail sends to: one that
    // fills the 35 characters of the field counts as cut there, so the
    // form refuses it as it is typed.
    void clubFormEmailWidth_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("taken");
        QTest::newRow("34") << 34 << true;
        QTest::newRow("35") << 35 << false;
    }
    void clubFormEmailWidth()
    {
        QFETCH(int, length);
        QFETCH(bool, taken);
        TFixtureEvent ev(folders.root());
        const qint32 club = ev.AddClub("CZE", "Czech");
        LoadRecordInPlace(rkClub, club);
        TFOddil form("CZE", 1);
        // The ending "@club.cz" has 8 characters, so length 34 gets 26 letters in front of it and
        // length 35 gets 27.
        const QString email = QString(length - 8, QLatin1Char('a')) + QStringLiteral("@club.cz");
        QCOMPARE(email.size(), length);
        form.edEmail->setText(email);
        form.BitBtn1->click();
        // Replaces whatever the form left in ClubBuf with the stored club. The refused address
        // must be missing from the record itself.
        LoadRecordInPlace(rkClub, club);
        if (taken) {
            QCOMPARE(form.result(), mrOk);
            QVERIFY(ev.Messages.isEmpty());
            QCOMPARE(GetText(ClubBuf, CF::Email, ClubEmailWidth).trimmed(), email);
        } else {
            QVERIFY(form.result() != mrOk);
            QCOMPARE(ev.Messages, QStringList{QStringLiteral("The e-mail address is longer than 34 characters and cannot be "
                                                             "stored whole. Enter a shorter one.")});
            QVERIFY(GetText(ClubBuf, CF::Email, ClubEmailWidth).trimmed().isEmpty());
        }
    }

    void clubFormFromArchive()
    {
        TFixtureEvent ev(folders.root());
        QStringList asked;
        // Stands in for the archive lookup by filling ClubBuf and returning true; the form then
        // shows these values. It refers to the local list asked, so it must not be called after
        // this test, and cleanup puts a fresh EntriesPorts in its place.
        EntriesPorts.FindClubInArchive = [&](const QString &shortName) {
            asked << shortName;
            SetText(ClubBuf, CF::Name, 40, "Czech club");
            SetText(ClubBuf, CF::AddrTown, 20, "Praha");
            SetText(ClubBuf, CF::Country, 3, "CZE");
            return true;
        };
        // No record is loaded for a new club, so the buffer is emptied to keep values of an
        // earlier club out of the form.
        ClearClubRecord();
        TFOddil form(QString(), 0);
        // Only a short name of the full width is looked up.
        QTest::keyClicks(form.edShortName, "CZE");
        // A single entry shows that neither C nor CZ was looked up while typing.
        QCOMPARE(asked, QStringList{"CZE"});
        QCOMPARE(form.edName->text(), QStringLiteral("Czech club"));
        QCOMPARE(form.edTown->text(), QStringLiteral("Praha"));
        form.BitBtn1->click();
        // Read without loading a record first: OK has to leave the entered values in ClubBuf for
        // the caller to append.
        QCOMPARE(GetText(ClubBuf, CF::Name, 40), QStringLiteral("Czech club"));
        // Mode 0 stores nothing: AddClub appends the buffer itself.
        QCOMPARE(RecordCount(rkClub), 0);
    }
};

VESK_TEST(TestClubsEditor)
#include "tst_ClubsEditor.moc"
