/*
 * Turns the current stage into text files and JPEG pictures for the web animation.
 * WriteRovantaData fetches the map picture, derives one offset from it and applies that offset to
 * the point objects, the tiles and, through WriteClassData, the route lines, so that all three
 * share one origin. Text lines are collected in memory and a file is written only when it is
 * complete. WriteClassData works through the shared record buffers: run, competitor, class, course
 * and club have to be loaded in that order before RunnerLine reads them. A failed write shows its
 * error box and returns false, which ends the export.
 */
#include "analysis/AnalysisWeb.h"

#include "analysis/AnalysisPorts.h"
#include "analysis/AnimScramble.h"
#include "analysis/Faces.h"
#include "courses/CurrentCourse.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "foundation/AppConfig.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/WholeFiles.h"
#include "maps/LineStyles.h"
#include "platform/CodePage.h"
#include "reportcore/ReportCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vesk {

QString BlanksToDots(const QString &text)
{
    QString s = text;
    return s.replace(QLatin1Char(' '), QLatin1Char('.'));
}

namespace {

// Works on the signed value, so the fraction keeps the sign of the number: -3.25 gives -0.25. A
// fraction such as 0.999 rounds up to 1.0, which UnscrambleAnimValue still tolerates.
double RoundedFraction(double value)
{
    return std::round((value - std::trunc(value)) * 100.0) / 100.0;
}

// The second modulo brings negative keys into 0..508, since % in C++ keeps the sign: key -1
// becomes 508, key 509 becomes 0.
quint16 KeyBits(int key) { return quint16(((key % AnimScrambleModulus) + AnimScrambleModulus) % AnimScrambleModulus); }

} // namespace

// Example with key 37 and value 123.45: 123 xor 37 is 94, 94 * 4 is 376, and the fraction makes it
// 376.45. The factor leaves a gap between neighbouring whole parts, so adding the fraction can't
// turn one into another.
double ScrambleAnimValue(int key, double value)
{
    // The cast goes through qint64 because converting a negative double straight to an unsigned
    // type is undefined; -3 thus wraps to 65533 as intended.
    const auto whole = quint16(qint64(std::trunc(value)));
    const auto mixed = qint16(quint16(whole ^ KeyBits(key)));
    return double(mixed) * AnimScrambleFactor + RoundedFraction(value);
}

double UnscrambleAnimValue(int key, double scrambled)
{
    // The fraction stays within one unit of the multiple, far from the
    // next multiple of the factor.
    const double mixed = std::round(scrambled / AnimScrambleFactor);
    // Follows the example back: 376.45 / 4 rounds to 94, and 376.45 - 376 leaves 0.45. Rounding
    // again removes the binary noise of the subtraction.
    const double fraction = std::round((scrambled - mixed * AnimScrambleFactor) * 100.0) / 100.0;
    // Exclusive-or with the same key bits undoes itself, so 94 xor 37 is 123 again. The cast back
    // to qint16 restores the sign of negative whole parts.
    const auto whole = qint16(quint16(quint16(qint16(mixed)) ^ KeyBits(key)));
    return double(whole) + fraction;
}

// Integer division drops the remainder, and the fifth column and row take it up. For a width of
// 1003 the step is 200: tile 1 covers 0..200, tile 2 covers 200..400 and tile 5 covers 800..1003.
// Row 1 is the top of the picture.
TTileBounds MapTileBounds(int width, int height, int i, int j)
{
    const int w = width / 5;
    const int h = height / 5;
    TTileBounds b;
    b.X1 = (i - 1) * w;
    b.X2 = i == 5 ? width : i * w;
    b.Y1 = (j - 1) * h;
    b.Y2 = j == 5 ? height : j * h;
    return b;
}

