/*
 * Drives a numeric edit with up and down buttons through real key and mouse events and checks the
 * link between its shown text and its integer value. The value is the shown number multiplied by
 * Devider, so the tests set the scale and the limits first, then type, click or call SetValue(),
 * and compare text() with Value(). init() builds a fresh active window for each test, with a
 * second edit that can take the focus away.
 */
#include "TestMain.h"
#include "foundation/ui/MySpin.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace vesk;

class TestMySpin : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_window;
    // Both edits belong to m_window, so these pointers dangle from cleanup() until the next
    // init().
    TMySpinEdit *m_spin = nullptr;
    QLineEdit *m_other = nullptr;

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_spin = new TMySpinEdit(m_window.get());
        m_other = new QLineEdit(m_window.get());
        layout->addWidget(m_spin);
        layout->addWidget(m_other);
        m_window->show();
        // Widgets get keyboard focus only in an active window, and the tests that type or leave
        // the field depend on it.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void shownText_data()
    {
        QTest::addColumn<int>("devider");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("hundredths") << 100 << 2 << 1234 << "12.34";
        // Decimal 3 still shows two places: 1234 / 100 gives "12.34", not "12.340".
        QTest::newRow("three shows two") << 100 << 3 << 1234 << "12.34";
        QTest::newRow("tenths") << 10 << 1 << 125 << "12.5";
        QTest::newRow("whole") << 1 << 0 << 7 << "7";
        // Four places are shown in full, and the sign survives a zero whole part: -5 / 1000 gives
        // "-0.0050".
        QTest::newRow("four") << 1000 << 4 << -5 << "-0.0050";
        // A zero divider must not cause a division by zero; the value is shown as if divided by 1.
        QTest::newRow("no divider") << 0 << 1 << 12 << "12.0";
    }
    void shownText()
    {
        QFETCH(int, devider);
        QFETCH(int, decimals);
        QFETCH(int, value);
        QFETCH(QString, text);
        m_spin->Devider = devider;
        m_spin->Decimal = decimals;
        m_spin->SetValue(value);
        QCOMPARE(m_spin->text(), text);
        // Showing a value must not change it: reading it back gives the same integer for every
        // row.
        QCOMPARE(m_spin->Value(), value);
    }

    void typedCommaIsReadAndReformattedOnLeaving()
    {
        m_spin->Devider = 100;
        m_spin->Decimal = 2;
        m_spin->setFocus();
        m_spin->selectAll();
        QTest::keyClicks(m_spin, "12,5");
        // The comma counts as a decimal separator: 12.5 * 100 = 1250. The value is readable while
        // the text is still as typed; reformatting waits for the loss of focus.
        QCOMPARE(m_spin->Value(), 1250);
        m_other->setFocus();
        QCOMPARE(m_spin->text(), QStringLiteral("12.50"));
        // setText() bypasses the key filter, so text that is no number can get in; it reads as 0.
        m_spin->setText(QStringLiteral("junk"));
        QCOMPARE(m_spin->Value(), 0);
    }

    void stepsStayInsideLimits()
    {
        m_spin->MinValue = 0;
        m_spin->MaxValue = 10;
        m_spin->Increment = 3;
        m_spin->Decimal = 0;
        m_spin->SetValue(9);
        // 9 + 3 would be 12, so the step ends at the limit 10. Below, 1 - 3 would be -2 and ends
        // at 0.
        QTest::mouseClick(m_spin->Button()->UpButton(), Qt::LeftButton);
        QCOMPARE(m_spin->Value(), 10);
        m_spin->SetValue(1);
        m_spin->setFocus();
        QTest::keyClick(m_spin, Qt::Key_Down);
        QCOMPARE(m_spin->Value(), 0);

        m_spin->MaxValue = 0; // equal limits: none
        m_spin->SetValue(100);
        m_spin->StepUp();
        QCOMPARE(m_spin->Value(), 103);
        m_spin->SetValue(-100);
        QCOMPARE(m_spin->Value(), -100);

        // Without limits a step stops at the end of the 32-bit range.
        m_spin->SetValue(std::numeric_limits<qint32>::max() - 1);
        m_spin->StepUp();
        QCOMPARE(m_spin->Value(), std::numeric_limits<qint32>::max());
        m_spin->SetValue(std::numeric_limits<qint32>::min() + 1);
        m_spin->StepDown();
        QCOMPARE(m_spin->Value(), std::numeric_limits<qint32>::min());
    }

    // Read-only blocks the buttons too, while EditorEnabled = false blocks only typing and
    // deleting: the down button still takes 5 to 4.
    void readOnlyAndEditorDisabled()
    {
        m_spin->Decimal = 0;
        m_spin->SetValue(5);
        m_spin->setReadOnly(true);
        QTest::mouseClick(m_spin->Button()->UpButton(), Qt::LeftButton);
        QCOMPARE(m_spin->Value(), 5);

        m_spin->setReadOnly(false);
        m_spin->EditorEnabled = false;
        m_spin->setFocus();
        m_spin->selectAll();
        QTest::keyClicks(m_spin, "7");
        QTest::keyClick(m_spin, Qt::Key_Backspace);
        QCOMPARE(m_spin->text(), QStringLiteral("5"));
        QTest::mouseClick(m_spin->Button()->DownButton(), Qt::LeftButton);
        QCOMPARE(m_spin->Value(), 4);
    }

    void typedCharacters()
    {
        m_spin->setFocus();
        m_spin->selectAll();
        QTest::keyClicks(m_spin, "1a.5.,x+");
        // Letters are dropped, and so are the second point and the comma, as one separator is
        // already there. The plus is accepted even at the end.
        QCOMPARE(m_spin->text(), QStringLiteral("1.5+"));
    }

    void heldButtonRepeats()
    {
        m_spin->Decimal = 0;
        m_spin->SetValue(0);
        TMyTimerSpeedButton *up = m_spin->Button()->UpButton();
        QTest::mousePress(up, Qt::LeftButton);
        // The press itself steps nothing; the first repeat comes after 400 ms.
        QCOMPARE(m_spin->Value(), 0);
        QVERIFY(up->RepeatTimer()->isActive());
        QCOMPARE(up->RepeatTimer()->interval(), 400);
        // Two steps prove that repeating goes on after the first; by then the interval has dropped
        // from 400 to 100 ms. The long timeout only allows for slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(m_spin->Value() >= 2, 10000);
        QCOMPARE(up->RepeatTimer()->interval(), 100);
        QTest::mouseRelease(up, Qt::LeftButton);
        QVERIFY(!up->RepeatTimer()->isActive());
        // Taken after the release, so the comparison catches only steps that come later.
        const int released = m_spin->Value();
        QCoreApplication::processEvents();
        QCOMPARE(m_spin->Value(), released);
    }

    // A strip of glyphs: the second image shows while the button is disabled.
    void glyphStrip()
    {
        QPixmap strip(16, 8);
        strip.fill(Qt::red);
        {
            // The inner block ends the painter before the pixmap is used. The strip is now red on
            // the left and green on the right.
            QPainter p(&strip);
            p.fillRect(8, 0, 8, 8, Qt::green);
        }
        TMySpinButton *pair = m_spin->Button();
        // The count is set before the strip, which is then cut into 16 / 2 = 8 pixel wide images.
        // Pixel (4, 4) lies well inside either one.
        pair->SetUpNumGlyphs(2);
        pair->SetUpGlyph(strip);
        const QIcon icon = pair->UpButton()->icon();
        QCOMPARE(icon.pixmap(QSize(8, 8), QIcon::Normal).toImage().pixelColor(4, 4), QColor(Qt::red));
        QCOMPARE(icon.pixmap(QSize(8, 8), QIcon::Disabled).toImage().pixelColor(4, 4), QColor(Qt::green));
        QCOMPARE(pair->UpButton()->arrowType(), Qt::NoArrow);
        pair->SetUpGlyph(QPixmap()); // back to the arrow
        QCOMPARE(pair->UpButton()->arrowType(), Qt::UpArrow);
        QVERIFY(pair->UpButton()->icon().isNull());
    }
};
VESK_TEST(TestMySpin)
#include "tst_MySpin.moc"
