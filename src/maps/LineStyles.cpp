/*
 * Turns the style part of a map line record into editable text and back, ties lines to runners'
 * runs, and moves whole routes between line records and text files. The style functions work on a
 * record the caller holds, while the route functions go through the shared buffers LineBuf, RunBuf
 * and CompetitorBuf, so a load replaces what an earlier one left there. Import reads its file as a
 * sequence of blocks, stores the line record of a block first and then adds its vertices. Import,
 * geometry correction and reversal finish by signalling that the map view has changed.
 */
#include "maps/LineStyles.h"

#include "courses/Kontroly.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/LineFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunStartFields.h"
#include "foundation/Lang.h"
#include "foundation/RecordHeader.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/WholeFiles.h"
#include "maps/MapLines.h"
#include "maps/MapsPorts.h"
#include "courses/CoursesNotifier.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <numbers>
#include <optional>

namespace vesk {

TLineRecord NewLineTemplate{};

namespace L = LineField;

namespace {

// The record number keys of the vertices hold 999 a line.
constexpr int MaxLineVertices = 999;
constexpr int MaxTurnVertices = 5000;
const QString CrLf = QStringLiteral("\r\n");

void repaint()
{
    emit CoursesNotifier().MapViewChanged();
}

QString oneDecimal(double v) { return QString::number(v, 'f', 1); }

// Evenly spread indexes of a longer track, first and last kept.
std::vector<QPointF> thinned(const std::vector<QPointF> &points)
{
    // A track that already fits is returned point for point, so callers can tell from the size
    // whether anything was dropped.
    if (int(points.size()) <= MaxLineVertices)
        return points;
    std::vector<QPointF> out;
    // Dividing by one less than the limit makes the last index land exactly on the last point. For
    // 1997 points the step is 1996 / 998 = 2, which picks indexes 0, 2, 4 and so on up to 1996.
    // Here the step is above 1, so rounding cannot pick the same point twice.
    const double step = double(points.size() - 1) / (MaxLineVertices - 1);
    for (int i = 0; i < MaxLineVertices; ++i)
        out.push_back(points[size_t(std::lround(i * step))]);
    return out;
}

} // namespace

void ResetNewLineTemplate()
{
    // The defaults are built in LineBuf and copied from there, so a line record that was in
    // LineBuf before the call is lost.
    ClearLineRecord();
    std::memcpy(NewLineTemplate.data(), LineBuf, NewLineTemplate.size());
}

// Without an installed hook the result is false and the record stays as it was.
bool EditLineStyle(TLineRecord &record) { return MapsPorts.EditLineStyle && MapsPorts.EditLineStyle(record); }

void ShowLineSelect()
{
    if (MapsPorts.ShowLineSelect)
        MapsPorts.ShowLineSelect();
}

void ApplyLineKind(int kind)
{
    // Pairs of line type and area type as the record stores them, the area type counted from 1.
    // Kind 3 gives {3, 1}, no outline with hatching, and kind 4 gives {0, 3}, a full line with no
    // area. The fifth pair only keeps the indexes in step, because kind 5 returns before the table
    // is read.
    static const std::pair<int, int> kinds[] = {{1, 3}, {2, 3}, {3, 1}, {0, 3}, {-1, -1}, {3, 2}};
    if (kind < 1 || kind > 6)
        return;
    if (kind == 5) {
        // The dialog works on the template itself, so its answer needs no further handling here.
        EditLineStyle(NewLineTemplate);
        return;
    }
    SetU16(NewLineTemplate.data(), L::LineType, quint16(kinds[kind - 1].first));
    SetU16(NewLineTemplate.data(), L::AreaType, quint16(kinds[kind - 1].second));
}

TLineStyleFields LineStyleFields(const TLineRecord &record)
{
    const quint8 *d = record.data();
    TLineStyleFields f;
    f.lineType = GetU16(d, L::LineType);
    // The record counts area types from 1 and the dialog from 0, so a stored 3 is shown as index
    // 2. StoreLineStyleFields adds the 1 back.
    f.areaIndex = GetU16(d, L::AreaType) - 1;
    f.draw = GetU16(d, L::DrawLine) == 1;
    f.angle = GetU16(d, L::HatchAngle);
    f.spacing = RealToStrF(3, 2, GetReal(d, L::HatchSpacing)).trimmed();
    f.pen = GetU16(d, L::PlotterPen);
    // Dash and gap are single bytes in tenths of a millimetre: a stored 25 is shown as "2.5".
    f.dash = oneDecimal(d[L::DashLength] / 10.0);
    f.gap = oneDecimal(d[L::GapLength] / 10.0);
    f.runner = QString::number(GetU16(d, L::RunnerId));
    // A leg above 0 marks a relay runner, so RunnerId 12 with leg 3 reads "12-3". With leg 0 the
    // number stands alone.
    if (d[L::RunnerLeg] > 0)
        f.runner += QLatin1Char('-') + QString::number(d[L::RunnerLeg]);
    return f;
}

bool CheckLineStyleFields(const TLineStyleFields &fields)
{
    // StoreLineStyleFields writes the spacing without a check of its own, so this has to be asked
    // before storing.
    if (StrToReal(fields.spacing) > 0)
        return true;
    MyMessageDlg(QString(), GetLangText(QStringLiteral("Rozteč je nulová"), QStringLiteral("Difference is none")),
                 mtError, mbOK);
    return false;
}

void StoreLineStyleFields(TLineRecord &record, const TLineStyleFields &f)
{
    // Numbers outside their range are pulled to the nearest limit instead of being refused. Dash
    // and gap end at 255 tenths, so an entry of 30 mm is stored as 25.5 mm.
    quint8 *d = record.data();
    SetU16(d, L::LineType, quint16(std::clamp(f.lineType, 0, 3)));
    SetU16(d, L::AreaType, quint16(std::clamp(f.areaIndex, 0, 2) + 1));
    SetU16(d, L::DrawLine, f.draw ? 1 : 0);
    SetU16(d, L::HatchAngle, quint16(std::clamp(f.angle, 0, 180)));
    SetReal(d, L::HatchSpacing, StrToReal(f.spacing));
    SetU16(d, L::PlotterPen, quint16(std::clamp(f.pen, 0, 10)));
    // Tenths of a mm in one byte.
    d[L::DashLength] = quint8(std::clamp<long>(std::lround(StrToReal(f.dash) * 10), 0, 255));
    d[L::GapLength] = quint8(std::clamp<long>(std::lround(StrToReal(f.gap) * 10), 0, 255));
    int team = 0, leg = 0;
    if (f.runner.contains(QLatin1Char('-')) && ParseTeamLeg(f.runner, team, leg)) {
        SetU16(d, L::RunnerId, quint16(team));
        d[L::RunnerLeg] = quint8(leg);
    } else {
        // For a plain number the leg is cleared as well, otherwise a leg left from an earlier
        // relay runner would show up again in LineStyleFields.
        SetU16(d, L::RunnerId, quint16(std::clamp<qint64>(StrToIntRoundDef(f.runner), 0, 65535)));
        d[L::RunnerLeg] = 0;
    }
}

bool IsRunnerText(const QString &text)
{
    // Digits are required on both sides of the dash, so "123-4" passes while "12-", "-4" and an
    // empty text do not.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(-[0-9]+)?$"));
    return text.size() <= 5 && pattern.match(text).hasMatch();
}

void LinkRunnerRoute(const QString &oldText, const QString &newText, qint32 lineRecordNo)
{
    // The old link is cleared before the new one is set. If both texts name the same run, the new
    // link is written last and stays.
    if (!oldText.isEmpty() && LoadRunByIdText(CurrentStage, oldText)) {
        SetU16(RunBuf, RunField::Line, 0);
        WriteRecordInPlace(rkRun);
    }
    if (LoadRunByIdText(CurrentStage, newText)) {
        SetU16(RunBuf, RunField::Line, quint16(lineRecordNo));
        WriteRecordInPlace(rkRun);
    } else if (newText != QLatin1String("0")) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Závodník %1 nebyl nalezen"), QStringLiteral("Competitor ID %1 not found"))
                         .arg(newText),
                     mtWarning, mbOK);
    }
}