QImage MapTileImage(const QImage &picture, const TTileBounds &b)
{
    // The copy below moves three bytes per pixel, so the source must be RGB888. A picture already
    // in that format is used without converting it again.
    const QImage source = picture.format() == QImage::Format_RGB888 ? picture
                                                                     : picture.convertToFormat(QImage::Format_RGB888);
    // Both bounds belong to the tile, hence the + 1: bounds 0..200 give 201 pixels.
    const int tw = b.X2 - b.X1 + 1;
    const int th = b.Y2 - b.Y1 + 1;
    QImage tile(tw, th, QImage::Format_RGB888);
    if (tile.isNull() || source.isNull())
        return QImage();
    const int lastX = source.width() - 1;
    const int lastY = source.height() - 1;
    for (int y = 0; y < th; ++y) {
        // The last row and column have a bound equal to the picture's size, one past its last
        // pixel. Clamping reads the edge pixel again there instead of memory outside the picture;
        // for a width of 1003, x = 1003 reads pixel 1002.
        const uchar *from = source.constScanLine(std::clamp(b.Y1 + y, 0, lastY));
        uchar *to = tile.scanLine(y);
        for (int x = 0; x < tw; ++x) {
            const int sx = std::clamp(b.X1 + x, 0, lastX);
            std::memcpy(to + 3 * x, from + 3 * sx, 3);
        }
    }
    return tile;
}

TMapTemplate CurrentMapTemplate()
{
    TMapTemplate t;
    if (!AnalysisPorts.MapTemplatePicture || !AnalysisPorts.MapTemplatePicture(t.Picture, t.MmPerPixel)) {
        // The call may have filled the picture before it failed. Emptying it makes Present()
        // false, which is what the callers test.
        t.Picture = QImage();
        return t;
    }
    // The corner fields are asked for stages 1 to 10 only, so a stage outside that range uses the
    // nearest one.
    const int s = std::clamp(CurrentStage, 1, 10);
    t.Left = GetReal(EventBuf, EventField::StageMapCornerX(s));
    t.Bottom = GetReal(EventBuf, EventField::StageMapCornerY(s));
    return t;
}

// Subtracting Y puts the picture's top edge at 400. Example: Bottom 100 and 1000 pixels of 0.2 mm
// put the top at 300, so Y is -100 and 300 - (-100) is 400. Without a template both offsets stay 0
// and map co-ordinates go out unshifted.
TAnimOffset AnimOffsetOf(const TMapTemplate &t)
{
    TAnimOffset o;
    if (!t.Present())
        return o;
    o.X = t.Left;
    o.Y = t.Bottom + t.Picture.height() * t.MmPerPixel - 400.0;
    return o;
}

QString GetGuideFileName()
{
    return AppConfig.Language == 1 ? QStringLiteral("RovantaGuideCZ.htm") : QStringLiteral("RovantaGuide.htm");
}

// Fields are told apart by single blanks, so the blanks inside the release tag are removed, or the
// flags after it would move to other positions. The order of the flags in the braces is part of
// the format. The default options give "1 0 0 0 0 0" between the tag and the closing 1.5.
QString RovantaHeaderLine(const TRovantaOptions &o)
{
    QString line = QStringLiteral("x 2.50 ") + QString(ReleaseTag).remove(QLatin1Char(' '));
    for (const bool flag : {o.Connections, o.MoveMap, o.Legend, o.NotOrienteering, o.OneRoute, o.Hours})
        line += flag ? QStringLiteral(" 1") : QStringLiteral(" 0");
    return line + QStringLiteral(" 1.5");
}

bool WriteWebTextFile(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (WriteFileWhole(path, bytes, &error))
        return true;
    // The box is shown here, so callers only pass the false on and must not report the same
    // failure again.
    MyMessageDlg(QString(), error, mtError, mbOK);
    return false;
}

// A source that does not exist counts as success, so optional files need no check by the caller.
// The whole source is read before the target is touched, so a read error leaves an existing target
// as it was.
bool CopyProgramFileIfPresent(const QString &source, const QString &folder, QString *error)
{
    if (!QFileInfo(source).isFile())
        return true;
    const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = source + QStringLiteral(": ") + in.errorString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        if (error)
            *error = source + QStringLiteral(": ") + in.errorString();
        return false;
    }
    return WriteFileWhole(target, bytes, error);
}

