/*
 * Keeps map lines in step between memory, the database records and a sorted text list that finds a
 * vertex's record by line and vertex number. Loading walks the vertices through that list until a
 * number is missing, so vertex numbers have to run from 1 without gaps; inserting and deleting
 * renumber the records behind the change to hold that. Records pass through the shared buffers
 * LineBuf and LinePointBuf, which creating a line or vertex object overwrites, so values needed
 * from them are taken out first. The list has to be filled for the open event before lines are
 * loaded or edited.
 */
#include "maps/MapLines.h"

#include "courses/Trate.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/LineFields.h"
#include "datastore/fields/LinePointFields.h"
#include "foundation/RecordHeader.h"
#include "courses/CoursesPorts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

QStringList LinePointKeyList;

namespace {

namespace L = LineField;
namespace P = LinePointField;

constexpr int KeyWidth = 8;
// Keys are line x 1000 + vertex, so a vertex 1000 would run into the key range of the next line.
constexpr int MaxVertices = 999;

// Blanks pad the key to 8 characters, and a blank sorts before a digit, so text order is number
// order: 12003 gets three blanks and comes before 112003.
QString keyText(qint32 key) { return QString::asprintf("%8d", key); }

// The first entry whose key is not below the given one.
qsizetype lowerBound(const QString &key)
{
    // The binary search needs the list sorted by its first 8 characters; the record number behind
    // them takes no part.
    const auto it = std::lower_bound(LinePointKeyList.cbegin(), LinePointKeyList.cend(), key,
                                     [](const QString &entry, const QString &k) {
                                         return QStringView(entry).left(KeyWidth).compare(k) < 0;
                                     });
    return it - LinePointKeyList.cbegin();
}

// An inside-out box: the smallest values start at 10000 and the largest at -10000, so the first
// vertex widened into it sets all four sides, as long as coordinates stay within those limits.
TRealRect emptyBox()
{
    TRealRect r;
    SetRealRect(r, 10000, -10000, -10000, 10000);
    return r;
}

// Renumbers the vertex record of key (line, from) to position to, with its entry.
void renumberVertex(int line, int from, int to)
{
    // The lookup also moves to the vertex's record, which the read and write in place below rely
    // on.
    const qint32 r = FindLinePointRecord(PointKey(line, from));
    if (r < 0)
        return;
    ReadRecordInPlace(rkLinePoint);
    SetU16(LinePointBuf, P::VertexNo, quint16(to));
    WriteRecordInPlace(rkLinePoint);
    // An entry already standing at the new key would be taken over by the add, so callers shift
    // vertices in an order that has freed that key before.
    RemoveLinePointKey(PointKey(line, from));
    AddLinePointKey(PointKey(line, to), r);
}

} // namespace

// --- key list

void ClearLinePointKeys() { LinePointKeyList.clear(); }

void AddLinePointKey(qint32 key, qint32 recordNo)
{
    const QString k = keyText(key);
    const QString entry = k + QString::asprintf("%5d", recordNo);
    const qsizetype at = lowerBound(k);
    if (at < LinePointKeyList.size() && QStringView(LinePointKeyList[at]).left(KeyWidth) == k)
        LinePointKeyList[at] = entry;
    else
        LinePointKeyList.insert(at, entry);
}

void RemoveLinePointKey(qint32 key)
{
    const int at = FindLinePointKey(key);
    if (at >= 0)
        LinePointKeyList.removeAt(at);
}

// The index holds until the list next changes.
int FindLinePointKey(qint32 key)
{
    const QString k = keyText(key);
    const qsizetype at = lowerBound(k);
    if (at < LinePointKeyList.size() && QStringView(LinePointKeyList[at]).left(KeyWidth) == k)
        return int(at);
    return -1;
}

qint32 FindLinePointRecord(qint32 key)
{
    const int at = FindLinePointKey(key);
    if (at < 0)
        return -1;
    bool ok = false;
    const qint32 r = LinePointKeyList[at].mid(KeyWidth).trimmed().toInt(&ok);
    // A number that does not parse, lies outside the records or cannot be gone to counts as not
    // found, so callers have one failure value to test.
    if (!ok || r <= 0 || r > LastRecordNo(rkLinePoint) || !GotoRecord(rkLinePoint, r))
        return -1;
    return r;
}