QString RunnerNameOfText(const QString &text)
{
    // For "12-3" the number looked up is 3; without a dash the whole text is taken.
    const int dash = text.indexOf(QLatin1Char('-'));
    const QString id = dash >= 0 ? text.mid(dash + 1) : text;
    bool ok = false;
    const int n = id.toInt(&ok);
    if (!ok || n <= 0 || !LoadCompetitor(n, false))
        return {};
    return GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed();
}

QString RouteFileText(qint32 lineRecordNo, const QString &runnerText, bool utm)
{
    const auto line = LoadLine(lineRecordNo);
    if (!line)
        return {};
    const quint8 *d = line->Data.data();
    QString text = QStringLiteral("RouteBegin:v1") + CrLf;
    // The second line of the file holds runner, stage, line type, dash and gap, separated by
    // commas. Dash and gap are the raw tenths, so 2.5 mm is written as 25, and ImportRunnerRoutes
    // reads them back in the same unit.
    QString header = runnerText + QLatin1Char(',') + QString::number(GetU16(d, L::Stage)) + QLatin1Char(',')
                     + QString::number(GetU16(d, L::LineType)) + QLatin1Char(',')
                     + RealToStrF(4, 0, d[L::DashLength]).trimmed() + QLatin1Char(',')
                     + RealToStrF(4, 0, d[L::GapLength]).trimmed();
    bool ok = false;
    const int id = runnerText.toInt(&ok);
    // Only a plain ID gets the class and name after a colon. A relay text such as "12-3" does not
    // convert to a number and leaves the line without them.
    if (ok && id > 0 && ReadDataBackCasEtaZav(CurrentStage, id)) {
        const qint32 classId = GetU16(RunBuf, RunField::ClassId);
        if (LoadCompetitor(id, false))
            header += QLatin1Char(':') + ClassNameText(classId) + QLatin1Char(' ')
                      + GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed();
    }
    text += header + CrLf;
    for (int n = 1; n <= line->PointCount(); ++n) {
        double x = 0, y = 0;
        line->GetPoint(n, x, y);
        if (utm) {
            double wx = 0, wy = 0;
            MapToWorld(wx, wy, x, y);
            x = wx;
            y = wy;
        }
        text += RealToStrF(6, 2, x) + QLatin1Char(',') + RealToStrF(6, 2, y) + CrLf;
    }
    return text + QStringLiteral("RouteEnd") + CrLf;
}