namespace {

// Lines of a text file, kept in the code page as they are added.
class TWebLines {
public:
    void Add(const QString &line) { m_bytes += ToCodePage(line) + "\r\n"; }
    const QByteArray &Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QString Num62(double value) { return RealToStrF(6, 2, value); }
QString Scrambled62(int key, double value) { return Num62(ScrambleAnimValue(key, value)); }

// Bit stage - 1 of the 16-bit set stands for the stage: stage 1 tests the value 1, stage 3 the
// value 4. The range check comes first, as it also keeps the shift count valid.
bool ObjectInStage(const quint8 *object, int stage)
{
    return stage >= 1 && stage <= 16 && (GetU16(object, ControlField::StageSet) & (1u << (stage - 1))) != 0;
}

// Each line is "t", a key and the text in the user's language. Keys are written with dots already,
// and the texts get them from BlanksToDots, since a blank would start a new field: "Show
// connections" goes out as "Show.connections".
void AddPlayerTexts(TWebLines &out)
{
    const std::pair<const char *, QString> texts[] = {
        {"Play", L("Spusť", "Play")},
        {"Stop", L("Stop", "Stop")},
        {"Pause", L("Pauza", "Pause")},
        {"Leg", L("Úsek", "Leg")},
        {"Routes.only", L("Jen postupy", "Routes only")},
        {"Show.connections", L("Zobrazit spojnice", "Show connections")},
        {"Move.legs", L("Posunovat úseky", "Move legs")},
        {"Show.legend", L("Zobrazit legendu", "Show legend")},
        {"Zoom.in", L("Zvětšit", "Zoom in")},
        {"Zoom.out", L("Zmenšit", "Zoom out")},
        {"Select.routes", L("Vybrat postupy", "Select routes")},
        {"Draw.route", L("Kreslit postup", "Draw route")},
        {"Save.route", L("Uložit postup", "Save route")},
        {"Click.on.name", L("Klikni na jméno", "Click on name")},
        {"to.show-hide.route", L("zobrazit-schovat postup", "to show-hide route")},
        {"All", L("Všechny", "All")},
        {"None", L("Žádný", "None")},
        {"Speed", L("Rychlost", "Speed")},
        {"Zoom", L("Lupa", "Zoom")},
    };
    for (const auto &[key, text] : texts)
        out.Add(QStringLiteral("t ") + QLatin1String(key) + QLatin1Char(' ') + BlanksToDots(text));
}

// The map tiles of the template and their lines; false when a tile cannot
// be written.
bool WriteTiles(const TMapTemplate &t, const TAnimOffset &off, const QString &folder, TWebLines &out)
{
    const int width = t.Picture.width();
    const int height = t.Picture.height();
    const double mm = t.MmPerPixel;
    // Converted once here, so that MapTileImage finds RGB888 and does not convert the whole
    // picture again for each of the 25 tiles.
    const QImage picture = t.Picture.convertToFormat(QImage::Format_RGB888);
    const QChar q = QLatin1Char('"');
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) {
            const TTileBounds b = MapTileBounds(width, height, i, j);
            // The name is the column followed by the row, so "23.jpg" is column 2, row 3, matching
            // the two quoted numbers of its "m " line.
            const QString path = QDir(folder).filePath(QString::number(i) + QString::number(j) + QStringLiteral(".jpg"));
            QString error;
            if (!WriteJpegWhole(MapTileImage(picture, b), path, &error)) {
                MyMessageDlg(QString(), error, mtError, mbOK);
                return false;
            }
            const double x1 = t.Left + b.X1 * mm - off.X;
            const double x2 = t.Left + b.X2 * mm - off.X;
            // Pixel rows count downwards while map millimetres grow upwards, so the tile's upper
            // edge y1 is the larger value. For row 1, B.Y1 is 0 and y1 comes to 400 by the choice
            // of the offset. Each of the four values has a key of its own.
            const double y1 = t.Bottom + height * mm - b.Y1 * mm - off.Y;
            const double y2 = t.Bottom + height * mm - b.Y2 * mm - off.Y;
            out.Add(QStringLiteral("m ") + q + QString::number(i) + q + QLatin1Char(' ') + q + QString::number(j) + q
                    + QLatin1Char(' ') + Scrambled62(AnimKeyTileX1, x1) + QLatin1Char(' ')
                    + Scrambled62(AnimKeyTileX2, x2) + QLatin1Char(' ') + Scrambled62(AnimKeyTileY1, y1)
                    + QLatin1Char(' ') + Scrambled62(AnimKeyTileY2, y2));
        }
        // Step 1 was used up by the point objects, so the five columns take steps 2 to 6 of the
        // six announced.
        ProgressStep(1 + i);
    }
    return true;
}

} // namespace

