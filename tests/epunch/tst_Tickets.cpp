/*
 * Checks the ticket text and the way tickets are queued and printed, without a real printer. The
 * text tests load a run, parse a template into a sheet, lay the sheet out and look at its lines,
 * or call the split-time block directly. The batch tests put a recording drawer in place of the
 * printer output and follow tickets from the print call through the buffer to the sheets drawn.
 * Both share global state, such as the loaded run, the hooks and the drawer, so a run must be
 * loaded before a layout and replaced hooks or drawers are put back.
 */
#include "TestMain.h"
#include "TicketFixture.h"

#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "results/ClassRankLists.h"
#include "epunch/EpunchFiles.h"
#include "foundation/AppConfig.h"
#include "foundation/StrUtils.h"
#include "foundation/Prompts.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QDir>
#include <QTest>

#include <cmath>

using namespace vesk;
using namespace vesk::test;

namespace {

// The block comes as one string with a bar between lines. percent is filled by the same call, one
// entry per punch with the first punch at index 1, so the tests read it from there.
QStringList Block(bool drawing, const TTicketTemplate &tpl, QVector<int> &percent)
{
    return SplitTimesBlock(drawing, tpl, percent).split(QLatin1Char('|'));
}

// Returns an empty string when no line matches, so a comparison with a missing line fails instead
// of reading out of range.
QString LineStarting(const QStringList &lines, const QString &start)
{
    for (const QString &l : lines)
        if (l.startsWith(start))
            return l;
    return {};
}

} // namespace

// Ticket text: templates, fields and the split-time block, without a printer.
class TestTicketText : public QObject {
    Q_OBJECT
    std::unique_ptr<TTicketEvent> m_ev;

private slots:
    void init() { m_ev = std::make_unique<TTicketEvent>(); }
    void cleanup() { m_ev.reset(); }

    void defaultTemplateLayout()
    {
        QVERIFY(LoadTicketRun(m_ev->Run));
        TTicketSheet sheet;
        sheet.Template = ParseTicketTemplate(DefaultTicketTemplateText(), false);
        QCOMPARE(sheet.Template.CharsPerColumn, 29);
        LayOutTicket(sheet, 1, false);
        // Template rows count from 1 and Lines from 0, so row 3 is found at index 2.
        QCOMPARE(sheet.Lines.value(2), QStringLiteral("Žluťoučký Kůň"));
        QVERIFY(sheet.BoldMarks.contains(QStringLiteral("3|1|<b>")));
        // A mark holds row, column and tag. The name has 13 characters from column 1, so bold ends
        // at column 14, just after it.
        QVERIFY(sheet.BoldMarks.contains(QStringLiteral("3|14|</b>")));
        QCOMPARE(sheet.Lines.value(4).mid(14, 3), QStringLiteral("ID:"));
        QCOMPARE(sheet.Lines.value(4).mid(17).trimmed(), QString::number(m_ev->Comp));
        QCOMPARE(sheet.Lines.value(11), QString(27, QLatin1Char('_')));
        // The split times start directly under the rule: position 1, then code 31.
        QVERIFY(sheet.Lines.value(12).startsWith(QStringLiteral(" 1   31")));
        for (const QString &l : sheet.Lines.mid(0, 12))
            QVERIFY2(l.size() <= 29, qPrintable(l));
    }

    // The templates shipped for each printer kind, as the reports folder gets them.
    void shippedTemplates()
    {
        QVERIFY(LoadTicketRun(m_ev->Run));
        for (int kind = 0; kind < 4; ++kind) {
            const QString name = TicketTemplateFileName(kind);
            QFile f(QStringLiteral(VESK_BIN_DIR "/Templates/Reports/") + name);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
            const QString text = QString::fromUtf8(f.readAll());
            QXmlStreamReader xml(text);
            // The whole text is read because an XML error shows up only when the reader gets to
            // it; without this a broken end of a template could go unnoticed.
            while (!xml.atEnd())
                xml.readNext();
            QVERIFY2(!xml.hasError(), qPrintable(name + QLatin1Char(' ') + xml.errorString()));
            TTicketSheet sheet;
            // Kind 0 is the Windows printer, so it is parsed and laid out for drawing, the three
            // others as plain text.
            sheet.Template = ParseTicketTemplate(text, kind == 0);
            QCOMPARE(sheet.Template.CharsPerColumn, 29);
            // Port printers are reset before a batch; the Windows printer takes no bytes.
            QCOMPARE(sheet.Template.Init.isEmpty(), kind == 0 || kind == 3);
            LayOutTicket(sheet, 1, kind == 0);
            QCOMPARE(sheet.Lines.value(2), QStringLiteral("Žluťoučký Kůň"));
            QVERIFY2(sheet.Lines.size() > 13, qPrintable(name)); // the split times follow
            for (const QString &l : sheet.Lines.mid(0, 12))
                QVERIFY2(l.size() <= 29, qPrintable(name + QStringLiteral(": ") + l));
        }
    }

