/*
 * Checks how archive providers turn text lines into item lists and back, in delimited and
 * fixed-width form, and how they read, export and merge whole files. The line tests feed a
 * provider directly, while the file tests write exact bytes to a temporary folder, run a pass and
 * compare items or bytes. TClubLines stands between provider and datastore: items go into Current
 * and come back out of it, and event data reaches it through the shared ClubBuf. The merge test
 * needs an open fixture event before clubs are added.
 */
#include "ArchiveTestSupport.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "archives/ClubRecord.h"
#include "archives/DataProvider.h"
#include "datastore/ClubTable.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClubFields.h"
#include "foundation/DebugLog.h"
#include "platform/CodePage.h"

#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// Drops the names and keeps the order, so comparisons are by column position. This also lets a
// definition repeat a name and still have each of its columns checked.
QStringList values(const TItemList &items)
{
    QStringList l;
    for (const ItemRecord &i : items)
        l << i.value;
    return l;
}

// The names decide the length: a missing value becomes an empty string, because
// QStringList::value() returns a default beyond the end, and surplus values are ignored.
TItemList items(const QStringList &names, const QStringList &vals)
{
    TItemList l;
    for (qsizetype i = 0; i < names.size(); ++i)
        l.push_back({names.at(i), vals.value(i)});
    return l;
}

// Clubs of the event as archive lines, matched by short name.
class TClubLines : public TArchiveRecordListConvertor<TClubArchiveRecord> {
public:
    using TArchiveRecordListConvertor::TArchiveRecordListConvertor;
    void SetItems(const TItemList &list) override
    {
        // Reset first, so that a field the list doesn't mention can't keep the value of the line
        // before.
        Current = {};
        ClubRecordFromItems(list, Current);
    }
    TItemList GetItems() override { return ClubRecordToItems(Current, Definition()); }
    // Only notes the short name and writes nothing to the datastore, so a test can read from the
    // list which records a pass delivered and in what order.
    void ImportRecord() override { Imported << Current.clubShort; }
    bool UpdateRecord(bool) override { return false; }
    void LoadFromEvent() override
    {
        // Reads whatever club is in ClubBuf at the time, so the club record must be loaded before
        // this call.
        Current = {};
        Current.clubShort = GetText(ClubBuf, ClubField::ShortName, 10);
        Current.clubName = GetText(ClubBuf, ClubField::Name, 40);
        Current.clubCountry = GetText(ClubBuf, ClubField::Country, 3);
    }
    bool MatchesRecord(int index) override { return ListRecord(index)->clubShort == Current.clubShort; }
    // A club without a short name has nothing to be matched by. The merge in writingAndMerging
    // relies on this to leave out the club named "No key".
    bool HasSearchKey() override { return !Current.clubShort.isEmpty(); }

    QStringList Imported;
};

void addClub(const QString &shortName, const QString &name)
{
    // ClubBuf is shared, so without clearing it the new record would inherit fields such as the
    // country from the club handled before.
    ClearClubRecord();
    SetText(ClubBuf, ClubField::ShortName, 10, shortName);
    SetText(ClubBuf, ClubField::Name, 40, name);
    AppendRecord(rkClub);
}

} // namespace

class TestDataProvider : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> m_folders;
    QString path(const QString &name) const { return m_folders->root() + QLatin1Char('/') + name; }

