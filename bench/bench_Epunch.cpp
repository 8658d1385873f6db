// Decoding 10,000 card memories (the seven storage cards in turn) and 10,000
// Emit 250 frames beside the CRC and the byte sum of the same bytes; writing
// and parsing 10,000 "v1" card-log lines of 192 punches beside a plain write
// of the same bytes. Each run five times; min and median printed.
// Needs ../shared/data/epunch beside the source tree.
#include "epunch/CardLog.h"
#include "epunch/EmitFrame.h"
#include "epunch/SiCard.h"
#include "../tests/epunch/CardStorage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vesk;

namespace {

// Microseconds of five runs: min and median.
std::pair<double, double> Measure(const std::function<void()> &run)
{
    std::vector<double> us;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        us.push_back(t.nsecsElapsed() / 1000.0);
    }
    // Once sorted, the first entry is the minimum and index 2 the middle one of five. A different
    // number of runs needs a different index here.
    std::sort(us.begin(), us.end());
    return {us.front(), us[2]};
}

// Both pairs hold the time of a whole run; dividing by n happens only for printing. The ratio
// takes the two medians, where n cancels out: 50,000 us against 10,000 us for 10,000 items prints
// 5.000, 1.000 and a ratio of 5.0, which meets a goal of 10. The verdict is printed text and does
// not change the exit code.
void Report(const char *what, int n, std::pair<double, double> ours, std::pair<double, double> plain, double goal)
{
    const double ratio = ours.second / plain.second;
    std::printf("%-34s min %9.3f us  median %9.3f us per item | plain min %8.3f median %8.3f | ratio %6.1f (goal %.0fx) %s\n",
                what, ours.first / n, ours.second / n, plain.first / n, plain.second / n, ratio, goal,
                ratio <= goal ? "met" : "MISSED");
}