// The tiles are written before "Rovanta.dat", and the class files after it. A tile that fails
// therefore ends the export before the main file is replaced, while a failing class file leaves a
// new main file beside it.
bool WriteRovantaData(const QString &folderArg, const TRovantaOptions &o)
{
    QString folder = folderArg;
    if (folder.isEmpty()) {
        folder = ChooseFolder(L("Vyber složku", "Select folder"), GetExportFolder());
        if (folder.isEmpty())
            return false;
        RememberExportFolder(QDir(folder).filePath(QStringLiteral("Rovanta.dat")));
    }
    const TMapTemplate map = CurrentMapTemplate();
    const TAnimOffset off = AnimOffsetOf(map);
    QStringList classes;
    {
        ProgressStart(L("Mapy", "Maps"), 6);
        // The guard lives only in this block, so it is gone before WriteClassData starts a
        // progress of its own.
        TProgressGuard progress;
        TWebLines out;
        out.Add(RovantaHeaderLine(o));
        if (!o.EventId.isEmpty())
            out.Add(QStringLiteral("e ") + o.EventId + QLatin1Char(' ') + o.SecurityCode);
        // Every point object of the stage in record order; none is taken.
        const int stage = CurrentStage;
        ScanTypedRecords(rkControl, [&](const quint8 *object) {
            if (ObjectInStage(object, stage))
                out.Add(QStringLiteral("v ") + QString::number(GetU16(object, ControlField::Number)) + QLatin1Char(' ')
                        + Scrambled62(AnimKeyObjectX, GetReal(object, ControlField::X) - off.X) + QLatin1Char(' ')
                        + Scrambled62(AnimKeyObjectY, GetReal(object, ControlField::Y) - off.Y));
            return false;
        });
        ProgressStep(1);
        if (map.Present() && !WriteTiles(map, off, folder, out))
            return false;
        // The same list names the classes in the "a " lines and drives the class files, so both
        // follow one order.
        classes = GetClassList(1, 0, 0);
        for (const QString &name : classes)
            out.Add(QStringLiteral("a ") + MakeWebFileName(name));
        AddPlayerTexts(out);
        if (!WriteWebTextFile(QDir(folder).filePath(QStringLiteral("Rovanta.dat")), out.Bytes()))
            return false;
    }
    return WriteClassData(classes, folder, off);
}