private slots:
    void init() { m_folders = std::make_unique<TestFolders>(); }
    void cleanup() { m_folders.reset(); }

    void delimitedLines()
    {
        auto p = CreateDataProviderFor(MakeDefinition(ffDelimited, {"clubShort", "clubName", "clubCity"}));
        // Blanks and tabs around a value are trimmed, and the third column, absent from the line,
        // still yields an empty item.
        p->ParseLine(QStringLiteral(" ABC ;\tAlpha"));
        QCOMPARE(values(p->Items()), QStringList({"ABC", "Alpha", ""}));
        // Values beyond the three defined columns are dropped.
        p->ParseLine(QStringLiteral("A;B;C;D;E"));
        QCOMPARE(values(p->Items()), QStringList({"A", "B", "C"}));

        // A line holds at most 199 values.
        QStringList names;
        QStringList many;
        for (int i = 1; i <= 200; ++i) {
            names << QStringLiteral("EmptyField");
            many << QString::number(i);
        }
        auto wide = CreateDataProviderFor(MakeDefinition(ffDelimited, names));
        wide->ParseLine(many.join(QLatin1Char(';')));
        // Indexes start at 0, so 198 is the 199th value and the last one kept; the 200th item
        // exists but stays empty.
        QCOMPARE(wide->Items().at(198).value, QStringLiteral("199"));
        QCOMPARE(wide->Items().at(199).value, QString());

        // A delimiter inside a value would shift later columns: it becomes a blank.
        p->SetItems(items({"clubShort", "clubName", "clubCity"}, {" A;B ", "x", "  "}));
        // " A;B " is trimmed and its inner delimiter blanked, giving "A B"; the value of two
        // blanks is written as nothing. The count below covers the one delimiter replaced.
        QCOMPARE(p->BuildLine(), QStringLiteral("A B;x;"));
        QCOMPARE(p->ReplacedDelimiters(), 1);
        p->ParseLine(p->BuildLine());
        QCOMPARE(values(p->Items()), QStringList({"A B", "x", ""}));
        // Nor does a record ever go over two lines.
        p->SetItems(items({"clubShort", "clubName", "clubCity"}, {"A\r\nB", "x\ny\u2028z", "\x1b\t"}));
        // CR and LF each become their own blank, hence two between A and B. The Unicode line
        // separator counts as a line break too, and a value of only control characters ends up
        // empty.
        QCOMPARE(p->BuildLine(), QStringLiteral("A  B;x y z;"));
    }

    void fixedLines()
    {
        auto p = CreateDataProviderFor(MakeDefinition(ffFixed, {"clubShort:5", "clubName:6", "clubCity:4"}));
        // Cut by widths 5, 6 and 4, the line gives "  AB ", "Alpha " and "Zl", and each piece is
        // then trimmed. The last column may be shorter than its width.
        p->ParseLine(QStringLiteral("  AB Alpha Zl"));
        QCOMPARE(values(p->Items()), QStringList({"AB", "Alpha", "Zl"}));
        p->ParseLine(QStringLiteral("ABC"));
        QCOMPARE(values(p->Items()), QStringList({"ABC", "", ""}));
        p->SetItems(items({"clubShort", "clubName", "clubCity"}, {"  AB", "Alphabet", ""}));
        // Unlike delimited output, leading blanks are kept here. "Alphabet" is cut to six
        // characters and the empty city still fills its four, so the line is always 5 + 6 + 4 = 15
        // wide.
        QCOMPARE(p->BuildLine(), QStringLiteral("  AB Alphab    "));
        p->SetItems(items({"clubShort", "clubName", "clubCity"}, {"A\nB", "x\r", ""}));
        QCOMPARE(p->BuildLine(), QStringLiteral("A B  x         "));
    }

    void headerLines()
    {
        auto d = CreateDataProviderFor(MakeDefinition(ffDelimited, {"clubShort", "clubName"}, QLatin1Char('\t'), true));
        d->OpenWrite(path("d.txt"));
        d->WriteHeader();
        d->Close();
        QCOMPARE(ReadBytes(path("d.txt")), QByteArray("clubShort\tclubName\r\n"));
        auto f = CreateDataProviderFor(MakeDefinition(ffFixed, {"clubShort:5", "clubName:10"}));
        f->OpenWrite(path("f.txt"));
        f->WriteHeader();
        f->Close();
        // Header names obey the column widths like any value: "clubShort" is cut to 5 characters
        // and "clubName" padded to 10.
        QCOMPARE(ReadBytes(path("f.txt")), QByteArray("clubSclubName  \r\n"));
    }

    void undefinedFormat()
    {
        try {
            // The error must come from creating the provider, before any file is opened; reaching
            // the next line fails the test.
            CreateDataProviderFor(MakeDefinition(ffUndefined, {"clubShort"}));
            QFAIL("no error");
        } catch (const EArchiveError &e) {
            QCOMPARE(e.message(), QStringLiteral("Undefined archive format"));
        }
    }

    void readingPasses()
    {
        auto p = CreateDataProviderFor(MakeDefinition(ffDelimited, {"clubShort", "clubName", "clubName"}, QLatin1Char(';'), true));
        TClubLines conv(p->Definition());
        WriteBytes(path("empty.csv"), {});
        // False doesn't mean that nothing was read: the full import of a.csv further down returns
        // it as well. The Imported list is what tells the two cases apart.
        QVERIFY(!p->ProcessAll(path("empty.csv"), &conv, smImport));
        QVERIFY(conv.Imported.isEmpty());

        WriteBytes(path("a.csv"), "short;name;name\r\nA;Alpha;Al\r\n\r\nB;Beta;Be\nC;Gamma;Ga\n");
        QStringList seen;
        // A pass may run without a convertor; the callback then looks at the provider's current
        // items. The header is skipped, the blank line counts as a record of empty values, and a
        // bare LF ends a line just as CR LF does.
        p->ForEachRecord(path("a.csv"), nullptr, [&] { seen << values(p->Items()).join(QLatin1Char('|')); });
        QCOMPARE(seen, QStringList({"A|Alpha|Al", "||", "B|Beta|Be", "C|Gamma|Ga"}));
        QVERIFY(!p->ProcessAll(path("a.csv"), &conv, smImport));
        QCOMPARE(conv.Imported, QStringList({"A", "", "B", "C"}));

        // Two pairs: the first decides; the last item of a name counts.
        QVERIFY(!p->FindByFields(path("a.csv"), &conv, "clubShort", "clubName", "Z", "Be"));
        // Line B holds "Beta" and "Be" under the same name clubName. The later item wins, so
        // "Beta" is not found and "Be" is.
        QVERIFY(!p->FindByFields(path("a.csv"), &conv, "clubShort", "clubName", "B", "Beta"));
        QVERIFY(p->FindByFields(path("a.csv"), &conv, "clubShort", "clubName", "B", "Be"));
        // After a hit the convertor still holds the found record, so the caller can use it without
        // reading again.
        QCOMPARE(conv.Current.clubShort, QStringLiteral("B"));
        // Item names are compared with regard to case: "clubshort" names no column, although a
        // line with B exists.
        QVERIFY(!p->FindByField(path("a.csv"), &conv, "clubshort", "B"));
        // The provider must let go of the convertor once a pass ends, since the two may have
        // different lifetimes.
        QVERIFY(p->Convertor() == nullptr);

        QVERIFY_THROWS_EXCEPTION(EInOutError, p->ProcessAll(path("missing.csv"), &conv, smImport));
    }

    // A CR inside a line is a blank and never splits a record; control
    // characters leave every value; a file without a single LF has its
    // lines ended by CR.
    void linesAndControlCharacters_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // The CR in "Al\rpha" turns into an inner blank and stays, while the one after "Beta"
        // turns into a trailing blank and is trimmed away.
        QTest::newRow("bare CR in a line") << int(ffDelimited) << QByteArray("A;Al\rpha;x\r\nB;Beta\r;\n")
                                           << QStringList({"A|Al pha|x", "B|Beta|"});
        // Control characters vanish without leaving a blank, but the tab inside "Na\tme" is
        // treated as white space and becomes one.
        QTest::newRow("control characters") << int(ffDelimited) << QByteArray("\x01TJ\x01 Slavia\x7f;Na\tme\x02;\x1b\n")
                                            << QStringList({"TJ Slavia|Na me|"});
        // The CR takes up a column like any other character: the first four, "AB\rD", give "AB D".
        QTest::newRow("fixed width") << int(ffFixed) << QByteArray("AB\rDEFGH\x01I\r\nKLMNOPQRST\n")
                                     << QStringList({"AB D|EFGH|I", "KLMN|OPQR|ST"});
        // The CR at the end closes the second line and doesn't open an empty third one.
        QTest::newRow("CR lines only") << int(ffDelimited) << QByteArray("A;1\rB;2\r") << QStringList({"A|1|", "B|2|"});
    }
    void linesAndControlCharacters()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        auto p = CreateDataProviderFor(format == ffFixed ? MakeDefinition(ffFixed, {"clubShort:4", "clubName:4", "clubName:2"})
                                                         : MakeDefinition(ffDelimited, {"clubShort", "clubName", "clubName"}));
        WriteBytes(path("lines.txt"), bytes);
        QStringList seen;
        p->ForEachRecord(path("lines.txt"), nullptr, [&] { seen << values(p->Items()).join(QLatin1Char('|')); });
        QCOMPARE(seen, lines);
    }

    void writingAndMerging()
    {
        TFixtureEvent event(m_folders->root());
        addClub(QStringLiteral("BBB"), QStringLiteral("Beta new"));
        addClub(QStringLiteral("DDD"), QStringLiteral("Delta;Two"));
        addClub(QString(), QStringLiteral("No key"));
        auto p = CreateDataProviderFor(
            MakeDefinition(ffDelimited, {"clubShort", "EmptyField", "clubName"}, QLatin1Char(';'), true));
        TClubLines conv(p->Definition());

        // An empty key list means no records, not all of them, so only the header is written.
        p->ExportRecords(rkClub, {}, path("none.csv"), &conv);
        QCOMPARE(ReadBytes(path("none.csv")), QByteArray("clubShort;EmptyField;clubName\r\n"));
        // Records come out in the order of the keys given, not of the table, and key 99, which has
        // no club, is skipped without an error.
        p->ExportRecords(rkClub, {2, 99, 1}, path("two.csv"), &conv);
        QCOMPARE(ReadBytes(path("two.csv")),
                 QByteArray("clubShort;EmptyField;clubName\r\nDDD;;Delta Two\r\nBBB;;Beta new\r\n"));

        // A missing archive is not made by a merge.
        QVERIFY_THROWS_EXCEPTION(EInOutError, p->UpdateFromEvent(rkClub, path("missing.csv"), 0, &conv));
        QVERIFY(!QFile::exists(path("missing.csv")));
        QVERIFY(!QFile::exists(path("missing.csv.bak")));

        WriteBytes(path("empty.csv"), {});
        // An existing but empty file gets the header of the definition, then each club that has a
        // search key. The backup is made even though there was nothing to save.
        p->UpdateFromEvent(rkClub, path("empty.csv"), 0, &conv);
        QCOMPARE(ReadBytes(path("empty.csv")),
                 QByteArray("clubShort;EmptyField;clubName\r\nBBB;;Beta new\r\nDDD;;Delta Two\r\n"));
        QCOMPARE(ReadBytes(path("empty.csv.bak")), QByteArray());

        // Lines no event record replaced stay as they were, byte for byte;
        // a replaced line keeps its carried columns.
        const QByteArray old = "short;x;name\r\nAAA;keep 1;Alpha  ;extra\r\nBBB;keep 2;Beta\r\nCCC;;Gam\x9a" "a\r\n";
        WriteBytes(path("m.csv"), old);
        p->UpdateFromEvent(rkClub, path("m.csv"), 0, &conv);
        // The file's own header stays instead of being rebuilt from the definition. BBB gets its
        // new name but keeps "keep 2", and DDD, found in no line, is appended. The literal is
        // split after \x9a because the following "a" would be read as another hex digit.
        QCOMPARE(ReadBytes(path("m.csv")), QByteArray("short;x;name\r\nAAA;keep 1;Alpha  ;extra\r\n"
                                                      "BBB;keep 2;Beta new\r\nCCC;;Gam\x9a" "a\r\nDDD;;Delta Two\r\n"));
        QCOMPARE(ReadBytes(path("m.csv.bak")), old);
        // The merge empties the convertor's record list, so the next merge with the same convertor
        // starts without leftovers.
        QCOMPARE(conv.RecordCount(), 0);

        // A file in UTF-8 with its mark is written back so.
        WriteBytes(path("u.csv"), "\xEF\xBB\xBFh\r\nBBB;;Bet\xC3\xA1\r\n");
        p->UpdateFromEvent(rkClub, path("u.csv"), 0, &conv);
        QCOMPARE(ReadBytes(path("u.csv")),
                 QByteArray("\xEF\xBB\xBF" "h\r\nBBB;;Beta new\r\nDDD;;Delta Two\r\n"));
    }
};

VESK_TEST(TestDataProvider)
#include "tst_DataProvider.moc"
