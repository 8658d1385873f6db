/*
 * Checks the conversion between name=value items and the person, team and club records, in both
 * directions and without opening an event. Items made by itemsOf go into a record through the
 * FromItems functions; the ToItems functions turn it back into values in the order and widths of a
 * definition. The expected values show which names are ignored on import, how numbers are cleaned
 * and what becomes of legs outside 1 to 10. The person test also carries the items through a data
 * provider to a finished fixed-width line.
 */
#include "ArchiveTestSupport.h"
#include "TestMain.h"
#include "archives/ClubRecord.h"
#include "archives/DataProvider.h"
#include "archives/PersonRecord.h"
#include "archives/TeamRecord.h"

#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// Splits at the first equals sign, so a value may contain further ones. Blanks stay in the value,
// which lets the tests check the trimming of the conversion. Without an equals sign the whole text
// would become both name and value.
TItemList itemsOf(const QStringList &pairs)
{
    TItemList l;
    for (const QString &p : pairs) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        l.push_back({p.left(eq), p.mid(eq + 1)});
    }
    return l;
}

// The first item of that name wins. The marker tells an item that is absent from one with an empty
// value.
QString valueOf(const TItemList &items, const QString &name)
{
    for (const ItemRecord &i : items)
        if (i.name == name)
            return i.value;
    return QStringLiteral("<none>");
}

} // namespace

class TestArchiveRecords : public QObject {
    Q_OBJECT

private slots:
    void vocabularies()
    {
        const QStringList &p = PersonFieldNames();
        QCOMPARE(p.size(), 35);
        QCOMPARE(p.first(), QStringLiteral("fullName"));
        // The ten stage classes fill places 9 to 18 without a gap.
        QCOMPARE(p.at(9), QStringLiteral("className1"));
        QCOMPARE(p.at(18), QStringLiteral("className10"));
        QCOMPARE(p.last(), QStringLiteral("variant"));
        const QStringList &c = ClubFieldNames();
        QCOMPARE(c.size(), 8);
        QCOMPARE(c.first(), QStringLiteral("clubShort"));
        QCOMPARE(c.at(6), QStringLiteral("clubCountry"));
        QCOMPARE(c.at(7), QStringLiteral("clubEmail"));
        const QStringList &t = TeamFieldNames();
        // Eight team fields, then five for each of ten legs: 8 + 10 * 5 = 58. Hence leg 1 starts
        // at place 8 and leg 2 at 13.
        QCOMPARE(t.size(), 58);
        QCOMPARE(t.at(8), QStringLiteral("fullName1"));
        QCOMPARE(t.at(13), QStringLiteral("fullName2"));
        QCOMPARE(t.last(), QStringLiteral("licence10"));
    }

    void personNames_data()
    {
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The blank at the end is part of the expected full name when no separate parts are given;
        // code comparing names has to trim.
        QTest::newRow("two words") << QStringList{"fullName=Jan Novák"} << "Jan Novák " << "Jan" << "Novák";
        // A single word counts as the last name.
        QTest::newRow("one word") << QStringList{"fullName=Novák"} << "Novák " << "" << "Novák";
        // The last name comes first in the line, yet the full name is put together in the usual
        // order. On the way out the last word is the last name and the rest the first.
        QTest::newRow("parts") << QStringList{"lastName=Novák", "firstName=Jan Petr"} << "Jan Petr Novák" << "Jan Petr"
                               << "Novák";
        QTest::newRow("last only") << QStringList{"lastName=Novák"} << " Novák" << "" << "Novák";
    }
    void personNames()
    {
        QFETCH(QStringList, line);
        TPersonArchiveRecord r;
        PersonRecordFromItems(itemsOf(line), r);
        QTEST(r.fullName, "fullName");
        // Items come out in the order of this list, so place 0 is the first name and place 1 the
        // last.
        const auto def = MakeDefinition(ffDelimited, {"firstName", "lastName", "fullName"});
        const TItemList out = PersonRecordToItems(r, *def);
        QTEST(out.at(0).value, "first");
        QTEST(out.at(1).value, "last");
    }

