// Loads a translation table of 2,400 rows (the size of the program's) and
// translates every text 50 times, as whole forms do at creation.
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace vesk;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("VESK_USER_FOLDER", dir.path().toUtf8());
    constexpr int Rows = 2400;
    constexpr int Rounds = 50;

    QStringList czech;
    QByteArray table = "VESK|Cesky|English|Deutsch\n";
    for (int i = 0; i < Rows; ++i) {
        czech << QStringLiteral("Český text číslo %1").arg(i);
        table += QStringLiteral("%1|%1|English text %2|Deutscher Text %2\n").arg(czech.last()).arg(i).toUtf8();
    }
    const QString path = dir.filePath("VESK.TRF");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(table) != table.size())
        return 1;
    f.close();

    AppConfig.Language = 3;
    QElapsedTimer t;
    t.start();
    LoadLanguageFile(path);
    const qint64 loadUs = t.nsecsElapsed() / 1000;

    t.restart();
    qsizetype chars = 0;
    for (int r = 0; r < Rounds; ++r)
        for (const QString &c : std::as_const(czech))
            chars += GetLangText(c, QStringLiteral("x")).size();
    const double perCallNs = double(t.nsecsElapsed()) / (Rows * Rounds);

    std::printf("load %d rows: %lld us\nGetLangText: %.0f ns a call (%lld chars)\n", Rows, loadUs, perCallNs,
                static_cast<long long>(chars));
    return 0;
}
