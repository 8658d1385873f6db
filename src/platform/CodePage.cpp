#include "platform/CodePage.h"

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
    return out;
}

} // namespace vesk
