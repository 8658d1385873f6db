#pragma once
// Small file helpers shared by the settings and language tests.
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace vesk::test {

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder of the test's own, so the shipped template does not count.
inline QString ownProgramFolder(const TestFolders &folders)
{
    const QString p = folders.root() + "/program";
    QDir().mkpath(p);
    qputenv("VESK_PROGRAM_FOLDER", p.toUtf8());
    return p;
}

} // namespace vesk::test