QString RouteFileName(const QString &runnerText)
{
    // The runner text becomes part of a file name: nothing but a runner text.
    if (!IsRunnerText(runnerText))
        return {};
    return EventBasePath + QStringLiteral("ID") + runnerText + QStringLiteral(".rts");
}

QString ExportRoute(qint32 lineRecordNo, const QString &runnerText, bool utm)
{
    const QString name = RouteFileName(runnerText);
    const QString text = RouteFileText(lineRecordNo, runnerText, utm);
    // Both texts must exist before anything is written: the name is empty for an invalid runner
    // text, the content for a line that cannot be loaded.
    if (name.isEmpty() || text.isEmpty())
        return {};
    QString error;
    if (!WriteFileWhole(name, text.toUtf8(), &error)) {
        MyMessageDlg(QString(), error, mtError, mbOK);
        return {};
    }
    MyMessageDlg(QString(), GetLangText(QStringLiteral("Exportováno do"), QStringLiteral("Exported to")) + QLatin1Char(' ') + name,
                 mtInformation, mbOK);
    return name;
}

int ImportRunnerRoutes(const QString &fileNameIn, bool showMessage)
{
    QString fileName = fileNameIn;
    if (fileName.isEmpty()) {
        QString chosen = GetLangText(QStringLiteral("Postupy závodníků"), QStringLiteral("Runners routes"))
                         + QStringLiteral(" |*") + QStringLiteral(".rts");
        if (!FileDialogInDir(GetLangText(QStringLiteral("Import postupů"), QStringLiteral("Import runners routes")),
                             chosen, GetImportFolder(), false)
            || chosen.isEmpty())
            return 0;
        fileName = chosen;
        RememberImportFolder(fileName);
    }
    bool utm = false;
    // The question is asked only when calibration points exist; otherwise the coordinates are
    // taken as map coordinates.
    if (GpsPointsDefined())
        utm = MyMessageDlg(QString(),
                           GetLangText(QStringLiteral("Jsou souřadnice v UTM?"), QStringLiteral("Are coordinates in UTM?")),
                           mtConfirmation, mbYes | mbNo)
              == mrYes;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        MyMessageDlg(QString(), file.errorString(), mtError, mbOK);
        return 0;
    }
    // The wait cursor needs a GUI application; the same test below keeps setting and restoring
    // paired.
    if (qGuiApp)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));

    // Runners who already have a route.
    QSet<int> linked;
    RewindRecords(rkRun);
    while (!EndOfRecords(rkRun)) {
        ReadRecord(rkRun);
        if (!IsRecordDeleted(rkRun) && GetU16(RunBuf, RunField::Line) != 0)
            linked.insert(GetU16(RunBuf, RunField::CompetitorId));
    }

    int routes = 0, thinnedRoutes = 0;
    struct TBlock {
        TLineRecord record{};
        QString name;
        std::vector<QPointF> points;
    };
    // Holds the block being read, and stays empty while a refused block is skipped.
    std::optional<TBlock> block;
    // A block is stored once it ends: a longer track is thinned first.
    auto finish = [&] {
        // A block without vertices is dropped and not counted.
        if (!block || block->points.empty()) {
            block.reset();
            return;
        }
        TLinie line;
        // The new line's number is read before its data is replaced by the block's record, then
        // put back into the header and LineNo.
        const qint32 n = line.RecordNo();
        line.Data = block->record;
        SetHeaderRecordNo(line.Data.data(), qint16(n));
        SetI16(line.Data.data(), L::LineNo, qint16(n));
        // The vertices are added one by one after the record is stored, so the count starts at
        // zero.
        SetI16(line.Data.data(), L::PointCount, 0);
        int runner = GetU16(line.Data.data(), L::RunnerId);
        // A header with runner 0 can still find its runner through the text after the colon. When
        // that fails too, the line is kept but linked to no run.
        if (runner == 0 && !block->name.isEmpty() && FindCompetitorByName(block->name)) {
            runner = GetU16(CompetitorBuf, CompetitorField::Id);
            SetU16(line.Data.data(), L::RunnerId, quint16(runner));
        }
        line.StoreToBuffer();
        AppendRecord(rkLine);
        if (runner != 0 && ReadDataBackCasEtaZav(CurrentStage, runner)) {
            SetU16(RunBuf, RunField::Line, quint16(n));
            WriteRecordInPlace(rkRun);
        }
        ++routes;
        const std::vector<QPointF> points = thinned(block->points);
        thinnedRoutes += points.size() != block->points.size();
        for (const QPointF &p : points)
            line.InsertPoint(line.PointCount() + 1, true, p.x(), p.y());
        block.reset();
    };

    // p tells what the next line means: -2 outside a block, 0 the header line is due, 1 or more
    // vertices. ok says whether the current block is wanted.
    int p = -2;
    bool ok = false;
    while (!file.atEnd()) {
        QString text = QString::fromUtf8(file.readLine());
        // Both line end characters must go, since "RouteEnd" is compared as a whole line.
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (text.contains(QLatin1String("RouteBegin"))) {
            // A new start also closes a block that had no end line, so its points are not lost.
            finish();
            p = 0;
            ok = true;
            continue;
        }
        if (text == QLatin1String("RouteEnd")) {
            finish();
            p = -2;
            continue;
        }
        if (p == 0) {
            TBlock b;
            // Starting from a cleared record gives defaults to the fields that the header line
            // does not carry.
            ClearLineRecord();
            std::memcpy(b.record.data(), LineBuf, b.record.size());
            quint8 *d = b.record.data();
            const int colon = text.indexOf(QLatin1Char(':'));
            const QString fieldsText = colon >= 0 ? text.left(colon) : text;
            b.name = colon >= 0 ? text.mid(colon + 1) : QString();
            const QStringList f = fieldsText.split(QLatin1Char(','));
            // A field missing from the line reads as an empty text, and numbers are limited to 16
            // bits before they are narrowed.
            auto number = [&](int i) { return std::clamp<qint64>(StrToIntRoundDef(f.value(i).trimmed()), 0, 65535); };
            SetU16(d, L::RunnerId, quint16(number(0)));
            SetU16(d, L::Stage, quint16(number(1)));
            SetU16(d, L::LineType, quint16(std::min<qint64>(number(2), 3)));
            d[L::DashLength] = quint8(std::min<qint64>(number(3), 255));
            d[L::GapLength] = quint8(std::min<qint64>(number(4), 255));
            const int runner = GetU16(d, L::RunnerId);
            // A block is refused when it belongs to another stage or its runner already had a
            // route before the import. Runner 0 passes here because the name lookup comes only in
            // finish.
            if (GetU16(d, L::Stage) != CurrentStage || (runner != 0 && linked.contains(runner)))
                ok = false;
            if (ok)
                block = std::move(b);
            p = 1;
            continue;
        }
        if (p >= 1 && ok && block) {
            const int comma = text.indexOf(QLatin1Char(','));
            double x = comma >= 0 ? StrToReal(text.left(comma).trimmed()) : 0;
            double y = StrToReal((comma >= 0 ? text.mid(comma + 1) : text).trimmed());
            if (utm) {
                double mx = 0, my = 0;
                WorldToMap(mx, my, x, y);
                x = mx;
                y = my;
            }
            block->points.emplace_back(x, y);
            ++p;
        }
    }
    // Stores a last block when the file stops without an end line.
    finish();
    file.close();
    if (qGuiApp)
        QGuiApplication::restoreOverrideCursor();
    repaint();
    if (thinnedRoutes > 0)
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Postupy s více než 999 body byly zjednodušeny: %1"),
                                 QStringLiteral("Routes of more than 999 points were thinned to 999: %1"))
                         .arg(thinnedRoutes),
                     mtWarning, mbOK);
    if (showMessage)
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Naimportováno %1 postupů"), QStringLiteral("It has been imported %1 routes"))
                         .arg(routes),
                     mtInformation, mbOK);
    return routes;
}

