#include "platform/CodePage.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <vector>

namespace vesk {

namespace {
QString &currentName()
{
    static QString name = QStringLiteral("windows-1250");
    return name;
}

// Raised whenever the code page changes, so each thread's converters know
// when to make themselves anew.
std::atomic<int> g_generation{1};

// The converters of the current code page, made once per thread (they keep
// state while they work and are not shared between threads).
struct Converters {
    int generation = 0;
    QStringDecoder decoder;
    QStringEncoder encoder;
    bool keepsAscii = false;
    bool readsAscii = false; // the decoder gives ASCII bytes as the same code points
    // Bit c for each UTF-16 unit c that the code page writes as one byte of
    // its own and reads back as c; made at the first use.
    std::vector<bool> oneByte;
};

bool IsAscii(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

bool IsAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

Converters &converters()
{
    thread_local Converters c;
    const int now = g_generation.load(std::memory_order_acquire);
    if (c.generation != now) {
        const QByteArray name = currentName().toLatin1();
        c.decoder = QStringDecoder(name.constData(), QStringDecoder::Flag::Stateless);
        c.encoder = QStringEncoder(name.constData(), QStringEncoder::Flag::Stateless);
        QByteArray ascii(128, Qt::Uninitialized);
        for (int i = 0; i < 128; ++i)
            ascii[i] = char(i);
        c.keepsAscii = !c.encoder.isValid() || c.encoder.encode(QString::fromLatin1(ascii)) == ascii;
        c.encoder.resetState();
        c.readsAscii = !c.decoder.isValid() || c.decoder.decode(ascii) == QString::fromLatin1(ascii);
        c.decoder.resetState();
        c.oneByte.clear();
        c.generation = now;
    }
    return c;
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
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

QString FromCodePage(const QByteArray &bytes)
{
    Converters &c = converters();
    QStringDecoder &dec = c.decoder;
    // Plain ASCII, most of a list's texts, needs no converter where the code
    // page keeps it as it is.
    if (!dec.isValid() || (c.readsAscii && IsAscii(bytes.constData(), bytes.size())))
        return QString::fromLatin1(bytes);
    QString text = dec.decode(bytes);
    dec.resetState();
    return text;
}

QByteArray ToCodePage(const QString &text)
{
    Converters &c = converters();
    QStringEncoder &enc = c.encoder;
    if (!enc.isValid() || (c.keepsAscii && IsAscii(text)))
        return text.toLatin1();
    QByteArray out = enc.encode(text);
    enc.resetState();
    // The converter marks a character the code page lacks with the control
    // code SUB (an end-of-file mark to some readers); in a one-byte code page
    // byte i stands for code point i, so each such mark becomes '?'.
    if (!out.contains('\x1A'))
        return out;
    const QList<uint> points = text.toUcs4();
    if (out.size() == points.size())
        for (qsizetype i = 0; i < out.size(); ++i)
            if (out.at(i) == '\x1A' && points.at(i) != 0x1A)
                out[i] = '?';
    return out;
}

bool CodePageKeepsAscii() { return converters().keepsAscii; }

QString ThroughCodePage(const QString &text, int maxBytes)
{
    Converters &c = converters();
    if (c.oneByte.empty()) {
        c.oneByte.assign(0x10000, false);
        for (int b = 0; b < 256; ++b) {
            const QByteArray byte(1, char(b));
            const QString ch = FromCodePage(byte);
            if (ch.size() == 1 && !ch.at(0).isSurrogate() && ToCodePage(ch) == byte)
                c.oneByte[ch.at(0).unicode()] = true;
        }
    }
    for (const QChar ch : text)
        if (!c.oneByte[ch.unicode()])
            return FromCodePage(ToCodePage(text).left(maxBytes));
    return text.left(maxBytes);
}

} // namespace vesk