void RebuildLinePointKeys()
{
    ClearLinePointKeys();
    // Collecting first and sorting once spares a search and an insertion into the middle of the
    // list for each record.
    QStringList entries;
    const qint32 last = LastRecordNo(rkLinePoint);
    for (qint32 r = 1; r <= last; ++r) {
        if (!LoadRecordInPlace(rkLinePoint, r) || IsRecordDeleted(rkLinePoint))
            continue;
        const qint32 key = PointKey(GetU16(LinePointBuf, P::LineNo), GetU16(LinePointBuf, P::VertexNo));
        entries << keyText(key) + QString::asprintf("%5d", r);
    }
    // Sorted once; of two records claiming one vertex the later one is kept,
    // as adding them one by one would.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QString &a, const QString &b) { return QStringView(a).left(KeyWidth) < QStringView(b).left(KeyWidth); });
    for (const QString &e : entries) {
        if (!LinePointKeyList.isEmpty() && QStringView(LinePointKeyList.last()).left(KeyWidth) == QStringView(e).left(KeyWidth))
            LinePointKeyList.last() = e;
        else
            LinePointKeyList << e;
    }
}

void WidenLineBox(TRealRect &box, double x, double y)
{
    SetRealRect(box, std::min(Real48ToFloat(box.x1), x), std::max(Real48ToFloat(box.y1), y),
                std::max(Real48ToFloat(box.x2), x), std::min(Real48ToFloat(box.y2), y));
}

// --- TBodL

TBodL::TBodL() { Create(); }

// Clearing goes through the shared LinePointBuf, so a record held there is lost once a vertex
// object is created.
void TBodL::Create()
{
    TAbsObject::Create();
    Kind = rkLinePoint;
    ClearLinePointRecord();
    LoadFromBuffer();
}

std::unique_ptr<TBodL> TBodL::CreateAt(int stage, int lineNo, double x, double y)
{
    auto p = std::make_unique<TBodL>();
    SetU16(p->Data.data(), P::Stage, quint16(stage));
    SetU16(p->Data.data(), P::LineNo, quint16(lineNo));
    p->SetXY(x, y);
    return p;
}

void TBodL::LoadFromBuffer() { std::memcpy(Data.data(), LinePointBuf, Data.size()); }
void TBodL::StoreToBuffer() { std::memcpy(LinePointBuf, Data.data(), Data.size()); }
int TBodL::LineNo() const { return GetU16(Data.data(), P::LineNo); }
int TBodL::PointNo() const { return GetU16(Data.data(), P::VertexNo); }
void TBodL::SetPointNo(int n) { SetU16(Data.data(), P::VertexNo, quint16(n)); }
double TBodL::X() const { return GetReal(Data.data(), P::X); }
double TBodL::Y() const { return GetReal(Data.data(), P::Y); }

void TBodL::SetXY(double x, double y)
{
    SetReal(Data.data(), P::X, x);
    SetReal(Data.data(), P::Y, y);
}

// --- TLinie

TLinie::TLinie() { Create(); }

// The number is not reserved in the database: until the line is appended, another new line would
// get the same one. LineBuf is overwritten on the way.
void TLinie::Create()
{
    TAbsObject::Create();
    Kind = rkLine;
    ClearLineRecord();
    const qint32 n = MaxRecordNo(rkLine) + 1;
    SetHeaderRecordNo(LineBuf, qint16(n));
    SetI16(LineBuf, L::LineNo, qint16(n));
    Number = n;
    LoadFromBuffer();
    Points.clear();
}

void TLinie::LoadFromBuffer() { std::memcpy(Data.data(), LineBuf, Data.size()); }
void TLinie::StoreToBuffer() { std::memcpy(LineBuf, Data.data(), Data.size()); }

