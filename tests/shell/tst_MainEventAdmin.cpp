/*
 * Checks the event administration, analysis and public information menus against one table, then
 * runs several of their commands on small events. The table supplies captions, shortcuts, tool
 * buttons, menu order and the condition for being enabled, so two tests read it in different ways.
 * The command tests use a Session, add runs through the shared record buffer and read them back by
 * record id. Because that buffer holds one run at a time, a run has to be loaded again before its
 * fields are examined. Language table and desktop opener are program-wide and are put back by the
 * tests that change them.
 */
#include "LangTable.h"
#include "MainSession.h"
#include "TestMain.h"
#include "datastore/EntryChecks.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "foundation/Desktop.h"
#include "shell/MainEventAdmin.h"
#include "shell/MainMenus.h"
#include "shell/ShellPorts.h"

#include <QDir>
#include <QMenu>
#include <QUrl>
#include <QTemporaryDir>
#include <QToolBar>

using namespace vesk;
using namespace vesk::test;

namespace {
// When an item works: always, only in a relay stage, only outside one, only
// with more than one stage, or not yet (its window comes with later work).
enum Rule { Always, Relay, NotRelay, Stages, Later };

// The Event administration, Analysis and Public info menus in menu order.
struct Row {
    // The item and button names are the ones the main form looks its actions up by. An empty key
    // means no shortcut and an empty button means no tool button to check.
    const char *item, *parent, *english, *czech, *key, *button;
    Rule rule;
};
// The order of rows with the same parent is part of the test: it must match the menu exactly,
// separators aside. A new menu item therefore needs a row here, at its place among its siblings.
// Submenus have rows too, under the menu that holds them, and their own items name them as parent.
const Row Rows[] = {
    {"Competitors1", "EventAdmin", "&Competitors...", "&Závodníci...", "Ctrl+E", "tbCompetitors", Always},
    {"Competitor1", "EventAdmin", "Competitor...", "Závodník...", "", "", Always},
    {"Clubs1", "EventAdmin", "&Clubs...", "&Oddíly...", "", "", Always},
    {"ClassesEvent1", "EventAdmin", "Classes...", "Kategorie...", "", "", Always},
    {"submnuRentedcards", "EventAdmin", "Rental e-cards", "Vypůjčené průkazy", "", "", Always},
    {"mnuRentedCardsList", "submnuRentedcards", "Rental cards list...", "Seznam vypůjčených průkazů", "", "", Always},
    {"Markrentedcards2", "submnuRentedcards", "Mark rental e-cards from list...", "Označ vypůjčené průkazy dle seznamu...", "", "", Always},
    {"DrawingTools1", "EventAdmin", "Drawing tools", "Pomůcky pro losování", "", "", Always},
    {"AssignGroups1", "DrawingTools1", "Assign start groups", "Přiřadit startovní skupiny", "", "", Always},
    {"Rotategroups1", "DrawingTools1", "Rotate start groups", "Rotovat startovní skupiny", "", "", Always},
    {"PostOffice", "EventAdmin", "Post office", "Poštovní úřad", "", "", Always},
    {"StartForclass1", "EventAdmin", "Start lists", "Startovky", "Ctrl+K", "tbStartList", Always},
    {"Reports21", "EventAdmin", "&Reports", "&Seznamy", "", "", Always},
    {"Clubs2", "Reports21", "&Clubs", "&Oddíly", "", "", Always},
    {"Classes2", "Reports21", "C&lasses", "&Kategorie", "", "", NotRelay},
    {"Duplicates1", "Reports21", "Duplicates", "Duplicity", "", "", Always},
    {"Finishqueue1", "EventAdmin", "Finish queue...", "Cílová fronta...", "Ctrl+F", "tbFinish", Always},
    {"TimeTaking1", "EventAdmin", "Time taking...", "Měření času...", "", "", Always},
    {"Viewcard1", "EventAdmin", "&Read SPORTident cards...", "Číst SPORTident &průkazy...", "", "", Always},
    {"Printtickets1", "EventAdmin", "Print tickets...", "Tisk lístečků...", "", "", Always},
    {"Special1", "EventAdmin", "Special", "Special", "", "", Always},
    {"Finishtimes1", "Special1", "Times measuring...", "Měření časů...", "", "", Always},
    {"FinishtimesCOMET1", "Special1", "Times measuring - device", "Měření časů - zařízení", "", "", Always},
    {"StartQueue1", "Special1", "Start queue...", "Startovní fronta...", "", "", Always},
    {"AutomaticResults1", "EventAdmin", "Automatic results print...", "Automatický tisk výsledků...", "", "", Always},
    {"SimulatorofSPORTident1", "EventAdmin", "Simulator of SPORTident...", "SPORTident simulátor...", "", "", Always},
    {"FinishTools1", "EventAdmin", "Finish tools", "Pomůcky cíle", "", "", Always},
    {"Recalculateresults1", "FinishTools1", "Recalculate results from finish queue...", "Přepočítat výsledky dle cílové fronty...", "", "", Always},
    {"Printpreliminaryresults1", "FinishTools1", "Print preliminary results from finish queue...", "Vytisknout předběžné lístečky dle cílové fronty...", "", "", Always},
    {"Printpreliminaryresultsbyclub1", "FinishTools1", "Print preliminary results by club...", "Vytisknout předběžné lístečky dle oddílů...", "", "", Always},
    {"ReadSIlog1", "FinishTools1", "Read e-punch log...", "Načíst log el. ražení...", "", "", Always},
    {"ReadFTlog1", "FinishTools1", "Read finish time log...", "Načíst log cílových časů...", "", "", Always},
    {"Movestarttime1", "FinishTools1", "Move start time for all the competitors...", "Posunout startovní čas všech závodníků...", "", "", Always},
    {"Movepunchtimes1", "FinishTools1", "Move punch times", "Move punch times", "", "", Always},
    {"RelayStart01", "FinishTools1", "Set start time for all competitors to zero...", "Vynulovat start. čas všech závodníků...", "", "", Always},
    {"ListOfNotFinished1", "FinishTools1", "List of not finished competitors", "Seznam nedoběhlých závodníků", "", "", Always},
    {"Network", "EventAdmin", "Network", "Síť", "", "", Always},
    {"RunAppSrv1", "Network", "Run application server", "Spustit aplikační server", "", "", Always},
    {"ConnectServer", "Network", "Connect to application server", "Připojit k aplikačnímu serveru", "", "", Always},
    {"PrintSplits", "Network", "Remote split-times printing", "Vzdálený tisk mezičasů", "", "", Always},
    {"ResultForclass2", "EventAdmin", "&Results", "&Výsledky", "Ctrl+R", "tbResults", Always},
    {"Calculations1", "EventAdmin", "Calculations", "Výpočty", "", "", Always},
    {"Calculateplaces1", "Calculations1", "&Calculate split-time places", "&Přepočet umístění mezičasů", "", "", Always},
    {"Calculatestages1", "Calculations1", "Calculate stages places", "Přepočet umístění etap", "", "", Stages},
    {"CalculateRelayPlaces1", "Calculations1", "Calculate relay places", "Přepočet umístění štafet", "", "", Relay},
    {"Calculatepoints1", "Calculations1", "Calculate points", "Přepočet bodů", "", "", Always},
    {"Animation1", "Analyses", "Race animation...", "Animace závodu...", "", "tbAnimation", Always},
    {"Table1", "Analyses", "Tables...", "Tabulky...", "", "tbTable", Always},
    {"Chart1", "Analyses", "Charts...", "Grafy...", "", "tbChart", Always},
    {"CompareLegs1", "Analyses", "Compare legs...", "Porovnání úseků...", "", "", Always},
    {"Legsplittimes1", "Analyses", "Leg split-times (for routes)", "Mezičasy na úseku (k postupům)", "", "", Always},
    {"SelectRoutes1", "Analyses", "Runners routes", "Postupy závodníků", "", "", Always},
    {"ImportRoute1", "Analyses", "Import runners routes", "Importovat postupy", "", "", Always},
    {"Preparerunnersway1", "Analyses", "Prepare runner's route", "Předkreslit postup závodníka", "", "", Always},
    {"ExportforWWW1", "Analyses", "Export for WWW/Rovanta", "Export pro WWW/Rovanta", "", "", Always},
    {"Speaker", "PublicInfo1", "Commentator...", "Komentátor...", "", "tbCommentatorButton", Always},
    {"Liveresults1", "PublicInfo1", "Spectators results...", "Divácké výsledky...", "", "tbSpectResults", Always},
    {"SpectatorControl1", "PublicInfo1", "Spectators control...", "Divácká kontrola...", "", "", Always},
    {"onlineresults", "PublicInfo1", "Online WWW results...", "Online WWW výsledky...", "", "", Always},
    {"ReadSIRadio1", "PublicInfo1", "Read SI radio stations...", "Číst SI radio kontroly...", "", "tbReadRadio", Always},
};

// Asks the program's own menu definition instead of keeping a mark in the table above. A name that
// is not defined counts as an ordinary item.
bool isSubmenu(const char *item)
{
    for (const TMenuItemDef &def : MainMenuItems())
        if (qstrcmp(def.name, item) == 0)
            return def.kind == TMenuKind::Submenu;
    return false;
}

// Adds a run in stage 1 and returns its record id, which the tests need to load it again later.
// Card number 0 stands for a run without a card. The buffer is cleared first so that nothing from
// the run before, such as its rental mark, is carried over.
qint32 addRun(qint32 card, TPackedTime start)
{
    ClearRecord(rkRun);
    SetU16(RunBuf, RunField::Stage, 1);
    SetI32(RunBuf, RunField::CardNo, card);
    WritePackedTime(RunBuf, RunField::StartTime, start);
    AppendRecord(rkRun);
    return GetRecordId(rkRun);
}

// Replaces the whole list with the given bytes. It returns nothing because QVERIFY leaves a
// function with a bare return.
void writeRentalList(const QByteArray &lines)
{
    QFile file(RentalCardsFileName());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines);
}
} // namespace

