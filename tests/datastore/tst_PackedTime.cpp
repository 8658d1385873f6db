/*
 * Checks how times convert between a 4-byte packed form, a decimal number such as 111.5930 (111
 * minutes, 59 seconds, 30 hundredths) and text. It then covers the code that reads packed times
 * from run and class records and forms result texts for display and for sorting. Minutes from
 * 31950 to 32020 appear here as codes for states such as a mispunch or no time, not as durations.
 * The formatters depend on global settings, so the rounding flag and the current stage are reset
 * before each test.
 */
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"

#include <QTest>

#include <array>
#include <cstring>

using namespace vesk;

namespace {

// Gives the four bytes as a record stores them, for comparison with hex text: minutes low byte,
// minutes high byte, seconds, hundredths. 111.5930 becomes 6f 00 3b 1e. QByteArray copies the
// local array, so the result outlives it.
QByteArray Bytes(const TPackedTime &p)
{
    quint8 b[4];
    WritePackedTime(b, 0, p);
    return QByteArray(reinterpret_cast<const char *>(b), 4);
}

TPackedTime Packed(double x)
{
    TPackedTime p;
    RealToPackedTime(p, x);
    return p;
}

// A run record with the given run time and a class record of result kind 0.
struct RunFixture {
    // Both records start as zero bytes, so a time field that a test does not set reads as 0.00 and
    // not as NoTime.
    std::array<quint8, RunBufSize> run{};
    std::array<quint8, ClassBufSize> cls{};
    explicit RunFixture(double runTime)
    {
        WritePackedTime(run.data(), RunField::RunTime, Packed(runTime));
        // Zero bytes would read as a total of 0 minutes, so the missing total is marked by its
        // code.
        WritePackedTime(run.data(), RunField::TotalTime, TPackedTime{rsTotalNone, 0, 0});
    }
};

} // namespace

class TestPackedTime : public QObject {
    Q_OBJECT
    test::TestFolders folders; // missing text pairs are written to the user folder

private slots:
    void init()
    {
        // timeToText changes this global and clockTexts changes CurrentStage; without the reset
        // both would carry over into later tests.
        RoundTenths = false;
        CurrentStage = 1;
    }