std::unique_ptr<TLinie> TLinie::CreateFromRecord(const quint8 *record)
{
    // The record is copied before the line object is made, because LoadLine and LoadStageLine pass
    // LineBuf itself and the constructor clears it.
    std::array<quint8, LineBufSize> copy;
    std::memcpy(copy.data(), record, copy.size());
    auto line = std::make_unique<TLinie>();
    line->Data = copy;
    // The header holds a signed 16-bit number; the cast brings back those above 32767, so a stored
    // -25536 is read as 40000.
    line->Number = quint16(GetHeaderRecordNo(copy.data()));
    // InsertPoint counts the vertices up again from zero, so a count in the record that does not
    // match the vertices found is replaced.
    line->setPointCount(0);
    line->setBox(emptyBox());
    // The first missing number ends the loop: with vertices 1, 2 and 4 in the list, only 1 and 2
    // would be loaded.
    for (int u = 1; u <= MaxVertices; ++u) {
        if (FindLinePointRecord(PointKey(line->Number, u)) < 0)
            break;
        ReadRecordInPlace(rkLinePoint);
        // A vertex of another line ends the loading.
        if (GetU16(LinePointBuf, P::LineNo) != line->Number)
            break;
        // Nothing is stored here, as the vertices come from the database already. Both coordinates
        // are read from the buffer before the new vertex object clears it.
        line->InsertPoint(u, false, GetReal(LinePointBuf, P::X), GetReal(LinePointBuf, P::Y));
    }
    line->ComputeLength();
    return line;
}

int TLinie::PointCount() const { return GetI16(Data.data(), L::PointCount); }
void TLinie::setPointCount(int n) { SetI16(Data.data(), L::PointCount, qint16(n)); }
double TLinie::Length() const { return GetReal(Data.data(), L::Length); }

TRealRect TLinie::Box() const
{
    TRealRect r;
    auto part = [this](int i) {
        Real48 v;
        std::memcpy(v.data(), Data.data() + L::Box + 6 * i, 6);
        return v;
    };
    r.x1 = part(0);
    r.y1 = part(1);
    r.x2 = part(2);
    r.y2 = part(3);
    return r;
}

void TLinie::setBox(const TRealRect &box)
{
    const Real48 *parts[] = {&box.x1, &box.y1, &box.x2, &box.y2};
    for (int i = 0; i < 4; ++i)
        std::memcpy(Data.data() + L::Box + 6 * i, parts[i]->data(), 6);
}

void TLinie::recomputeBox()
{
    TRealRect box = emptyBox();
    for (const auto &p : Points)
        WidenLineBox(box, p->X(), p->Y());
    setBox(box);
}

void TLinie::GetPoint(int n, double &x, double &y) const
{
    if (n < 1 || n > PointCount())
        return;
    // The count in the record can exceed the vertices in memory; such a vertex reads as 0, 0.
    if (size_t(n) > Points.size() || !Points[size_t(n - 1)]) {
        x = y = 0;
        return;
    }
    x = Points[size_t(n - 1)]->X();
    y = Points[size_t(n - 1)]->Y();
}

void TLinie::InsertPoint(int n, bool store, double x, double y)
{
    const int count = int(Points.size());
    // The first vertex gets number 1 whatever was asked for; after that, positions 1 to count + 1
    // are taken and others are ignored.
    if (count == 0)
        n = 1;
    else if (n < 1 || n > count + 1)
        return;
    // The record number keys hold 16 bits and 999 vertices a line.
    if (count >= MaxVertices)
        return;
    auto vertex = TBodL::CreateAt(CurrentStage, Number, x, y);
    vertex->SetPointNo(n);
    if (store) {
        // From the last vertex down, so that each number is free before it is reused: inserting at
        // 2 in a line of three moves 3 to 4, then 2 to 3.
        for (int i = count; i >= n; --i)
            renumberVertex(Number, i, i + 1);
        // The renumbering has left another vertex in the buffer, so the new one is put there just
        // before the append. The list entry needs the record number, which exists only after it.
        ClearLinePointRecord();
        vertex->StoreToBuffer();
        AppendRecord(rkLinePoint);
        AddLinePointKey(PointKey(Number, n), GetRecordId(rkLinePoint));
    }
    Points.insert(Points.begin() + (n - 1), std::move(vertex));
    setPointCount(count + 1);
    if (count == 0) {
        TRealRect box;
        SetRealRect(box, x, y, x, y);
        setBox(box);
    } else {
        // An added vertex can only enlarge the box, so widening the present one is enough.
        TRealRect box = Box();
        WidenLineBox(box, x, y);
        setBox(box);
    }
    if (store)
        Save();
}

