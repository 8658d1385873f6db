/*
 * Pins the results of the string helpers for splitting, padding, searching, replacing and laying
 * out report columns. ParseFields and ParseFieldsPlain return a count and leave the parts in the
 * shared Fields, numbered from 1, so a test must look at Fields before the next parse overwrites
 * it. Positions in the search and column helpers count from 1 as well, and a search answers 0 for
 * not found.
 */
#include "TestMain.h"
#include "foundation/StrUtils.h"

#include <QTest>

using namespace vesk;

class TestStrUtils : public QObject {
    Q_OBJECT
private slots:
    // A blank as the quote character stands for no quoting. The rows that use it are also run
    // through ParseFieldsPlain, which must count the same.
    void parseFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QChar>("quote");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("empty middle") << "a;;b" << QChar(' ') << QStringList{"a", "", "b"};
        QTest::newRow("empty last not counted") << "a;b;" << QChar(' ') << QStringList{"a", "b"};
        QTest::newRow("quoted separator") << "\"x;y\";z" << QChar('"') << QStringList{"x;y", "z"};
        QTest::newRow("doubled quote adds nothing") << "a\"\"b;c" << QChar('"') << QStringList{"ab", "c"};
        QTest::newRow("plain keeps quotes") << "\"x;y\"" << QChar(' ') << QStringList{"\"x", "y\""};
        QTest::newRow("empty line") << "" << QChar('"') << QStringList{};
    }
    void parseFields()
    {
        QFETCH(QString, line);
        QFETCH(QChar, quote);
        QFETCH(QStringList, fields);
        Fields.set(7, QStringLiteral("stale"));
        QCOMPARE(ParseFields(line, QLatin1Char(';'), quote), fields.size());
        // Fields starts at 1 and the expected list at 0, hence the shift by one.
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(Fields[i + 1], fields[i]);
        QCOMPARE(Fields[fields.size() + 1], QString()); // cleared
        if (quote == QLatin1Char(' '))
            QCOMPARE(ParseFieldsPlain(line, QLatin1Char(';')), fields.size());
    }

    void parseFieldsBeyond200()
    {
        QStringList parts;
        for (int i = 1; i <= 206; ++i)
            parts << QString::number(i);
        // The count goes past what is stored: 206 parts are counted, but only the first 200 can be
        // read back. Indexes outside that range, 0 and -1 included, read as empty text.
        QCOMPARE(ParseFieldsPlain(parts.join(';'), QLatin1Char(';')), 206);
        QCOMPARE(Fields[1], QStringLiteral("1"));
        QCOMPARE(Fields[200], QStringLiteral("200"));
        QCOMPARE(Fields[201], QString());
        QCOMPARE(Fields[0], QString());
        QCOMPARE(Fields[-1], QString());
    }

    void padding()
    {
        QCOMPARE(Spaces(-3), QString());
        QCOMPARE(Spaces(300).size(), 255);
        QCOMPARE(PadRight("abc", 5), QStringLiteral("abc  "));
        // PadRight and PadLeft set a least width and leave longer text whole; the Cut variants
        // hold the width exactly.
        QCOMPARE(PadRight("abcdef", 5), QStringLiteral("abcdef"));
        QCOMPARE(PadLeft("abc", 5), QStringLiteral("  abc"));
        QCOMPARE(PadRightCut("abcdef", 4), QStringLiteral("abcd"));
        QCOMPARE(PadRightFit("ab", 4), QStringLiteral("ab  "));
        // Padding goes on the left, yet cutting still keeps the left end of the text.
        QCOMPARE(PadLeftCut("abcdef", 4), QStringLiteral("abcd"));
        QCOMPARE(PadLeftCut("ab", 4), QStringLiteral("  ab"));
        QCOMPARE(PadLeftChar("7", '0', 3), QStringLiteral("007"));
        // Only the left side is filled: (7 - 2) / 2 gives 2 blanks, and none are added on the
        // right.
        QCOMPARE(CenterStr("ab", 7), QStringLiteral("  ab"));
    }

    void search()
    {
        QCOMPARE(PosFrom("b", "abab", 1), 2);
        QCOMPARE(PosFrom("b", "abab", 3), 4);
        QCOMPARE(PosFrom("b", "abab", 5), 0);
        // An empty text is found right at the start position, up to one past the end: 5 works for
        // four characters, 6 does not.
        QCOMPARE(PosFrom("", "abab", 5), 5);
        QCOMPARE(PosFrom("", "abab", 6), 0);
        QCOMPARE(LastCharPos('a', "abab"), 3);
        QCOMPARE(LastCharPos('x', "abab"), 0);
        QCOMPARE(CopyFrom("abcd", 3), QStringLiteral("cd"));
    }

    void replacing()
    {
        QCOMPARE(ReplaceAll("aabb", "ab", "X"), QStringLiteral("aXb"));
        QCOMPARE(ReplaceAll("aaa", "a", "aa"), QStringLiteral("aaaaaa")); // not searched again
        QCOMPARE(ReplaceAll("abc", "", "X"), QStringLiteral("abc"));
        QCOMPARE(EncodeSpaces("a b  c"), QStringLiteral("a%20b%20%20c"));
        // Only blanks are trimmed, so the tab stops the cut and the blank before it stays.
        QCOMPARE(TrimRightSpaces(" a \t  "), QStringLiteral(" a \t"));
        QCOMPARE(RemoveSpaces(" a b "), QStringLiteral("ab"));
        QCOMPARE(UpperCaseAscii("abz čř1"), QStringLiteral("ABZ čř1"));
    }

    void reportColumns()
    {
        QString line;
        PutFieldRight(line, 1, 10, "42");
        // Columns 1 to 10 hold the number flush right and one more blank follows, so an empty line
        // grows to 11 characters.
        QCOMPARE(line, QStringLiteral("        42 "));
        line = QString(12, '.');
        PutFieldLeft(line, 3, 6, "abcdefg");
        QCOMPARE(line, QStringLiteral("..abcd......"));
        PutFieldLeft(line, 3, 6, "x");
        QCOMPARE(line, QStringLiteral("..x   ......"));
        line = QStringLiteral("123456");
        PutStrAt(line, "abc", 5);
        // Text that would run past the end is dropped instead of lengthening the line: from
        // position 5 of 6 only "ab" fits. Position 0 changes nothing.
        QCOMPARE(line, QStringLiteral("1234ab"));
        PutStrAt(line, "zz", 0);
        QCOMPARE(line, QStringLiteral("1234ab"));
        line.clear();
        PutFieldRight(line, 1, 2, "abcd"); // too long: the right end stays
        QCOMPARE(line, QStringLiteral("cd "));
    }

    void splitting()
    {
        QStringList list{"x"};
        SplitIntoList("a;b;", list, ';');
        // SplitIntoList adds to what the list already holds and skips the empty part after a final
        // separator; SplitString returns that part.
        QCOMPARE(list, (QStringList{"x", "a", "b"}));
        QCOMPARE(SplitString("a;b;", ';'), (QStringList{"a", "b", ""}));
    }
};
VESK_TEST(TestStrUtils)
#include "tst_StrUtils.moc"
