/*
 * Runs the map's comment manager and its comments against expected values: the XML written and
 * read, the way edits to controls and courses move or mark comments, and the anchors, filters,
 * colours and sort keys. CommentsManager() and InstallMapCommentsManager() lead to one shared
 * object, so free functions such as SaveComments or CommentsOnControlMoved act on the same list
 * that a test then examines through m. Tests that use the shared list mostly start from manager(),
 * which empties it first. Only the anchor test needs a fixture event, since the others use nothing
 * but control numbers, course ids and parts.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/Comments.h"
#include "foundation/Identity.h"
#include "foundation/VeskConfig.h"
#include "maps/MapComments.h"

#include <QFile>
#include <QTest>

using namespace vesk;

namespace {

// Builds a comment without iterations, subject or location, so a test sets just the fields it
// checks. The default course id of 1 matters only for the two kinds that belong to a course.
std::unique_ptr<TComment> comment(TCommentObjectType type, int part = 0, int partTo = 0, qint32 courseId = 1)
{
    auto c = std::make_unique<TComment>();
    c->ObjectType = type;
    // The two comparisons bind tighter than the conditional, so this reads as (control in course
    // or leg) ? courseId : 0. A cotControl or cotPosition comment therefore gets course 0 whatever
    // was passed.
    c->CourseId = type == cotControlInCourse || type == cotLeg ? courseId : 0;
    c->CoursePart = part;
    c->CoursePartTo = partTo;
    c->Status = csNew;
    return c;
}

// The text goes in unescaped, which lets a caller pass markup that does not parse, as
// malformedXmlKeepsTheComments does.
QString wrap(const QString &comments)
{
    return QStringLiteral("<?xml version=\"1.0\"?><Comments version=\"0.90\">") + comments + QStringLiteral("</Comments>");
}

} // namespace

class TestMapComments : public QObject {
    Q_OBJECT

    test::TestFolders folders;

    // The manager outlives a single test function, so comments left by an earlier one would shift
    // the indexes used with At() if the list were not emptied here.
    TMapCommentsManager &manager()
    {
        TMapCommentsManager &m = InstallMapCommentsManager();
        m.ClearComments();
        return m;
    }

private slots:
    void installTakesOverThePlainManagersComments()
    {
        // A plain manager with one comment has to be in place first; otherwise the install below
        // would have nothing to take over.
        SetCommentsManager(std::make_unique<TCommentsManager>());
        CommentsManager().FromXml(wrap(QStringLiteral("<Comment objectType=\"control\" controlId=\"31\" status=\"New\" "
                                                       "importance=\"High\"><Subject>s</Subject><Iterations/></Comment>")));
        TMapCommentsManager &m = InstallMapCommentsManager();
        // Compares addresses: the base-class accessor must now return the newly installed object.
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(&CommentsManager(), static_cast<TCommentsManager *>(&m));
        QCOMPARE(m.Count(), 1);
        QCOMPARE(m.At(0).ControlId, 31);
        QCOMPARE(m.At(0).Importance, ciHigh);
        QCOMPARE(&InstallMapCommentsManager(), &m); // once
    }

    void writesTheFileLayout()
    {
        TMapCommentsManager &m = manager();
        // With no comments the root element is still written, closed in itself and carrying both
        // version attributes.
        QCOMPARE(m.ToXml(), QStringLiteral("<?xml version=\"1.0\"?><Comments version=\"0.90\" veskVersion=\"%1\"/>")
                                .arg(VersionText));

        // The leg starts at part 0, and the expected text has no coursePart attribute for it;
        // reading the text back must give 0 again.
        auto leg = comment(cotLeg, 0, 1, 7);
        leg->Importance = ciLow;
        leg->NoteOnly = true;
        leg->ViewState = cvsCollapsed;
        leg->Status = csWontFix;
        leg->CommentedLocation = {0, 12.5}; // one co-ordinate 0: not written
        leg->LabelLocation = {1.5, 250};
        // The first point has a co-ordinate of 0 and is dropped like the location above, so two
        // points go in and one comes back. The second shows the rounding to two decimals: 20.125
        // is written as 20.13.
        leg->CommentedPath = {{0, 3}, {10, 20.125}};
        leg->Subject = QStringLiteral("a & b");
        leg->Iterations = {{QStringLiteral("ann"), QStringLiteral("2026-01-02 03:04:05"), QStringLiteral("x")}};
        m.AddComment(std::move(leg), false);
        const QString xml = m.ToXml();
        // Compared as literal text because attribute order and number format are part of the
        // layout. Numbers are padded to at least five characters: 1.5 becomes " 1.50", while 250
        // becomes "250.00" and needs no padding.
        const QString expected = QStringLiteral(
            "<Comment objectType=\"leg\" courseId=\"7\" coursePartTo=\"1\" status=\"Wont fix\" importance=\"Low\" "
            "noteOnly=\"yes\" viewState=\"collapsed\"><LabelLocation x=\" 1.50\" y=\"250.00\"/>"
            "<CommentedPath><Point x=\"10.00\" y=\"20.13\"/></CommentedPath><Subject>a &amp; b</Subject>"
            "<Iterations><Iteration author=\"ann\" dateTime=\"2026-01-02 03:04:05\"><Text>x</Text></Iteration>"
            "</Iterations></Comment></Comments>");
        QVERIFY2(xml.endsWith(expected), qPrintable(xml));

        // Reading replaces the list. The checks below would fail on the comment added above, which
        // had two path points and a location of 0, 12.5.
        m.FromXml(xml);
        const TComment &back = m.At(0);
        QCOMPARE(back.CoursePart, 0);
        QCOMPARE(back.CoursePartTo, 1);
        QCOMPARE(back.CommentedLocation, (TPointReal{0, 0}));
        QCOMPARE(back.CommentedPath.size(), 1);
        QCOMPARE(back.Status, csWontFix);
        QVERIFY(back.NoteOnly);
        QCOMPARE(back.ViewState, cvsCollapsed);
    }

    void roundTripThroughTheEventsCommentsFile()
    {
        TMapCommentsManager &m = manager();
        for (int i = 0; i < 3; ++i) {
            auto c = comment(cotPosition);
            c->CommentedLocation = {100.25 + i, 200.5};
            c->Subject = QStringLiteral("Příliš žluťoučký %1").arg(i);
            // An XML parser turns a literal CR LF into a single LF, so the mixed line ends come
            // back unchanged only if the writer protects the CR.
            c->AddIteration(QStringLiteral("first line\r\nsecond line\nthird"));
            m.AddComment(std::move(c), false);
        }
        // Loading numbers the comments from 1 in file order, so this 40 comes back as 1, and with
        // three comments FindComment(4) finds nothing.
        m.At(0).Id = 40; // ids are not stored
        const QString file = folders.root() + QStringLiteral("/ev.X");
        SaveComments(CommentsManager(), file);
        m.ClearComments();
        LoadComments(CommentsManager(), file); // as the event store does
        QCOMPARE(m.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(m.At(i).Id, i + 1);
            QCOMPARE(m.At(i).Subject, QStringLiteral("Příliš žluťoučký %1").arg(i));
            QCOMPARE(m.At(i).CommentedLocation, (TPointReal{100.25 + i, 200.5}));
            QCOMPARE(m.At(i).Iterations.value(0).Text, QStringLiteral("first line\r\nsecond line\nthird"));
        }
        QVERIFY(m.FindComment(2) == &m.At(1));
        QVERIFY(!m.FindComment(4));
    }

    // Status, importance and type are given as the integer values of their enums.
    void readsWhatOthersWrite_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("importance");
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("partTo");
        QTest::addColumn<int>("type");
        // A leg without coursePartTo ends one part after its start, here 4 + 1 = 5.
        QTest::newRow("closed") << "objectType=\"leg\" status=\"Closed\" importance=\"High\" coursePart=\"4\"" << 6 << 0
                                << 4 << 5 << int(cotLeg);
        // A status text that is not recognised gives 1, the same value as in the last row.
        QTest::newRow("unknown status") << "objectType=\"control\" status=\"Open\" importance=\"Low\"" << 1 << 2 << 0 << 0
                                        << int(cotControl);
        // A coursePartTo that is present but not a number gives 0 and not the start plus one,
        // which is for a missing attribute. The start of 2.6 is rounded to 3.
        QTest::newRow("no number, rounding") << "objectType=\"leg\" status=\"Pending\" importance=\"x\" coursePart=\"2.6\" "
                                                "coursePartTo=\"abc\""
                                             << 2 << 1 << 3 << 0 << int(cotLeg);
        QTest::newRow("nothing given") << "" << 1 << 1 << 0 << 0 << int(cotPosition);
    }
    void readsWhatOthersWrite()
    {
        QFETCH(QString, attributes);
        QFETCH(int, status);
        QFETCH(int, importance);
        QFETCH(int, part);
        QFETCH(int, partTo);
        QFETCH(int, type);
        TMapCommentsManager &m = manager();
        const QString author(40, QLatin1Char('a'));
        // The element name is not checked, but noteOnly has to be exactly "yes", so "YES" leaves
        // it off. Unreadable co-ordinates become 0, authors are cut to 30 characters and dates to
        // 20. The two-argument arg() fills both places in one pass, so a percent sign in the
        // attributes could not be taken for a place marker.
        m.FromXml(wrap(QStringLiteral("<Other %1 noteOnly=\"YES\"><CommentedLocation x=\"  3.5\" y=\"z\"/>"
                                      "<Iterations><Iteration author=\"%2\" dateTime=\"2026-01-02 03:04:05 and more\">"
                                      "<Text>t</Text></Iteration></Iterations></Other>")
                           .arg(attributes, author)));
        QCOMPARE(m.Count(), 1);
        const TComment &c = m.At(0);
        QCOMPARE(int(c.Status), status);
        QCOMPARE(int(c.Importance), importance);
        QCOMPARE(c.CoursePart, part);
        QCOMPARE(c.CoursePartTo, partTo);
        QCOMPARE(int(c.ObjectType), type);
        QVERIFY(!c.NoteOnly);
        QCOMPARE(c.CommentedLocation, (TPointReal{3.5, 0}));
        QCOMPARE(c.Iterations.value(0).Author, QString(30, QLatin1Char('a')));
        QCOMPARE(c.Iterations.value(0).DateTime.size(), 20);
    }

    void malformedXmlKeepsTheComments()
    {
        TMapCommentsManager &m = manager();
        auto c = comment(cotControl);
        c->ControlId = 31;
        m.AddComment(std::move(c), false);
        const QString broken = wrap(QStringLiteral("<Comment objectType=\"control\"><Subject>x</Comment>"));
        const QString file = folders.root() + QStringLiteral("/broken.xml");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(broken.toLatin1());
        f.close();
        // The member function fails without touching the list, unlike the free LoadComments
        // further down, which leaves it empty.
        QVERIFY(!m.LoadComments(file));
        QVERIFY(m.LastError().contains(QStringLiteral("XML")));
        QCOMPARE(m.Count(), 1);
        QCOMPARE(m.At(0).ControlId, 31);

        // The event's own file: nothing is read, and saving the event again
        // writes the unreadable text back rather than an empty list.
        LoadComments(CommentsManager(), file);
        QCOMPARE(m.Count(), 0);
        QCOMPARE(m.ToXml(), broken);
        // A missing file counts as an empty list and not as a failure.
        QVERIFY(m.LoadComments(folders.root() + QStringLiteral("/missing.xml")));
        QCOMPARE(m.Count(), 0);
    }

    void courseEditsMoveTheComments()
    {
        TMapCommentsManager &m = manager();
        for (int p : {2, 3, 4, 5})
            m.AddComment(comment(cotControlInCourse, p), false);
        m.AddComment(comment(cotLeg, 4, 5), false);
        m.AddComment(comment(cotControlInCourse, 4, 0, 2), false); // another course
        // Part 2 lies before the removed control and stays. The comment on part 3 is marked
        // removed and keeps its part, while 4 and 5 become 3 and 4, and the leg 4 to 5 becomes 3
        // to 4. Two comments now share part 3 and differ in status.
        CommentsOnControlRemovedFromCourse(1, 3);
        QCOMPARE(m.At(0).CoursePart, 2);
        QCOMPARE(m.At(0).Status, csNew);
        QCOMPARE(m.At(1).CoursePart, 3);
        QCOMPARE(m.At(1).Status, csRemoved);
        QCOMPARE(m.At(1).Iterations.last().Text, QStringLiteral("Control removed from course"));
        QCOMPARE(m.At(2).CoursePart, 3);
        QCOMPARE(m.At(2).Status, csNew);
        QCOMPARE(m.At(3).CoursePart, 4);
        QCOMPARE(m.At(4).CoursePart, 3);
        QCOMPARE(m.At(4).CoursePartTo, 4);
        QCOMPARE(m.At(5).CoursePart, 4);
        // The new control takes position 4, between the ends of the leg 3 to 4. Its start stays,
        // and whatever stood at 4 moves to 5.
        CommentsOnControlInsertedIntoCourse(1, 3);
        QCOMPARE(m.At(0).CoursePart, 2);
        QCOMPARE(m.At(3).CoursePart, 5);
        QCOMPARE(m.At(4).CoursePart, 3); // the leg now ends at the control after the inserted one
        QCOMPARE(m.At(4).CoursePartTo, 5);
        QCOMPARE(m.At(5).CoursePart, 4);
    }

    void controlEditsAndAnchors()
    {
        test::TFixtureEvent ev(folders.root());
        ev.AddPoint(1, 10, 10);
        ev.AddPoint(31, 50, 30);
        ev.AddPoint(32, 70, 50);
        ev.AddPoint(21, 90, 90);
        // Positions count from 0 at the start, so 31 is at 1 and 32 at 2. Part 2 is thus anchored
        // at 70, 50, and the leg 1 to 2 halfway between 50, 30 and 70, 50, at 60, 40.
        const qint32 course = test::TCourseBuilder("A").Codes({1, 31, 32, 21}).Append();
        TMapCommentsManager &m = manager();
        auto onControl = comment(cotControl);
        onControl->ControlId = 31;
        m.AddComment(std::move(onControl), true);
        QVERIFY(DataModified);
        m.AddComment(comment(cotControlInCourse, 2, 0, course), false);
        m.AddComment(comment(cotLeg, 1, 2, course), false);
        // Control 99 is not in the event, so the anchor falls back to the stored location.
        auto gone = comment(cotControl);
        gone->ControlId = 99;
        gone->CommentedLocation = {5, 6};
        m.AddComment(std::move(gone), false);
        for (int i = 0; i < m.Count(); ++i)
            m.At(i).UpdateAnchor();
        QCOMPARE(m.At(0).Anchor, (TPointReal{50, 30}));
        QCOMPARE(m.At(1).Anchor, (TPointReal{70, 50}));
        QCOMPARE(m.At(2).Anchor, (TPointReal{60, 40}));
        QCOMPARE(m.At(3).Anchor, (TPointReal{5, 6}));
        QVERIFY(m.At(2).Description().startsWith(QStringLiteral("A 1->2")));

        CommentsOnControlMoved(31, 55, 35);
        QCOMPARE(m.At(0).Anchor, (TPointReal{55, 35}));
        QCOMPARE(m.At(0).Status, csNew);
        QCOMPARE(m.CountOpenComments(), 4);
        CommentsOnControlRemoved(31);
        QCOMPARE(m.At(0).Status, csRemoved);
        QCOMPARE(m.At(0).Iterations.size(), 2);
        QCOMPARE(m.At(0).Iterations.last().Author, CurrentUserName().left(30));
        // Closing one of four leaves three open, so the removed comment at index 0 still counts as
        // open.
        m.At(1).Status = csClosed;
        QCOMPARE(m.CountOpenComments(), 3);
        m.ClearComments();
    }

    void filtersColoursAndKeys()
    {
        // The settings are global, so a copy is kept and put back before the remaining checks.
        const TVeskConfig saved = VeskConfig;
        TComment c;
        VeskConfig.ShowActiveComments = false;
        c.Status = csPending;
        QVERIFY(!c.PassesStatusFilter());
        // A pending comment follows ShowActiveComments and a removed one ShowAddressedComments. A
        // closed one passes with both switched off.
        c.Status = csRemoved;
        QVERIFY(c.PassesStatusFilter());
        VeskConfig.ShowAddressedComments = false;
        QVERIFY(!c.PassesStatusFilter());
        c.Status = csClosed;
        QVERIFY(c.PassesStatusFilter());
        VeskConfig = saved;

        c.Status = csNew;
        c.Importance = ciHigh;
        QCOMPARE(c.Colour(), QColor(255, 64, 64));
        c.NoteOnly = true;
        QCOMPARE(c.Colour(), QColor(255, 128, 128));
        // The digits follow status, importance and the note flag: new, high and a note give 0, 1,
        // 1; closed, low and no note give 5, 3, 0. The first iteration's date follows, or
        // "unknown" while there is none.
        QCOMPARE(c.SortKey(), QStringLiteral("011unknown"));
        c.Status = csClosed;
        c.Importance = ciLow;
        c.NoteOnly = false;
        c.AddIteration(QStringLiteral("t"));
        QCOMPARE(c.SortKey(), QStringLiteral("530") + c.Iterations.first().DateTime);
        // Without a subject the title comes from the iteration text.
        QCOMPARE(c.Title(), QStringLiteral("t"));
        c.Subject = QStringLiteral("s");
        c.AddIteration(QStringLiteral("u"));
        QCOMPARE(c.FullText(), QStringLiteral("s|t\ru"));
        QCOMPARE(FillCommentStatusList().size(), 5);
        QCOMPARE(CommentStatusFromShownText(CommentStatusShownText(csWontFix)), csWontFix);
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included below
// it.
VESK_TEST(TestMapComments)
#include "tst_MapComments.moc"