    void templateElements_data()
    {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        // Each row gives an element and where its text must land: a row or column that is too
        // large or absent falls back to 1, and an unknown field prints a fixed word instead of
        // failing.
        QTest::newRow("row 150 to row 1") << "<text value=\"X\" row=\"150\" col=\"3\"/>" << 1 << 3 << "X";
        QTest::newRow("col beyond the column") << "<text value=\"X\" row=\"2\" col=\"30\"/>" << 2 << 1 << "X";
        QTest::newRow("no row or col") << "<text value=\"X\"/>" << 1 << 1 << "X";
        QTest::newRow("unknown field") << "<field name=\"Nonsense\" row=\"4\" col=\"2\"/>" << 4 << 2 << "WrongItem";
        QTest::newRow("entity stays text") << "<text value=\"a&amp;b\" row=\"2\" col=\"2\"/>" << 2 << 2 << "a&b";
    }
    void templateElements()
    {
        QFETCH(QString, elements);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, text);
        QVERIFY(LoadTicketRun(m_ev->Run));
        TTicketSheet sheet;
        sheet.Template = ParseTicketTemplate(QStringLiteral("<vesklabel charsPerColumn=\"29\">") + elements +
                                                 QStringLiteral("<other row=\"3\"/></vesklabel>"),
                                             false);
        // The ticket goes into the second column, so its text starts 29 characters further right:
        // column 3 is index 31.
        LayOutTicket(sheet, 2, false);
        // The sheet grows just to the row used. The unknown element asks for row 3 and must not
        // add to it, which the cases in rows 1 and 2 would show.
        QCOMPARE(sheet.Lines.size(), row);
        QCOMPARE(sheet.Lines[row - 1].mid(29 + col - 1), text);
    }

    void rootAttributes()
    {
        // An unreadable number ends the reading: the rest keep the built-in values.
        TTicketTemplate t = ParseTicketTemplate(
            QStringLiteral("<vesklabel charsPerColumn=\"32\" chartOfsetYmm=\"x\" navigationLevel=\"0\" lossesStats=\"yes\" "
                           "countOfLeaders=\"2\"><init> 27 64 </init></vesklabel>"),
            true);
        // The width stands before the unreadable attribute and is kept, the three after it are not
        // taken. The init element is read all the same, with the blanks around it removed.
        QCOMPARE(t.CharsPerColumn, 32);
        QCOMPARE(t.NavigationLevel, true);
        QCOMPARE(t.LossesStats, false);
        QCOMPARE(t.CountOfLeaders, 0);
        QCOMPARE(t.Init, QStringLiteral("27 64"));
        // Without drawing the chart attributes are not read at all.
        t = ParseTicketTemplate(QStringLiteral("<vesklabel charsPerColumn=\"32\" chartOfsetYmm=\"x\" navigationLevel=\"0\" "
                                               "lossesStats=\"TRUE\" countOfLeaders=\"2\"/>"),
                                false);
        QCOMPARE(t.NavigationLevel, false);
        // The word is accepted in capitals too.
        QCOMPARE(t.LossesStats, true);
        QCOMPARE(t.CountOfLeaders, 2);
        // An external entity is never fetched.
        QFile secret(m_ev->Folders->root() + "/secret.txt");
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("SECRET");
        secret.close();
        QVERIFY(LoadTicketRun(m_ev->Run));
        TTicketSheet sheet;
        sheet.Template = ParseTicketTemplate(
            QStringLiteral("<!DOCTYPE vesklabel [<!ENTITY x SYSTEM \"file://%1\">]><vesklabel charsPerColumn=\"29\">"
                           "<text value=\"&x;\" row=\"1\" col=\"1\"/></vesklabel>")
                .arg(secret.fileName()),
            false);
        LayOutTicket(sheet, 1, false);
        // The entity names a real, readable file, so its content would turn up in the lines if the
        // parser had followed it.
        QVERIFY(!sheet.Lines.join(QString()).contains(QStringLiteral("SECRET")));
    }

    // Sizes from the file are held within sane limits: a value outside
    // takes the built-in one, and the template says which and why; a
    // ticket still prints with it.
    void sizesWithinLimits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        // The number is shown in short form, 2.9e+08, in the message, so the expected text is not
        // the digits as typed.
        QTest::newRow("a typo in the width") << "<vesklabel charsPerColumn=\"290000000\"/>"
                                             << "charsPerColumn=2.9e+08 is outside 10 to 255, 29 is used";
        // An absent width counts as 0, which is outside the limits, so it is reported like a wrong
        // one.
        QTest::newRow("no width") << "<vesklabel/>" << "charsPerColumn=0 is outside 10 to 255, 29 is used";
        QTest::newRow("leaders") << "<vesklabel charsPerColumn=\"29\" countOfLeaders=\"5000\"/>"
                                 << "countOfLeaders=5000 is outside 0 to 100, 0 is used";
        QTest::newRow("bar height") << "<vesklabel charsPerColumn=\"29\" chartOfsetYmm=\"0\" chartBarWidthmm=\"inf\"/>"
                                    << "chartBarWidthmm=inf is outside 0 to 20, 1 is used";
        // One bad number discards the whole sequence, the valid 27 included, since half of it
        // could mean something else to a printer.
        QTest::newRow("init byte") << "<vesklabel charsPerColumn=\"29\"><init>27 640</init></vesklabel>"
                                   << "init holds \"640\", which is no byte 0 to 255; none of it is sent";
    }
    void sizesWithinLimits()
    {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        const TTicketTemplate t = ParseTicketTemplate(text, true);
        // The list is compared whole: one bad value gives one problem and no follow-up messages.
        QCOMPARE(t.Problems, QStringList{QStringLiteral("Ticket template: ") + problem});
        QCOMPARE(t.CharsPerColumn, 29);
        QVERIFY(t.CountOfLeaders <= 100);
        QVERIFY(std::isfinite(t.ChartBarWidthMm) && t.ChartBarWidthMm <= 20);
        QVERIFY(t.Init.isEmpty());
        // A ticket lays out with it in its column.
        QVERIFY(LoadTicketRun(m_ev->Run));
        TTicketSheet sheet;
        sheet.Template = t;
        // The templates of these cases have no elements, so those of the default template are
        // borrowed to have something to lay out.
        sheet.Template.Elements = ParseTicketTemplate(DefaultTicketTemplateText(), true).Elements;
        LayOutTicket(sheet, 2, false);
        QVERIFY(sheet.Lines.value(2).startsWith(QString(29, QLatin1Char(' ')) + QStringLiteral("Žluťoučký Kůň")));
    }

    void splitTimesSwitchedOff()
    {
        SetTicketSplitTimes(false);
        QVERIFY(LoadTicketRun(m_ev->Run));
        TTicketSheet sheet;
        sheet.Template = ParseTicketTemplate(DefaultTicketTemplateText(), true);
        LayOutTicket(sheet, 1, true);
        QCOMPARE(sheet.Lines.size(), 12);
        QVERIFY(sheet.Bars.isEmpty());
    }

    void splitBlock()
    {
        QVERIFY(LoadTicketRun(m_ev->Run));
        TTicketTemplate tpl;
        tpl.LossesStats = true;
        tpl.CountOfLeaders = 3;
        QVector<int> pct;
        const QStringList lines = Block(false, tpl, pct);
        // Percentages by punch; the leg faster than the best is no loss.
        QCOMPARE(pct.mid(1, 5), QVector<int>({20, 120, 60, 0, 0}));
        QVERIFY2(lines[0].endsWith(QStringLiteral(" + 0.30 --")), qPrintable(lines[0]));
        QVERIFY2(lines[1].endsWith(QStringLiteral(" ==--------")), qPrintable(lines[1]));
        QVERIFY2(lines[2].endsWith(QStringLiteral(" + 0.36 ------")), qPrintable(lines[2]));
        // A leg one minute faster than the best shows its minus sign but has 0 percent and no bar.
        QVERIFY2(lines[3].endsWith(QStringLiteral(" - 1.00")), qPrintable(lines[3]));
        QVERIFY(lines[4].startsWith(QStringLiteral("Finish: ")));
        QCOMPARE(lines[5], QString(29, QLatin1Char('_')));
        // Three leaders are wanted but the class has two runs, so two lines follow the place.
        QVERIFY2(lines[6].startsWith(QStringLiteral("2nd place out of 2   +")), qPrintable(lines[6]));
        // Two leaders in a class of two; the run itself stays loaded.
        QVERIFY(lines[7].startsWith(QStringLiteral(" 1 ")) && lines[7].contains(QStringLiteral("Second Runner")));
        QVERIFY(lines[8].startsWith(QStringLiteral(" 2 ")) && lines[8].contains(QStringLiteral("Žluťoučký")));
        // Listing the leaders needs the records of other runs; the current one must be loaded
        // again afterwards, or later fields would show another runner.
        QCOMPARE(GetRecordId(rkRun), m_ev->Run);
        // The legend explains the text bars, so it belongs to the undrawn form alone.
        QCOMPARE(lines[9], Spaces(23) + QStringLiteral("\"-\" ... 10% loss"));
        QCOMPARE(lines[10], Spaces(23) + QStringLiteral("\"=\" ... 50% loss"));
        // The faster leg enters as 0, not as a negative loss, so the smallest is +0%.
        QCOMPARE(lines[11], QStringLiteral("The smallest loss: +  0%"));
        QCOMPARE(lines[13], QStringLiteral("The biggest loss : +120%"));
        QVERIFY(lines[14].startsWith(QStringLiteral("Navigation: ")));
        QVERIFY(lines.contains(QStringLiteral("Missing:  5 code  35")));
        // Drawn: no text bars and no legend.
        const QStringList drawn = Block(true, tpl, pct);
        QVERIFY(drawn[1].endsWith(QStringLiteral(" + 2.24")));
        QVERIFY(LineStarting(drawn, QStringLiteral("   ")).isEmpty() || !drawn.join("").contains("\"-\""));
    }

    void marks()
    {
        // Setting hooks hands back the previous ones. Emptying them is thus the way to get a copy
        // to change, and that copy is put back later.
        TTicketHooks hooks = SetTicketHooks({});
        TTicketHooks marked = hooks;
        // The fixture's punches stand at course positions 1..4 in card order;
        // the first three get states 1, 2 and 3.
        marked.CheckPunches = [](TTicketCheck &check, bool) {
            for (int k = 0; k < qMin(int(check.Punches.size()), 4); ++k) {
                TTicketPunch &punch = check.Punches[k];
                punch.Position = k + 1;
                punch.ControlNo = punch.Code;
                punch.State = k < 3 ? k + 1 : 0;
                // Course positions count from 1, hence k + 1, while the punches of the card count
                // from 0.
                check.CourseCode[size_t(k + 1)] = punch.Code;
                check.Punched[size_t(k + 1)] = true;
            }
        };
        SetTicketHooks(marked);
        QVERIFY(LoadTicketRun(m_ev->Run));
        QVector<int> pct;
        const QStringList lines = Block(false, TTicketTemplate{}, pct);
        // Put back before the comparisons, because a failing QCOMPARE returns from the test at
        // once and would leave the hooks to the next one.
        SetTicketHooks(hooks);
        // State 1 is marked with x, state 2 with a star, and state 3 has no mark.
        QCOMPARE(lines[0].mid(2, 2), QStringLiteral("x "));
        QCOMPARE(lines[1].mid(2, 2), QStringLiteral("* "));
        QCOMPARE(lines[2].mid(2, 2), QStringLiteral("  "));
        // Only punches in order carry a loss.
        QCOMPARE(pct.mid(1, 3), QVector<int>({0, 0, 0}));
    }

    // Without hooks of its own the ticket takes the place, the leaders and
    // the best legs from the class rank lists and marks by the punch check.
    void rankListsFeedTheTicket()
    {
        // With empty hooks the program's own sources are used; the fixture's hooks would otherwise
        // supply the values under test.
        const TTicketHooks fixtureHooks = SetTicketHooks({});
        BuildClassRankLists();
        // A third run with a faster third leg and a wrong control first.
        const qint32 comp3 = m_ev->AddCompetitor(QStringLiteral("Third Runner"));
        const qint32 run3 = m_ev->Ev->AddRun(comp3, m_ev->Class);
        m_ev->SetupRun(run3, 999, 5.00, 25.00, 20.00);
        StoreSplitTime(1, run3, 3, 9.00, 1.00);
        // The class's best for the third leg has to be lowered as well, since the loss is measured
        // against it and not against the third run itself.
        StoreClassSplit(m_ev->Class, 3, 1.00);
        // The third run comes after the lists were built, so it is added by hand. That call takes
        // the record buffers, so run and class are loaded into them first, and the run under test
        // is loaded again after it.
        LoadRecordInPlace(rkRun, run3);
        LoadRecordInPlace(rkClass, m_ev->Class);
        AddRunToClassRankList(RunBuf, ClassBuf);
        LoadRecordInPlace(rkRun, m_ev->Run);
        AddPunchRecord(1, 12345, 0, 5, 99, 21.00);

        QVERIFY(LoadTicketRun(m_ev->Run));
        TTicketTemplate tpl;
        tpl.CountOfLeaders = 3;
        QVector<int> pct;
        const QStringList lines = Block(false, tpl, pct);
        SetTicketHooks(fixtureHooks);
        // Its own legs are the best but at 33, where the third run was faster.
        QVERIFY2(lines[0].endsWith(QStringLiteral("   0.00")), qPrintable(lines[0]));
        // The third run's best leg is 1.00, so 36 seconds more make 60%, which gives six dashes.
        QVERIFY2(lines[2].endsWith(QStringLiteral(" + 0.36 ------")), qPrintable(lines[2]));
        QCOMPARE(pct[3], 60);
        // The stray 99 is no course control: no loss, no position.
        QVERIFY2(lines[4].startsWith(QStringLiteral("     99")), qPrintable(lines[4]));
        int place = 0;
        // The number of lines before the place is not fixed here, so it is searched for. The check
        // after the loop also covers the three leader lines, so the indexing below stays in range.
        while (place < lines.size() && !lines[place].startsWith(QStringLiteral("2nd place out of 3")))
            ++place;
        QVERIFY2(place + 3 < lines.size(), qPrintable(lines.join(QLatin1Char('\n'))));
        // The order is by place: the third run has the best third leg but is still last.
        const QStringList names{QStringLiteral("Second Runner"), QStringLiteral("Žluťoučký"), QStringLiteral("Third Runner")};
        for (int i = 0; i < 3; ++i) {
            const QString &leader = lines[place + 1 + i];
            QVERIFY2(leader.startsWith(QStringLiteral(" %1 ").arg(i + 1)) && leader.contains(names[i]), qPrintable(leader));
        }
        QCOMPARE(GetRecordId(rkRun), m_ev->Run);
        // The place field is the rank list's place, not the stored "no place"
        // the run holds until the results are computed.
        SetI32(RunBuf, RunField::Place, 32000);
        SetI32(RunBuf, RunField::TotalPlace, 32000);
        // The field gives 2 although the buffer now holds 32000. The total place does not get a
        // number from the class list and prints as empty.
        QCOMPARE(TicketFieldValue(QStringLiteral("RunPlace"), false, tpl, nullptr), QStringLiteral("2"));
        QCOMPARE(TicketFieldValue(QStringLiteral("RunPlaceTotal"), false, tpl, nullptr), QString());
        FreeClassRankLists();
    }

    void missingFinish_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        // The marker for a missing finish is computed from the stage's zero time, so it is tried
        // with a zero time at midnight and one later in the day.
        QTest::newRow("zero 0:00") << 0 << 0;
        QTest::newRow("zero 10:30") << 10 << 30;
    }
    void missingFinish()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        SetStageZeroTime(1, hour, minute, 0);
        SetU8(EventBuf, EventField::ReadFinishFromCard, 1);
        LoadRecordInPlace(rkRun, m_ev->Run);
        SetRunTime(RunBuf, RunField::FinishTime, NoFinishMarkerTime(hour, minute));
        // The changed finish must be saved first, since LoadTicketRun is given just the run's
        // number and loads it by that.
        WriteRecordInPlace(rkRun);
        QVERIFY(LoadTicketRun(m_ev->Run));
        QVector<int> pct;
        QCOMPARE(LineStarting(Block(false, TTicketTemplate{}, pct), QStringLiteral("Finish")),
                 QStringLiteral("Finish: Missing"));
    }

    void smallTexts()
    {
        // The limits differ by sign: 99.59 is the last loss shown and 100 gives nothing, while a
        // gain is shown down to -49.59 and -50 gives nothing. The results that are shown are seven
        // characters wide, so the column stays aligned.
        QCOMPARE(LossText(99.59), QStringLiteral(" +99.59"));
        QCOMPARE(LossText(100), QString());
        QCOMPARE(LossText(-49.59), QStringLiteral(" -49.59"));
        QCOMPARE(LossText(-50), QString());
        QCOMPARE(LossText(0), QStringLiteral("   0.00"));
        // A bar has at most ten places: 60 takes six dashes, 120 fills all ten with the first two
        // doubled to equals signs, and 1000 has nothing but those.
        QCOMPARE(LossBarText(120), QStringLiteral("==--------"));
        QCOMPARE(LossBarText(60), QStringLiteral("------"));
        QCOMPARE(LossBarText(1000), QStringLiteral("=========="));
        // The stars repeat the mark and dots fill them up to five: 3 gives three stars and two
        // dots.
        QCOMPARE(NavigationRating(10, 95, 40, 10), QStringLiteral("3  ***.. "));
        QCOMPARE(NavigationRating(0, 0, 0, 10), QStringLiteral("5  ***** "));
        QCOMPARE(NavigationRating(0, 200, 100, 10), QStringLiteral("1  *.... "));
    }
};