class TestMainEventAdmin : public QObject {
    Q_OBJECT
private slots:
    // Captions in both languages, shortcuts, tool buttons and the place in
    // the menu; the menus hold nothing else.
    void menuTables_data()
    {
        // The number is passed on to the language table: 1 goes with the Czech captions and 2 with
        // the English ones.
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 2;
        QTest::newRow("Czech") << 1;
    }
    // Builds the form without a Session, so it sets up its own folders, and loads the language
    // table before the form is made.
    void menuTables()
    {
        QFETCH(int, language);
        TestFolders folders;
        QTemporaryDir dir;
        QByteArray rows;
        for (const Row &r : Rows) {
            // Makes a table row whose three columns all hold the Czech caption. A caption ending
            // in dots gets a second row without them: "Závodník..." yields one row for "Závodník"
            // and one for "Závodník...", so either form is found.
            QString czech = QString::fromUtf8(r.czech);
            if (czech.endsWith(QLatin1String("...")) && qstrcmp(r.item, "Viewcard1") != 0)
                rows += (czech.chopped(3) + '|' + czech.chopped(3) + '|' + czech.chopped(3) + '\n').toUtf8();
            rows += (czech + '|' + czech + '|' + czech + '\n').toUtf8();
        }
        // The card reading caption is assembled from a pattern with the device name in place of
        // %s, so the pattern needs its own row. This is also why Viewcard1 is left out of the
        // shortened rows above.
        rows += "Číst %s &průkazy...|Číst %s &průkazy...|Číst %s &průkazy...\n";
        // English runs with an empty table, so the captions must come from the program itself.
        loadTable(dir.path(), language == 1 ? rows : QByteArray(), language);
        TMainForm form;
        form.RefreshMenus();
        // Fills the device name into the card reading caption; the table of expected captions has
        // it as SPORTident.
        form.SetReadCardsCaption(1);
        // Collects the expected items by parent. The order of the parents does not matter, but
        // each list keeps the order of the rows.
        QHash<QString, QStringList> order;
        for (const Row &r : Rows) {
            QAction *item = form.Item(QString::fromLatin1(r.item));
            QVERIFY2(item, r.item);
            QCOMPARE(item->text(), QString::fromUtf8(language == 1 ? r.czech : r.english));
            QCOMPARE(item->shortcut(), QKeySequence(QString::fromLatin1(r.key)));
            QVERIFY2(form.Menu(QString::fromLatin1(r.parent))->actions().contains(item), r.item);
            order[QString::fromLatin1(r.parent)] << QString::fromLatin1(r.item);
            // Tests the first character, so an empty name skips the button check.
            if (*r.button) {
                QAction *button = form.ToolButton(QString::fromLatin1(r.button));
                QVERIFY2(button, r.button);
                // Compares button and item with each other and not with a fixed state, since
                // enabling has a test of its own.
                QCOMPARE(button->isEnabled(), item->isEnabled());
            }
        }
        // The loop above proves that each expected item is there; this one proves that nothing
        // else is, and that the order is right.
        for (auto menu = order.cbegin(); menu != order.cend(); ++menu) {
            QStringList present;
            for (QAction *a : form.Menu(menu.key())->actions())
                if (!a->isSeparator())
                    present << a->objectName();
            QCOMPARE(present, menu.value());
        }
        // Goes back to English with an empty table, so that later tests do not meet Czech texts.
        loadTable(dir.path(), QByteArray(), 2);
    }

