/*
 * Pins clock arithmetic, race time and the conversions between numbers and text. Functions that
 * ask for the current time go through FoundationPorts, where init installs a clock that answers
 * m_now; a test therefore sets m_now before it calls them. Race times are written as minutes with
 * the seconds in the first two decimals, so 111.593 means 111 minutes and 59.3 seconds.
 */
#include "ScopedPort.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/TimeUtils.h"
#include "foundation/FoundationPorts.h"

#include <QTest>
#include <cmath>
#include <optional>

using namespace vesk;

class TestTimeUtils : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(FoundationPorts.ClockNow)>> m_clockNow;
    // Optional, so that the port objects can be made in init and ended in cleanup, which Qt Test
    // runs around every test function and data row.
    std::optional<test::TScopedPort<decltype(FoundationPorts.RaceZeroTime)>> m_raceZeroTime;
    QDateTime m_now;

private slots:
    void init()
    {
        // No replacement is given here; raceTime assigns its own zero time later.
        m_raceZeroTime.emplace(FoundationPorts.RaceZeroTime);
        // The lambda reads m_now when it is called, so a test can move the clock on by assigning
        // m_now again.
        m_clockNow.emplace(FoundationPorts.ClockNow, [this] { return m_now; });
    }
    void cleanup()
    {
        // Released in the reverse order of init.
        m_clockNow.reset();
        m_raceZeroTime.reset();
    }

    void addClockTimes_data()
    {
        QTest::addColumn<QList<int>>("a");
        QTest::addColumn<QList<int>>("b");
        QTest::addColumn<QList<int>>("sum");
        QTest::addColumn<bool>("overflow");
        // Seconds 40 + 30 give 10 and carry 1, minutes 30 + 40 + 1 give 11 and carry 1, hours
        // reach 24 and wrap to 0 with the overflow flag set. The hundredths are those of the first
        // time, 7, and the 9 is not added.
        QTest::newRow("past midnight") << QList<int>{23, 30, 40, 7} << QList<int>{0, 40, 30, 9}
                                       << QList<int>{0, 11, 10, 7} << true;
        QTest::newRow("seconds carry") << QList<int>{8, 59, 45, 0} << QList<int>{0, 0, 30, 50}
                                       << QList<int>{9, 0, 15, 0} << false;
        QTest::newRow("ends at 23") << QList<int>{12, 0, 0, 0} << QList<int>{11, 59, 59, 0}
                                    << QList<int>{23, 59, 59, 0} << false;
    }
    void addClockTimes()
    {
        QFETCH(QList<int>, a);
        QFETCH(QList<int>, b);
        QFETCH(QList<int>, sum);
        QFETCH(bool, overflow);
        auto ct = [](const QList<int> &v) {
            return TClockTime{quint8(v[0]), quint8(v[1]), quint8(v[2]), quint8(v[3])};
        };
        bool flag = !overflow; // the flag must be set either way
        QCOMPARE(AddClockTimes(ct(a), ct(b), flag), ct(sum));
        QCOMPARE(flag, overflow);
    }

    void clockConversions()
    {
        // 485 minutes are 8 hours and 5 minutes; the decimals .30 are 30 seconds, not a fraction
        // of a minute.
        QCOMPARE(RealToClockTime(485.30), (TClockTime{8, 5, 30, 0}));
        // Values no clock holds are held at the 32-bit range, NaN as 0.
        QCOMPARE(RealToClockTime(std::nan("")), (TClockTime{0, 0, 0, 0}));
        QCOMPARE(RealToClockTime(1e300), RealToClockTime(2147483647.0));
        QCOMPARE(RealToClockTime(-1e300), RealToClockTime(-2147483647.0));
        // The hundredths are dropped on the way back.
        QCOMPARE(ClockTimeToReal(TClockTime{8, 5, 30, 99}), 485.30);
        // Milliseconds to hundredths: nearest, ties to even, 100 possible.
        QCOMPARE(MakeClockTime(1, 2, 3, 125).hundredths, quint8(12));
        QCOMPARE(MakeClockTime(1, 2, 3, 135).hundredths, quint8(14));
        QCOMPARE(MakeClockTime(1, 2, 3, 126).hundredths, quint8(13));
        // 99.6 hundredths round to 100, which stays in the field and is not carried into the
        // seconds.
        QCOMPARE(MakeClockTime(1, 2, 3, 996).hundredths, quint8(100));
    }

    void raceTime()
    {
        // The clock shows 0:10 and the zero time is 23:50, so the race has run 20 minutes across
        // midnight.
        QCOMPARE(RaceTimeFromClock(0, 10, 0, 0, 23, 50), 20.0);
        QCOMPARE(RaceTimeFromClock(11, 51, 59, 300, 10, 0), 111.593);
        m_now = QDateTime(QDate(2026, 6, 1), QTime(0, 10, 0, 450));
        FoundationPorts.RaceZeroTime = [](int &h, int &m) { h = 23; m = 50; };
        QCOMPARE(GetRaceTime(false), 20.0);
        // With true the part of a second counts too: 450 ms are 0.45 s, which adds 0.0045.
        QCOMPARE(GetRaceTime(true), 20.0045);
    }

    void secondsInHourWrap()
    {
        m_now = QDateTime(QDate(2026, 6, 1), QTime(9, 59, 59, 990));
        QCOMPARE(GetSecondsInHour(), 3599.99);
        const double start = GetSecondsInHour();
        m_now = QDateTime(QDate(2026, 6, 1), QTime(10, 0, 1, 0));
        QCOMPARE(GetSecondsInHour(), 1.0);
        // The hour turned in between: 1.0 - 3599.99 is negative, and adding 3600 gives 1.01. The
        // tolerance allows for floating-point error in the difference.
        QVERIFY(qAbs(SecondsSinceInHour(start) - 1.01) < 1e-9);
    }

    void currentTexts()
    {
        test::TestFolders folders; // day names go through the translation layer
        m_now = QDateTime(QDate(2026, 3, 8), QTime(7, 5, 9, 40));
        QCOMPARE(CurrentTimeStr(false, false), QStringLiteral("07:05"));
        // The 40 ms appear as 04 because the last two digits are hundredths.
        QCOMPARE(CurrentTimeStr(true, true), QStringLiteral("07:05:09.04"));
        QCOMPARE(CurrentDateStr(), QStringLiteral("2026.03.08"));
        QCOMPARE(CurrentIsoDateTime(), QStringLiteral("2026-03-08T07:05:09"));
        QCOMPARE(DateWordsToStr(8, 3, 2026), QStringLiteral("8.3.2026"));
        QCOMPARE(GetDayNameShort(QDate(2026, 3, 8)), QStringLiteral("Sun"));
        QCOMPARE(GetDayName(QDate(2026, 3, 9)), QStringLiteral("Monday"));
    }

    void strToReal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal point") << "12.5" << 12.5;
        // Text that is not a number as a whole gives 0; the leading 12 is not kept.
        QTest::newRow("comma is not a number") << "12,5" << 0.0;
        QTest::newRow("grouping is not a number") << "1,250.5" << 0.0;
        QTest::newRow("trailing letters") << "12a" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("negative") << "-3.25" << -3.25;
        QTest::newRow("infinity") << "inf" << 0.0;
    }
    void strToReal()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(StrToReal(text), value);
    }

    // Plain decimals and what looks like them read to the value the C
    // locale's parser gives.
    void strToRealAsTheLocale()
    {
        QLocale c = QLocale::c();
        // Without this option the C locale may take a comma for a thousands separator, which
        // StrToReal refuses.
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        for (const char *text : {"  31950.00", "-0.5", "-0", "0.1", "1.", ".5", "-.5", "-", ".", "1e3", "12,5", " ",
                                 "+3", "00012.2500", "99999999999999999999.5", "1.2.3", "\t5", "5 ", "- 5", "3-",
                                 "0.30000000000000004", "123456789012345678901234567890123456789012345.5"}) {
            bool ok = false;
            const double value = c.toDouble(QString::fromLatin1(text), &ok);
            // Text the parser rejects and values that are not finite are both expected as 0.0.
            QCOMPARE(StrToReal(QString::fromLatin1(text)), ok && std::isfinite(value) ? value : 0.0);
        }
    }

    void strToRealSep()
    {
        // The digit after the separator is tenths of a second, worth 0.001 here: 111.59 + 0.003.
        QCOMPARE(StrToRealSep("111.59,3", ","), 111.593);
        QCOMPARE(StrToRealSep("111.59,37", ","), 111.593); // only one digit counts
        QCOMPARE(StrToRealSep("111.59,", ","), 111.59);
        QCOMPARE(StrToRealSep("111.59", ","), 111.59);
        QCOMPARE(StrToRealSep("111.59,x", ","), 111.59);
    }

    void rounding()
    {
        // Halves go to the even neighbour here, while RealToStr below turns 2.5 into 3.
        QCOMPARE(StrToIntRound("2.5"), 2);
        QCOMPARE(StrToIntRound("3.5"), 4);
        QCOMPARE(StrToIntRound("-2.5"), -2);
        QCOMPARE(StrToIntRoundDef(""), 0);
        QCOMPARE(RealToStr(2.5), QStringLiteral("3"));
        // A negative value that rounds to zero loses its sign.
        QCOMPARE(RealToStr(-0.3), QStringLiteral("0"));
        QCOMPARE(RealToStrF(8, 2, 3.14159), QStringLiteral("    3.14"));
        // The width is a minimum: a longer number is written in full.
        QCOMPARE(RealToStrF(2, 2, 123.456), QStringLiteral("123.46"));
        QCOMPARE(RealToStrOrEmpty(0), QString());
        QCOMPARE(RealToStrWOrBlank(4, 0), QStringLiteral("    "));
        QCOMPARE(RealToStrWOrBlank(4, 12.4), QStringLiteral("  12"));
    }

    void smallHelpers()
    {
        QCOMPARE(ZeroPad2(7), QStringLiteral("07"));
        QCOMPARE(ZeroPad2(123), QStringLiteral("123"));
        QCOMPARE(ByteToHex(0xA7), QStringLiteral("A7"));
        QCOMPARE(ByteToHex(0x0F), QStringLiteral("0F"));
        // The upper bound comes before the lower one, and the upper bound itself counts as inside.
        QVERIFY(IsBetween(5, 10, 1));
        QVERIFY(IsBetween(10, 10, 1));
        QVERIFY(!IsBetween(11, 10, 1));
        int v = -5;
        ClampInt(v, 0, 10);
        QCOMPARE(v, 0);
        v = 50;
        ClampInt(v, 0, 10);
        QCOMPARE(v, 10);
    }
};
VESK_TEST(TestTimeUtils)
#include "tst_TimeUtils.moc"