// Results are added to this volatile so that the compiler has to perform the store and cannot drop
// a call as unused. Being unsigned, it may wrap without harm.
volatile quint32 g_sink = 0;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString data = QStringLiteral(VESK_SHARED_DATA_BENCH) + QStringLiteral("/epunch/");
    constexpr int N = 10000;

    struct Card {
        TCardMemory memory;
        int kind;
        QByteArray bytes;
    };
    std::vector<Card> cards;
    const std::pair<const char *, int> files[7] = {
        {"si5-cardWith16Punches", ckSI5}, {"si5-fullCard", ckSI5},   {"si6-cardWith16Punches", ckSI6},
        {"si8-cardWith16Punches", ckSI8}, {"si9-cardWith16Punches", ckSI8}, {"si10-cardWith16Punches", ckSI8},
        {"pcard-cardWith16Punches", ckSI8}};
    for (const auto &[name, kind] : files) {
        const QByteArray mem = vesk::test::ReadCardStorage(data + "sportident/sportident-js-storage/" + name + ".hex");
        if (mem.isEmpty()) {
            std::fprintf(stderr, "../shared/data/epunch is not present\n");
            return 1;
        }
        Card c{{}, kind, {}};
        // This value goes in with the blocks and is worked out again from the kind in the timed
        // decode; the two choices have to stay alike.
        const int ho = kind == ckSI5 ? 4 : 5;
        for (int b = 0; b < 8; ++b)
            c.memory.SetCardBlock(b, mem.mid(128 * b, 128), ho);
        // What a read receives for the pages the card needs: CRC over them.
        TCardReadout probe;
        // An untimed decode yields the card number, its type follows from that, and the type helps
        // decide how many pages count. Only that many leading block numbers are then kept.
        const int pages = SiPagesToRead(kind, GetSiCardType(quint32(DecodeCardData(c.memory, kind, ho, {}, probe))), c.memory, ho);
        for (int b : SiPageBlocks(kind, 0).mid(0, pages))
            c.bytes += mem.mid(128 * b, 128);
        cards.push_back(c);
    }
    QFile emitFile(data + "emit/250-single-success-reading.bin");
    if (!emitFile.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray frame = emitFile.readAll();

    TSiDecodeContext ctx;
    ctx.Zero = TClockTime{10, 0, 0, 0};
    TCardReadout r;
    const auto decode = Measure([&] {
        // Both loops walk the cards in the same order, so they share one mix: 10,000 is 7 * 1428 +
        // 4, which gives the first four cards one turn more than the others.
        for (int i = 0; i < N; ++i) {
            const Card &c = cards[i % cards.size()];
            g_sink = g_sink + DecodeCardData(c.memory, c.kind, c.kind == ckSI5 ? 4 : 5, ctx, r);
        }
    });
    const auto crc = Measure([&] {
        for (int i = 0; i < N; ++i) {
            const Card &c = cards[i % cards.size()];
            // One CRC per 128-byte page, so a card of three pages costs three calls for its single
            // decode.
            for (int p = 0; p < c.bytes.size(); p += 128)
                g_sink = g_sink + SiCrc(reinterpret_cast<const quint8 *>(c.bytes.constData()) + p, 128);
        }
    });
    Report("SportIdent card decode", N, decode, crc, 10);

    TEmitOptions opt;
    opt.FinishCode = 100;
    const auto emitDecode = Measure([&] {
        for (int i = 0; i < N; ++i)
            g_sink = g_sink + DecodeEmitFrame(frame, 0, opt, r);
    });
    const auto emitSum = Measure([&] {
        for (int i = 0; i < N; ++i)
            g_sink = g_sink + EmitByteSum(frame, 217);
    });
    Report("Emit 250 frame decode", N, emitDecode, emitSum, 10);

    TCardReadout full;
    InitReadoutRecord(full);
    full.CardNo = 7050892;
    full.HourMode = 24;
    full.PunchCount = MaxCardPunches;
    // Punches are filled from index 1 up to and including MaxCardPunches. Punch 75 gets code 106
    // and the clock 11, 15, 15, since 75 / 60 carries one into the first field.
    for (int i = 1; i <= MaxCardPunches; ++i) {
        full.Punches[i].Code = 31 + i;
        full.PunchClocks[i] = TClockTime{quint8(10 + i / 60), quint8(i % 60), quint8(i % 60), 0};
    }
    // Taken once, so the sample and each composed line are built from the same arguments.
    const QDateTime now = QDateTime::currentDateTime();
    QTemporaryDir dir;
    // What the card log receives for the line: its bytes with CR LF.
    const QByteArray sample = CardLogLineBytes(full, sysSportIdent, now);
    // Both lambdas count on with this, so the runs write log0 to log4 and then plain5 to plain9, a
    // new file each time.
    int run = 0;
    const auto write = Measure([&] {
        QFile f(dir.filePath(QStringLiteral("log%1.EPL").arg(run++)));
        if (!f.open(QIODevice::WriteOnly))
            return;
        for (int i = 0; i < N; ++i)
            f.write(CardLogLineBytes(full, sysSportIdent, now));
    });
    const auto plainWrite = Measure([&] {
        QFile f(dir.filePath(QStringLiteral("plain%1.EPL").arg(run++)));
        if (!f.open(QIODevice::WriteOnly))
            return;
        for (int i = 0; i < N; ++i)
            f.write(sample);
    });
    Report("card log line compose + write", N, write, plainWrite, 3);

    TCardLogContext lctx;
    lctx.Zero = TClockTime{10, 0, 0, 0};
    // Trimming takes off the CR LF, and the conversion to QString stays outside the timing.
    const QString line = QString::fromLatin1(sample.trimmed());
    const auto parse = Measure([&] {
        for (int i = 0; i < N; ++i) {
            ParseCardLogLine(line, r, true, lctx);
            g_sink = g_sink + r.PunchCount;
        }
    });
    // Parsing has no reference of its own; it is held against the plain write timed above.
    Report("card log line parse", N, parse, plainWrite, 3);
    return 0;
}
