// A results list of 20,000 competitors as 200,000 lines: written as a report
// of kind 3 beside a plain QFile + QStringEncoder write, and opened in the
// viewer (SetLines and painting one page) beside copying the line list.
#include "platform/CodePage.h"
#include "reportcore/ReportPipeline.h"
#include "reports/ui/RepoView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vesk;

namespace {

// One heading per ten lines gives 20,000 headings and 180,000 competitor rows.
constexpr int Lines = 200000;
// An odd count, so that the median is a time really measured.
constexpr int Rounds = 7;

// The text depends only on the line index, so each run works on the same input. Index 61, for
// example, gives place 62, number 61, the time 1:01:02 and the gap +0:01, since %3 stands in the
// pattern twice.
QStringList resultLines()
{
    QStringList lines;
    lines.reserve(Lines);
    for (int i = 0; i < Lines; ++i) {
        if (i % 10 == 0)
            lines << QStringLiteral("<B>H21A   %1 competitors   ---").arg(i);
        else
            lines << QStringLiteral("%1. Novák Jiří %2        SK Žďár nad Sázavou   1:%3:%4   +0:%3")
                         .arg(i % 300 + 1, 4)
                         .arg(i, 6)
                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 59, 2, 10, QLatin1Char('0'));
    }
    return lines;
}

// Times of one measure in milliseconds, one per round. At least one must be added before min or
// median is asked for, as both read an element without checking for an empty list.
struct Figures {
    std::vector<double> ms;
    void add(qint64 ns) { ms.push_back(ns / 1e6); }
    double min() const { return *std::min_element(ms.begin(), ms.end()); }
    double median() const
    {
        // Sorted in a copy, so that ms keeps the order of the rounds.
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        // With seven times this is index 3, the fourth smallest; an even count would give the
        // upper of the two middle ones.
        return s[s.size() / 2];
    }
};

void print(const char *name, const Figures &f)
{
    std::printf("%-44s min %8.1f ms   median %8.1f ms\n", name, f.min(), f.median());
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("VESK_DATA_ROOT", dir.path().toUtf8());
    qputenv("VESK_USER_FOLDER", dir.path().toUtf8());
    const QStringList lines = resultLines();

    Figures kind3, plain, viewer, copy;
    for (int r = 0; r < Rounds; ++r) {
        QElapsedTimer t;
        ReportFileName = dir.filePath(QStringLiteral("kind3.txt"));
        t.start();
        int count = 0;
        std::unique_ptr<QStringList> none;
        BeginReport(rkTextFile, count, none);
        for (const QString &line : lines)
            ReportLine(none, line, count, rkTextFile);
        EndReport(rkTextFile, none, QString(), QString(), 80, true);
        kind3.add(t.nsecsElapsed());

        // The inner block ends before the clock is read, so the flush and close in the QFile
        // destructor count too.
        t.restart();
        {
            QFile f(dir.filePath(QStringLiteral("plain.txt")));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 1;
            QStringEncoder enc(CodePageName().toLatin1().constData(), QStringEncoder::Flag::Stateless);
            for (const QString &line : lines) {
                // encode() returns a lazy object; storing it as a QByteArray makes the conversion
                // happen here.
                QByteArray bytes = enc.encode(line);
                bytes.append("\r\n", 2);
                f.write(bytes);
            }
        }
        plain.add(t.nsecsElapsed());

        t.restart();
        {
            CharsPerLine = 80;
            Tfm_repo window;
            // The window lives on the stack, so Qt must not delete it on close.
            window.setAttribute(Qt::WA_DeleteOnClose, false);
            window.Repo()->SetLines(lines, QStringLiteral("Results|H21A"), true);
            window.show();
            // Rendered whatever the window system shows: one page at zoom 1.
            const QPixmap page = window.View->grab();
            if (page.isNull())
                return 1;
        }
        // Includes building and destroying the window.
        viewer.add(t.nsecsElapsed());

        t.restart();
        {
            QStringList copied;
            copied.reserve(lines.size());
            // Built from pointer and length to copy the characters; appending the line itself
            // would only share its data.
            for (const QString &line : lines)
                copied.append(QString(line.constData(), line.size()));
        }
        copy.add(t.nsecsElapsed());
    }
    std::printf("%d lines, %d rounds\n", Lines, Rounds);
    print("kind 3 (BeginReport/ReportLine/EndReport)", kind3);
    print("plain QFile + QStringEncoder", plain);
    std::printf("ratio kind 3 / plain (median): %.2f (goal: at most 2)\n", kind3.median() / plain.median());
    print("viewer: SetLines + one page painted", viewer);
    print("copying the string list", copy);
    // Goals are only printed: a missed one leaves the exit code at 0.
    std::printf("viewer median %.0f ms (goal: under 1000 ms)\n", viewer.median());
    return 0;
}