// Queues, batches and the old layout.
class TestTicketBatches : public QObject {
    Q_OBJECT
    std::unique_ptr<TTicketEvent> m_ev;
    TRecordingDrawer m_drawer;
    // Holds the drawer that was installed before the test. m_drawer is a member of this object, so
    // the global pointer to it must not outlive the test.
    TTicketDrawer *m_old = nullptr;

private slots:
    void init()
    {
        m_ev = std::make_unique<TTicketEvent>();
        m_drawer = TRecordingDrawer();
        m_old = SetTicketDrawer(&m_drawer);
    }
    void cleanup()
    {
        SetTicketDrawer(m_old);
        IniFile(UserIniPath()).WriteBool("Options", "OldTicketsPrint", false);
        m_ev.reset();
    }

    void thirdTicketPrintsThreeColumns()
    {
        SetTicketsPerPage(3);
        PrintTicketBuffered(1, m_ev->Run, false, false);
        PrintTicketBuffered(1, m_ev->Run2, false, false);
        // Two of three places are taken, so both tickets wait in the buffer and the drawer has not
        // been called.
        QCOMPARE(ReadTicketBuffer(1), 2);
        QVERIFY(m_drawer.Calls.isEmpty());
        PrintTicketBuffered(1, m_ev->Run, false, false);
        // The third ticket completes the sheet: one job with a single draw for all three, after
        // which file and count are empty.
        QCOMPARE(m_drawer.Calls, QStringList({"begin", "draw", "end"}));
        QVERIFY(!QFile::exists(TicketBufferPath(1)));
        QCOMPARE(TicketBufferCount[1], 0);
        const TTicketSheet &sheet = m_drawer.Sheets[0];
        QCOMPARE(sheet.Tickets, 3);
        for (const QString &line : sheet.Lines) {
            // A column is 29 wide, 28 of text and a bar, so the bars stand at 28 and 57 and the
            // third column starts at 58.
            QCOMPARE(line.mid(28, 1), QStringLiteral("|"));
            QCOMPARE(line.mid(57, 1), QStringLiteral("|"));
        }
        // Blank line, then the five footers in every column.
        const int n = int(sheet.Lines.size());
        QCOMPARE(sheet.Lines[n - 6].trimmed(), QStringLiteral("|                            |"));
        QVERIFY(sheet.Lines[n - 5].startsWith(QStringLiteral("Test Cup")));
        QVERIFY(sheet.Lines[n - 5].mid(58).startsWith(QStringLiteral("Test Cup")));
        // The footer is cut at 28 characters, in the middle of the address, so that it cannot run
        // into the next column.
        QVERIFY(sheet.Lines[n - 4].startsWith(QStringLiteral("10.5.2024  Results on http:/|")));
        QVERIFY(sheet.Lines[n - 2].startsWith(QStringLiteral("Vesklan ")));
    }

