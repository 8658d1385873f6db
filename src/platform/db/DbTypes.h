#pragma once
// Field, index and error types shared by the table layer and its back-ends.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

namespace vesk::db {

enum class TFieldType { SmallInt, Integer, AutoInc, Float, String };

struct TDbFieldDef {
    QString name;
    TFieldType type = TFieldType::Integer;
    int size = 0; // characters of a string field
    bool required = false;
};

struct TDbIndexDef {
    QString name;
    QStringList fields;
    bool primary = false;
    bool caseInsensitive = false;
};

// A table as the program defines it; `layouts` lists the older field sets
// (by name) that a database may still hold and that are read as they are.
struct TDbTableDef {
    QString name;
    QList<TDbFieldDef> fields;
    QList<TDbIndexDef> indexes;
    QList<QStringList> olderLayouts;

    int fieldNo(const QString &field) const;
    const TDbFieldDef *field(const QString &field) const;
    const TDbIndexDef *index(const QString &index) const;
    QString idField() const; // the auto-increment field, empty when none
};

enum class TDbErrorKind { Locked, NotFound, Schema, Damaged, Io, Usage };

class EDbError : public std::runtime_error {
public:
    EDbError(TDbErrorKind kind, const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
    {
    }
    TDbErrorKind kind() const { return m_kind; }
    QString message() const { return m_message; }

private:
    TDbErrorKind m_kind;
    QString m_message;
};

// The answer of an edit-error handler.
enum class TDataAction { daFail, daAbort, daRetry };

} // namespace vesk::db