namespace {

struct TPunchEntry {
    quint8 No = 0;
    quint16 Code = 0;
    TPackedTime Time;
};

// The punches of one stage by card and card use, read in one pass of the
// punch table; each card's punches by number.
class TStagePunches {
public:
    // Reading the table once and grouping by card avoids a table search for each punch of each
    // runner. PunchBuf is overwritten by the loop, so it is put under a TKeepBuffer first.
    explicit TStagePunches(int stage)
    {
        TKeepBuffer keep(rkPunch);
        for (qint32 n = FirstRecord(rkPunch); n > 0; n = NextRecord(rkPunch)) {
            ReadRecordInPlace(rkPunch);
            if (PunchBuf[PunchField::Stage] != stage)
                continue;
            TPunchEntry e;
            e.No = PunchBuf[PunchField::PunchNo];
            e.Code = GetU16(PunchBuf, PunchField::ControlCode);
            e.Time = ReadPackedTime(PunchBuf, PunchField::Time);
            m_cards[Key(GetI32(PunchBuf, PunchField::CardNo), PunchBuf[PunchField::CardUse])].push_back(e);
        }
        // Find uses a binary search, which is only valid on punches sorted by number.
        for (auto &punches : m_cards)
            std::sort(punches.begin(), punches.end(), [](const TPunchEntry &a, const TPunchEntry &b) { return a.No < b.No; });
    }
    // Punch no of the card; null when there is none.
    const TPunchEntry *Find(qint32 cardNo, int cardUse, int no) const
    {
        const auto it = m_cards.constFind(Key(cardNo, cardUse));
        if (it == m_cards.constEnd())
            return nullptr;
        // lower_bound gives the first punch whose number is not below the wanted one. With punches
        // 1, 2, 4 and no = 3 it lands on 4, so the number has to be compared before the entry is
        // returned.
        const auto found = std::lower_bound(it->begin(), it->end(), no,
                                            [](const TPunchEntry &e, int n) { return e.No < n; });
        return found != it->end() && found->No == no ? &*found : nullptr;
    }

private:
    // The card use fills the low eight bits and the card number the bits above, so two uses of one
    // card stay apart: card 5 with use 2 gives 5 * 256 + 2 = 1282.
    static qint64 Key(qint32 cardNo, int cardUse) { return (qint64(cardNo) << 8) | quint8(cardUse); }
    QHash<qint64, std::vector<TPunchEntry>> m_cards;
};

// "c " lines of every leg of the course in CourseBuf; the finish's point
// number of the first leg.
int AddCourseLines(TWebLines &out)
{
    // The id and the number of legs are taken from CourseBuf before the loop, because loading the
    // legs may change that buffer. Without a loaded course no line is written and the finish
    // number is 0.
    const qint32 courseId = GetRecordId(rkCourse);
    if (courseId <= 0)
        return 0;
    const int legs = std::max(1, int(CourseBuf[CourseField::Legs]));
    int finish = 0;
    for (int v = 1; v <= legs; ++v) {
        // A course with a single leg is loaded with zeros in place of the leg numbers; only one
        // with several legs is loaded leg by leg.
        LoadCourseById(legs > 1 ? 1 : 0, true, courseId, 0, legs > 1 ? v : 0, 0, 0, false);
        // The positions in punching order, as the splits and punches count
        // them: a map exchange is none.
        const int last = std::clamp(CurrentCourse.Controls + 1, 1, CoursePositionCount - 1);
        if (v == 1)
            finish = CurrentCourse.ControlSequence[size_t(last)];
        QString line = QStringLiteral("c ");
        // Index 0 is the start and index last the finish, so a course of 3 controls has last = 4
        // and writes five numbers.
        for (int p = 0; p <= last; ++p)
            line += QString::number(CurrentCourse.ControlSequence[size_t(p)]) + QLatin1Char(' ');
        out.Add(line);
    }
    return finish;
}

// Reads RunBuf, CompetitorBuf, ClubBuf and ClassBuf, so the caller must have loaded all four for
// the same runner. A missing country or face is written as "xxx" to keep the later fields in their
// places.
QString RunnerLine(const TStagePunches &punches, const TFaceIndex &faces, int finish, int nameWidth)
{
    const int competitor = GetU16(RunBuf, RunField::CompetitorId);
    const QString name = GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed();
    const QString country = FlagFileName(GetText(ClubBuf, ClubField::Country, 3).trimmed());
    const QString face = faces.BaseName(name);
    const QString result = RunResultText(RunBuf, ClassBuf, CurrentStage, false);
    const qsizetype blank = result.indexOf(QLatin1Char(' '));
    QString line = QStringLiteral("z ") + PadLeft(QString::number(competitor), 5) + QLatin1Char(' ')
        + PadRight(MakeWebFileName(name), nameWidth) + QLatin1Char(' ')
        + (country.isEmpty() ? QStringLiteral("xxx") : country) + QLatin1Char(' ')
        + (face.isEmpty() ? QStringLiteral("xxx") : face) + QLatin1Char(' ')
        + PackedTimeToText(ReadPackedTime(RunBuf, RunField::StartTime)) + QLatin1Char(' ')
        + (blank >= 0 ? result.mid(blank + 1) : QString());
    const qint32 card = GetI32(RunBuf, RunField::CardNo);
    const int use = RunBuf[RunField::CardUse];
    const int count = RunBuf[RunField::PunchCount];
    int times = 0;
    // The key of each time depends on its place in the line: the first has key 1 + 17 = 18, the
    // third 20. After three punches the finish is the fourth time and gets 21. The first missing
    // punch number ends the list, and the finish then takes the next place, so the keys stay
    // without a gap.
    for (int j = 1; j <= count && j < 192; ++j) {
        const TPunchEntry *p = punches.Find(card, use, j);
        if (!p) {
            line += Spaces(7);
            break;
        }
        line += QLatin1Char(' ') + QString::number(p->Code) + QLatin1Char(' ')
            + Scrambled62(++times + AnimTimeKeyOffset, PackedTimeToReal(p->Time));
    }
    line += QLatin1Char(' ') + QString::number(finish) + QLatin1Char(' ')
        + Scrambled62(++times + AnimTimeKeyOffset, PackedTimeToReal(ReadPackedTime(RunBuf, RunField::FinishTime)))
        + QLatin1Char(' ');
    return line;
}

} // namespace