    // Items follow the stage: relay items in a relay stage, the class list
    // outside one, the stage places with more than one stage; items whose
    // window comes later stay disabled whatever the stage.
    void enablingFollowsTheStage_data()
    {
        QTest::addColumn<bool>("relay");
        QTest::addColumn<int>("stages");
        QTest::newRow("single individual") << false << 1;
        QTest::newRow("relay of two stages") << true << 2;
    }
    // In the single individual event Classes2 is enabled while the relay places and the stage
    // places are not. With a relay of two stages all three are the other way round.
    void enablingFollowsTheStage()
    {
        QFETCH(bool, relay);
        QFETCH(int, stages);
        Session s;
        UseDbTables = true; // the analysis windows need the database tables
        SetStageCount(stages);
        // Set in the event buffer directly, so the menus have to be refreshed before any item is
        // read.
        SetU8(EventBuf, EventField::StageRelay(1), relay ? 1 : 0);
        s.form->RefreshMenus();
        for (const Row &r : Rows) {
            // Submenus have no command of their own, and the rule in their row is not applied to
            // them.
            if (isSubmenu(r.item))
                continue;
            bool expected = true;
            switch (r.rule) {
            case Always: expected = true; break;
            case Relay: expected = relay; break;
            case NotRelay: expected = !relay; break;
            case Stages: expected = stages > 1; break;
            case Later: expected = false; break;
            }
            QVERIFY2(s.enabled(r.item) == expected, r.item);
        }
        SetU8(EventBuf, EventField::StageRelay(1), 0);
    }

