/*
 * Checks how an event container's header is turned into bytes and back, how its entry sizes are
 * validated against the file size, and how entry data is copied or skipped. Everything runs on
 * byte arrays and in-memory buffers, so the tests share no state and may run in any order. Most
 * headers come from one helper and are then altered for the case at hand.
 */
#include "TestMain.h"
#include "datastore/EventContainer.h"

#include <QBuffer>
#include <QTest>

using namespace vesk;

// Lets the enum travel through a QVariant, which QTest::addColumn and QFETCH need. It must stand
// outside any namespace and before the first use.
Q_DECLARE_METATYPE(vesk::TContainerFault)

namespace {

// Sizes fill the entries from the first on; the rest keep their default. The count is set
// separately, so it can disagree with the sizes, and there must not be more sizes than EntrySizes
// holds.
TContainerHeader header(qint16 count, std::initializer_list<qint32> sizes)
{
    TContainerHeader h;
    h.Magic = "VESK";
    h.Version = 1400;
    h.FormatLevel = 4;
    h.EntryCount = count;
    int i = 0;
    for (qint32 s : sizes)
        h.EntrySizes[i++] = s;
    return h;
}

} // namespace

class TestEventContainer : public QObject {
    Q_OBJECT
private slots:
    void headerBytes()
    {
        // 14 fixed bytes plus 17 sizes of 4 bytes make 82. Sizes in the first and the last two
        // entries show that each lands at 14 + 4 * index: index 15 at byte 74.
        TContainerHeader h = header(17, {4064});
        h.CompetitorsInDatabase = 1;
        h.EntrySizes[15] = 11;
        h.EntrySizes[16] = 0x12345;
        const QByteArray bytes = EncodeContainerHeader(h);
        QCOMPARE(bytes.size(), 82);
        // Numbers are stored low byte first: 1400 is 0x0578, written 78 05. The explicit length is
        // needed because the literal contains zero bytes, at which QByteArray would otherwise
        // stop.
        QCOMPARE(bytes.left(14), QByteArray("VESK\x78\x05\x00\x00\x01\x04\x00\x00\x11\x00", 14));
        QCOMPARE(bytes.mid(14, 4), QByteArray("\xE0\x0F\x00\x00", 4)); // 4064
        QCOMPARE(bytes.mid(18, 56), QByteArray(56, '\0'));
        QCOMPARE(bytes.mid(74, 8), QByteArray("\x0B\x00\x00\x00\x45\x23\x01\x00", 8));

        const TContainerHeader back = DecodeContainerHeader(bytes);
        QCOMPARE(back.Magic, QByteArray("VESK"));
        QCOMPARE(back.Version, 1400);
        QCOMPARE(back.CompetitorsInDatabase, quint8(1));
        QCOMPARE(back.FormatLevel, quint8(4));
        QCOMPARE(back.EntryCount, qint16(17));
        QCOMPARE(back.EntrySizes, h.EntrySizes);
        QCOMPARE(back.DataOffset(), qint64(82));
    }