    void notQueuedUnlessAsked()
    {
        SetPrintResultTickets(false);
        // With result tickets switched off, a print call whose third argument is false is dropped;
        // the next call passes true and prints all the same.
        PrintTicketBuffered(1, m_ev->Run, false, false);
        QCOMPARE(ReadTicketBuffer(1), 0);
        PrintTicketBuffered(2, m_ev->Run, true, false);
        QCOMPARE(m_drawer.Sheets.size(), 1);
        QCOMPARE(TicketChannelForLane(3), 2);
        SetTicketPrinterCount(1);
        // With the count set to one printer, lane 2 goes to channel 1 as well.
        QCOMPARE(TicketChannelForLane(2), 1);
    }

    void batchJob()
    {
        BeginTicketBatch(1);
        PrintTicketBuffered(1, m_ev->Run, true, true);
        PrintTicketBuffered(1, m_ev->Run2, true, true);
        EndTicketBatch();
        // One begin and one end enclose both sheets, and a page follows each draw, the last
        // included, unlike a plain PrintTicket, which puts pages only between sheets.
        QCOMPARE(m_drawer.Calls, QStringList({"begin", "draw", "page", "draw", "page", "end"}));
    }

    // A print that fails says so and keeps its tickets; the next print
    // takes them too, a batch per sheet, each on its own page.
    void failedPrintKeepsTicketsForTheNext()
    {
        SetTicketsPerPage(1);
        m_drawer.Error = QStringLiteral("the printer is not installed");
        PrintTicketBuffered(1, m_ev->Run, true, false);
        QCOMPARE(m_ev->Ev->Messages, QStringList{QStringLiteral("Tickets could not be printed on the printer Roll: the "
                                                                "printer is not installed. They stay in the print buffer.")});
        QCOMPARE(TicketBufferCount[1], 1);
        // Buffer lines count from 1 and hold the number of the run.
        QCOMPARE(ReadTicketBufferLine(1, 1), m_ev->Run);

        // A batch job that cannot print says so once.
        BeginTicketBatch(1);
        PrintTicketBuffered(1, m_ev->Run2, true, true);
        PrintTicketBuffered(1, m_ev->Run2, true, true);
        EndTicketBatch();
        // One message came from the single print and one from the whole batch job, although two
        // tickets failed in it. The three tickets are all still queued.
        QCOMPARE(m_ev->Ev->Messages.size(), 2);
        QCOMPARE(ReadTicketBuffer(1), 3);

        m_drawer.Error.clear();
        m_drawer.Calls.clear();
        PrintTicket(1);
        // With one ticket per page the three kept tickets give three draws in one job and a page
        // between them.
        QCOMPARE(m_drawer.Calls, QStringList({"begin", "draw", "page", "draw", "page", "draw", "end"}));
        QCOMPARE(m_drawer.Sheets.size(), 3);
        QCOMPARE(m_drawer.Sheets[0].Tickets, 1);
        QVERIFY(!QFile::exists(TicketBufferPath(1)));
        QCOMPARE(TicketBufferCount[1], 0);
    }

