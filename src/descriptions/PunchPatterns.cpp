/*
 * Pin patterns are kept as fixed 29-byte records that are read, edited, drawn and assigned to
 * controls here. Drawing and name lookup reread the file at each call, from the user's file if it
 * exists and otherwise from the shipped set. The editor class instead holds the records of one
 * file in memory, writes the complete set back at each change and updates its own list only after
 * the disk has accepted it. Export and import do not touch the pattern file: they move the pattern
 * names stored in the controls to and from fixed-column text.
 */
#include "descriptions/PunchPatterns.h"

#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "descriptions/Nearest.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/WholeFiles.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <functional>

namespace vesk {

namespace {

const QString PatternFileName = QStringLiteral("PUNCHES.DAT");
const QString PatternTempName = QStringLiteral("$$$PUNC.TMP");
const QString PatternBackupName = QStringLiteral("PUNCHES.~DA");
const QString PunFilter = QStringLiteral("*.PUN|*.PUN");

[[noreturn]] void FileError(const QString &path, const QString &what)
{
    // Both values go into a single arg call, so a percent sign with a digit inside the path is not
    // taken for a placeholder.
    throw EInOutError(QStringLiteral("%1: %2").arg(path, what));
}

void WriteWhole(const QString &path, const QByteArray &bytes)
{
    QString cause;
    if (!WriteFileWholeCause(path, bytes, cause))
        FileError(path, cause);
}

QByteArray Join(const std::vector<TPunchPatternRec> &records)
{
    QByteArray bytes;
    bytes.reserve(int(records.size()) * PunchRecSize);
    for (const TPunchPatternRec &rec : records)
        bytes.append(reinterpret_cast<const char *>(rec.data()), PunchRecSize);
    return bytes;
}

// Text that is not a number becomes 0, which is neither a record number nor a control code, so the
// range checks of the callers reject it without an error path of their own.
qint64 RoundedNumber(const QString &text)
{
    try {
        return StrToIntRound(text);
    } catch (const EVeskError &) {
        return 0;
    }
}

void ShowCommandError(const std::exception &e)
{
    // An EVeskError carries its text as a QString; any other standard exception has only the bytes
    // of what(), which are decoded in the local encoding.
    const auto *ve = dynamic_cast<const EVeskError *>(&e);
    MyMessageDlg(QString(), ve ? ve->message() : QString::fromLocal8Bit(e.what()), mtError, mbOK);
}

} // namespace

QString PunchPatternName(const TPunchPatternRec &rec)
{
    // The length byte comes from the file. The cap keeps the copy within bytes 1 to 3, ahead of
    // the pins that start at byte 4.
    const int len = qMin(int(rec[0]), PunchNameMax);
    return FromCodePage(QByteArray(reinterpret_cast<const char *>(rec.data() + 1), len));
}

bool PunchPin(const TPunchPatternRec &rec, int row, int column)
{
    if (row < 1 || row > PunchGrid || column < 1 || column > PunchGrid)
        return false;
    // Row 2, column 3 is byte 4 + 5 * 1 + 3 - 1 = 11. Any non-zero byte counts as a pin.
    return rec[size_t(PunchPinsOffset + PunchGrid * (row - 1) + column - 1)] != 0;
}

TPunchPatternRec MakePunchPattern(const QString &name, const std::array<bool, PunchPinCount> &pins)
{
    TPunchPatternRec rec{};
    // The cut comes after the conversion, because both the length byte and the room in the record
    // are counted in code page bytes, not in characters.
    const QByteArray bytes = ToCodePage(name).left(PunchNameMax);
    rec[0] = quint8(bytes.size());
    std::copy(bytes.begin(), bytes.end(), rec.begin() + 1);
    for (int i = 0; i < PunchPinCount; ++i)
        rec[size_t(PunchPinsOffset + i)] = pins[size_t(i)] ? 1 : 0;
    return rec;
}

QString PunchPatternFile()
{
    // An existing file is returned with its own spelling. If there is none, the result is the path
    // where it would be created, so callers must still test whether it exists.
    const QString found = FindFileAnyCase(UserFolder(), PatternFileName);
    return found.isEmpty() ? UserFolder() + QLatin1Char('/') + PatternFileName : found;
}

std::vector<TPunchPatternRec> DefaultPunchPatterns()
{
    // Rows top to bottom, '#' a pin: twelve shapes a pin punch is made in,
    // named by number so that they are easy to assign.
    static const char *const shapes[] = {
        "#...#" ".#.#." "..#.." ".#.#." "#...#", "..#.." "..#.." "#####" "..#.." "..#..",
        "#####" "#...#" "#...#" "#...#" "#####", "#...." "#...." "#...." "#...." "#####",
        "..#.." ".#.#." "#...#" ".#.#." "..#..", "#.#.#" "....." "#.#.#" "....." "#.#.#",
        "#####" "....." "#####" "....." "#####", "#.#.#" "#.#.#" "#.#.#" "#.#.#" "#.#.#",
        "#...." ".#..." "..#.." "...#." "....#", "....#" "...#." "..#.." ".#..." "#....",
        "..#.." ".###." "#####" "....." ".....", "#...#" "#...#" "#####" "#...#" "#...#",
    };
    std::vector<TPunchPatternRec> set;
    int n = 0;
    for (const char *shape : shapes) {
        std::array<bool, PunchPinCount> pins{};
        // The literals between two commas join into one string of 25 characters, row after row,
        // which is the order of the pin bytes. Index 7 is therefore row 2, column 3.
        for (int i = 0; i < PunchPinCount; ++i)
            pins[size_t(i)] = shape[i] == '#';
        set.push_back(MakePunchPattern(QString::number(++n), pins));
    }
    return set;
}

QString ShippedPunchPatternFile() { return FindFileAnyCase(ProgramFolder(), PatternFileName); }

QString PunchPatternSource()
{
    // Existence alone decides: a user's file without any records still takes precedence over the
    // shipped set.
    if (QFile::exists(PunchPatternFile()))
        return PunchPatternFile();
    return ShippedPunchPatternFile();
}

QString NoPunchPatternsText()
{
    return GetLangText(QStringLiteral("Žádné vzory ražení: vytvořte je v Stavba tratí > Ražení > Vzory ražení."),
                       QStringLiteral("No pin-punch patterns: make them in Course setting > Punches > Edit punch pattern."));
}

QString PunchPatternBackupFile() { return ExtractFolder(PunchPatternFile()) + QLatin1Char('/') + PatternBackupName; }

bool ReadPunchPatterns(const QString &path, std::vector<TPunchPatternRec> &records, bool *brokenTail)
{
    records.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll cannot report a failure itself and may return only part of the file, so the error
    // state is checked before the bytes are used.
    if (file.error() != QFileDevice::NoError)
        return false;
    // Whole division drops an incomplete last record: 60 bytes give 2 records, and the 2 bytes
    // left over set brokenTail.
    const int count = int(bytes.size() / PunchRecSize);
    records.resize(size_t(count));
    for (int n = 0; n < count; ++n)
        std::copy_n(reinterpret_cast<const quint8 *>(bytes.constData()) + n * PunchRecSize, PunchRecSize,
                    records[size_t(n)].begin());
    if (brokenTail)
        *brokenTail = bytes.size() % PunchRecSize != 0;
    return true;
}

// ---- the editor's file

TPunchPatternFile::TPunchPatternFile(const QString &path) : m_path(path)
{
    if (!QFile::exists(m_path)) {
        // A new file of the user's starts from the shipped set.
        QDir().mkpath(ExtractFolder(m_path));
        std::vector<TPunchPatternRec> shipped;
        const QString source = ShippedPunchPatternFile();
        // Without a readable shipped set the list stays empty and the new file has zero bytes,
        // which reads back as a valid file of no patterns.
        if (source.isEmpty() || !ReadPunchPatterns(source, shipped))
            shipped.clear();
        WriteWhole(m_path, Join(shipped));
    }
    // Reading back from disk gives new and existing files the same path for setting the records
    // and the tail flag.
    Reload();
}

void TPunchPatternFile::Reload()
{
    if (!ReadPunchPatterns(m_path, m_records, &m_brokenTail))
        FileError(m_path, GetLangText(QStringLiteral("soubor nelze číst"), QStringLiteral("the file cannot be read")));
}

// The bytes of an incomplete tail are not in m_records, so rewriting the file from memory would
// lose them. Write and DeleteName call this before they change anything.
void TPunchPatternFile::CheckWhole() const
{
    if (m_brokenTail)
        FileError(m_path, GetLangText(QStringLiteral("soubor končí neúplným záznamem a nemění se"),
                                      QStringLiteral("the file ends in an incomplete record and is left as it is")));
}

// The result is a record number from 1, as Record and Write take it, not an index into the vector.
int TPunchPatternFile::FindByName(const QString &name) const
{
    for (size_t i = 0; i < m_records.size(); ++i)
        if (PunchPatternName(m_records[i]) == name)
            return int(i) + 1;
    return -1;
}

void TPunchPatternFile::Write(int n, const TPunchPatternRec &rec)
{
    CheckWhole();
    if (n < 1 || n > Count() + 1)
        FileError(m_path, QStringLiteral("record %1 out of range").arg(n));
    // The change is made on a copy. If writing raises an error, m_records still matches the file.
    std::vector<TPunchPatternRec> records = m_records;
    if (n == Count() + 1)
        records.push_back(rec);
    else
        records[size_t(n - 1)] = rec;
    WriteWhole(m_path, Join(records));
    m_records = std::move(records);
}

// Records behind a removed one move up, so numbers change: with number 3 deleted, the former
// number 4 is found as 3. References by name are not affected.
void TPunchPatternFile::DeleteName(const QString &name)
{
    CheckWhole();
    std::vector<TPunchPatternRec> kept;
    for (const TPunchPatternRec &rec : m_records)
        if (PunchPatternName(rec) != name)
            kept.push_back(rec);
    const QString folder = ExtractFolder(m_path);
    const QString temp = folder + QLatin1Char('/') + PatternTempName;
    const QString backup = folder + QLatin1Char('/') + PatternBackupName;
    WriteWhole(temp, Join(kept));
    // QFile::rename does not overwrite, so the previous backup has to go before the current file
    // can take its name. The new content is already complete in the temporary file by then.
    if (!DeleteFileIfExists(backup) || !QFile::rename(m_path, backup)) {
        QFile::remove(temp);
        FileError(backup, GetLangText(QStringLiteral("zálohu nelze vytvořit"), QStringLiteral("the backup cannot be made")));
    }
    if (!QFile::rename(temp, m_path)) {
        // Bring the old file back rather than leave none.
        QFile::rename(backup, m_path);
        FileError(m_path, GetLangText(QStringLiteral("soubor nelze nahradit"), QStringLiteral("the file cannot be replaced")));
    }
    m_records = std::move(kept);
}

// ---- drawing and choice

void DrawPunchPattern(int x, int y, QPainter *canvas, int lookup, int height, int width, const QString &id)
{
    if (!canvas || RemoveSpaces(id).isEmpty())
        return;
    // Eleven units hold 5 pins and 6 gaps, the outer margins included. A box 110 pixels wide has
    // pins 10 wide starting at 10, 30, 50, 70 and 90.
    const double gw = width / 11.0, gh = height / 11.0;
    std::vector<TPunchPatternRec> records;
    if (!ReadPunchPatterns(PunchPatternSource(), records))
        return;
    // Points into records, which must stay unchanged until drawing is done. It remains null for an
    // unknown id, and the loop below then draws nothing.
    const TPunchPatternRec *pattern = nullptr;
    if (lookup == plByNumber) {
        const qint64 n = RoundedNumber(id);
        if (n >= 1 && n <= qint64(records.size()))
            pattern = &records[size_t(n - 1)];
    } else {
        for (const TPunchPatternRec &rec : records)
            if (PunchPatternName(rec) == id) {
                pattern = &rec;
                break;
            }
    }
    canvas->save();
    canvas->setPen(QPen(Qt::black, 1));
    canvas->setBrush(Qt::black);
    for (int r = 1; r <= PunchGrid && pattern; ++r)
        for (int c = 1; c <= PunchGrid; ++c) {
            if (!PunchPin(*pattern, r, c))
                continue;
            // Mirrors the columns: in a box 110 wide, column 1 gives d = 4 and starts at 90, while
            // column 5 gives d = 0 and starts at 10.
            const int d = PunchGrid - c;
            const int left = Nearest(x + gw + 2 * d * gw);
            const int top = Nearest(y + gh + 2 * (r - 1) * gh);
            canvas->drawEllipse(left, top, Nearest(gw), Nearest(gh));
        }
    canvas->restore();
}

QString PunchPatternNameAt(int n)
{
    std::vector<TPunchPatternRec> records;
    if (!ReadPunchPatterns(PunchPatternSource(), records))
        return QStringLiteral("-1");
    return n >= 1 && n <= int(records.size()) ? PunchPatternName(records[size_t(n - 1)]) : QString();
}

// ---- export and import of the controls' patterns

QStringList ControlPunchPatternLines()
{
    QStringList lines;
    const qint32 count = RecordCount(rkControl);
    for (qint32 n = 1; n <= count; ++n) {
        const std::unique_ptr<TKontrola> k = TKontrola::CreateNth(n);
        if (!k || !IsControlCode(k->ObjectNumber()))
            continue;
        // The widths are fixed because the import cuts by position: control 45 with pattern 7
        // gives " 45 7  ", the number in characters 1 to 3 and the name in 5 to 7.
        lines << PadLeft(QString::number(k->ObjectNumber()), 3) + QLatin1Char(' ')
                     + PadRight(GetText(k->Data.data(), ControlField::PunchPattern, PunchNameMax), 3);
    }
    return lines;
}

void WriteControlPunchPatterns(const QString &path)
{
    const QStringList lines = ControlPunchPatternLines();
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += ToCodePage(line) + "\r\n";
    WriteWhole(path, bytes);
}

// Each control is saved as soon as its line is read, so an error further on leaves the earlier
// assignments in place.
int ReadControlPunchPatterns(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        FileError(path, file.errorString());
    int changed = 0;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        // Removing both characters in any order lets files with LF or CR LF line ends read alike.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString line = FromCodePage(bytes);
        const qint64 number = RoundedNumber(RemoveSpaces(line.left(3)));
        if (!IsControlCode(int(number)))
            continue;
        std::unique_ptr<TKontrola> k = TKontrola::FindByNumber(int(number));
        if (!k)
            continue;
        // Positions count from 0, so this takes characters 5 to 7. A line that ends after the
        // number yields an empty name.
        SetText(k->Data.data(), ControlField::PunchPattern, PunchNameMax, TrimRightSpaces(line.mid(4, 3)));
        if (k->Save())
            ++changed;
    }
    // readLine returns an empty array on a failure as well, so only the error state tells a failed
    // read from the normal end.
    if (file.error() != QFileDevice::NoError)
        FileError(path, file.errorString());
    return changed;
}

namespace {

// Asks for the *.PUN file in the user's data root and runs the action on it;
// a file error ends the command in an error box.
void RunPunFileCommand(const QString &title, bool save, const std::function<void(const QString &)> &action)
{
    QString name;
    if (!ExecuteFileDialog(title, name, PunFilter, DataRoot(), save))
        return;
    try {
        action(name);
    } catch (const std::exception &e) {
        ShowCommandError(e);
    }
}

} // namespace

void ExportControlPunchPatterns()
{
    RunPunFileCommand(GetLangText(QStringLiteral("Export ražení kontrol"), QStringLiteral("Export punches of controls")),
                      true, WriteControlPunchPatterns);
}

void ImportControlPunchPatterns()
{
    // The count of changed controls is dropped here; a successful import shows no message.
    RunPunFileCommand(GetLangText(QStringLiteral("Import ražení kontrol"), QStringLiteral("Import punches of controls")),
                      false, [](const QString &name) { ReadControlPunchPatterns(name); });
}

} // namespace vesk