void ApplyLineCorrection(qint32 lineRecordNo, double sx, double sy, double mx, double my, double degrees)
{
    auto line = LoadLine(lineRecordNo);
    if (!line)
        return;
    // The stage selects fields of the event record, so it is held within 1 to 10.
    const int stage = std::clamp(CurrentStage, 1, 10);
    const double cx = GetReal(EventBuf, EventField::StageMapCornerX(stage));
    const double cy = GetReal(EventBuf, EventField::StageMapCornerY(stage));
    for (int i = 1; i <= line->PointCount(); ++i) {
        double x = 0, y = 0;
        line->GetPoint(i, x, y);
        // The stretch works on the distance from 300 and the move is added afterwards, unscaled.
        // With sx 110 and mx 5, x = 400 becomes 110 * 100 / 100 + 300 + 5 = 415.
        x = sx * (x - 300) / 100 + 300 + mx;
        y = sy * (y - 300) / 100 + 300 + my;
        // The turn comes last, on the stretched and moved point. At 0 degrees it is skipped, which
        // spares the coordinates the rounding of the trigonometry.
        if (degrees != 0) {
            const double r = std::hypot(x - cx, y - cy);
            // Subtracting the angle turns clockwise when y grows upwards: with 90 degrees, a point
            // 10 to the right of the reference point ends up 10 below it.
            const double phi = std::atan2(y - cy, x - cx) - degrees * 2 * std::numbers::pi / 360;
            x = cx + r * std::cos(phi);
            y = cy + r * std::sin(phi);
        }
        line->MovePoint(i, x, y);
    }
    repaint();
}

