#pragma once
// A translation table written for one test and loaded in the given language
// (1 Czech, 2 English).
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"

#include <QFile>
#include <QTest>

namespace vesk::test {

inline void loadTable(const QString &dir, const QByteArray &rows, int language)
{
    const QString path = dir + QStringLiteral("/VESK.TRF");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("VESK|Cesky|English\n" + rows);
    file.close();
    AppConfig.Language = quint16(language);
    LoadLanguageFile(path);
}

} // namespace vesk::test
