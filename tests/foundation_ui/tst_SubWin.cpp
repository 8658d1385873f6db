/*
 * Checks the helpers under the user interface: message boxes and input queries, bitmap
 * resolutions, waiting, page sizes, window positions, number sounds, folder checks, and opening
 * programs or documents. Many tests replace a process-wide hook, whose setter hands back the
 * previous one, and reinstall that at the end so later tests are not affected. Where the real
 * window matters, the answerer is emptied and a probe queued beforehand presses the button while
 * the call blocks. File tests write small inputs to a temporary folder and compare the bytes or
 * messages that result.
 */
#include "TestFolders.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "TestMain.h"
#include "foundation/Identity.h"
#include "foundation/ui/SubWin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QAbstractButton>
#include <QDialog>
#include <QWindow>
#include <QMessageBox>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <QTimer>
#include <QWidget>
#include <QtEndian>
#include <unistd.h>

using namespace vesk;
using test::MessageRecorder;
using test::ShownMessage;

namespace {

// The size of 62 bytes is a 14-byte file header, a 40-byte information header and one pixel row:
// two pixels of 3 bytes make 6, padded to 8. Fields not set below stay zero, which for compression
// means plain pixels.
QByteArray SmallBmp()
{
    // 2 x 1 pixels, 24 bits, rows padded to 4 bytes.
    QByteArray b(62, '\0');
    b[0] = 'B';
    b[1] = 'M';
    // The file size goes to offset 2, the start of the pixels to offset 10 and the information
    // header's own size to offset 14.
    qToLittleEndian<quint32>(62, b.data() + 2);
    qToLittleEndian<quint32>(54, b.data() + 10);
    qToLittleEndian<quint32>(40, b.data() + 14);
    qToLittleEndian<qint32>(2, b.data() + 18);
    qToLittleEndian<qint32>(1, b.data() + 22);
    qToLittleEndian<quint16>(1, b.data() + 26);
    qToLittleEndian<quint16>(24, b.data() + 28);
    // 2835 pixels per metre is about 72 dpi, so a later change to 300 dpi is visible in both
    // fields.
    qToLittleEndian<qint32>(2835, b.data() + 38);
    qToLittleEndian<qint32>(2835, b.data() + 42);
    // The pixel bytes run from 0xD6 to 0xDD, different and not zero, so a shifted or overwritten
    // byte shows up in a comparison.
    for (int i = 54; i < 62; ++i)
        b[i] = char(0xA0 + i);
    return b;
}

// The file is closed when the function returns, so a caller can read it or run it straight away.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that can't be opened reads as empty, which lets a test poll for output that another
// process has yet to create.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSubWin : public QObject {
    Q_OBJECT
private slots:
    // The flags are combined into one set, so the order in which a row writes them has no
    // influence. Cancel is preferred to Retry, and NoToAll to YesToAll. Help is not an answer, so
    // a box with nothing else gives mrNone.
    void selfTestAnswersFirstButton_data()
    {
        QTest::addColumn<unsigned>("buttons");
        QTest::addColumn<int>("answer");
        QTest::newRow("yes no cancel") << unsigned(mbYes | mbNo | mbCancel) << mrYes;
        QTest::newRow("ok cancel") << unsigned(mbOK | mbCancel) << mrOk;
        QTest::newRow("retry cancel") << unsigned(mbRetry | mbCancel) << mrCancel;
        QTest::newRow("abort retry ignore") << unsigned(mbAbort | mbRetry | mbIgnore) << mrAbort;
        QTest::newRow("no to all, yes to all") << unsigned(mbNoToAll | mbYesToAll) << mrNoToAll;
        QTest::newRow("all help") << unsigned(mbAll | mbHelp) << mrAll;
        QTest::newRow("help only") << unsigned(mbHelp) << mrNone;
    }
    void selfTestAnswersFirstButton()
    {
        QFETCH(unsigned, buttons);
        QFETCH(int, answer);
        MessageRecorder rec(-1);
        SelfTestMode = true;
        const int got = MyMessageDlg(QString(), QStringLiteral("question"), mtConfirmation, buttons);
        // Switched off before the comparisons, because a failing one returns at once and would
        // leave the mode on for later tests.
        SelfTestMode = false;
        QCOMPARE(got, answer);
        QVERIFY(rec.shown.empty()); // nothing shown
    }

    // Both the normal and the debug box must reach the answerer, which receives the text, type and
    // buttons as the caller passed them.
    void answererGetsTheBoxOutsideSelfTests()
    {
        MessageRecorder rec(mrNo);
        QCOMPARE(MyMessageDlg(QStringLiteral("cap"), QStringLiteral("text"), mtWarning, mbYes | mbNo), mrNo);
        QCOMPARE(DebugMessageDlg(QString(), QStringLiteral("debug"), mtInformation, mbOK), mrNo);
        QCOMPARE(int(rec.shown.size()), 2);
        QCOMPARE(rec.shown[0].text, QStringLiteral("text"));
        QCOMPARE(rec.shown[0].type, mtWarning);
        QCOMPARE(rec.shown[0].buttons, TMsgDlgButtons(mbYes | mbNo));
    }