bool TurnLine(qint32 lineRecordNo)
{
    auto line = LoadLine(lineRecordNo);
    if (!line)
        return false;
    const int count = line->PointCount();
    if (count > MaxTurnVertices) {
        MyMessageDlg(QString(), QStringLiteral("points > 5000"), mtError, mbOK);
        return false;
    }
    // All vertices are copied first, because moving them in place would overwrite points that are
    // still to be read. With three vertices, vertex 1 receives the old third one and vertex 2
    // keeps its place.
    std::vector<QPointF> points;
    for (int i = 1; i <= count; ++i) {
        double x = 0, y = 0;
        line->GetPoint(i, x, y);
        points.emplace_back(x, y);
    }
    for (int i = 1; i <= count; ++i)
        line->MovePoint(i, points[size_t(count - i)].x(), points[size_t(count - i)].y());
    repaint();
    return true;
}

void LinePointsText(qint32 lineRecordNo, int n, QString &text, double offsetX, double offsetY)
{
    text.clear();
    const auto line = LoadLine(lineRecordNo);
    if (!line)
        return;
    // The text is "l", the number n, the vertex count and then x and y of each vertex less the
    // offset, separated by spaces. It stays empty when the line cannot be loaded.
    text = QStringLiteral("l ") + QString::number(n) + QLatin1Char(' ') + QString::number(line->PointCount())
           + QLatin1Char(' ');
    for (int i = 1; i <= line->PointCount(); ++i) {
        double x = 0, y = 0;
        line->GetPoint(i, x, y);
        text += RealToStrF(6, 2, x - offsetX) + QLatin1Char(' ') + RealToStrF(6, 2, y - offsetY) + QLatin1Char(' ');
    }
}

} // namespace vesk
