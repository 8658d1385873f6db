#pragma once
// What the fuzz targets share. Every input starts afresh: the program's
// folders lie in a temporary folder, and an import gets a small event made
// anew, so that no input depends on those run before it and a crash
// reproduces from its input alone.
#include "foundation/Errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vesk::test {
class TResultFixture;
}

namespace vesk::fuzz {

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Once per process: the program's folders in a temporary folder, the code
// page, the locale, the prompts answered without a window (the first
// button, as the self-test mode answers), Qt's messages dropped.
void InitOnce();

// Writes the bytes as `name` in the folder; its path.
QString WriteFile(const QString &folder, const QString &name, const QByteArray &bytes);

// The bytes cut into the pieces a port or a socket might hand over: each
// piece's length is its first byte, the last piece takes what is left.
QList<QByteArray> Pieces(const QByteArray &bytes);

// Runs the parser. An error of the program's own kind is what the program
// shows as a message box and goes on: the input was refused. Anything else
// escapes and is a finding.
template <class F>
void Refusable(F &&parse)
{
    try {
        parse();
    } catch (const EVeskError &) {
    }
}

// The import of a file: a fresh small event (a class's course and a club,
// see TResultFixture) in a folder of its own, the input written there as
// `name`, and then import with the event and the file's path, refusable.
void ImportFile(const uint8_t *data, size_t size, const QString &name,
                const std::function<void(test::TResultFixture &event, const QString &path)> &import);

} // namespace vesk::fuzz