void TLinie::MovePoint(int n, double x, double y)
{
    if (n < 1 || n > PointCount() || size_t(n) > Points.size())
        return;
    // The vertex changes in memory and in its own record. Box and length stay as they were until
    // ComputeLength is called, and the line record is not saved here.
    Points[size_t(n - 1)]->SetXY(x, y);
    if (FindLinePointRecord(PointKey(Number, n)) < 0)
        return;
    ReadRecordInPlace(rkLinePoint);
    SetReal(LinePointBuf, P::X, x);
    SetReal(LinePointBuf, P::Y, y);
    WriteRecordInPlace(rkLinePoint);
}

void TLinie::DeletePoint(int n)
{
    const int count = int(Points.size());
    if (n < 1 || n > count)
        return;
    // The lookup has moved to the vertex's record, and that is the record DeleteRecord removes.
    if (FindLinePointRecord(PointKey(Number, n)) >= 0) {
        DeleteRecord(rkLinePoint);
        RemoveLinePointKey(PointKey(Number, n));
    }
    // Upwards this time, filling the gap from its near end: deleting 2 of four moves 3 to 2, then
    // 4 to 3.
    for (int i = n + 1; i <= count; ++i)
        renumberVertex(Number, i, i - 1);
    Points.erase(Points.begin() + (n - 1));
    for (size_t i = size_t(n - 1); i < Points.size(); ++i)
        Points[i]->SetPointNo(int(i) + 1);
    // The deleted vertex may have held a side of the box, so the box is built anew from the
    // remaining ones.
    recomputeBox();
    setPointCount(std::max(0, PointCount() - 1));
    Save();
}

double TLinie::ComputeLength()
{
    TRealRect box = emptyBox();
    double mm = 0;
    for (size_t i = 0; i < Points.size(); ++i) {
        WidenLineBox(box, Points[i]->X(), Points[i]->Y());
        if (i + 1 < Points.size())
            mm += std::hypot(Points[i + 1]->X() - Points[i]->X(), Points[i + 1]->Y() - Points[i]->Y());
    }
    setBox(box);
    // Keeps the scale lookup within stages 1 to 10 when the current stage lies outside them.
    const int stage = std::clamp(CurrentStage, 1, 10);
    // Map millimetres times the scale value give metres on the ground: 40 mm at a scale value of
    // 15 are 600 m, stored as 0.6 km.
    const double km = mm * GetReal(EventBuf, EventField::StageMapScale(stage)) * 0.001;
    SetReal(Data.data(), L::Length, km);
    return km;
}

std::unique_ptr<TLinie> LoadLine(qint32 recordNo)
{
    if (recordNo <= 0 || !LoadRecord(rkLine, recordNo) || IsRecordDeleted(rkLine))
        return nullptr;
    return TLinie::CreateFromRecord(LineBuf);
}

// Here n is a position in the index, not a record number. A line of another stage gives null, so a
// loop over all positions has to skip nulls rather than stop.
std::unique_ptr<TLinie> LoadStageLine(qint32 n)
{
    if (n < 1 || n > RecordCount(rkLine))
        return nullptr;
    if (NthRecord(rkLine, n) < 0)
        return nullptr;
    ReadRecordInPlace(rkLine);
    if (GetU16(LineBuf, L::Stage) != CurrentStage)
        return nullptr;
    return TLinie::CreateFromRecord(LineBuf);
}

void InstallMapLineHooks()
{
    // A missing line or one of another stage measures 0.
    CoursesPorts.MapLineLength = [](int n) {
        const auto line = LoadLine(n);
        if (!line || GetU16(line->Data.data(), L::Stage) != CurrentStage)
            return 0.0;
        return line->ComputeLength();
    };
}

} // namespace vesk