    void realBoxAnswersWithTheButtonPressed()
    {
        // With no answerer installed, MyMessageDlg opens a real QMessageBox.
        MessageDlgAnswerer old = SetMessageDlgAnswerer({});
        const auto press = [](const QString &caption) {
            test::OnNextModal([caption](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY(box);
                // The title is the product's even when the caller passes a caption, as the first
                // call below does.
                QCOMPARE(box->windowTitle(), ProductTitle);
                for (QAbstractButton *b : box->buttons())
                    if (b->text().remove(QLatin1Char('&')) == caption)
                        b->click();
            });
        };
        // Queued before the call, which doesn't return until the box has been answered.
        press(QStringLiteral("Retry"));
        QCOMPARE(MyMessageDlg(QStringLiteral("not shown"), QStringLiteral("Again?"), mtWarning,
                              mbAbort | mbRetry | mbIgnore),
                 mrRetry);
        press(QStringLiteral("All"));
        QCOMPARE(MyMessageDlg(QString(), QStringLiteral("Which?"), mtConfirmation, mbYes | mbAll | mbNo), mrAll);
        SetMessageDlgAnswerer(old);
    }

    // While a stay-on-top tool window is shown, the message box and any
    // dialog run modally, with the main window or no parent, stay on top too.
    void modalWindowsOpenAboveStayOnTopWindows()
    {
        MessageDlgAnswerer old = SetMessageDlgAnswerer({});
        QWidget main;
        main.show();
        QApplication::setActiveWindow(&main);
        const auto above = [](QWidget *w) {
            // The flags are read from the native window, which doesn't exist until the widget has
            // been created on the platform, hence the null check.
            return w->windowHandle() && (w->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        };
        // Starts as true, so the first check passes just when the probe ran and saw an ordinary
        // window. dialogAbove starts as false for the opposite reason.
        bool boxAbove = true;
        const auto lookAndClose = [&](bool &seen) {
            test::OnNextModal([&](QWidget *w) {
                seen = above(w);
                // A QMessageBox is a QDialog as well, so it has to be tested first to be answered
                // with a button.
                if (auto *box = qobject_cast<QMessageBox *>(w))
                    box->buttons().first()->click();
                else if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
            });
        };
        // Nothing stays on top: the box is an ordinary one.
        lookAndClose(boxAbove);
        MyMessageDlg(QString(), QStringLiteral("Plain?"), mtConfirmation, mbYes | mbNo);
        QVERIFY(!boxAbove);

        // From here on a stay-on-top window is visible, and the same two steps must give the
        // opposite result.
        QWidget tool(&main, Qt::Tool | Qt::WindowStaysOnTopHint);
        tool.show();
        lookAndClose(boxAbove);
        MyMessageDlg(QString(), QStringLiteral("Read it again?"), mtConfirmation, mbYes | mbNo);
        QVERIFY(boxAbove);
        bool dialogAbove = false;
        QDialog dialog(&main);
        lookAndClose(dialogAbove);
        dialog.exec();
        QVERIFY(dialogAbove);
        SetMessageDlgAnswerer(old);
    }

    void inputQueryKeepsTextWhenCancelled()
    {
        bool accept = false;
        InputQueryAnswerer old = SetInputQueryAnswerer([&](const QString &, const QString &prompt, QString &v) {
            // The text is changed whether or not the query is accepted, so the unchanged value
            // after the first call shows that MyInputQuery discards a cancelled edit.
            v = prompt + QStringLiteral(" typed");
            return accept;
        });
        QString value = QStringLiteral("1");
        QVERIFY(!MyInputQuery(QStringLiteral("Enter"), QStringLiteral("Legs"), value));
        QCOMPARE(value, QStringLiteral("1"));
        accept = true;
        QVERIFY(MyInputQuery(QStringLiteral("Enter"), QStringLiteral("Legs"), value));
        QCOMPARE(value, QStringLiteral("Legs typed"));
        SetInputQueryAnswerer(old);
    }

    void bitmapDpiWritesOnlyTheResolutions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.bmp"));
        const QByteArray before = SmallBmp();
        WriteFile(path, before);
        SetBitmapDpi(path, 300);
        const QByteArray after = ReadFile(path);
        QCOMPARE(after.size(), before.size());
        // 300 dots per inch divided by 0.0254 metres is 11811.02, stored as 11811.
        QCOMPARE(qFromLittleEndian<qint32>(after.constData() + 38), 11811);
        QCOMPARE(qFromLittleEndian<qint32>(after.constData() + 42), 11811);
        // Bytes 38 to 45 hold the two resolutions. Everything around them, headers and pixels
        // alike, must be as before.
        for (int i = 0; i < after.size(); ++i)
            if (i < 38 || i >= 46)
                QVERIFY2(after[i] == before[i], qPrintable(QString::number(i)));
        int h = 0, v = 0;
        GetBitmapDpi(path, h, v);
        // 11811 times 0.0254 is 299.9994, so reading has to round: cutting off the fraction would
        // give 299.
        QCOMPARE(h, 300);
        QCOMPARE(v, 300);
        QCOMPARE(GetBitmapBitCount(path), 24u);
    }

    void bitmapDpiRefusesOtherFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.bmp"));
        // At 80 bytes the text is longer than the 54 bytes of bitmap headers, so it can't be
        // turned down for its length alone.
        const QByteArray text(80, 'x');
        WriteFile(path, text);
        MessageRecorder rec;
        SetBitmapDpi(path, 300);
        QCOMPARE(ReadFile(path), text);
        int h = -1, v = -1;
        GetBitmapDpi(dir.filePath(QStringLiteral("missing.bmp")), h, v);
        // A failed read leaves the caller's value as it was.
        QCOMPARE(h, -1);
        // One message for the text file and one for the missing file.
        QCOMPARE(int(rec.shown.size()), 2);
        for (const ShownMessage &m : rec.shown) {
            QVERIFY(m.text.startsWith(QStringLiteral("Error by manipulating bitmap DPI: ")));
            QCOMPARE(m.type, mtError);
        }
    }

    void waitKeepsEventsFlowing()
    {
        bool fired = false;
        // This timer fires during the wait just when WaitSeconds lets events run.
        QTimer::singleShot(50, [&] { fired = true; });
        QElapsedTimer clock;
        clock.start();
        WaitSeconds(0.3);
        QVERIFY(fired);
        // The bound is 10 ms below the 300 ms asked for, to allow for timers that end slightly
        // early.
        QVERIFY(clock.elapsed() >= 290);
    }

    // Millimetres are dots divided by dpi times 25.4: 4960 at 600 dpi gives 209.97. Without a
    // usable resolution the rows expect 300 dpi, so 4800 dots give 406.4. With no size either, the
    // page is 8 by 12 inches, or 203.2 by 304.8 mm.
    void printerSize_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("mmW");
        QTest::addColumn<double>("mmH");
        QTest::newRow("nothing reported") << 0 << 0 << 0 << 203.2 << 304.8;
        QTest::newRow("no resolution") << 4800 << 7200 << -1 << 406.4 << 609.6;
        QTest::newRow("a4 at 600") << 4960 << 7016 << 600 << 209.97 << 297.01;
    }
    void printerSize()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, dpi);
        QFETCH(double, mmW);
        QFETCH(double, mmH);
        double width = 0, height = 0;
        PrinterSizeMM(w, h, dpi, dpi, width, height);
        QVERIFY(qAbs(width - mmW) < 0.01);
        QVERIFY(qAbs(height - mmH) < 0.01);
        GetpPrinterSizeMM(width, height); // whatever printer there is: a sane page
        QVERIFY(width > 0 && height > 0);
    }

    // Three cases: a name that was never saved leaves the designed geometry alone, a full entry
    // restores position and size, and an entry without a size moves the window but keeps its size.
    void windowPlacement()
    {
        test::TestFolders folders;
        QWidget designed;
        designed.setGeometry(10, 20, 300, 200);
        LoadWindowPosition(QStringLiteral("TFNever"), &designed);
        QCOMPARE(designed.geometry(), QRect(10, 20, 300, 200));

        QWidget saved;
        saved.setGeometry(40, 50, 320, 240);
        SaveWindowPosition(QStringLiteral("TFSaved"), &saved);
        QWidget restored;
        restored.setGeometry(0, 0, 100, 100);
        LoadWindowPosition(QStringLiteral("TFSaved"), &restored);
        QCOMPARE(restored.pos(), QPoint(40, 50));
        QCOMPARE(restored.size(), QSize(320, 240));

        {
            // Drops the size from the saved entry, leaving its position. The settings object goes
            // out of scope before the next load reads the entry.
            auto reg = RegistrySettings();
            reg->remove(QStringLiteral("Windows/TFSaved/width"));
            reg->remove(QStringLiteral("Windows/TFSaved/height"));
        }
        QWidget moved;
        moved.setGeometry(0, 0, 100, 90);
        LoadWindowPosition(QStringLiteral("TFSaved"), &moved);
        QCOMPARE(moved.pos(), QPoint(40, 50));
        QCOMPARE(moved.size(), QSize(100, 90));
    }

    void numberSoundsPlayEachDigitInTurn()
    {
        QTemporaryDir dir;
        // Just these three digits have a sound, so 7 can serve as the digit without one.
        for (const char *d : {"0", "1", "5"})
            WriteFile(dir.filePath(QString::fromLatin1(d) + QStringLiteral(".wav")), "RIFF");
        QStringList played;
        SoundPlayer old = SetSoundPlayer([&](const QString &file, bool wait) {
            // Each sound has to finish before the next starts, or the digits of 105 would overlap.
            QVERIFY(wait);
            played << QFileInfo(file).fileName();
        });
        PlayNumberSounds(105, dir.path());
        PlayNumberSounds(7, dir.path()); // no 7.wav: nothing, no error
        SetSoundPlayer(old);
        QCOMPARE(played, QStringList({"1.wav", "0.wav", "5.wav"}));
    }

    void folderNotWritableIsReported()
    {
        QTemporaryDir dir;
        QString folder = dir.filePath(QStringLiteral("ro"));
        QDir().mkpath(folder);
        // Read and enter, but not write.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        if (::geteuid() == 0) { // root writes anywhere: use a folder below a plain file
            WriteFile(dir.filePath(QStringLiteral("plain")), "x");
            folder = dir.filePath(QStringLiteral("plain/sub"));
        }
        MessageRecorder rec;
        QVERIFY(!CheckFolderWritable(folder));
        QCOMPARE(int(rec.shown.size()), 1);
        QCOMPARE(rec.shown[0].text, QStringLiteral("Folder  \"%1\"  does not allow writting").arg(folder));
        QCOMPARE(rec.shown[0].buttons, TMsgDlgButtons(mbOK));
        QVERIFY(CheckFolderWritable(dir.path()));
        // The count is still 1, so a writable folder passes without a message.
        QCOMPARE(int(rec.shown.size()), 1);
        // Write permission is given back so the temporary folder can be removed. The path is built
        // anew because folder may by now name the one below the plain file.
        QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void shellParametersAreArgumentsNotShellText()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("args.sh"));
        const QString out = dir.filePath(QStringLiteral("out.txt"));
        WriteFile(script, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '%1'\n").arg(out).toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString marker = dir.filePath(QStringLiteral("marker"));
        // The quotes keep "two words" together and the rest splits at spaces, giving three
        // arguments. A shell would have ended the command at the semicolon and run touch, creating
        // the marker file.
        const QByteArray params = QStringLiteral("\"two words\" x;touch %1").arg(marker).toUtf8();
        // As with the Windows function ShellExecute, a result above 32 means success and 2 means
        // that the file was not found.
        QVERIFY(ShellExecuteParams(script, params) > 32);
        // The call may return before the script has finished, so the output is polled until all
        // three lines are complete.
        QTRY_VERIFY_WITH_TIMEOUT(ReadFile(out).endsWith("\n") && ReadFile(out).count('\n') == 3, 5000);
        QCOMPARE(ReadFile(out), QStringLiteral("[two words]\n[x;touch]\n[%1]\n").arg(marker).toUtf8());
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(ShellExecuteParams(dir.filePath(QStringLiteral("missing.txt")), QByteArray()), 2);
    }

    // The execute permission alone must not get a document run as a program: it goes to the
    // desktop opener as a file URL.
    void executableDocumentIsOpened()
    {
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("results.html"));
        WriteFile(page, "<html></html>");
        QFile::setPermissions(page, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QList<QUrl> opened;
        SetDesktopOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        const int result = ShellExecuteParams(page, QByteArray());
        // The opener refers to the local list, so it is removed before any check can leave the
        // function.
        SetDesktopOpener({});
        QVERIFY(result > 32);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(page)});
    }

    void resourceLines()
    {
        test::TestFolders folders;
        QTemporaryDir program;
        qputenv("VESK_PROGRAM_FOLDER", program.path().toUtf8());
        QDir().mkpath(program.filePath(QStringLiteral("Resources")));
        WriteFile(program.filePath(QStringLiteral("Resources/style.css")), "a {\r\n}\r\n");
        // The caller owns the returned list, hence the unique_ptr. Line ends of either kind of
        // character are gone, and the final one adds no empty line.
        std::unique_ptr<QStringList> lines(ResourceToStrings(QStringLiteral("style.css")));
        QCOMPARE(*lines, QStringList({"a {", "}"}));
        // A missing resource raises an exception and doesn't return a null pointer.
        QVERIFY_THROWS_EXCEPTION(EResNotFound, ResourceToStrings(QStringLiteral("none.css")));
    }
};
VESK_TEST(TestSubWin)
#include "tst_SubWin.moc"
