#pragma once
// Helpers of the archive tests: definitions made in code, archive files
// written and read as bytes.
#include "archives/ArchiveDefinition.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <memory>

namespace vesk::test {

// Fields by name; fixed layouts take "name:width".
inline std::unique_ptr<ArchiveDefinition> MakeDefinition(quint8 format, const QStringList &fields,
                                                         QChar delimiter = QLatin1Char(';'), bool header = false)
{
    auto d = std::make_unique<ArchiveDefinition>();
    d->FileFormat = format;
    d->Delimiter = delimiter;
    d->Header = header;
    for (const QString &f : fields) {
        const QStringList parts = f.split(QLatin1Char(':'));
        d->FieldList.push_back({parts.at(0), 0, parts.size() > 1 ? parts.at(1).toInt() : 0});
    }
    d->RecalcStarts();
    return d;
}

inline void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

inline QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace vesk::test