    void packs_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("back");
        QTest::newRow("111.5930") << 111.5930 << QByteArray::fromHex("6f003b1e") << 111.5930;
        // Each part carries the sign itself: e2 is -30 seconds and f4 is -12 hundredths, while the
        // minutes are 0 and could not show it.
        QTest::newRow("-0.3012") << -0.3012 << QByteArray::fromHex("0000e2f4") << -0.3012;
        QTest::newRow("-5.30") << -5.30 << QByteArray::fromHex("fbffe200") << -5.30;
        // just below 45.59 as a double: the small addend keeps 59 seconds
        QTest::newRow("45.59") << 45.59 << QByteArray::fromHex("2d003b00") << 45.59;
        // Minutes are held at the ends of a 16-bit integer, with seconds and hundredths 0.
        // Wrapping would turn 40000 into -25536.
        QTest::newRow("above 16-bit minutes held") << 40000.0 << QByteArray::fromHex("ff7f0000") << 32767.0;
        QTest::newRow("far below held") << -1e12 << QByteArray::fromHex("00800000") << -32768.0;
    }
    void packs()
    {
        QFETCH(double, x);
        QFETCH(QByteArray, bytes);
        QFETCH(double, back);
        const TPackedTime p = Packed(x);
        QCOMPARE(Bytes(p), bytes);
        // A hundredth of a second is 0.0001 in this form, so 1e-9 allows for the rounding of
        // doubles but not for a wrong digit.
        QVERIFY(qAbs(PackedTimeToReal(p) - back) < 1e-9);
    }

    // Seconds bytes from 61 and hundredths bytes from 101 up are negative.
    void unpacks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("value");
        QTest::newRow("seconds 60 positive") << QByteArray::fromHex("00003c00") << 0.60;
        // 61 - 256 = -195, and seconds count as hundredths of the number: -1.95.
        QTest::newRow("seconds 61 is -195") << QByteArray::fromHex("00003d00") << -1.95;
        QTest::newRow("seconds 127 is -129") << QByteArray::fromHex("00007f00") << -1.29;
        QTest::newRow("hundredths 100 positive") << QByteArray::fromHex("00000064") << 0.0100;
        // 101 - 256 = -155, divided by 10000: -0.0155.
        QTest::newRow("hundredths 101 is -155") << QByteArray::fromHex("00000065") << -0.0155;
        QTest::newRow("hundredths 127 is -129") << QByteArray::fromHex("0000007f") << -0.0129;
        // -5 minutes, 226 - 256 = -30 seconds and 244 - 256 = -12 hundredths: -5 - 0.30 - 0.0012 =
        // -5.3012.
        QTest::newRow("both negative") << QByteArray::fromHex("fbffe2f4") << -5.3012;
    }
    void unpacks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, value);
        const TPackedTime p = ReadPackedTime(reinterpret_cast<const quint8 *>(bytes.constData()), 0);
        QVERIFY2(qAbs(PackedTimeToReal(p) - value) < 1e-9, qPrintable(QString::number(PackedTimeToReal(p))));
    }

    void noTimeAndStates()
    {
        QCOMPARE(Bytes(NoTime), QByteArray::fromHex("007d0000"));
        QVERIFY(IsNoTime(TPackedTime{32000, 12, 3})); // minutes only
        // No time becomes blanks as wide as a short time in the same form, 6 here and 8 with the
        // tenths, so columns keep their width.
        QCOMPARE(PackedTimeToText(NoTime), QString(6, ' '));
        QCOMPARE(PackedTimeToText(TPackedTime{5, 7, 0}), QStringLiteral("  5.07"));
        QCOMPARE(PackedTimeToTextTenths(NoTime, 1), QString(8, ' '));
        QCOMPARE(PackedTimeToClockText(NoTime), QString(8, ' '));
        // the state codes keep their values
        const int codes[] = {rsMispunch, rsMissingPunch, rsOvertime, rsDidNotFinish, rsSportWithdrawal,
                             rsAverage, rsDisqualified, rsNotCompeting, rsTotalDisqualified,
                             rsTotalIncomplete, rsTotalNone};
        const int expected[] = {31950, 31953, 31958, 31960, 31965, 31970, 31973, 31980, 32010, 32015, 32020};
        for (int i = 0; i < 11; ++i)
            QCOMPARE(codes[i], expected[i]);
    }

    void hundredthsArithmetic()
    {
        // 1 minute, 1 second and 30 hundredths: 6000 + 100 + 30 = 6130.
        QCOMPARE(TimeToHundredths(1.0130), 6130);
        QCOMPARE(TimeToHundredths(-0.3012), -3012);
        // In hundredths this is 359950 + 60 = 360010, which is 60 minutes and 10 hundredths.
        // Adding the two numbers directly would give 59.6010, a time with 60 seconds.
        QVERIFY(qAbs(AddTimes(59.5950, 0.0060) - 60.0010) < 1e-9);
        QVERIFY(qAbs(SubtractTimes(10.0000, 0.0001) - 9.5999) < 1e-9);
        // 60 - 150 = -90 seconds, which is -1.30.
        QVERIFY(qAbs(SubtractTimes(1.00, 2.30) - -1.30) < 1e-9);
        // Half a minute is .5 in decimal minutes and .30 in the time form; the next line goes the
        // other way.
        QVERIFY(qAbs(DecimalMinutesToTime(12.5) - 12.30) < 1e-9);
        QVERIFY(qAbs(TimeToDecimalMinutes(12.30) - 12.5) < 1e-9);
        QVERIFY(qAbs(ParseCommaTime(QStringLiteral("111.59,3")) - 111.593) < 1e-9);
        // What follows the comma is hundredths, so this is 12 minutes and 30 hundredths, 12.0030.
        // In the next line .6 reads as 60 seconds and carries into the minute.
        QVERIFY(qAbs(ParseDecimalTimeText(QStringLiteral(" 12,30 ")) - 12.003) < 1e-9);
        QCOMPARE(ParseDecimalTimeText(QStringLiteral("12.6")), 13.0);
        // Beyond the range of hundredths: held at its end, not wrapped negative.
        QVERIFY(AddTimes(300000.0, 300000.0) > 300000.0);
        QVERIFY(SubtractTimes(-300000.0, 300000.0) < -300000.0);
        QVERIFY(TimeToHundredths(400000.0) > 0);
    }

    void textToPackedTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes");
        // Blank text is a valid entry meaning no time, so it succeeds with the same bytes that a
        // failure leaves.
        QTest::newRow("empty") << "  " << true << QByteArray::fromHex("007d0000");
        QTest::newRow("no comma") << "12.30" << true << QByteArray::fromHex("0c001e00");
        // A single digit after the comma is tenths: 5 becomes 50 hundredths, 0x32.
        QTest::newRow("tenths") << "12.30,5" << true << QByteArray::fromHex("0c001e32");
        QTest::newRow("hundredths") << "12.30,55" << true << QByteArray::fromHex("0c001e37");
        QTest::newRow("more digits cut") << "12.30,559" << true << QByteArray::fromHex("0c001e37");
        QTest::newRow("empty after comma") << "12.30," << true << QByteArray::fromHex("0c001e00");
        QTest::newRow("negative") << "-0.30,12" << true << QByteArray::fromHex("0000e2f4");
        QTest::newRow("not a number") << "12:30" << false << QByteArray::fromHex("007d0000");
        QTest::newRow("letters after comma") << "12.30,x" << false << QByteArray::fromHex("007d0000");
        // Text with too many minutes is refused, whereas RealToPackedTime holds such a number at
        // the limit.
        QTest::newRow("too many minutes") << "99999" << false << QByteArray::fromHex("007d0000");
    }
    void textToPackedTime()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        // Starts with other values, so the failing rows show that p is set to NoTime and does not
        // keep its old content.
        TPackedTime p{1, 2, 3};
        QCOMPARE(TextToPackedTime(text, p), ok);
        QCOMPARE(Bytes(p), bytes);
    }

    void timeToText_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("round");
        QTest::addColumn<QString>("text");
        QTest::newRow("mode 0") << 0 << 12.3057 << false << "     12.30";
        QTest::newRow("mode 0, 59.99 s not 60") << 0 << 45.5999 << false << "     45.59";
        // 12.3057 has 30.57 seconds: the tenth is 5 when cut and 6 when rounded.
        QTest::newRow("mode 1 cut") << 1 << 12.3057 << false << "   12.30,5";
        QTest::newRow("mode 1 rounded") << 1 << 12.3057 << true << "   12.30,6";
        // 59.96 seconds round to 60.0, which has to run on into the minute: 13.00,0 and not
        // 12.60,0.
        QTest::newRow("mode 1 rounding carries") << 1 << 12.5996 << true << "   13.00,0";
        QTest::newRow("mode 1 no hundredths") << 1 << 12.30 << false << "   12.30,0";
        QTest::newRow("mode 2") << 2 << 12.3007 << false << "  12.30,07";
        QTest::newRow("mode 2 negative") << 2 << -0.3012 << false << "  -0.30,12";
    }
    void timeToText()
    {
        QFETCH(int, mode);
        QFETCH(double, x);
        QFETCH(bool, round);
        QFETCH(QString, text);
        RoundTenths = round;
        QCOMPARE(TimeToText(mode, x), text);
    }

    void textForms()
    {
        const TPackedTime t{111, 59, 37};
        QCOMPARE(PackedTimeToColonText(t), QStringLiteral("111:59"));
        // 111 minutes are 1 hour and 51 minutes; the 37 hundredths are dropped.
        QCOMPARE(PackedTimeToHmsText(t), QStringLiteral("1:51:59"));
        QCOMPARE(PackedTimeToTextTenths(t, 1), QStringLiteral("111.59,3"));
        QCOMPARE(PackedTimeToTextTenths(t, 0), QStringLiteral("111.59"));
        QCOMPARE(FormatRealTime(1, false, 12.3057), QStringLiteral(" 12.30,5"));
        // Half a second alone still counts as blank, since the text has no place for hundredths.
        QCOMPARE(PackedTimeOrBlankText(TPackedTime{0, 0, 50}), QString(6, ' '));
        QCOMPARE(RealTimeOrBlankText(32000), QString(6, ' '));
        QCOMPARE(RealTimeOrBlankText(5.5999), QStringLiteral("  5.59"));
        QCOMPARE(PlaceText(7), QStringLiteral("  7"));
        QCOMPARE(PlaceTextLeft(7), QStringLiteral("7  "));
        // 32000 stands for no place and no number too. PlaceText keeps its width of three,
        // NumberOrEmptyText gives an empty string.
        QCOMPARE(PlaceText(32000), QString(3, ' '));
        QCOMPARE(NumberOrEmptyText(32000), QString());
        QCOMPARE(NumberOrEmptyText(12), QStringLiteral("12"));
    }

    void clockTexts()
    {
        ClearEventRecord();
        CurrentStage = 2;
        SetStageZeroTime(2, 23, 30, 15);
        SetStageDate(2, QDate(2025, 3, 5));
        // hours are not wrapped in the clock text, they are in the ISO form;
        // its seconds are rounded and carry into the minute
        QCOMPARE(PackedTimeToClockText(TPackedTime{45, 59, 99}), QStringLiteral("24:16:00"));
        QCOMPARE(FormatPackedTime(TPackedTime{45, 59, 49}, 1, true), QStringLiteral("24:15:59"));
        SetStageZeroTime(2, 10, 0, 0);
        QCOMPARE(PackedTimeToClockText(TPackedTime{5, 7, 60}), QStringLiteral("10:05:08"));
        QCOMPARE(PackedTimeToClockText(TPackedTime{5, 59, 50}), QStringLiteral("10:06:00"));
        QCOMPARE(PackedTimeToClockText(TPackedTime{5, 7, 49}), QStringLiteral("10:05:07"));
        SetStageZeroTime(2, 23, 30, 15);
        // past midnight the date advances
        QCOMPARE(PackedTimeToIsoDateTime(TPackedTime{45, 59, 0}), QStringLiteral("2025-03-06T00:16:14"));
        // 300 hours: the right time of day, thirteen days on
        QCOMPARE(PackedTimeToIsoDateTime(TPackedTime{18000, 0, 0}), QStringLiteral("2025-03-18T11:30:15"));
    }

    void resultCodes()
    {
        // The text functions treat one state differently. An average sorts as 999.99 but has no
        // short text; not competing is WO as a sort key and the plain code as a rank.
        const TPackedTime mp{rsMispunch, 0, 0}, avg{rsAverage, 0, 0}, nc{rsNotCompeting, 0, 0};
        const TPackedTime dnf{rsDidNotFinish, 0, 0}, total{rsTotalDisqualified, 0, 0};
        QCOMPARE(ResultSortKeyText(mp), QStringLiteral("888.88"));
        QCOMPARE(ResultSortKeyText(total), QStringLiteral("888.88"));
        QCOMPARE(ResultSortKeyText(avg), QStringLiteral("999.99"));
        QCOMPARE(ResultSortKeyText(nc), QStringLiteral(" WO"));
        QCOMPARE(ResultSortKeyText(NoTime), QString());
        QCOMPARE(ResultRankText(avg), QStringLiteral("999.99"));
        QCOMPARE(ResultRankText(nc), QStringLiteral("31980.00"));
        QCOMPARE(ResultShortText(mp), QStringLiteral("DQ"));
        QCOMPARE(ResultShortText(dnf), QStringLiteral("DNF"));
        QCOMPARE(ResultShortText(avg), QString());
        QCOMPARE(ResultShortText(TPackedTime{45, 7, 0}), QStringLiteral("45:07"));
        // The short form shows whole seconds and rounds them: 59.60 becomes 60 and carries into
        // the minute.
        QCOMPARE(ResultShortText(TPackedTime{45, 59, 60}), QStringLiteral("46:00"));
    }

    void runResultText_data()
    {
        QTest::addColumn<double>("runTime");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("notCompeting");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("sort");
        QTest::newRow("time") << 45.30 << 0 << false << "     45.30" << "     45.30";
        QTest::newRow("no time") << 32000.0 << 0 << false << QString(10, ' ') << "  32000.00";
        QTest::newRow("did not finish") << 31960.0 << 0 << false << " DNF      " << "  31960.00";
        // A state code goes before the result kind: no points are shown, and the sort text is the
        // code itself.
        QTest::newRow("state in a score class") << 31950.0 << 3 << false << " MisPunch " << "  31950.00";
        QTest::newRow("not competing") << 45.30 << 0 << true << "nC   45.30" << "31980.00  ";
        // 10 penalty minutes for each of 2 mistakes: 45.30 + 20 minutes = 65.30.
        QTest::newRow("penalty") << 45.30 << 1 << false << " 65.30 2mp" << "     65.30";
        // The sort number is 3000 for the two mistakes plus the time of 45.30, while the display
        // keeps the two apart.
        QTest::newRow("mistakes first") << 45.30 << 2 << false << " 2mp 45.30" << "   3045.30";
        // 29685.30 is the time of 45.30 on top of 29640 for 12 points, so time decides between
        // runs with equal points.
        QTest::newRow("score") << 45.30 << 3 << false << " 12  45.30" << "  29685.30";
    }
    void runResultText()
    {
        QFETCH(double, runTime);
        QFETCH(int, kind);
        QFETCH(bool, notCompeting);
        QFETCH(QString, display);
        QFETCH(QString, sort);
        RunFixture f(runTime);
        f.cls[ClassField::ResultKind(1)] = quint8(kind);
        // Penalty, mistakes and points are set for each row, so the rows of kind 0 also show that
        // they have no effect there.
        f.cls[ClassField::PenaltyMinutes] = 10;
        f.run[RunField::NotCompeting] = notCompeting ? 1 : 0;
        SetI16(f.run.data(), RunField::Mistakes, 2);
        SetFloat(f.run.data(), RunField::Points, 12);
        QCOMPARE(RunResultText(f.run.data(), f.cls.data(), 1, false), display);
        QCOMPARE(RunResultSortText(f.run.data(), f.cls.data(), 1, false), sort);
        // ResultSortMode is a global and has to be off once both texts are made.
        QVERIFY(!ResultSortMode);
    }

    void runResultTextTotalsAndPrecision()
    {
        RunFixture f(12.3057);
        // A state in the total shows as blanks but sorts by its code, so the display hides it
        // while the order still takes account of it.
        WritePackedTime(f.run.data(), RunField::TotalTime, TPackedTime{rsTotalIncomplete, 0, 0});
        QCOMPARE(RunResultText(f.run.data(), f.cls.data(), 1, true), QString(10, ' '));
        QCOMPARE(RunResultSortText(f.run.data(), f.cls.data(), 1, true), QStringLiteral("  32015.00"));
        WritePackedTime(f.run.data(), RunField::TotalTime, TPackedTime{rsTotalNone, 0, 0});
        QCOMPARE(RunResultSortText(f.run.data(), f.cls.data(), 1, true), QStringLiteral("  32020.00"));
        // Precision 2 in the class record adds the hundredths; the text stays ten characters wide.
        f.cls[ClassField::TimePrecision(1)] = 2;
        QCOMPARE(RunResultText(f.run.data(), f.cls.data(), 1, false), QStringLiteral("  12.30,57"));
    }

    void setters()
    {
        RunFixture f(45.3012);
        WritePackedTime(f.run.data(), RunField::TotalTime, Packed(90.10));
        SetRunDidNotFinish(f.run.data());
        // Just the minutes are replaced: 0x7cd8 is 31960, while the 30 seconds and 12 hundredths
        // of the old time stay. The total is not touched.
        QCOMPARE(Bytes(ReadPackedTime(f.run.data(), RunField::RunTime)), QByteArray::fromHex("d87c1e0c"));
        QCOMPARE(ReadPackedTime(f.run.data(), RunField::TotalTime).Minutes, qint16(90));
        SetRunMispunchWrong(f.run.data());
        QCOMPARE(ReadPackedTime(f.run.data(), RunField::RunTime).Minutes, qint16(rsMispunch));
        // Unlike the state set before, this one marks the total as well.
        QCOMPARE(ReadPackedTime(f.run.data(), RunField::TotalTime).Minutes, qint16(rsTotalDisqualified));

        WritePackedTime(f.run.data(), RunField::StartTime, Packed(10.00));
        WritePackedTime(f.run.data(), RunField::FinishTime, Packed(55.3012));
        // 55.3012 - 10.00 = 45.3012. With true the difference is also written to RunTime,
        // replacing the state code from the call above.
        QVERIFY(qAbs(ComputeRunTime(f.run.data(), true) - 45.3012) < 1e-9);
        QCOMPARE(Bytes(ReadPackedTime(f.run.data(), RunField::RunTime)), QByteArray::fromHex("2d001e0c"));
        WritePackedTime(f.run.data(), RunField::FinishTime, NoTime);
        WritePackedTime(f.run.data(), RunField::RunTime, Packed(1.00));
        // Without a finish time the result is 32000 and nothing is written, even with true; the
        // 1.00 set beforehand must still be there.
        QCOMPARE(ComputeRunTime(f.run.data(), true), 32000.0);
        QCOMPARE(ReadPackedTime(f.run.data(), RunField::RunTime).Minutes, qint16(1));

        SetI32(f.run.data(), RunField::Place, 3);
        SetI16(f.run.data(), RunField::Mistakes, 2);
        SetI16(f.run.data(), RunField::TotalMistakes, 4);
        // Clears the check time, the run time, the place and the mistakes. The start time and the
        // total mistakes must stay.
        ResetRunTimes(f.run.data());
        QVERIFY(IsNoTime(ReadPackedTime(f.run.data(), RunField::CheckTime)));
        QVERIFY(IsNoTime(ReadPackedTime(f.run.data(), RunField::RunTime)));
        QCOMPARE(ReadPackedTime(f.run.data(), RunField::StartTime).Minutes, qint16(10));
        QCOMPARE(GetI32(f.run.data(), RunField::Place), 32000);
        QCOMPARE(GetI16(f.run.data(), RunField::Mistakes), qint16(0));
        QCOMPARE(GetI16(f.run.data(), RunField::TotalMistakes), qint16(4));
    }

    void licence()
    {
        // Lower and upper case letters are both read. 7 is the code for a letter that is not
        // known, and it turns back into an empty text.
        QCOMPARE(LicenceLetterToCode(QLatin1Char('r')), 3);
        QCOMPARE(LicenceLetterToCode(QLatin1Char('E')), 1);
        QCOMPARE(LicenceLetterToCode(QLatin1Char('x')), 7);
        QCOMPARE(LicenceCodeToLetter(6), QStringLiteral("D"));
        QCOMPARE(LicenceCodeToLetter(7), QString());
    }
};
// As the test class with Q_OBJECT is in this .cpp file, its moc output has to be included after
// it.
VESK_TEST(TestPackedTime)
#include "tst_PackedTime.moc"
