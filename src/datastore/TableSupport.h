#pragma once
// Pieces shared by the table units: building definitions, defining and
// reindexing a table, posting a buffer, and the field conversions.
#include "datastore/DataV.h"
#include "platform/db/DbTable.h"

#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <initializer_list>
#include <span>

namespace vesk::tablesupport {

db::TDbFieldDef Field(const char *name, db::TFieldType type, int size = 0);
db::TDbIndexDef Primary(std::initializer_list<const char *> fields);
// Every index but the primary one is case-insensitive.
db::TDbIndexDef Secondary(const char *name, std::initializer_list<const char *> fields);
// The full field list less some fields: an older layout.
QStringList Without(const db::TDbTableDef &def, const QStringList &missing);

// Gives the table its database, name and definition and creates it.
void DefineTable(db::TDbTable &table, const db::TDbTableDef &def);
// Drops and makes again the table's indexes, the table opened exclusively
// meanwhile; it ends open in its former mode on "id_primary".
// onlyMissing rebuilds just the indexes the database lacks or holds otherwise.
void ReindexTable(db::TDbTable &table, bool onlyMissing = false);
// Makes the index active; an open table stays on its current row.
void UseIndex(db::TDbTable &table, const QString &index);

using TFieldWriter = void (*)(db::TDbTable &);
// Edits the current row (or appends one), writes the buffer's fields and
// posts; a successful post resets the table's collision counter. The row is
// read again under the write lock: of a row the buffer was read from, only
// the fields the program changed since are written over it, and sums take
// the change, so what another program wrote meanwhile stays. Afterwards the
// buffer's sums hold the row's totals.
void PostRow(db::TDbTable &table, TFieldWriter writer, bool append, qint32 &collisions);

// How a table field and a record field convert into each other.
enum class TConv {
    U8, U16, I16, I32, // integers, narrowed to the record's width
    Bool,              // "1"/"0" in the row, a boolean byte in the record
    Text,              // a string cut to the record's width
    Time,              // a float in the row, a packed time in the record
    Double, Float,     // 8-byte or 4-byte floats in the record
    NumberText,        // an integer in the row, its text in the record (empty for 0)
};

// One transferred field: read and written only when the table has more
// fields than `needs` (older tables lack the later fields). A sum (a booked
// amount or count) is posted as the change made to it.
struct TFieldMap {
    const char *field;
    int offset;
    TConv conv;
    int width = 0;
    int needs = 0;
    bool sum = false;
};

// The current row into the buffer; the buffer remembers what it read.
void ReadFields(const db::TDbTable &table, quint8 *rec, std::span<const TFieldMap> map);
// The buffer holds the current row as it was read earlier in the pass
// (asRead, size bytes) with the program's changes: the next post compares
// with asRead, as after ReadFields, without reading the row again.
void RememberAsRead(const db::TDbTable &table, const quint8 *rec, const quint8 *asRead, int size);
// The buffer into the row being edited or appended (see PostRow).
void WriteFields(db::TDbTable &table, quint8 *rec, std::span<const TFieldMap> map);

// A time float of a row into a packed time; what is no time (out of range,
// not a number) becomes NoTime.
void SetTime(quint8 *rec, int off, double x);
double GetTime(const quint8 *rec, int off);
void SetDouble(quint8 *rec, int off, double x);
double GetDouble(const quint8 *rec, int off);
// The text as a rounded whole number; 0 when it holds none.
qint64 RoundedNumber(const QString &text);

// Named fields of the event's table rows read in one go, without reading
// each row whole through the records: every row in row ID order, or with
// ids the rows of those IDs (in row ID order, IDs of no row passed over).
// The first field named is the table's ID field. Each row's cells are the
// row ID, then the fields as named (see db::TDbRowSet).
db::TDbRowSet ReadTableFields(const db::TDbTableDef &def, std::span<const char *const> fields,
                              const QList<qint64> *ids = nullptr);
// A cell converted as a record read converts it: a string cell (UTF-8) as
// a text field of that width gives it back, a float as a time field.
QString RecordText(const QByteArray &utf8, int width);
double RecordTime(double x);

} // namespace vesk::tablesupport

namespace vesk {
// Walks the live records of a kind in index order, each read into its
// buffer in place; stops when fn returns false.
void ForEachRecord(TRecordKind kind, const std::function<bool(qint32 recordNo)> &fn);

// The buffer-to-row writers of the table kinds.
void WriteCompetitorFields(db::TDbTable &t);
void WriteRunFields(db::TDbTable &t);
void WriteSplitFields(db::TDbTable &t);
void WritePunchFields(db::TDbTable &t);
void WriteTeamFields(db::TDbTable &t);
void WriteClubFields(db::TDbTable &t);
void WriteFinishQueueFields(db::TDbTable &t);
} // namespace vesk
