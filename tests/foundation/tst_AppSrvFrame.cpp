/*
 * Checks how messages are wrapped in start and end markers, with an optional checksum byte before
 * the end marker, and how they are cut out of a received byte stream again. ExtractFrame() takes
 * the whole buffer and hands back a payload and the rest, which the caller must keep as its next
 * buffer whether or not a frame was found. The table rows test single calls, while
 * streamInPieces() runs the receive loop built on them.
 */
#include "TestMain.h"
#include "foundation/AppSrvFrame.h"

#include <QTest>

using namespace vesk;

namespace {
// Uses the same markers and checksum setting as take(), so that one reads what the other builds.
QByteArray frame(const QByteArray &payload)
{
    return BuildFrame(payload, true, FrameStartSplit, FrameEndSplit);
}
bool take(const QByteArray &buffer, QByteArray &payload, QByteArray &rest)
{
    return ExtractFrame(buffer, payload, rest, true, FrameStartSplit, FrameEndSplit);
}
} // namespace

class TestAppSrvFrame : public QObject {
    Q_OBJECT
private slots:
    void build()
    {
        // The checksum is the byte sum of the payload: 0x41 + 0x42 + 0x43 = 0xC6. The literal is
        // split because the E of ENDSPLIT would otherwise count as a hex digit of the escape.
        QCOMPARE(frame("ABC"), QByteArray("STARTSPLITABC\xC6" "ENDSPLIT"));
        QCOMPARE(BuildFrame("ABC", false, FrameStartFinish, FrameEndFinish), QByteArray("STARTFINISHABCENDFINISH"));
        QVERIFY(VerifyChecksum8(QByteArray("ABC\xC6")));
        // An empty array lacks even the checksum byte, so it fails, while a lone zero byte is a
        // valid empty message.
        QVERIFY(!VerifyChecksum8(QByteArray()));
        QVERIFY(VerifyChecksum8(QByteArray(1, '\0'))); // empty payload sums to 0
    }

    void extract_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("rest");
        const QByteArray a = frame("first");
        const QByteArray b = frame("second");
        QTest::newRow("two frames, first") << a + b << true << QByteArray("first") << b;
        QTest::newRow("two frames, second") << b << true << QByteArray("second") << QByteArray();
        // The frame is 24 bytes long, so 20 bytes end inside its end marker. The noise in front
        // stays in the rest while the frame is open.
        QTest::newRow("incomplete waits") << "xx" + a.left(20) << false << QByteArray() << "xx" + a.left(20);
        QTest::newRow("noise and stray end, then frame")
            << "noise" + FrameEndSplit + a + "tail" << true << QByteArray("first") << QByteArray("tail");
        // Here everything up to the open frame is dropped, including the "zz" after the stray end
        // marker.
        QTest::newRow("stray end, open frame") << "no" + FrameEndSplit + "zz" + a.left(15) << false << QByteArray()
                                               << a.left(15);
        // Only one stray end marker is dropped before the frame: a second one
        // yields an empty message, which fails its check.
        QTest::newRow("second stray end") << FrameEndSplit + "x" + FrameEndSplit + a << false << QByteArray()
                                          << a;
        // The text ends with nothing that could begin a start marker, so all of it is dropped.
        QTest::newRow("noise only") << QByteArray("just noise") << false << QByteArray() << QByteArray();
        QByteArray bad = a;
        // Flips one bit of the checksum, the byte just before the end marker. The call reports
        // failure but still hands out the payload and moves past the frame, so the same bad frame
        // is not met again.
        bad[bad.indexOf(FrameEndSplit) - 1] ^= 1;
        QTest::newRow("bad checksum") << bad + "next" << false << QByteArray("first") << QByteArray("next");
        // A start marker cut between two pieces keeps its beginning.
        QTest::newRow("marker cut") << QByteArray("noiseSTARTSP") << false << QByteArray()
                                    << QByteArray("STARTSP");
        QTest::newRow("marker cut after S") << QByteArray("noiseS") << false << QByteArray() << QByteArray("S");
    }
    void extract()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(bool, ok);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, rest);
        // Old content shows that the payload is cleared when no frame is found.
        QByteArray gotPayload = "old";
        QByteArray gotRest;
        QCOMPARE(take(buffer, gotPayload, gotRest), ok);
        QCOMPARE(gotPayload, payload);
        QCOMPARE(gotRest, rest);
    }

    // The stream as a receiver sees it: every piece appended, one call each.
    void streamInPieces()
    {
        const QByteArray stream = "junk" + frame("one") + frame("two\x01\xFF") + frame("three");
        QList<QByteArray> got;
        // A step of 1 cuts the markers at every possible place; the others let pieces straddle
        // markers and payloads.
        for (int cut : {3, 1, 7, 11}) {
            QByteArray buffer;
            got.clear();
            for (qsizetype i = 0; i < stream.size(); i += cut) {
                buffer += stream.mid(i, cut);
                QByteArray payload;
                QByteArray rest;
                while (take(buffer, payload, rest)) {
                    got << payload;
                    buffer = rest;
                }
                // A failed call may have dropped noise, so its rest replaces the buffer too.
                buffer = rest;
            }
            QCOMPARE(got, (QList<QByteArray>{"one", "two\x01\xFF", "three"}));
            QCOMPARE(buffer, QByteArray());
        }
    }

    void openFrameIsCapped()
    {
        // An open frame, longer than MaxFrameBuffer by its start marker, with no end in sight.
        QByteArray buffer = FrameStartSplit + QByteArray(MaxFrameBuffer, 'x');
        QByteArray payload;
        QByteArray rest;
        QVERIFY(!take(buffer, payload, rest));
        // The over-long text is given up; at most the beginning of another start marker may
        // remain.
        QVERIFY(rest.size() < FrameStartSplit.size());
        // A later start marker inside the over-long text becomes the new frame.
        buffer = FrameStartSplit + QByteArray(MaxFrameBuffer, 'x') + FrameStartSplit + "ab";
        QVERIFY(!take(buffer, payload, rest));
        QCOMPARE(rest, FrameStartSplit + "ab");
        // 0xC3 is the checksum of "ab": 97 + 98 = 195. The frame that was started late can thus be
        // completed normally.
        QVERIFY(take(rest + QByteArray("\xC3") + FrameEndSplit, payload, rest));
        QCOMPARE(payload, QByteArray("ab"));
    }

    // Markers of other callers may overlap: a start marker that began inside a
    // stray end marker is gone with it and must not open a frame.
    void overlappingMarkersOpenNoFrame()
    {
        QByteArray payload;
        QByteArray rest;
        // The end marker XA covers the first two bytes, and the start marker AB shares its A. Once
        // XA is dropped, "BpayloadXA" is left, which holds no AB.
        QVERIFY(!ExtractFrame("XABpayloadXA", payload, rest, false, "AB", "XA"));
        QCOMPARE(payload, QByteArray());
        QCOMPARE(rest, QByteArray("A")); // may begin the next start marker
    }

    void buffers()
    {
        // The nines show whether more than the requested number of bytes is written: copying 3
        // must leave the fourth alone.
        quint8 buf[4] = {9, 9, 9, 9};
        StrToBuffer("ABCDEF", buf, 3);
        QCOMPARE(buf[2], quint8('C'));
        QCOMPARE(buf[3], quint8(9));
        QByteArray s;
        BufferToStr(buf, 2, s);
        QCOMPARE(s, QByteArray("AB"));
        QCOMPARE(Checksum8(buf, 3), quint8(198));
    }
};
VESK_TEST(TestAppSrvFrame)
#include "tst_AppSrvFrame.moc"