    // A ticket the buffer file does not take (here a folder stands in its
    // way) is kept in memory, counted as waiting and printed with the next
    // batch; the user is told once, not for every ticket.
    void ticketNotBufferedWaitsInMemory()
    {
        SetTicketsPerPage(3);
        // A folder with the buffer's name makes writing the file fail.
        QVERIFY(QDir().mkpath(TicketBufferPath(1)));
        PrintTicketBuffered(1, m_ev->Run, true, false);
        PrintTicketBuffered(1, m_ev->Run2, true, false);
        QCOMPARE(m_ev->Ev->Messages.size(), 1);
        QVERIFY2(m_ev->Ev->Messages[0].startsWith("The ticket cannot be written to the print buffer " + TicketBufferPath(1)),
                 qPrintable(m_ev->Ev->Messages[0]));
        QCOMPARE(TicketBufferCount[1], 2);
        // The reader counts the tickets held in memory too, so it agrees with the counter though
        // there is no file.
        QCOMPARE(ReadTicketBuffer(1), 2);
        QVERIFY(m_drawer.Sheets.isEmpty());
        // The third fills the batch: all three are printed.
        PrintTicketBuffered(1, m_ev->Run, true, false);
        QCOMPARE(m_drawer.Sheets.size(), 1);
        QCOMPARE(m_drawer.Sheets[0].Tickets, 3);
        QCOMPARE(TicketBufferCount[1], 0);
        QCOMPARE(ReadTicketBuffer(1), 0);
        // Once the file can be written, held tickets go into it.
        QVERIFY(QDir(TicketBufferPath(1)).removeRecursively());
        PrintTicketBuffered(1, m_ev->Run2, true, false);
        // With the folder gone the next ticket is the first line of the file, and no further
        // message appears.
        QCOMPARE(ReadTicketBufferLine(1, 1), m_ev->Run2);
        QCOMPARE(m_ev->Ev->Messages.size(), 1);
    }

