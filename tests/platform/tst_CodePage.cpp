#include "TestMain.h"
#include "platform/CodePage.h"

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
