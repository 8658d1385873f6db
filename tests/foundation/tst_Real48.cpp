/*
 * Checks the conversion between double and the six-byte Real48 in both directions, at the limits
 * of its range and at rounding ties. Expected values are byte patterns written as hex, so a wrong
 * bit shows directly. A file of reference vectors and a run of random numbers cover the values
 * between, and the last test uses the type in a rectangle.
 */
#include "TestMain.h"
#include "foundation/Errors.h"
#include "foundation/Real48.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <cstring>

using namespace vesk;

namespace {
// The bytes are printed in memory order, so the exponent byte comes first and the byte with the
// sign last.
QByteArray hex(const Real48 &r)
{
    return QByteArray(reinterpret_cast<const char *>(r.data()), 6).toHex(' ').toUpper();
}
// The text must give at least six bytes, as six are copied whatever its length.
Real48 fromHex(const QByteArray &h)
{
    const QByteArray b = QByteArray::fromHex(h);
    Real48 r{};
    std::memcpy(r.data(), b.constData(), 6);
    return r;
}
} // namespace

class TestReal48 : public QObject {
    Q_OBJECT
private slots:
    // The first byte is the exponent plus 129, and 39 fraction bits follow, lowest byte first,
    // with the sign in the top bit of the last byte. 15 is 1.875 * 2^3, so the exponent is 132 or
    // 84 hex, and the fraction 0.875 * 128 = 112 gives 70 hex.
    void encode_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one") << 1.0 << QByteArray("81 00 00 00 00 00");
        QTest::newRow("fifteen") << 15.0 << QByteArray("84 00 00 00 00 70");
        QTest::newRow("minus 2.5") << -2.5 << QByteArray("82 00 00 00 00 A0");
        QTest::newRow("zero") << 0.0 << QByteArray("00 00 00 00 00 00");
        // Zero has a single encoding, so the sign of a negative zero is lost.
        QTest::newRow("negative zero") << -0.0 << QByteArray("00 00 00 00 00 00");
        QTest::newRow("below range") << 1e-40 << QByteArray("00 00 00 00 00 00");
        QTest::newRow("smallest") << std::ldexp(1.0, -128) << QByteArray("01 00 00 00 00 00");
        QTest::newRow("half of smallest") << std::ldexp(1.0, -129) << QByteArray("00 00 00 00 00 00");
        // Rounds up into the smallest value: rounding comes before the range test.
        QTest::newRow("rounds into range") << std::ldexp(2 - std::ldexp(1.0, -40), -129)
                                           << QByteArray("01 00 00 00 00 00");
        QTest::newRow("largest") << std::ldexp(2 - std::ldexp(1.0, -39), 126) << QByteArray("FF FF FF FF FF 7F");
        // Exactly half-way between two values: away from zero.
        QTest::newRow("tie up") << 1 + std::ldexp(1.0, -40) << QByteArray("81 01 00 00 00 00");
        QTest::newRow("tie up negative") << -(1 + std::ldexp(1.0, -40)) << QByteArray("81 01 00 00 00 80");
        // 2^-52 is the last bit of a double just above 1, so this is the nearest double below the
        // tie and must round down.
        QTest::newRow("below tie") << 1 + std::ldexp(1.0, -40) - std::ldexp(1.0, -52)
                                   << QByteArray("81 00 00 00 00 00");
        // The fraction overflows in rounding and the carry raises the exponent from 81 to 82,
        // giving exactly 2.
        QTest::newRow("tie carries") << 2 - std::ldexp(1.0, -40) << QByteArray("82 00 00 00 00 00");
    }
    void encode()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, bytes);
        QCOMPARE(hex(FloatToReal48(value)), bytes);
    }

    void overflow_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("1e39") << 1e39;
        QTest::newRow("2^127") << std::ldexp(1.0, 127);
        // This value is below 2^127 but nearer to it than to the largest Real48, so the range must
        // be checked after rounding here too.
        QTest::newRow("rounds to 2^127") << std::ldexp(2 - std::ldexp(1.0, -41), 126);
        QTest::newRow("-inf") << -double(INFINITY);
        QTest::newRow("nan") << double(NAN);
    }
    void overflow()
    {
        QFETCH(double, value);
        QVERIFY_THROWS_EXCEPTION(EOverflow, FloatToReal48(value));
    }

    // An exponent byte of 0 means zero, whatever the fraction and sign bits hold.
    void zeroExponentIsZero()
    {
        QCOMPARE(Real48ToFloat(fromHex("00FFFFFFFFFF")), 0.0);
    }

    // Vectors decoded by Free Pascal's own Real48 (data/real48_fpc.pas made them).
    void agreesWithFreePascal()
    {
        QFile file(QStringLiteral(VESK_SOURCE_DIR "/tests/foundation/data/real48_fpc.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        int count = 0;
        while (!file.atEnd()) {
            const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
            QCOMPARE(parts.size(), 2);
            const Real48 r = fromHex(parts[0]);
            // The second column holds the bits of the expected double in hex, so no decimal
            // conversion can blur the value.
            const quint64 bits = parts[1].toULongLong(nullptr, 16);
            double expected = 0;
            std::memcpy(&expected, &bits, 8);
            QCOMPARE(Real48ToFloat(r), expected);
            // Patterns with exponent byte 0 all decode to zero, which encodes as six zero bytes,
            // so their other bits cannot come back.
            if (r[0] != 0)
                QCOMPARE(hex(FloatToReal48(expected)), hex(r));
            ++count;
        }
        // Guards against a shortened or empty file, with which the loop would pass unnoticed.
        QCOMPARE(count, 1000);
    }

    void randomRoundTrip()
    {
        // The fixed seed gives the same numbers in each run, so a failure can be repeated.
        QRandomGenerator rng(1948);
        for (int i = 0; i < 1000; ++i) {
            // The exponent runs from -125 to 124, inside the Real48 range even when rounding
            // carries into the next power of two.
            const double d = (rng.bounded(2) ? -1 : 1) * (1 + rng.generateDouble()) * std::ldexp(1.0, rng.bounded(250) - 125);
            const double back = Real48ToFloat(FloatToReal48(d));
            // With 39 fraction bits the error is at most half of the last one, 2^-40 of the
            // leading power of two, and d is never smaller than that power.
            QVERIFY2(std::fabs(back - d) <= std::fabs(d) * std::ldexp(1.0, -40), qPrintable(QString::number(d, 'g', 17)));
            // A value that is already a Real48 survives exactly.
            QCOMPARE(Real48ToFloat(FloatToReal48(back)), back);
        }
    }

    // The arguments are x1, y1, x2, y2 and the edges belong to the rectangle: (1, 20) is a corner
    // and inside, while 0.5 and 20.5 lie just beyond.
    void rect()
    {
        TRealRect r;
        SetRealRect(r, 1, 2, 10, 20);
        QCOMPARE(hex(r.x1), QByteArray("81 00 00 00 00 00"));
        QVERIFY(PointInRealRect(r, 1, 20));
        QVERIFY(PointInRealRect(r, 5.5, 10));
        QVERIFY(!PointInRealRect(r, 0.5, 10));
        QVERIFY(!PointInRealRect(r, 5, 20.5));
        SetRealRect(r, 10, 2, 1, 20); // not normalised: holds nothing
        QVERIFY(!PointInRealRect(r, 5, 10));
    }
};
VESK_TEST(TestReal48)
#include "tst_Real48.moc"