    // The new event has no classes, so the command must refuse with this one message and nothing
    // more.
    void classesNeedAClass()
    {
        Session s;
        s.run("ClassesEvent1");
        QCOMPARE(s.boxes.texts, QStringList{"No class has been defined"});
    }

    // Listed cards are marked, the others left as they were; a second run
    // counts the same runs again; a missing or empty list marks nothing.
    void rentalCardsAreMarkedFromTheList()
    {
        // Three runs cover the cases: a card on the list, a card not on it, and no card at all.
        Session s;
        const qint32 listed = addRun(501, {10, 0, 0});
        const qint32 other = addRun(502, {11, 0, 0});
        const qint32 none = addRun(0, {12, 0, 0});
        // Starts with the list missing, which must count as an empty one: the question is still
        // asked and the result is zero.
        QFile::remove(RentalCardsFileName());
        s.run("Markrentedcards2");
        QCOMPARE(s.boxes.texts.last(), QString("0 e-cards have been marked"));
        QVERIFY(s.boxes.texts.first().contains(RentalCardsFileName() + " as rented??"));
        // A blank line in the list is no card, so runs without one stay.
        writeRentalList("\n501       rented\n777\n");
        // Card 501 is on the list with text after the number, and 777 belongs to no run. Both
        // passes report 1, so the count is of runs found on the list and not of runs newly marked.
        for (int pass = 0; pass < 2; ++pass) {
            s.boxes.texts.clear();
            s.run("Markrentedcards2");
            QCOMPARE(s.boxes.texts.last(), QString("1 e-cards have been marked"));
        }
        // Loads the run before reading the mark, because the buffer still holds whichever run was
        // used last.
        auto lent = [](qint32 id) {
            LoadRecordInPlace(rkRun, id);
            return GetU8(RunBuf, RunField::CardLent);
        };
        QCOMPARE(lent(listed), quint8(1));
        QCOMPARE(lent(other), quint8(0));
        QCOMPARE(lent(none), quint8(0));
        // No leaves everything as it is.
        LoadRecordInPlace(rkRun, listed);
        // The mark is taken off by hand first. Left at 1, it could not show whether answering No
        // had marked the card again.
        SetU8(RunBuf, RunField::CardLent, 0);
        WriteRecordInPlace(rkRun);
        s.boxes.answers = {mrNo};
        s.boxes.texts.clear();
        s.run("Markrentedcards2");
        // The question is the only box: after No there is no report of a count.
        QCOMPARE(s.boxes.texts.size(), 1);
        QCOMPARE(lent(listed), quint8(0));
    }