// The buffers are kept first, since the loop overwrites all five of them. Runs come from one list
// built for all the classes, and the punches and faces are read once before the loop. A class for
// which no run could be loaded gets no file.
bool WriteClassData(const QStringList &classes, const QString &folder, const TAnimOffset &offset)
{
    const int competitors = RecordCount(rkCompetitor);
    ProgressStart(L("Vytvářím seznam závodníků", "creating list"), 2 * competitors);
    TProgressGuard progress;
    TKeepBuffer keepRun(rkRun), keepCompetitor(rkCompetitor), keepClass(rkClass), keepCourse(rkCourse),
        keepClub(rkClub);
    const TRecordReadPass pass;
    TSortedKeyList keys;
    TListedRuns runs;
    TPassRecords records;
    int counter = 0;
    BuildRunList(2, 1, 1, 0, keys, CurrentStage, counter, &classes, &runs);
    const TStagePunches punches(CurrentStage);
    const TFaceIndex faces;
    const int nameWidth = EventBuf[EventField::EventNameLength];
    // The test for an empty list avoids a division by zero. Integer division may leave the
    // progress a little short of its end.
    const int step = classes.isEmpty() ? 0 : competitors / int(classes.size());
    for (const QString &className : classes) {
        counter += step;
        ProgressStep(counter);
        TWebLines out;
        bool started = false;
        int finish = 0;
        for (const QString &key : GetClassEntries(keys, className, 30)) {
            // The last five characters of a list key hold the competitor number, which is how the
            // run is found again.
            const int c = key.right(5).trimmed().toInt();
            if (!(runs.Load(CurrentStage, c) || LoadRunByParts(CurrentStage, 0, 0, c)) || GetU16(RunBuf, RunField::Stage) != CurrentStage)
                continue;
            if (!LoadCompetitor(c, false))
                ClearRecord(rkCompetitor);
            // LoadCompetitor failing clears the buffer above; otherwise the line would carry the
            // name of the runner before.
            records.LoadClass(GetU16(RunBuf, RunField::ClassId));
            // The course lines stand once at the top of the file, taken from the class of the
            // first run that loads. The finish number they give is used for all the runners of the
            // class.
            if (!started) {
                started = true;
                records.LoadCourseOfClass();
                finish = AddCourseLines(out);
                // Loading the course may touch the class buffer.
                records.LoadClass(GetU16(RunBuf, RunField::ClassId));
            }
            // The club is found through the competitor now in its buffer, so this has to follow
            // LoadCompetitor.
            records.LoadClubOfCompetitor();
            const int line = GetU16(RunBuf, RunField::Line);
            if (line > 0) {
                QString text;
                LinePointsText(line, c, text, offset.X, offset.Y);
                if (!text.isEmpty())
                    out.Add(text);
            }
            // Runs without a valid time, marked by high minute values, get no runner line. Their
            // route line has already been added above, so a route can stand in the file without a
            // runner.
            if (ReadPackedTime(RunBuf, RunField::RunTime).Minutes < 31950)
                out.Add(RunnerLine(punches, faces, finish, nameWidth));
        }
        if (started
            && !WriteWebTextFile(QDir(folder).filePath(QStringLiteral("class_") + MakeWebFileName(className)
                                                       + QStringLiteral(".dat")),
                                 out.Bytes()))
            return false;
    }
    return true;
}

int ExportFacesToJpeg(const QString &folder, QString *error, QString *writeError)
{
    int written = 0;
    TKeepBuffer keep(rkCompetitor);
    QSet<QString> done;
    ForEachRecord(rkCompetitor, [&](qint32) {
        const QString photo = GetFaceFileName(GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed());
        // Competitors may share a photograph; it is written and counted once. It is noted as done
        // before it is read, so an unreadable picture is not tried again either.
        if (photo.isEmpty() || done.contains(photo) || !QFileInfo(photo).isFile())
            return true;
        done.insert(photo);
        QString why;
        const QImage image = ReadBmpPicture(photo, &why);
        if (!image.isNull()) {
            if (WriteJpegWhole(image, QDir(folder).filePath(QFileInfo(photo).completeBaseName() + QStringLiteral(".jpg")),
                               &why)) {
                ++written;
                return true;
            }
            // The folder takes no more: the other pictures would fail alike.
            if (writeError)
                *writeError = why;
            if (error && error->isEmpty())
                *error = why;
            return false;
        }
        // Only the first reason is kept, because error is filled just while it is empty. Callers
        // should therefore pass an empty string. An unreadable picture does not stop the loop,
        // unlike one that can't be written.
        if (error && error->isEmpty())
            *error = why;
        return true;
    });
    return written;
}

} // namespace vesk
