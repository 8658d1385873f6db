#pragma once
// Map lines stored through the line objects, and their vertices read back,
// for the line editing tests.
#include "datastore/RecordFields.h"
#include "datastore/fields/LineFields.h"
#include "maps/MapLines.h"

#include <QList>
#include <QPointF>

namespace vesk::test {

// A line of the current stage with those vertices; its record number.
inline qint32 StoredLine(const QList<QPointF> &points, int areaType = 3)
{
    TLinie line;
    SetU16(line.Data.data(), LineField::AreaType, quint16(areaType));
    line.StoreToBuffer();
    AppendRecord(rkLine);
    for (const QPointF &p : points)
        line.InsertPoint(line.PointCount() + 1, true, p.x(), p.y());
    line.ComputeLength();
    line.Save();
    return line.RecordNo();
}

// The vertices of the line as it loads from its records.
inline QList<QPointF> LineVertices(qint32 record)
{
    QList<QPointF> out;
    if (const auto line = LoadLine(record))
        for (int n = 1; n <= line->PointCount(); ++n) {
            double x = 0, y = 0;
            line->GetPoint(n, x, y);
            out << QPointF(x, y);
        }
    return out;
}

} // namespace vesk::test