    // The list opens in the editor, made empty when missing; the current
    // folder goes back to the program's.
    void rentalCardsListOpensInTheEditor()
    {
        Session s;
        QList<QUrl> opened;
        const DesktopOpener previous = SetDesktopOpener([&](const QUrl &url) {
            opened << url;
            QDir::setCurrent(s.folders.root());
            return true;
        });
        QFile::remove(RentalCardsFileName());
        s.run("mnuRentedCardsList");
        // The opener refers to the local list and session, so it is taken out before the checks,
        // any of which may end the test early.
        SetDesktopOpener(previous);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(RentalCardsFileName())});
        QVERIFY(QFile::exists(RentalCardsFileName()));
        QCOMPARE(QDir::current(), QDir(ProgramFolder()));
    }

    // The first run has no competitors to change, and the question and the closing message must
    // still appear. The later part works on one run with a start time and one without.
    void startTimesAreSetToZero()
    {
        Session s;
        s.run("RelayStart01");
        QCOMPARE(s.boxes.texts, (QStringList{"Write to all competitors start time 00?", "done"}));
        const qint32 a = addRun(1, {75, 30, 45});
        const qint32 b = addRun(2, NoTime);
        // This single No is used by the next run of the command. The run after it finds no queued
        // answer and is carried out.
        s.boxes.answers = {mrNo};
        s.run("RelayStart01");
        LoadRecordInPlace(rkRun, a);
        QCOMPARE(ReadPackedTime(RunBuf, RunField::StartTime), (TPackedTime{75, 30, 45}));
        s.run("RelayStart01");
        LoadRecordInPlace(rkRun, a);
        // The first two parts become zero and the last is kept, so 75, 30, 45 turns into 0, 0, 45.
        QCOMPARE(ReadPackedTime(RunBuf, RunField::StartTime), (TPackedTime{0, 0, 45}));
        LoadRecordInPlace(rkRun, b);
        // A run that had no start time gets a real zero, not the mark for a missing time.
        QCOMPARE(ReadPackedTime(RunBuf, RunField::StartTime), (TPackedTime{0, 0, 0}));
    }

    // The questions are listed in the order in which the commands are run below, since the boxes
    // are compared as one list.
    void finishToolQuestionsInCzech()
    {
        TestFolders folders;
        QTemporaryDir dir;
        const QStringList questions{"Přepočítat výsledky závodníků z cílové fronty?",
                                    "Vytisknout výsledky závodníků z cílové fronty?",
                                    "Načíst znovu ražení závodníků z logu?", "Načíst znovu cílové časy z logu?",
                                    "Posunout start všech závodníků?"};
        QByteArray rows;
        for (const QString &q : questions)
            rows += (q + '|' + q + '|' + q + '\n').toUtf8();
        // Loaded before the session is made, so that it starts with the Czech texts in place.
        loadTable(dir.path(), rows, 1);
        Session s;
        // Every box is answered No, so a command gets no further than its question and none of
        // them needs a log or a finish queue.
        s.boxes.always = mrNo;
        for (const char *item : {"Recalculateresults1", "Printpreliminaryresults1", "ReadSIlog1", "ReadFTlog1", "Movestarttime1"})
            s.run(item);
        // Five commands and five texts: a command that asked twice, or not at all, would shift the
        // list and fail.
        QCOMPARE(s.boxes.texts, questions);
        loadTable(dir.path(), QByteArray(), 2);
    }
};
VESK_TEST(TestMainEventAdmin)
#include "tst_MainEventAdmin.moc"