    void personValues()
    {
        TPersonArchiveRecord r;
        // className is followed by other names that land in the same field; the last of them, with
        // Y, wins. The remaining values try blanks, fractions, text and numbers that are too
        // large.
        PersonRecordFromItems(itemsOf({"eCard=12 345", "rentedECard= Yes", "className=H21", "className2=D21",
                                       "className0=H35", "className11=X", "classNameX=Y", "startTime=10.5",
                                       "rankingKoef=abc", "startSequence=3.5", "rankingNumber=99999999999",
                                       "personId=7", "variant=3", "licence=c"}),
                              r);
        // The blank inside the number is dropped.
        QCOMPARE(r.eCard, 12345);
        QVERIFY(r.rentedECard);
        QCOMPARE(r.className, QStringLiteral("Y")); // className0 and a suffix that is no number: className
        QCOMPARE(r.stageClass[2], QStringLiteral("D21"));
        // The class without a number does not spill into stage 1.
        QVERIFY(r.stageClass[1].isEmpty());
        QCOMPARE(r.startTime, 10.5);
        QCOMPARE(r.rankingKoef, 0.0);
        // 3.5 becomes 4, so the fraction is not just cut off.
        QCOMPARE(r.startSequence, 4);
        // A number too large for the field gives 0 rather than a wrapped value.
        QCOMPARE(r.rankingNumber, 0);
        // personId and variant are ignored on import although the line holds 7 and 3; personId is
        // still written on export.
        QCOMPARE(r.personId, 0);
        QCOMPARE(r.variant, qint64(0));
        QCOMPARE(r.licence, QStringLiteral("c"));

        // The record is not cleared by a conversion: start time, rented flag and stage class of
        // the first line are still there in the fixed line below. An unusable card number does
        // replace the old 12345 with 0.
        PersonRecordFromItems(itemsOf({"eCard=99999999999"}), r);
        QCOMPARE(r.eCard, 0);

        r.eCard = 0;
        r.rankingKoef = 1.5;
        r.personId = 12;
        auto fixed = MakeDefinition(ffFixed, {"startTime:6", "eCard:7", "rankingKoef:8", "personId:3",
                                              "rentedECard:1", "className2:3", "EmptyField:2"});
        QCOMPARE(PersonRecordToItems(r, *fixed).at(0).value, QStringLiteral(" 10.50"));
        QCOMPARE(PersonRecordToItems(r, *fixed).at(2).value, QStringLiteral("1.5000"));
        auto p = CreateDataProviderFor(std::move(fixed));
        // The provider has taken over the definition and fixed is empty now, so the definition is
        // asked from p.
        p->SetItems(PersonRecordToItems(r, p->Definition()));
        // Widths 6, 7, 8, 3, 1, 3 and 2 make 30 characters. Card 0 leaves seven blanks, 1.5000 is
        // filled up to eight, the rented flag is 1, and EmptyField gives two blanks.
        QCOMPARE(p->BuildLine(), QStringLiteral(" 10.50       1.5000  12 1D21  "));
        // Both values are written as blanks over the full width of six, not as a number.
        for (const double t : {0.0, 32000.0}) {
            r.startTime = t;
            QCOMPARE(PersonRecordToItems(r, p->Definition()).at(0).value, QStringLiteral("      "));
        }
    }

    void teams()
    {
        TTeamArchiveRecord r;
        // No teamName is given, so the club's short name serves as the team's name. Legs 0 and 11
        // do not exist; the licence and the variant are not read on import.
        TeamRecordFromItems(itemsOf({"clubShort=ABC", "fullName3=Jan Novák", "eCard3=1 234", "fullName0=Nobody",
                                     "licence3=A", "variant=4", "clubShort10=XY", "nationalCode11=Z"}),
                            r);
        QCOMPARE(r.teamName, QStringLiteral("ABC"));
        // The leg arrays are indexed by the leg number itself, so leg 3 is element 3.
        QCOMPARE(r.legFullName[3], QStringLiteral("Jan Novák"));
        QCOMPARE(r.legECard[3], 1234);
        QCOMPARE(r.legClubShort[10], QStringLiteral("XY"));
        QVERIFY(r.legLicence[3].isEmpty());
        QCOMPARE(r.variant, qint64(0));
        // Looks through the whole array, element 0 included: the name for leg 0 must not be stored
        // anywhere.
        for (const QString &leg : r.legFullName)
            QVERIFY(leg != QStringLiteral("Nobody"));

        // Set by hand, since the import does not fill them, to show that the export writes them.
        r.legLicence[2] = QStringLiteral("B");
        r.variant = 17;
        const auto def = MakeDefinition(ffDelimited, {"teamName", "variant", "eCard3", "eCard1", "licence2", "fullName0"});
        const TItemList out = TeamRecordToItems(r, *def);
        QCOMPARE(valueOf(out, "teamName"), QStringLiteral("ABC"));
        QCOMPARE(valueOf(out, "variant"), QStringLiteral("17"));
        QCOMPARE(valueOf(out, "eCard3"), QStringLiteral("1234"));
        // Card 0 is written as empty text.
        QCOMPARE(valueOf(out, "eCard1"), QString());
        QCOMPARE(valueOf(out, "licence2"), QStringLiteral("B"));
        // A name the record does not know still yields an item, an empty one, so the columns after
        // it keep their places.
        QCOMPARE(valueOf(out, "fullName0"), QString());

        TTeamArchiveRecord named;
        // A team name that is given is not replaced by the club's.
        TeamRecordFromItems(itemsOf({"teamName=Team", "clubShort=ABC"}), named);
        QCOMPARE(named.teamName, QStringLiteral("Team"));
    }

    void clubs()
    {
        TClubArchiveRecord r;
        ClubRecordFromItems(itemsOf({"clubShort=ABC", "clubCountry=SVK", "clubEmail=a@b.c", "clubX=1"}), r);
        // The order differs from that of the input on purpose of the check: the definition alone
        // decides it, and EmptyField holds a column of its own.
        const auto def = MakeDefinition(ffDelimited, {"clubCountry", "clubShort", "EmptyField", "clubEmail"});
        const TItemList out = ClubRecordToItems(r, *def);
        QCOMPARE(out.size(), size_t(4));
        QCOMPARE(out.at(0).value, QStringLiteral("SVK"));
        QCOMPARE(out.at(1).value, QStringLiteral("ABC"));
        QCOMPARE(out.at(2).value, QString());
        QCOMPARE(out.at(3).value, QStringLiteral("a@b.c"));
    }
};

VESK_TEST(TestArchiveRecords)
#include "tst_ArchiveRecords.moc"
