// vesk_eventgen: writes a realistic event file for measurements and tests.
//   vesk_eventgen [--competitors N] [--classes N] [--typed-files] [--seed S] [--user-folder DIR] <event file or base path>
#include "EventGenerator.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

using namespace vesk;

// Exits with 0 only once the event has been written; a bad argument, a refused set of options or
// an exception from the generator gives 1 and a message on stderr.
int main(int argc, char **argv)
{
    // Saving shows a progress bar: no screen is needed for it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is constructed, so the variable has to be
    // set earlier. A platform named by the caller's environment is kept.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes an event of generated competitors, runs, punches and "
                                                    "split times."));
    parser.addHelpOption();
    const QCommandLineOption count(QStringLiteral("competitors"), QStringLiteral("Number of competitors."),
                                   QStringLiteral("N"), QStringLiteral("2000"));
    const QCommandLineOption classes(QStringLiteral("classes"),
                                     QStringLiteral("Number of classes; beyond 40 the class names come round "
                                                    "again with a number."),
                                     QStringLiteral("N"), QStringLiteral("40"));
    const QCommandLineOption typed(QStringLiteral("typed-files"),
                                   QStringLiteral("Keep competitors in typed files (DBTables off)."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the random choices."),
                                  QStringLiteral("S"), QStringLiteral("15"));
    const QCommandLineOption user(QStringLiteral("user-folder"),
                                  QStringLiteral("The program's user folder in which the save is remembered, so "
                                                 "that the event opens as this user's own (default: none, the "
                                                 "event opens as a file from elsewhere)."),
                                  QStringLiteral("DIR"));
    parser.addOptions({count, classes, typed, seed, user});
    parser.addPositionalArgument(QStringLiteral("event"), QStringLiteral("The event file to write (.VESK)."));
    // Prints and exits by itself for --help or an unknown option, so the code below sees only a
    // command line that parsed.
    parser.process(app);
    // showHelp() ends the process with code 1, which is why constFirst() below can count on an
    // element.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);

    QString base = QDir::current().absoluteFilePath(parser.positionalArguments().constFirst());
    // The five characters are the dot and the four letters, in whatever case: "a.vesk" and "a"
    // both give the base "a".
    if (base.endsWith(QStringLiteral(".VESK"), Qt::CaseInsensitive))
        base.chop(5);
    // The program's folders stay out of the user's home.
    QTemporaryDir scratch;
    // Replaces whatever value the environment had, and does so before GenerateEvent() runs. A
    // relative --user-folder is made absolute here.
    qputenv("VESK_USER_FOLDER", parser.isSet(user) ? QFile::encodeName(QDir(parser.value(user)).absolutePath())
                                                   : scratch.path().toUtf8());
    // The work folder is the temporary one even when --user-folder is given; it is deleted with
    // its contents when scratch goes out of scope at the end of main().
    qputenv("VESK_WORK_FOLDER", scratch.path().toUtf8());

    TEventGenOptions options;
    bool numbers[3] = {false, false, false};
    // toInt() returns 0 for text such as "abc", so only the flag tells it from a typed 0. The
    // flags must stay in the order of names[] below.
    options.Competitors = parser.value(count).toInt(&numbers[0]);
    options.Classes = parser.value(classes).toInt(&numbers[1]);
    // 40 leaves the numbering off, 41 turns it on.
    options.NumberedClasses = options.Classes > 40;
    options.DbTables = !parser.isSet(typed);
    options.Seed = parser.value(seed).toUInt(&numbers[2]);
    const char *names[3] = {"--competitors", "--classes", "--seed"};
    for (int i = 0; i < 3; ++i)
        if (!numbers[i]) {
            std::fprintf(stderr, "vesk_eventgen: %s takes a whole number\n", names[i]);
            return 1;
        }
    // Refused before anything is written.
    if (const QString refusal = EventGenRefusal(options); !refusal.isEmpty()) {
        std::fprintf(stderr, "vesk_eventgen: %s\n", qPrintable(refusal));
        return 1;
    }
    try {
        QElapsedTimer t;
        t.start();
        const TEventGenResult r = GenerateEvent(base, options);
        // The casts make each argument match %lld whatever integer type the field has, since
        // printf cannot convert them. Stdout gets this line only on success.
        std::printf("%s: %d clubs, %d classes and courses, %d controls, %d competitors and runs, %lld punches, "
                    "%lld splits, %lld bytes, %lld ms\n",
                    qPrintable(r.EventFile), r.Clubs, r.Classes, r.Controls, r.Competitors,
                    static_cast<long long>(r.Punches), static_cast<long long>(r.Splits),
                    static_cast<long long>(r.FileBytes), static_cast<long long>(t.elapsed()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vesk_eventgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
