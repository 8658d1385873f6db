#pragma once
// The program's built-in regression tests, run from the developers' test
// command: routines fed with stored input, and stored test events run
// without a user, their result files compared line by line with the
// expected ones. While an event test runs the program is in SelfTestMode.
#include <QString>
#include <QStringList>
#include <functional>

namespace vesk {

extern qint32 SelfTestCount;
// The folder of the test cases: one sub-folder per test event.
extern QString TestCasesFolder;

// [Development] settings of the user ini: the working folder the test events
// are copied into (TestFolder), the test cases (TestCases, default
// ProgramFolder/Test/TestCases) and the program showing differences
// (DiffProgram, default "meld").
QString SelfTestWorkFolder();
QString SelfTestCasesFolder();
QString SelfTestDiffProgram();

// Starts a program with its arguments, without a shell, and puts the current
// folder back to ProgramFolder; tests put in their own runner.
using TProgramRunner = std::function<void(const QString &program, const QStringList &arguments)>;
TProgramRunner SetProgramRunner(TProgramRunner runner);
void OpenWithProgram(const QString &program, const QStringList &arguments);

// True when both text files exist and are equal; otherwise says why and
// opens both in the difference program.
bool CompareTextFiles(const QString &actual, const QString &expected);
// The card log of lane 1, port 1 still has lines the finish queue has not read.
bool CardLogPending();

bool TestClockTimeAdd();
bool FormatujCasTest();
// The card decoding tests read their stored card memories (137 bytes each)
// from TestCasesFolder/Cards: "<test>.bin" and, for two blocks, "<test>_2.bin".
bool TestSI9Card();
bool TestSI10Card();
bool TestTCard2Controls();
bool TestTCard5Controls();
bool TestTCard25Controls();

class VESKTestClass1 {
public:
    explicit VESKTestClass1(const QString &name);
    virtual ~VESKTestClass1() = default;
    virtual bool Run();
    virtual void SetUp();
    virtual bool Execute() = 0;
    virtual void TearDown();

    QString TestName;
    QString FolderName;
    bool Passed = false;

protected:
    // The working folder's results file against "<name>_ExpResult1.txt" of
    // the test case.
    bool CompareResults();
    QString CaseFile(const QString &suffix) const;
};

class FinishQueueTestClass : public VESKTestClass1 {
public:
    using VESKTestClass1::VESKTestClass1;
    bool Execute() override;
};

class DifferentClassesTestClass : public VESKTestClass1 {
public:
    using VESKTestClass1::VESKTestClass1;
    bool Execute() override;
};

class EditCompetitorTestClass : public VESKTestClass1 {
public:
    using VESKTestClass1::VESKTestClass1;
    bool Execute() override;
};

// Asks first; runs every test and shows how many ran. Answers the result of
// the clock-time test (false when not started).
bool RunSelfTests();

} // namespace vesk
