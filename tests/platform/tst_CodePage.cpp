#include "TestMain.h"
#include "platform/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using namespace vesk;

class TestCodePage : public QObject {
    Q_OBJECT
private slots:
    void czechRoundTrip()
    {
        const QString czech = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy ČŘŠŽĚŮÚŤĎŇ");
        const QByteArray bytes = ToCodePage(czech);
        QCOMPARE(bytes.size(), czech.size()); // one byte a letter
        QCOMPARE(quint8(bytes.at(1)), quint8(0xF8)); // ř in windows-1250
        QCOMPARE(FromCodePage(bytes), czech);
    }
    void missingCharactersBecomeQuestionMarks()
    {
        const QString text = QString::fromUtf8("a\xE6\x97\xA5\xE2\x82\xAC\x1A\xF0\x9F\x98\x80z"); // a, 日, €, SUB, 😀, z
        QCOMPARE(ToCodePage(text), QByteArray("a?\x80\x1A?z"));
    }
    // Plain ASCII texts, control codes and SUB among them, convert as the
    // code page's own converter converts them, also where the code page
    // does not keep ASCII as it is (two bytes a character).
    void asciiAsTheConverterHasIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("windows-1250") << QStringLiteral("windows-1250");
        QTest::newRow("UTF-16LE") << QStringLiteral("UTF-16LE");
    }
    void asciiAsTheConverterHasIt()
    {
        QFETCH(QString, name);
        QByteArray ascii;
        for (int i = 0; i < 128; ++i)
            ascii += char(i);
        QVERIFY(SetCodePageName(name));
        QStringDecoder decoder(name.toLatin1().constData());
        QStringEncoder encoder(name.toLatin1().constData());
        for (const QByteArray &bytes : {ascii, QByteArray("Novak Jan  ABC"), QByteArray()}) {
            QCOMPARE(FromCodePage(bytes), QString(decoder.decode(bytes)));
            const QString text = QString::fromLatin1(bytes);
            QCOMPARE(ToCodePage(text), QByteArray(encoder.encode(text)));
        }
        QVERIFY(SetCodePageName(QStringLiteral("windows-1250")));
    }
    // A text through the code page and cut to a record field's width, as
    // the converters have it, in one-byte and other code pages.
    void throughCodePageAsTheConverters_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"windows-1250", "windows-1252", "ISO-8859-2", "UTF-8", "Shift_JIS", "UTF-16LE"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void throughCodePageAsTheConverters()
    {
        QFETCH(QString, name);
        QVERIFY(SetCodePageName(name));
        const QString texts[] = {
            QString(),
            QStringLiteral("Novak Jan"),
            QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy ČŘŠŽĚŮÚŤĎŇ"),
            QString::fromUtf8("a\xE6\x97\xA5\xE2\x82\xAC\x1A\xF0\x9F\x98\x80z"), // a, 日, €, SUB, 😀, z
            QStringLiteral("Ωmega Straße café ｱｲｳ ¥\\~"),
            QString(QChar(0xD800)) + QStringLiteral("lone"),
        };
        for (const QString &text : texts)
            for (const int width : {0, 1, 3, 10, 40})
                QVERIFY2(ThroughCodePage(text, width) == FromCodePage(ToCodePage(text).left(width)),
                         qPrintable(text + QLatin1Char('/') + QString::number(width)));
        QVERIFY(SetCodePageName(QStringLiteral("windows-1250")));
    }
    void unknownNameKeepsCurrent()
    {
        QVERIFY(!SetCodePageName(QStringLiteral("no-such-codepage")));
        QCOMPARE(CodePageName(), QStringLiteral("windows-1250"));
        QVERIFY(SetCodePageName(QStringLiteral("windows-1252")));
        QCOMPARE(FromCodePage(QByteArray("\xE9", 1)), QStringLiteral("é"));
        QVERIFY(CodePageKeepsAscii());
        QVERIFY(SetCodePageName(QStringLiteral("UTF-16LE")));
        QVERIFY(!CodePageKeepsAscii());
        QVERIFY(SetCodePageName(QStringLiteral("windows-1250")));
        QVERIFY(CodePageKeepsAscii());
    }
};
VESK_TEST(TestCodePage)
#include "tst_CodePage.moc"
