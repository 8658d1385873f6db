#pragma once
// Map lines: routes of legs, forbidden routes, out-of-bounds areas, marked
// routes, the paths of comments and runners' GPS routes. A line is one line
// record (kind 7) and one line point record per vertex (kind 8). Vertex
// records carry no index file of their own: LinePointKeyList maps each
// vertex key (line x 1000 + vertex) of the open event to its record, and the
// vertex operations here keep records and list in step.
#include "datastore/DataV.h"
#include "foundation/Real48.h"

#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace vesk {

// Sorted entries of 13 characters: the vertex key right-aligned in 8, then
// the vertex's record number right-aligned in 5.
extern QStringList LinePointKeyList;

void ClearLinePointKeys();
// One entry per key: a key already listed takes the new record number.
void AddLinePointKey(qint32 key, qint32 recordNo);
void RemoveLinePointKey(qint32 key);
// The entry's index, -1 when absent.
int FindLinePointKey(qint32 key);
// The vertex's record number, -1 when absent; when found, kind 8 stands on
// that record (read it in place, write it in place).
qint32 FindLinePointRecord(qint32 key);
// Refills the list from every live line point record of the open event.
void RebuildLinePointKeys();

// The extent of a line's vertices, y upwards: x1 smallest x, y1 largest y,
// x2 largest x, y2 smallest y.
void WidenLineBox(TRealRect &box, double x, double y);

// One vertex in memory.
class TBodL : public TAbsObject {
public:
    TBodL(); // a cleared point of the current stage
    static std::unique_ptr<TBodL> CreateAt(int stage, int lineNo, double x, double y);
    static qint32 PointKey(int lineNo, int pointNo) { return vesk::PointKey(lineNo, pointNo); }
    void Create() override;
    void LoadFromBuffer() override;
    void StoreToBuffer() override;

    int LineNo() const;
    int PointNo() const;
    void SetPointNo(int n);
    double X() const;
    double Y() const;
    void SetXY(double x, double y);

    std::array<quint8, LinePointBufSize> Data{};
};

// One line with its vertices in memory.
class TLinie : public TAbsObject {
public:
    // A new, empty line of the current stage numbered one above the last line
    // record; nothing is written (the creator appends the line buffer).
    TLinie();
    // The line of the record with all its vertices; the record number is the
    // one in its header.
    static std::unique_ptr<TLinie> CreateFromRecord(const quint8 *record);
    static qint32 LineKey(int stage, int lineNo) { return stage * 10000 + lineNo; }
    static void FreeAndNil(std::unique_ptr<TLinie> &line) { line.reset(); }
    void Create() override;
    void LoadFromBuffer() override;
    void StoreToBuffer() override;

    int RecordNo() const { return Number; }
    int PointCount() const;
    // Vertex n (from 1); outside 1..PointCount x and y are left as they are.
    void GetPoint(int n, double &x, double &y) const;
    // Inserts a vertex at n; with store the records and the key list follow
    // and the line is saved.
    void InsertPoint(int n, bool store, double x, double y);
    void MovePoint(int n, double x, double y);
    void DeletePoint(int n);
    // Length in km at the current stage's map scale; recomputes the box too.
    double ComputeLength();

    double Length() const;
    TRealRect Box() const;

    std::array<quint8, LineBufSize> Data{};
    std::vector<std::unique_ptr<TBodL>> Points;

private:
    void setPointCount(int n);
    void setBox(const TRealRect &box);
    void recomputeBox();
};

// The line of record recordNo with its vertices; none when absent.
std::unique_ptr<TLinie> LoadLine(qint32 recordNo);
// The n-th line record in index order when it belongs to the current stage.
std::unique_ptr<TLinie> LoadStageLine(qint32 n);

// Lets the course lengths measure a leg along a map line.
void InstallMapLineHooks();

} // namespace vesk
