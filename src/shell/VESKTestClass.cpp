/*
 * Checks the program against stored input and stored results, from single time and card routines
 * up to whole events run through the real windows. RunSelfTests sets the test folders, runs the
 * routine tests and then the event tests, whose Run goes through SetUp, Execute and TearDown. An
 * event test copies its case into the working folder, opens it there, drives the program and
 * compares the text files that result with the expected ones. The steps share global state, such
 * as TestCasesFolder, SelfTestMode and the stage settings, so the order of the calls matters.
 */
#include "shell/VESKTestClass.h"

#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "entries/ui/Zavodnik.h"
#include "epunch/CardLog.h"
#include "epunch/ElPunObj.h"
#include "epunch/SiCard.h"
#include "epunch/Tickets.h"
#include "epunch/ui/FinishQueue.h"
#include "foundation/AppConfig.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "platform/IniFile.h"
#include "reportcore/ReportCore.h"
#include "reports/ClassLists.h"
#include "reports/IofXmlExport.h"
#include "reports/RelayLists.h"
#include "reports/ReportDriver.h"
#include "shell/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QLineEdit>
#include <QTextStream>
#include <cmath>

namespace vesk {

// Set to 0 by RunSelfTests and raised once for a card test, for the formatting test and for an
// event test's Run, whether it passed or not.
qint32 SelfTestCount = 0;
QString TestCasesFolder;

namespace {

// A missing key and a value of blanks both give the fallback, because the text is trimmed before
// it is tested for being empty.
QString DevelopmentSetting(const char *key, const QString &fallback)
{
    const QString value =
        IniFile(UserIniPath()).ReadString(QStringLiteral("Development"), QString::fromLatin1(key), QString()).trimmed();
    return value.isEmpty() ? fallback : value;
}

// The tests' own reports reach the developer even while the message boxes of
// the program under test answer themselves.
void PlainMessage(const QString &text)
{
    // The mode is put back to what it was, not simply switched on: a message from a card test
    // leaves it off, one from the middle of an event test leaves it on.
    const bool unattended = SelfTestMode;
    SelfTestMode = false;
    MyMessageDlg(QString(), text, mtCustom, mbOK);
    SelfTestMode = unattended;
}

// Holds the one runner shared by SetProgramRunner and OpenWithProgram. While it is empty, real
// processes are started.
TProgramRunner &Runner()
{
    static TProgramRunner runner;
    return runner;
}

// The working folder is emptied before every event test: never one that
// holds anything else of the user's.
bool UsableWorkFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // Both sides are made absolute and cleaned before they are compared, so a home folder written
    // with "/." at its end is still recognised. A relative setting counts from the current folder.
    // Only an equal path is refused; a folder below one of these is accepted.
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    for (const QString &kept : {QDir::rootPath(), QDir::homePath(), ProgramFolder(), DataRoot(), GetDataFolder(),
                                UserFolder()})
        if (!kept.isEmpty() && path == QDir::cleanPath(QFileInfo(kept).absoluteFilePath()))
            return false;
    return true;
}

// How long a finish-queue test may see no card read before it gives up.
constexpr qint64 CardLogStallMs = 30000;

QString ResultsFile() { return SelfTestWorkFolder() + QStringLiteral("/results.txt"); }

// The results of every class as one text report in the results file.
void WriteReport(const std::function<void(TReportKind)> &generator) { RunReportToFile(ResultsFile(), generator); }

QStringList AllClasses() { return GetClassList(1, 0, 0); }

void ExportIofResults()
{
    const QStringList classes = AllClasses();
    WriteReport([&](TReportKind kind) { ExportResultsIof(2, kind, classes, false, ResultsFile()); });
}

// A stored card memory of 137 bytes, as a read leaves it in the driver.
bool ReadCardImage(const QString &name, QByteArray &bytes)
{
    QFile file(TestCasesFolder + QStringLiteral("/Cards/") + name + QStringLiteral(".bin"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte more than the 137 is asked for so that a longer file is noticed: a file of 200
    // bytes gives 138 and is refused, just as a shorter one is.
    bytes = file.read(138);
    return bytes.size() == 137;
}

// Rows count from 1 and bytes from 0, so row 1 takes bytes[0]. Rows past the end of the bytes are
// set to 0, and bytes past CardMemoryRows are dropped.
void PutBlock(TCardMemory &memory, int block, const QByteArray &bytes)
{
    for (int r = 1; r <= CardMemoryRows; ++r)
        memory.Rows[size_t(block)][size_t(r)] = r <= bytes.size() ? quint8(bytes[r - 1]) : 0;
}

// Decodes the stored card the way the driver decodes what it read: the SI8
// family, the data from the sixth byte on, the stage's zero time 10:00 (and
// the given date). The stage's settings are put back afterwards.
bool DecodeStoredCard(const QString &name, qint32 cardNo, const QByteArray &second, const QDate &date,
                      TCardReadout &readout)
{
    QByteArray first;
    if (!ReadCardImage(name, first))
        return false;
    // CurrentStage is brought into 1 to 10 before it serves as a stage number, so 0 becomes 1. The
    // old zero time and date must be taken before the next calls overwrite them. A missing card
    // file has already been answered above, while nothing was changed yet.
    const int stage = std::clamp(CurrentStage, 1, 10);
    const int zeroHour = StageZeroHour(stage), zeroMinute = StageZeroMinute(stage), zeroSecond = StageZeroSecond(stage);
    const QDate oldDate = StageDate(stage);
    SetStageZeroTime(stage, 10, 0, 0);
    // The SI9 and SI10 tests pass an invalid date and so decode with whatever date the stage has.
    if (date.isValid())
        SetStageDate(stage, date);
    TElPunObj driver;
    driver.CardKind = ckSI8;
    driver.HeaderOffset = 5;
    driver.Readout.CardNo = cardNo;
    driver.CardMemory.Clear();
    PutBlock(driver.CardMemory, 0, first);
    if (!second.isEmpty())
        PutBlock(driver.CardMemory, 1, second);
    DecodeCardData(driver.CardMemory, driver.CardKind, driver.HeaderOffset, SiDecodeContextOfStage(), driver.Readout);
    readout = driver.Readout;
    SetStageZeroTime(stage, zeroHour, zeroMinute, zeroSecond);
    SetStageDate(stage, oldDate);
    return true;
}

// The tolerance is in the same minutes.seconds notation as the times: 0.005 is half a second,
// 0.055 five and a half seconds.
bool Within(double value, double expected, double tolerance) { return std::fabs(value - expected) <= tolerance; }

// Punches count from 1. The count is tested first, so an entry past the last punch is not compared
// and a card with too few punches simply fails.
bool Punch(const TCardReadout &r, int i, qint32 code, double time, double tolerance)
{
    return i <= r.PunchCount && r.Punches[size_t(i)].Code == code && Within(r.Punches[size_t(i)].Time, time, tolerance);
}

// The SI9 and SI10 cards hold the same run, so they share this check. With the zero time at 10:00
// the start of 60.01 is 11:00:01 on the clock.
bool Si9Expected(const TCardReadout &r)
{
    return r.PunchCount == 14 && Within(r.Start.Time, 60.01, 0.05) && Punch(r, 1, 101, 60.39, 0.005);
}

// Gives an empty array when the file is missing or has the wrong size. Callers must test for that
// themselves, since DecodeStoredCard takes an empty second block to mean that there is none.
QByteArray SecondImage(const QString &name)
{
    QByteArray bytes;
    return ReadCardImage(name + QStringLiteral("_2"), bytes) ? bytes : QByteArray();
}

// A second block with 238 in all its bytes, for cards whose punches fit into the first one.
const QByteArray ErasedBlock(256, char(238));

} // namespace

QString SelfTestWorkFolder()
{
    return DevelopmentSetting("TestFolder", QDir::tempPath() + QStringLiteral("/vesk_test"));
}

QString SelfTestCasesFolder()
{
    return DevelopmentSetting("TestCases", ProgramFolder() + QStringLiteral("/Test/TestCases"));
}

QString SelfTestDiffProgram() { return DevelopmentSetting("DiffProgram", QStringLiteral("meld")); }

// Hands back the runner that was set before, so that the caller can put it in again afterwards. An
// empty runner brings back the starting of real processes.
TProgramRunner SetProgramRunner(TProgramRunner runner)
{
    TProgramRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

// A started process is detached: the tests go on while the difference program is still open.
void OpenWithProgram(const QString &program, const QStringList &arguments)
{
    if (Runner())
        Runner()(program, arguments);
    else
        QProcess::startDetached(program, arguments);
    QDir::setCurrent(ProgramFolder());
}

bool CompareTextFiles(const QString &actual, const QString &expected)
{
    const QString missing = QStringLiteral("File %s does not exist.");
    for (const QString &name : {actual, expected})
        if (!QFileInfo::exists(name)) {
            PlainMessage(QString(missing).replace(QStringLiteral("%s"), name));
            return false;
        }
    const QStringList both{actual, expected};
    // Files of different size are reported without reading them. Those that pass have equal
    // counts, which is why the loop below watches the end of the actual file alone.
    if (FileByteCount(actual, true) != FileByteCount(expected, true)) {
        PlainMessage(QStringLiteral("Files %1 and %2 have different sizes").arg(actual, expected));
        OpenWithProgram(SelfTestDiffProgram(), both);
        return false;
    }
    QFile a(actual), e(expected);
    if (!a.open(QIODevice::ReadOnly) || !e.open(QIODevice::ReadOnly)) {
        // The second file is not opened when the first one fails, so an open actual file means
        // that the expected one is to blame.
        PlainMessage(QString(missing).replace(QStringLiteral("%s"), a.isOpen() ? expected : actual));
        return false;
    }
    while (!a.atEnd())
        if (a.readLine() != e.readLine()) {
            OpenWithProgram(SelfTestDiffProgram(), both);
            return false;
        }
    return true;
}

// Compares the read position stored in the pointer file with the size of the log. With a log of
// 500 bytes, 320 means pending and 500 means done. A missing or unreadable pointer counts as 0, so
// a log with content is pending from its start; without a log nothing is pending.
bool CardLogPending()
{
    bool ok = false;
    QFile pointer(GetCardLogPointerFileName(1, 1, true, false));
    qint64 offset = 0;
    if (pointer.open(QIODevice::ReadOnly)) {
        offset = QString::fromLatin1(pointer.readAll()).trimmed().toLongLong(&ok);
        if (!ok)
            offset = 0;
    }
    const QFileInfo log(GetCardLogFileName(1, 1, true, false));
    return log.exists() && offset < log.size();
}

// The second sum carries twice: 40 + 30 seconds give 10 and a minute, 50 + 46 + 1 minutes give 37
// and an hour, and 11 + 1 + 1 hours give 13.
bool TestClockTimeAdd()
{
    bool overflow = false;
    auto same = [](const TClockTime &t, int h, int m, int s) { return t.hour == h && t.minute == m && t.second == s; };
    const TClockTime a = AddClockTimes({12, 0, 0, 0}, {1, 46, 10, 0}, overflow);
    const TClockTime b = AddClockTimes({11, 50, 40, 0}, {1, 46, 30, 0}, overflow);
    return same(a, 13, 46, 10) && same(b, 13, 37, 10);
}

// Mode 0 shows seconds, 1 adds tenths and 2 hundredths after a comma, so 111.599 in mode 1 becomes
// "111.59,9". The values below one minute check that the minus sign survives zero minutes. Texts
// are right-aligned to 10 characters, and the loop goes on after an error so that all wrong cases
// are reported.
bool FormatujCasTest()
{
    struct Case {
        int mode;
        double value;
        const char *expected;
    };
    static const Case cases[] = {
        {0, 0.23, "0.23"},         {0, -0.23, "-0.23"},       {0, 111.59, "111.59"},     {0, -111.59, "-111.59"},
        {1, 0.231, "0.23,1"},      {1, -0.231, "-0.23,1"},    {1, 111.599, "111.59,9"},  {1, -111.599, "-111.59,9"},
        {2, 0.2311, "0.23,11"},    {2, -0.2311, "-0.23,11"},  {2, 111.5999, "111.59,99"}, {2, -111.5999, "-111.59,99"},
    };
    bool passed = true;
    for (const Case &c : cases) {
        const QString expected = QString::fromLatin1(c.expected);
        if (TimeToText(c.mode, c.value) != PadLeft(expected, 10)) {
            PlainMessage(QStringLiteral("Error in  FormatujCasTest ") + expected);
            passed = false;
        }
    }
    return passed;
}

bool TestSI9Card()
{
    TCardReadout r;
    return DecodeStoredCard(QStringLiteral("TestSI9Card"), 1100021, QByteArray(), QDate(), r) && Si9Expected(r);
}

bool TestSI10Card()
{
    const QString name = QStringLiteral("TestSI10Card");
    const QByteArray second = SecondImage(name);
    TCardReadout r;
    return !second.isEmpty() && DecodeStoredCard(name, 7100021, second, QDate(), r) && Si9Expected(r);
}

bool TestTCard2Controls()
{
    TCardReadout r;
    return DecodeStoredCard(QStringLiteral("TestTCard2Controls"), 6000001, ErasedBlock, QDate(2011, 2, 16), r)
        && r.PunchCount == 2 && Within(r.Start.Time, 60.01, 0.005) && Punch(r, 1, 101, 60.39, 0.005)
        && Punch(r, 2, 102, 61.22, 0.055);
}

// Counted from the zero time 10:00, the last punch at 155.01 lies at 12:35:01.
bool TestTCard5Controls()
{
    TCardReadout r;
    return DecodeStoredCard(QStringLiteral("TestTCard5Controls"), 6000001, ErasedBlock, QDate(2011, 2, 17), r)
        && r.PunchCount == 3 && Punch(r, 1, 103, 30.00, 0.005) && Punch(r, 2, 104, 32.00, 0.055)
        && Punch(r, 3, 105, 155.01, 0.055);
}

// The second block is required here. Only the first and the last punch are compared; the count of
// 7 stands for those between.
bool TestTCard25Controls()
{
    const QString name = QStringLiteral("TestTCard25Controls");
    const QByteArray second = SecondImage(name);
    TCardReadout r;
    return !second.isEmpty() && DecodeStoredCard(name, 6000001, second, QDate(2011, 2, 18), r) && r.PunchCount == 7
        && Punch(r, 1, 101, 70.01, 0.005) && Punch(r, 7, 107, 70.07, 0.005);
}

// ---- event tests ------------------------------------------------------------------

VESKTestClass1::VESKTestClass1(const QString &name) : TestName(name), FolderName(name) {}

// Execute must store its outcome in Passed as well as return it, because TearDown decides by
// Passed whether to report a failure.
bool VESKTestClass1::Run()
{
    SetUp();
    const bool result = Execute();
    ++SelfTestCount;
    TearDown();
    return result;
}

void VESKTestClass1::SetUp()
{
    SelfTestMode = true;
    Passed = false;
    if (!MainForm)
        return;
    // The event of the previous test lives in the working folder, so its data are given up here,
    // before the files below it are deleted.
    MainForm->SaveOnClose = false;
    MainForm->DoneData(false);
    const QString work = SelfTestWorkFolder();
    if (!UsableWorkFolder(work)) {
        PlainMessage(QStringLiteral("Test folder %1 cannot be used").arg(work));
        return;
    }
    QDir().mkpath(work);
    // Without this, a results file or card log pointer left by the previous test would be mixed
    // with the files of this one.
    DeleteFolderFiles(work);
    CopyFolderFiles(TestCasesFolder + QLatin1Char('/') + FolderName, work);
    MainForm->OpenEvent(work + QLatin1Char('/') + TestName + EventFileExt, false, true, false);
}

void VESKTestClass1::TearDown()
{
    if (!Passed)
        PlainMessage(QStringLiteral("Test %1 failed").arg(TestName));
    SelfTestMode = false;
}

QString VESKTestClass1::CaseFile(const QString &suffix) const
{
    return TestCasesFolder + QLatin1Char('/') + FolderName + QLatin1Char('/') + TestName + suffix;
}

bool VESKTestClass1::CompareResults()
{
    return CompareTextFiles(ResultsFile(), CaseFile(QStringLiteral("_ExpResult1.txt")));
}

bool FinishQueueTestClass::Execute()
{
    const QString tickets = SelfTestWorkFolder() + QLatin1Char('/') + TestName + QStringLiteral(".card");
    // SetUp copied the whole case folder, and the expected tickets have this same name. Left in
    // place, the expected file could be compared with itself.
    QFile::remove(tickets);
    TFFinishQueue *queue = ShowFinishQueue();
    // The queue reads the copied card logs on its timer; a queue that stops
    // reading ends the test instead of holding the program.
    QElapsedTimer stalled;
    stalled.start();
    // Progress is seen from the change time of the pointer file. Each change restarts the clock,
    // so the limit applies to the pause since the last card read and not to the whole log. The
    // events must be processed here, or the queue's timer would not fire.
    qint64 lastPending = -1;
    while (CardLogPending() && stalled.elapsed() < CardLogStallMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        const qint64 pending = QFileInfo(GetCardLogPointerFileName(1, 1, true, false)).lastModified().toMSecsSinceEpoch();
        if (pending != lastPending) {
            lastPending = pending;
            stalled.restart();
        }
    }
    PrintTicket(1);
    if (queue)
        queue->close();
    QApplication::processEvents();
    if (StageRelay(std::clamp(CurrentStage, 1, 10))) {
        const QStringList classes = AllClasses();
        WriteReport([&](TReportKind kind) { RelayResultsReport(kind, classes); });
    } else {
        ExportIofResults();
    }
    Passed = CompareResults();
    // The tickets are looked at only when the results agree, so a failed test opens at most one
    // pair of files.
    if (Passed)
        Passed = CompareTextFiles(tickets, CaseFile(QStringLiteral(".card")));
    return Passed;
}

// Works the form as a user would: it is opened by its menu action, filled for number 1 with 55.00,
// and its button is clicked. The export that follows shows whether the edit reached the stored
// results.
bool EditCompetitorTestClass::Execute()
{
    if (MainForm)
        MainForm->Item(QStringLiteral("Competitor1"))->trigger();
    if (TFZavodnik *form = CompetitorForm()) {
        form->edID->setText(QStringLiteral("1"));
        form->edCil->setText(QStringLiteral("55.00"));
        form->btKlasifikovat->click();
        form->close();
        QApplication::processEvents();
    }
    ExportIofResults();
    Passed = CompareResults();
    return Passed;
}

bool DifferentClassesTestClass::Execute()
{
    QStringList classes = AllClasses();
    WriteReport([&](TReportKind kind) { ClassListReport(kind, 0, 0, 0, classes, false); });
    Passed = CompareResults();
    return Passed;
}

bool RunSelfTests()
{
    if (MyMessageDlg(QString(), QStringLiteral("Start tests? Did you start VESK as English version?"), mtWarning,
                     TMsgDlgButtons(mbYes | mbNo))
        != mrYes)
        return false;
    const bool clock = TestClockTimeAdd();
    SelfTestCount = 0;
    // Must be set before the card tests, which read their images below this folder.
    TestCasesFolder = SelfTestCasesFolder();
    ReportFileName = ResultsFile();

    const std::pair<const char *, bool (*)()> cardTests[] = {
        {"TestSI9Card", TestSI9Card},
        {"TestSI10Card", TestSI10Card},
        {"TestTCard2Controls", TestTCard2Controls},
        {"TestTCard5Controls", TestTCard5Controls},
        {"TestTCard25Controls", TestTCard25Controls},
    };
    for (const auto &[name, test] : cardTests) {
        if (!test())
            PlainMessage(QStringLiteral("Error in ") + QString::fromLatin1(name));
        ++SelfTestCount;
    }
    FormatujCasTest();
    ++SelfTestCount;

    enum Kind { Queue, Edit, Classes };
    const std::pair<Kind, const char *> eventTests[] = {
        {Queue, "simple"},           {Queue, "SingleFinish"},     {Queue, "SingleCheckStartFinish"},
        {Queue, "SingleFreeControl"}, {Queue, "SingleLoops"},     {Queue, "SingleButterfly"},
        {Queue, "Relay"},            {Edit, "EditResults"},       {Classes, "VicedenniRuzneKat"},
        {Queue, "MultipleCardUsage"}, {Queue, "MultipleCardUsageRelay"},
    };
    // Five card tests, the formatting test and these eleven events make the 17 of the closing
    // message; the clock-time test is not counted.
    for (const auto &[kind, name] : eventTests) {
        const QString testName = QString::fromLatin1(name);
        std::unique_ptr<VESKTestClass1> test;
        if (kind == Queue)
            test = std::make_unique<FinishQueueTestClass>(testName);
        else if (kind == Edit)
            test = std::make_unique<EditCompetitorTestClass>(testName);
        else
            test = std::make_unique<DifferentClassesTestClass>(testName);
        test->Run();
    }
    PlainMessage(QStringLiteral("End of %1 tests").arg(SelfTestCount));
    return clock;
}

} // namespace vesk
