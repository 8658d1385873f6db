// GetLangText on the program's own translation table (VESK.TRF beside the
// benchmark): every text found, in English, beside a plain QHash lookup of
// the same keys; and texts the table lacks, first asked (recorded in the file
// of missing pairs) and asked again. Rounds interleaved, min and median.
//   bench_LangText [--rounds R]
#include "BenchStats.h"
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>

using namespace vesk;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = bench::Rounds(argc, argv);
    QTemporaryDir dir;
    qputenv("VESK_USER_FOLDER", dir.path().toUtf8());
    AppConfig.Language = 2;
    LoadLanguageFile(QCoreApplication::applicationDirPath() + QStringLiteral("/VESK.TRF"));
    const QStringList keys = LangKeys;
    if (keys.isEmpty())
        return 1;
    QHash<QString, QString> plain;
    for (qsizetype i = 0; i < keys.size(); ++i)
        plain.insert(keys.at(i), LangTexts.at(i));

    bench::TTimings t;
    qsizetype chars = 0;
    constexpr int Missing = 500;
    for (int r = 0; r < rounds; ++r) {
        t.Time("GetLangText, found", [&] {
            for (const QString &k : keys)
                chars += GetLangText(k, QStringLiteral("x")).size();
        });
        t.Time("QHash lookup of the same keys", [&] {
            for (const QString &k : keys)
                chars += plain.value(k).size();
        });
        t.Time("GetLangText, missing, first time", [&] {
            for (int i = 0; i < Missing; ++i)
                chars += GetLangText(QStringLiteral("Chybějící text %1 %2").arg(r).arg(i), QStringLiteral("y")).size();
        });
        t.Time("GetLangText, missing, again", [&] {
            for (int i = 0; i < Missing; ++i)
                chars += GetLangText(QStringLiteral("Chybějící text %1 %2").arg(r).arg(i), QStringLiteral("y")).size();
        });
    }
    std::printf("%lld texts of the program's table, %d missing texts a round, %d rounds interleaved (%lld chars):\n",
                static_cast<long long>(keys.size()), Missing, rounds, static_cast<long long>(chars));
    t.Print("GetLangText, found", long(keys.size()));
    t.Print("QHash lookup of the same keys", long(keys.size()));
    t.Ratio("GetLangText, found", "QHash lookup of the same keys");
    t.Print("GetLangText, missing, first time", Missing);
    t.Print("GetLangText, missing, again", Missing);
    return 0;
}
