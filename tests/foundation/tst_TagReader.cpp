/*
 * Pins how the tag reader picks attributes and elements out of XML text by searching the string.
 * Missing attributes read as empty text, and missing elements as position 0. The element functions
 * hand the found text back through an argument and return a position counted from 1, which a
 * caller passes in again to walk through a list.
 */
#include "TestMain.h"
#include "foundation/Errors.h"
#include "foundation/TagReader.h"

#include <QTest>

using namespace vesk;

class TestTagReader : public QObject {
    Q_OBJECT
private slots:
    void attributes()
    {
        const QString tag = QStringLiteral("<Control id=\"12\" x=\"3.5\" bad=\"1a\" open=\"7>");
        QCOMPARE(GetXmlAttr(tag, "id"), QStringLiteral("12"));
        QCOMPARE(GetXmlAttr(tag, "name"), QString());
        QCOMPARE(GetXmlAttr(tag, "open"), QString()); // no closing quote
        QCOMPARE(GetXmlAttr("<a myid=\"5\">", "id"), QStringLiteral("5")); // longer names match too
        QCOMPARE(GetXmlAttrInt(tag, "id"), 12);
        QCOMPARE(GetXmlAttrInt(tag, "name"), 0);
        // A missing attribute counts as 0, but text that is no number throws here, while
        // GetXmlAttrReal answers 0.0 for the same "1a".
        QVERIFY_THROWS_EXCEPTION(EConvertError, GetXmlAttrInt(tag, "bad"));
        QCOMPARE(GetXmlAttrReal(tag, "x"), 3.5);
        QCOMPARE(GetXmlAttrReal(tag, "bad"), 0.0);
        const QString doc = QStringLiteral("<Root id=\"1\"><Course id=\"2\" name=\"A\">x</Course>");
        // The lookup starts at the named tag, so Course gives its own 2 and not the 1 of Root
        // before it.
        QCOMPARE(GetXmlTagAttr(doc, "Course", "id"), QStringLiteral("2"));
        QCOMPARE(GetXmlTagAttr(doc, "Course", "len"), QString());
        QCOMPARE(GetXmlTagAttr(doc, "Leg", "id"), QString());
    }

    void elements()
    {
        QString out;
        // The whole text is 16 characters long, so the result is the position of the closing ">".
        QCOMPARE(GetXmlElementText("<Name>Jan</Name>", "Name", out), 16);
        QCOMPARE(out, QStringLiteral("Jan"));

        const QString empty = QStringLiteral("<a><Name id=\"3\"/><b/></a>");
        // The empty element fills positions 4 to 17 and the result is 18, the one after it. The
        // flag chooses between inner text (true) and the whole element (false).
        QCOMPARE(GetXmlElement(empty, "Name", out, true, 1), 18);
        QCOMPARE(out, QString());
        QCOMPARE(GetXmlElement(empty, "Name", out, false, 1), 18);
        QCOMPARE(out, QStringLiteral("<Name id=\"3\"/>"));

        // The end tag is found by name and ">" only: a child named GivenName
        // ends the inner text inside its own end tag.
        GetXmlElementText("<Name><GivenName lang=\"cz\">Jan</GivenName></Name>", "Name", out);
        QCOMPARE(out, QStringLiteral("<GivenName lang=\"cz\">Jan</Giv"));

        // Successive searches from the returned position.
        const QString list = QStringLiteral("<C>1</C><C code=\"x\">2</C>");
        int p = GetXmlElement(list, "C", out, true, 1);
        QCOMPARE(out, QStringLiteral("1"));
        p = GetXmlElement(list, "C", out, false, p);
        QCOMPARE(out, QStringLiteral("<C code=\"x\">2</C>"));
        // Searching on from behind the last element gives 0, which ends such a loop.
        QCOMPARE(GetXmlElement(list, "C", out, true, p), 0);
        QCOMPARE(GetXmlElementText("<Name>unterminated", "Name", out), 0);
        QCOMPARE(GetXmlElementText("<Name", "Name", out), 0);
    }

    void tagEnd()
    {
        // The ">" at position 12 is inside quotes and is passed over; the tag closes at 15, so the
        // result is 16. Without a closing ">" the result is one past the end of the text.
        QCOMPARE(FindXmlTagEnd("<a title=\"x>y\">z"), 16);
        QCOMPARE(FindXmlTagEnd("no tag"), 7);
        QCOMPARE(FindXmlTagEnd("<a b=\"open>"), 12);
    }

    void nextElement()
    {
        QString name;
        QString out;
        // The root tag and the white space after it are skipped, so the first child is returned
        // and not Root itself.
        QVERIFY(GetNextXmlElement("<Root a=\"1\">\n  <Course id=\"2\">x</Course></Root>", name, out) > 0);
        QCOMPARE(name, QStringLiteral("Course"));
        QCOMPARE(out, QStringLiteral("<Course id=\"2\">x</Course>"));
        // A child without attributes right after the root tag.
        QVERIFY(GetNextXmlElement("<Root><Leg>5</Leg></Root>", name, out) > 0);
        QCOMPARE(name, QStringLiteral("Leg"));
        QCOMPARE(out, QStringLiteral("<Leg>5</Leg>"));
        QCOMPARE(GetXmlElementAt("plain text", name, out, 1), 0);
    }
};
VESK_TEST(TestTagReader)
#include "tst_TagReader.moc"