    // Without a printer output nothing is drawn, so nothing counts as printed.
    void noPrinterOutputKeepsTheTicket()
    {
        // cleanup installs the saved drawer again, so the empty one lasts for this test only.
        SetTicketDrawer(nullptr);
        SetTicketsPerPage(1);
        PrintTicketBuffered(1, m_ev->Run, true, false);
        QCOMPARE(m_ev->Ev->Messages.size(), 1);
        QCOMPARE(TicketBufferCount[1], 1);
        QCOMPARE(ReadTicketBufferLine(1, 1), m_ev->Run);
    }

    void goneRunSkipped()
    {
        SetTicketsPerPage(3);
        AppendLinesBestEffort(TicketBufferPath(1), {"99999", "x"});
        // The lines were added behind the counter's back, so it is set to match. The ticket
        // printed next is then the third and fills the sheet.
        TicketBufferCount[1] = 2;
        PrintTicketBuffered(1, m_ev->Run2, true, false);
        QCOMPARE(m_drawer.Sheets.size(), 1);
        // Neither a number without a run nor a text that is no number takes up a column, so the
        // one real ticket stands in the first. The useless lines go from the buffer with it.
        QCOMPARE(m_drawer.Sheets[0].Tickets, 1);
        QVERIFY(m_drawer.Sheets[0].Lines[2].startsWith(QStringLiteral("Second Runner")));
        QCOMPARE(TicketBufferCount[1], 0);
    }

