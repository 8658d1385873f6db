/*
 * Checks the bit setters and testers, the text and number conversions and the angle of a vector,
 * each by direct calls with known results. Bits are numbered from 1, so bit 1 is the lowest.
 */
#include "TestMain.h"
#include "foundation/BitUtils.h"

#include <QTest>
#include <numbers>

using namespace vesk;

class TestBitUtils : public QObject {
    Q_OBJECT
private slots:
    void bits()
    {
        quint16 w = 0;
        SetBitWord(w, 1, 1);
        SetBitWord(w, 16, 1);
        // Bit 1 is 0x0001 and bit 16 is 0x8000, together 0x8001.
        QCOMPARE(w, quint16(0x8001));
        SetBitWord(w, 16, 2); // any value but 1 clears
        QCOMPARE(w, quint16(0x0001));
        QVERIFY(IsBitSetWord(w, 1));
        QVERIFY(!IsBitSetWord(w, 2));
        qint16 s = 0;
        SetBitSmall(s, 16, 1);
        // Bit 16 is the sign bit of a 16-bit number.
        QCOMPARE(s, qint16(-32768));
        quint8 b = 0xFF;
        SetBitByte(b, 8, 0);
        QCOMPARE(b, quint8(0x7F));
        qint32 l = 0;
        SetBitLong(l, 32, 1);
        QCOMPARE(quint32(l), 0x80000000u);
        SetBitLong(l, 33, 1); // shift modulo 32: bit 33 is bit 1
        QVERIFY(IsBitSet(quint32(l), 1));
        QVERIFY(IsBitSet(0x80000000u, 32));
    }

    void conversions()
    {
        QCOMPARE(BoolToText(true), QStringLiteral("1"));
        // Blanks around the word and its case don't matter, but "y" alone is not accepted.
        QVERIFY(TextToBool("  Yes "));
        QVERIFY(TextToBool("TRUE"));
        QVERIFY(TextToBool("1"));
        QVERIFY(!TextToBool("y"));
        QVERIFY(!TextToBool(""));
        QCOMPARE(PowerOf2(0), 1);
        // A negative exponent gives 1, not a fraction.
        QCOMPARE(PowerOf2(-3), 1);
        QCOMPARE(PowerOf2(40), qint64(1) << 40);
        QCOMPARE(Factorial(0), 1);
        QCOMPARE(Factorial(5), 120);
        // 12! is the largest factorial that fits a signed 32-bit number.
        QCOMPARE(Factorial(12), 479001600);
    }

    // Angles run counter-clockwise from the positive x axis and are never negative: (1, -1) gives
    // 7π/4, not -π/4.
    void vectorAngle_data()
    {
        using std::numbers::pi;
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("angle");
        QTest::newRow("down") << 0.0 << -1.0 << 3 * pi / 2;
        QTest::newRow("up") << 0.0 << 1.0 << pi / 2;
        QTest::newRow("left") << -1.0 << 0.0 << pi;
        QTest::newRow("right") << 1.0 << 0.0 << 0.0;
        QTest::newRow("fourth quadrant") << 1.0 << -1.0 << 7 * pi / 4;
        QTest::newRow("third quadrant") << -1.0 << -1.0 << 5 * pi / 4;
    }
    void vectorAngle()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, angle);
        QVERIFY(qAbs(VectorAngle(dx, dy) - angle) < 1e-12);
    }
};
VESK_TEST(TestBitUtils)
#include "tst_BitUtils.moc"