    void olderHeaders()
    {
        // A 14-entry header is 70 bytes; what follows is entry data, not sizes.
        TContainerHeader h = header(14, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
        // 14 + 14 * 4 = 70. The 12 filler bytes would fill three more sizes, so entries 15 to 17
        // read as 0 only if the decoder stops at the entry count.
        QByteArray bytes = EncodeContainerHeader(h).left(70) + QByteArray(12, '\x7F');
        TContainerHeader back = DecodeContainerHeader(bytes);
        QCOMPARE(back.DataOffset(), qint64(70));
        QCOMPARE(back.EntrySize(14), 14);
        QCOMPARE(back.EntrySize(15), 0);
        QCOMPARE(back.EntrySize(17), 0);

        // Up to version 8.07 byte 9 is no format level.
        h.Version = 807;
        // The same level 9 is read back as 1 for version 807 and as 9 for 808, the first version
        // where the byte counts.
        h.FormatLevel = 9;
        QCOMPARE(DecodeContainerHeader(EncodeContainerHeader(h)).FormatLevel, quint8(1));
        h.Version = 808;
        QCOMPARE(DecodeContainerHeader(EncodeContainerHeader(h)).FormatLevel, quint8(9));

        // A file cut inside the header decodes without reading past it.
        back = DecodeContainerHeader(QByteArray("VESK\x78\x05", 6));
        // Two bytes of the version are present, but a field that is cut gives 0, not a partial
        // value.
        QCOMPARE(back.Version, 0);
        QCOMPARE(back.EntryCount, qint16(0));
    }

    // The header takes 14 + 4 * count bytes, so 17 entries with 100 bytes of data need 182, and
    // 181 is one too few. 300 entries would need only 1214 of the 5000 bytes, so the count itself
    // must be refused. 82 + 0x7FFFFFFF does not fit in a signed 32-bit number, so the sum needs a
    // wider type. Entry 0 means that no single entry is to blame.
    void faults_data()
    {
        QTest::addColumn<qint16>("count");
        QTest::addColumn<qint32>("size1");
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<TContainerFault>("fault");
        QTest::addColumn<int>("entry");
        QTest::newRow("fits") << qint16(17) << 100 << qint64(182) << TContainerFault::None << 0;
        QTest::newRow("trailing bytes allowed") << qint16(17) << 100 << qint64(500) << TContainerFault::None << 0;
        QTest::newRow("14 entries") << qint16(14) << 100 << qint64(170) << TContainerFault::None << 0;
        QTest::newRow("no entries") << qint16(0) << 0 << qint64(14) << TContainerFault::None << 0;
        QTest::newRow("300 entries") << qint16(300) << 0 << qint64(5000) << TContainerFault::EntryCount << 0;
        QTest::newRow("-1 entries") << qint16(-1) << 0 << qint64(5000) << TContainerFault::EntryCount << 0;
        QTest::newRow("header cut") << qint16(17) << 0 << qint64(60) << TContainerFault::HeaderPastEnd << 0;
        QTest::newRow("entry past end") << qint16(17) << 100 << qint64(181) << TContainerFault::EntryPastEnd << 1;
        QTest::newRow("negative size") << qint16(17) << -5 << qint64(500) << TContainerFault::NegativeSize << 1;
        QTest::newRow("huge size") << qint16(17) << 0x7FFFFFFF << qint64(500) << TContainerFault::EntryPastEnd << 1;
    }
    void faults()
    {
        QFETCH(qint16, count);
        QFETCH(qint32, size1);
        QFETCH(qint64, fileSize);
        QFETCH(TContainerFault, fault);
        QFETCH(int, entry);
        // Starts at -1, so the rows expecting 0 prove that the position is written even when there
        // is no fault.
        int at = -1;
        QCOMPARE(ContainerHeaderFault(header(count, {size1}), fileSize, &at), fault);
        QCOMPARE(at, entry);
    }

    void laterEntryPastEnd()
    {
        TContainerHeader h = header(17, {10});
        h.EntrySizes[16] = 1;
        // Entry 1 ends exactly at byte 92, the entries between are empty, and entry 17 needs one
        // byte more. Entries are counted from 1, so index 16 is reported as 17.
        int at = 0;
        QCOMPARE(ContainerHeaderFault(h, 82 + 10, &at), TContainerFault::EntryPastEnd);
        QCOMPARE(at, 17);
    }

    void copyExactly()
    {
        // 8197 bytes are used up exactly: 4099 copied, 4000 skipped, 98 copied. The varying
        // contents make a wrong offset after the skip show up in the comparison.
        QByteArray source(2 * 4096 + 5, '\0');
        for (int i = 0; i < source.size(); ++i)
            source[i] = char(i * 7);
        QBuffer from(&source);
        QVERIFY(from.open(QIODevice::ReadOnly));
        QByteArray target;
        QBuffer to(&target);
        QVERIFY(to.open(QIODevice::WriteOnly));
        QVERIFY(CopyContainerBytes(from, to, 4096 + 3));
        QVERIFY(SkipContainerBytes(from, 4000));
        QVERIFY(CopyContainerBytes(from, to, 98));
        QCOMPARE(target, source.left(4099) + source.mid(8099, 98));
        // The source ends before the size: refused, nothing read past it.
        QVERIFY(!CopyContainerBytes(from, to, 10));
        QVERIFY(!SkipContainerBytes(from, 1));
    }

    void versionText()
    {
        // The last two digits follow the point, and the text is padded on the left to the given
        // width: 807 fills a width of 4 and gets one blank at 5.
        QCOMPARE(ContainerVersionText(1450, 5), QStringLiteral("14.50"));
        QCOMPARE(ContainerVersionText(807, 4), QStringLiteral("8.07"));
        QCOMPARE(ContainerVersionText(807, 5), QStringLiteral(" 8.07"));
    }
};
VESK_TEST(TestEventContainer)
#include "tst_EventContainer.moc"