    void queuedWhilePrintingWaits()
    {
        m_drawer.DuringDraw = [this] {
            m_drawer.DuringDraw = nullptr;
            PrintTicketBuffered(1, m_ev->Run2, true, true);
        };
        PrintTicketBuffered(1, m_ev->Run, true, true);
        // A ticket queued from inside the draw joins neither the sheet being drawn nor a second
        // one. It must also survive the clearing of the buffer that follows a successful print.
        QCOMPARE(m_drawer.Sheets.size(), 1);
        QCOMPARE(ReadTicketBuffer(1), 1);
        QCOMPARE(ReadTicketBufferLine(1, 1), m_ev->Run2);
        QCOMPARE(TicketBufferCount[1], 1);
    }

    void oldLayout()
    {
        IniFile(UserIniPath()).WriteBool("Options", "OldTicketsPrint", true);
        SetTicketsPerPage(3);
        for (qint32 run : {m_ev->Run, m_ev->Run2})
            PrintTicketBuffered(2, run, true, false);
        PrintTicketBuffered(1, m_ev->Run2, true, false);
        PrintTicket(2);
        QCOMPARE(m_drawer.Sheets.size(), 1);
        TTicketSheet sheet = m_drawer.Sheets[0];
        QVERIFY(sheet.Old);
        QCOMPARE(sheet.Tickets, 2);
        // The channels have separate queues: printing channel 2 leaves the ticket of channel 1
        // where it was.
        QCOMPARE(ReadTicketBuffer(1), 1);
        const QStringList page = OldTicketPageLines(sheet, 3);
        QCOMPARE(page.size(), 62);
        for (const QString &line : page) {
            // Three columns of 29 make 87. Two tickets are on the page, but the empty third column
            // is padded as well, so the separators stand in the same places on every line.
            QCOMPARE(line.size(), 87);
            QCOMPARE(line[28], QLatin1Char('.'));
            QCOMPARE(line[57], QLatin1Char('.'));
        }
        QVERIFY(page[7].startsWith(QStringLiteral("Žluťoučký Kůň")));
        QVERIFY(page[7].mid(29).startsWith(QStringLiteral("Second Runner")));
        QCOMPARE(page[9].mid(9, 3), QStringLiteral("ID:"));
        // The number is set flush right, ending at the 26th character whatever its length.
        QVERIFY(page[9].left(26).endsWith(QStringLiteral(" %1").arg(m_ev->Comp)));
        QVERIFY(page[15].startsWith(QStringLiteral("F:")));
        QCOMPARE(page[17].left(58), QString(28, QLatin1Char('-')) + QStringLiteral(".") + QString(28, QLatin1Char('-')) + ".");
        QVERIFY(page[18].startsWith(QStringLiteral(" 1   31")));
        QCOMPARE(sheet.Bars[0].Percent.mid(1, 4), QVector<int>({20, 120, 60, 0}));
        SetTicketSplitTimes(false);
        PrintTicketBuffered(1, m_ev->Run, true, true);
        // Without split times the page ends after the dashed rule at index 17, which makes 18
        // lines.
        QCOMPARE(OldTicketPageLines(m_drawer.Sheets.last(), 3).size(), 18);
    }
};

// Each registration covers one class, so a further test class here needs its own line.
VESK_TEST(TestTicketText)
VESK_TEST(TestTicketBatches)
#include "tst_Tickets.moc"
