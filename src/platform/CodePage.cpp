#include "platform/CodePage.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

namespace vesk {

namespace {
QString &currentName()
{
    static QString name = QStringLiteral("windows-1250");
    return name;
}
} // namespace

QString CodePageName()
{
    return currentName();
}

bool SetCodePageName(const QString &name)
{
    QStringDecoder probe(name.toLatin1().constData());
    if (!probe.isValid())
        return false;
    currentName() = name;
    return true;
}

QString FromCodePage(const QByteArray &bytes)
{
    QStringDecoder dec(currentName().toLatin1().constData());
    return dec.isValid() ? dec.decode(bytes) : QString::fromLatin1(bytes);
}

QByteArray ToCodePage(const QString &text)
{
    QStringEncoder enc(currentName().toLatin1().constData(), QStringEncoder::Flag::Stateless);
    if (!enc.isValid())
        return text.toLatin1();
    QByteArray out = enc.encode(text);
    // The converter marks a character the code page lacks with the control
    // code SUB (an end-of-file mark to some readers); in a one-byte code page
    // byte i stands for code point i, so each such mark becomes '?'.
    const QList<uint> points = text.toUcs4();
    if (out.size() == points.size())
        for (qsizetype i = 0; i < out.size(); ++i)
            if (out.at(i) == '\x1A' && points.at(i) != 0x1A)
                out[i] = '?';
    return out;
}

} // namespace vesk
