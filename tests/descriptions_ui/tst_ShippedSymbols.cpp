// The IOF symbol files the build draws and puts beside the program.
#include "ScopedPort.h"
#include "../descriptions/SymbolFiles.h"
#include "FixtureEvent.h"
#include "MessageRecorder.h"
#include "SheetPixels.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "descriptions/ui/ViewPikto.h"
#include "descriptions/DescriptionsPorts.h"
#include "descriptions/PunchPatterns.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <optional>
#include <vector>

using namespace vesk;

// Opens the files in the build's output folder as the program would, then checks that they agree
// with each other, that one changed byte is noticed, and that a sheet drawn from them has ink
// where symbols belong. The open symbol files, SymbolNameFile, CurrentSymbol and ControlBuf are
// shared state, so a test chooses the name file before opening and cleanup closes the files again.
class TestShippedSymbols : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(DescriptionsPorts.FillDescriptionRows)>> m_fillDescriptionRows;
    std::unique_ptr<test::TestFolders> folders;

    static QString shipped() { return QStringLiteral(VESK_BIN_DIR); }
    // A file that cannot be opened comes back as an empty array, the same as a file without
    // content.
    static QByteArray readShipped(const QString &name)
    {
        QFile file(shipped() + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // The guard lives from init to cleanup and so spans a test's replacement of the port.
        m_fillDescriptionRows.emplace(DescriptionsPorts.FillDescriptionRows);
        folders = std::make_unique<test::TestFolders>();
        // Points straight at the build output; damagedCopyIsReported later redirects it to a
        // folder of its own.
        qputenv("VESK_PROGRAM_FOLDER", shipped().toUtf8());
    }
    void cleanup()
    {
        m_fillDescriptionRows.reset();
        // Closed while the test's folders still exist. The name file is global, so it is put back
        // for whatever runs next.
        ClosePiktoFiles();
        SymbolNameFile = QStringLiteral("SYM_NAME.CZE");
        folders.reset();
    }

    void shippedFilesOpenCleanAndAgree()
    {
        test::MessageRecorder messages;
        for (const char *file : {"SYM_NAME.ENG", "SYM_NAME.CZE", "SYM_NAME.SVK"}) {
            SymbolNameFile = QString::fromLatin1(file);
            // A new name file takes effect on opening, hence the close and reopen in each round.
            ClosePiktoFiles();
            OpenPiktoFiles();
            QVERIFY2(messages.shown.empty(), qPrintable(messages.texts().join(u'|')));
            QVERIFY(SymbolRecordCount() > 100);
            // Every name record has a drawn symbol and a name; the palette order
            // is the symbol file's.
            QCOMPARE(SymbolNameCount(), SymbolRecordCount());
            // Records are numbered from 1, and the same number must carry the same code in the
            // name file and the symbol file. Two swapped records would pass the count check above
            // and fail here.
            for (int r = 1; r <= SymbolNameCount(); ++r) {
                const QString code = ReadSymbolField(r, sfNames, snCode);
                QCOMPARE(ReadSymbolField(r, sfSymbols, 1), code);
                // Fills CurrentSymbol from record r; the checks that follow read it from there.
                LoadSymbol(QString::number(r), slRecord);
                QVERIFY2(!CurrentSymbol.Name.isEmpty(), qPrintable(code));
                // One non-zero byte is enough to pass; a wholly blank drawing fails and its code
                // is printed.
                QVERIFY2(std::any_of(CurrentSymbol.Bitmap.begin(), CurrentSymbol.Bitmap.end(), [](quint8 b) { return b; }),
                         qPrintable(code));
                QVERIFY(QList<int>({0, 1, 2, 3, 4, 7, 8}).contains(CurrentSymbol.Group));
            }
        }
        // The codes the program asks for by name.
        for (const char *code : {"601.1", "601.2", "602", "603", "603.1", "603.2", "603.3", "603.4", "604", "606.1",
                                 "606.2", "606.3", "606.4", "606.5"})
            QVERIFY2(FindSymbolRecord(QString::fromLatin1(code)) > 0, code);
        // Names in the user's language, in the program's code page.
        const struct { const char *file, *name; } names[] = {
            {"SYM_NAME.ENG", "Knoll"}, {"SYM_NAME.CZE", "Kupka"}, {"SYM_NAME.SVK", "Kopček"}};
        // The same code is looked up in three languages. The expected names are UTF-8 in this
        // source, so a name file decoded with the wrong code page shows up in the Slovak name,
        // which has a letter outside ASCII.
        for (const auto &n : names) {
            SymbolNameFile = QString::fromLatin1(n.file);
            ClosePiktoFiles();
            OpenPiktoFiles();
            QCOMPARE(SymbolNameOfCode(QStringLiteral("1.10")), QString::fromUtf8(n.name));
        }
        const QByteArray table = readShipped(QStringLiteral("PIKT_DEF.CFG"));
        QVERIFY(table.startsWith("0.1    33\r\n"));
        // The font file has one record of fixed size per symbol, so a symbol added to one file and
        // not the other breaks this equation.
        QCOMPARE(readShipped(QStringLiteral("FONT.DAT")).size(), SymbolRecordCount() * SymbolFontRecSize);
        // The pin-punch patterns beside the program are the program's own
        // set, and stand in for the user's file.
        std::vector<TPunchPatternRec> patterns;
        QVERIFY(ReadPunchPatterns(ShippedPunchPatternFile(), patterns));
        QVERIFY(patterns == DefaultPunchPatterns());
        // The new test folders hold no pattern file of the user's, which is why the shipped one is
        // chosen.
        QCOMPARE(PunchPatternSource(), ShippedPunchPatternFile());
    }

    void damagedCopyIsReported()
    {
        QByteArray symbols = readShipped(QStringLiteral("SYMBOLS.DAT"));
        QVERIFY(!symbols.isEmpty());
        // Flipping a single bit keeps the length and shifts the sum of the bytes by 16, up or
        // down, so the damage can be told from the content alone.
        symbols[1000] = char(symbols[1000] ^ 0x10);
        const QString program = folders->root() + QStringLiteral("/program");
        // The other files are copied unchanged, which leaves SYMBOLS.DAT as the one possible cause
        // of the message.
        for (const char *file : {"SYM_NAME.ENG", "FONT.DAT", "PIKT_DEF.CFG"})
            test::WriteProgramFile(program, QString::fromLatin1(file), readShipped(QString::fromLatin1(file)));
        test::WriteProgramFile(program, QStringLiteral("SYMBOLS.DAT"), symbols);
        qputenv("VESK_PROGRAM_FOLDER", program.toUtf8());
        SymbolNameFile = QStringLiteral("SYM_NAME.ENG");
        test::MessageRecorder messages;
        OpenPiktoFiles();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("IOF description file is corrupted")});
    }

    // A control row with a symbol in every column that takes one, and a taped
    // route to the finish, drawn from the shipped files.
    void sheetShowsEverySymbolColumn()
    {
        SymbolNameFile = QStringLiteral("SYM_NAME.ENG");
        OpenPiktoFiles();
        RegisterControlRecord();
        test::TFixtureEvent ev(folders->root());
        ev.AddPoint(1);
        ev.AddPoint(31);
        LoadControl(CurrentStage, 31);
        // Slots C, D, E, F1, F2, F type, G, H; F type 4 puts a symbol in F.
        const char *fields[] = {"0.3", "2.4", "8.3", "10.1", "", "4", "11.5", "12.2"};
        // Edits the record that LoadControl put into ControlBuf; nothing reaches the event's data
        // until WriteRecordInPlace below.
        for (int i = 0; i < 8; ++i)
            SetText(ControlBuf, ControlField::DescColumn(i + 1), 7, QString::fromLatin1(fields[i]));
        WriteRecordInPlace(rkControl);
        // Replaced before the view is created, because the rows are already in place when
        // CreateView returns.
        DescriptionsPorts.FillDescriptionRows = [](TViewPikto &v) {
            v.Rows.AddRow(1, 1, TPikRadek::Control, 1, QString(), -1, 0, 0, 1, 0);
            v.Rows.AddRow(2, 1, TPikRadek::Control, 31, QString(), -1, 0, 0, 1, 0);
            v.Rows.AddRow(3, 1, TPikRadek::Special, 1, QStringLiteral("120"), -1, 0, 0, 0, 0);
        };
        QWidget owner;
        TViewPiktoRep v(&owner);
        v.resize(700, 1000);
        v.CreateView(false);
        const QImage image = test::DrawSheet(v);
        const auto inked = [&](int row, int k) { return test::InkedInColumn(v, image, row, k); };
        QVERIFY(inked(1, 1) > 20); // the start triangle
        // Columns 3 to 8 are C to H; A and B are left out because they carry numbers. The
        // threshold of 20 pixels keeps a few stray dots from passing as a symbol.
        for (int k = 3; k <= 8; ++k)
            QVERIFY2(inked(2, k) > 20, qPrintable(QStringLiteral("column %1").arg(k)));
        // The taped route runs across the whole row, so some ink is asked of each of its eight
        // columns.
        for (int k = 1; k <= 8; ++k)
            QVERIFY2(inked(3, k) > 0, qPrintable(QStringLiteral("special row, column %1").arg(k)));
    }
};

VESK_TEST(TestShippedSymbols)
#include "tst_ShippedSymbols.moc"
