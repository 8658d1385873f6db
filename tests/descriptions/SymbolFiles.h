#pragma once
// Small symbol files in the layout of the installed ones, written into a
// folder that the test makes the program folder.
#include "descriptions/Pikto.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace vesk::test {

inline void PutShortString(QByteArray &rec, int offset, int maxLen, const QByteArray &text)
{
    rec[offset] = char(text.size());
    for (int i = 0; i < text.size() && i < maxLen; ++i)
        rec[offset + 1 + i] = text[i];
}

// One SYMBOLS.DAT record: the plain bitmap is scrambled as the file keeps it.
inline QByteArray SymbolRecord(const QByteArray &code, quint8 group, const TSymbolBitmap &plain = {})
{
    QByteArray rec(SymbolRecSize, '\0');
    TSymbolBitmap stored = plain;
    ScrambleSymbolBitmap(stored.data());
    for (int i = 0; i < SymbolBitmapSize; ++i)
        rec[i] = char(stored[size_t(i)]);
    rec[SymbolGroupOffset] = char(group);
    PutShortString(rec, SymbolCodeOffset, SymbolCodeMax, code);
    return rec;
}

inline QByteArray NameRecord(const QByteArray &key, const QByteArray &name, const QByteArray &code)
{
    QByteArray rec(SymbolNameRecSize, '\0');
    PutShortString(rec, SymbolKeyOffset, SymbolKeyMax, key);
    PutShortString(rec, SymbolNameOffset, SymbolNameMax, name);
    PutShortString(rec, SymbolNameCodeOffset, SymbolCodeMax, code);
    return rec;
}

// Sets the last byte (beyond the last code, so unused) so that the byte sum
// matches the check value of the delivered file.
inline void BalanceByteSum(QByteArray &symbols)
{
    quint32 sum = 0;
    for (int i = 0; i + 1 < symbols.size(); ++i)
        sum += quint8(symbols[i]);
    symbols[symbols.size() - 1] = char(quint8(SymbolFileCheckValue - sum));
}

inline void WriteProgramFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// Every pixel inked.
inline TSymbolBitmap FullBitmap()
{
    TSymbolBitmap b;
    b.fill(0xFF);
    return b;
}

// SYMBOLS.DAT of the records (byte sum balanced) and the English name file in
// the folder "program" under root, made the program folder, and opened.
inline void OpenTestSymbols(const QString &root, QByteArray symbols, const QByteArray &names = QByteArray())
{
    const QString program = root + QStringLiteral("/program");
    qputenv("VESK_PROGRAM_FOLDER", program.toUtf8());
    BalanceByteSum(symbols);
    WriteProgramFile(program, QStringLiteral("SYMBOLS.DAT"), symbols);
    WriteProgramFile(program, QStringLiteral("SYM_NAME.ENG"), names);
    SymbolNameFile = QStringLiteral("SYM_NAME.ENG");
    OpenPiktoFiles();
}

} // namespace vesk::test
