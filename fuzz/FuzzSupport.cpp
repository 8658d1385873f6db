/*
 * Gives the fuzz targets a quiet process-wide setup and, for file imports, a new event per input.
 * ImportFile runs the setup first, then builds the event, writes the input into its folder and
 * hands both to the import. Targets that read a byte stream call InitOnce themselves and add the
 * chunks from Pieces to a growing buffer.
 */
#include "FuzzSupport.h"

#include "ResultFixture.h"
#include "foundation/Prompts.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtGlobal>

namespace vesk::fuzz {

void InitOnce()
{
    // The static's initialiser runs on the first call only, so a target may call this for every
    // input.
    static const bool done = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        // The folders of a target without an event (an event's fixture
        // points them into its own folder while it lives).
        static QTemporaryDir root;
        for (const char *name : {"VESK_USER_FOLDER", "VESK_DATA_ROOT", "VESK_WORK_FOLDER", "VESK_PROGRAM_FOLDER"}) {
            const QString folder = root.path() + QLatin1Char('/') + QLatin1String(name);
            QDir().mkpath(folder);
            qputenv(name, folder.toUtf8());
        }
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetCodePageName(QStringLiteral("windows-1250"));
        SetDefaultPrompts(
            [](const QString &, const QString &, TMsgDlgType, TMsgDlgButtons buttons, int) {
                return AutoMessageAnswer(buttons);
            },
            [](const QString &, const QString &, TMsgDlgType, TMsgDlgButtons buttons, int) {
                return AutoMessageAnswer(buttons);
            },
            [](const QString &, const QString &, QString &) { return false; }, [](const QString &) { return true; },
            [](TProgressEvent, const QString &, int) {}, [](const TFileDialogRequest &, QString &) { return false; },
            [](const QString &, const QString &) { return QString(); });
        return true;
    }();
    (void)done;
}

QString WriteFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    // If the file can't be opened, the path is still returned and the import meets a missing file.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

QList<QByteArray> Pieces(const QByteArray &bytes)
{
    QList<QByteArray> pieces;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Unsigned, or a byte from 128 up could become a negative length.
        const qsizetype length = quint8(bytes[at++]);
        // Zero also takes the rest. Bytes 2 A B 5 C give "AB", then "C", as 4 + 5 passes the end.
        // A length byte in last place gives an empty piece.
        if (length == 0 || at + length >= bytes.size()) {
            pieces << bytes.mid(at);
            break;
        }
        pieces << bytes.mid(at, length);
        at += length;
    }
    return pieces;
}

void ImportFile(const uint8_t *data, size_t size, const QString &name,
                const std::function<void(test::TResultFixture &event, const QString &path)> &import)
{
    InitOnce();
    // Made outside Refusable, so an error while building the event is not taken for refused input.
    test::TResultFixture event;
    const QString path = WriteFile(event.folders->root(), name, Bytes(data, size));
    Refusable([&] { import(event, path); });
}

} // namespace vesk::fuzz
