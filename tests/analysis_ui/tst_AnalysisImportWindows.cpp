/*
 * Tests the windows that import results: the fixed column text import, the SI import and the
 * command that starts the former. The file dialog is replaced by a function that supplies a name,
 * so no real file is opened. The column test follows the settings from the controls into the
 * layout, from there into an ini file and back into a second window. Each test has its own fixture
 * and user folder.
 */
#include "../analysis/AnalysisFixture.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "ScopedPort.h"
#include "analysis/ui/AnalImports.h"
#include "courses/RecordList.h"
#include "foundation/Folders.h"
#include "platform/IniFile.h"
#include "courses/CoursesPorts.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace vesk;

class TestAnalysisImportWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;

private slots:
    void init()
    {
        m_fx = std::make_unique<test::TResultFixture>();
        SetUserFolder(m_fx->folders->userFolder());
        QDir().mkpath(m_fx->folders->userFolder());
    }
    void cleanup()
    {
        // The runners set by the tests capture the test object or local variables by reference, so
        // none may stay in place once its test has returned.
        SetFileDialogRunner({});
        m_fx.reset();
    }

    void fixedColumnDialog()
    {
        const qint32 cls = m_fx->Class(QStringLiteral("H21"));
        {
            // The inner block destroys this form before the ini file is read and the second form
            // is made from it.
            TFImportSim form(cls);
            QCOMPARE(form.lbClass->text(), QStringLiteral("Class: H21"));
            QCOMPARE(form.seClassAfter->value(), 3);
            QVERIFY(!form.rg1->isEnabled()); // no file yet
            // Differs from the initial 3 so that it can be followed: it comes back as NextClass 4
            // in the layout and in the ini file.
            form.seClassAfter->setValue(4);
            form.rgSplitTimes->SetItemIndex(1);
            form.show();
            test::MessageRecorder shown;
            // OK without a file gives the first of the two messages compared below and leaves the
            // window open.
            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
            QVERIFY(form.isVisible());
            SetFileDialogRunner([this](const TFileDialogRequest &r, QString &name) {
                name = m_fx->folders->root() + QStringLiteral("/list.txt");
                // The result tells whether the expected filter was asked for; with another filter
                // the dialog counts as cancelled and rg1 would stay disabled.
                return r.filter == QStringLiteral("Text|*.TXT");
            });
            // Choosing a file must not move the program's current folder, on which relative paths
            // depend.
            const QString folder = QDir::currentPath();
            QTest::mouseClick(form.Button1, Qt::LeftButton);
            QCOMPARE(QDir::currentPath(), folder);
            QVERIFY(form.rg1->isEnabled());
            form.rg1->findChildren<QRadioButton *>().at(1)->click(); // N3SPORT
            const TFixedColumnLayout l = form.Layout();
            // Both lists keep the same order of fields, so the values pair up by position:
            // NameBegin 6, Result 54, SplitStart 1 and so on.
            QCOMPARE(std::vector<int>({l.NameBegin, l.Result, l.SplitStart, l.SplitWidth, l.SplitNext, l.RowComp,
                                       l.RowSplits, l.FormatResults, l.FormatSplitTimes, l.NextClass}),
                     std::vector<int>({6, 54, 1, 8, 14, 7, 1, 1, 1, 4}));
            form.rg1->findChildren<QRadioButton *>().at(0)->click(); // self defined
            // Zero in this field counts as not filled in, so the next OK is refused with the
            // second message.
            form.seDiffSpl->setValue(0);
            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
            QVERIFY(form.isVisible());
            QCOMPARE(shown.texts(), (QStringList{QStringLiteral("Any file was not selected"),
                                                 QStringLiteral("All fields are not filled")}));
            QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
            QVERIFY(!form.isVisible());
        }
        // Written on Cancel too.
        const IniFile ini(ImportTxtIniPath());
        QCOMPARE(ini.ReadSection(QStringLiteral("ImportTXT")),
                 (QStringList{"ImportFileName", "NameBegin", "Result", "RowSplits", "RowComp", "SplitWidth", "SplitNext",
                              "SplitStart", "FormatResults", "FormatSplitTimes", "NextClass"}));
        QCOMPARE(ini.ReadInteger(QStringLiteral("ImportTXT"), QStringLiteral("NextClass"), 0), 4);
        // A new form takes over the stored values: the name column is 6 again, and the layout
        // choice is enabled without picking a file.
        TFImportSim again(cls);
        QCOMPARE(again.seName->value(), 6);
        QVERIFY(again.rg1->isEnabled());
    }

    void siDialog()
    {
        TFAnalImpSI form;
        QVERIFY(form.chbOE2003->isChecked());
        QCOMPARE(form.gbResults->title(), QStringLiteral("Results (OE2000 *.csv)"));
        QStringList filters;
        SetFileDialogRunner([&filters](const TFileDialogRequest &r, QString &name) {
            filters << r.filter;
            // The name is built from the filter: "BMP|*.BMP" gives "/data/BMP.x". Each edit box
            // thus shows which request filled it, and edControls stays empty as its button is not
            // pressed.
            name = QStringLiteral("/data/") + r.filter.left(3) + QStringLiteral(".x");
            return true;
        });
        QTest::mouseClick(form.btMap, Qt::LeftButton);
        QTest::mouseClick(form.btResults, Qt::LeftButton);
        QCOMPARE(filters, (QStringList{"BMP|*.BMP", "CSV|*.CSV"}));
        QCOMPARE(form.edMap->text(), QStringLiteral("/data/BMP.x"));
        QCOMPARE(form.edResults->text(), QStringLiteral("/data/CSV.x"));
        QVERIFY(form.edControls->text().isEmpty());
    }

    void noClassChosenImportsNothing()
    {
        // The record list returns at once with nothing picked, which leaves the command without a
        // class.
        test::TScopedPort showRecordList(CoursesPorts.ShowRecordList, [](const QString &, int) {});
        ExecImportResultsWithSplits(); // returns without a window
        // The column dialog writes this file even on Cancel, so its absence shows that the dialog
        // did not get that far.
        QVERIFY(!QFile::exists(ImportTxtIniPath()));
    }
};

VESK_TEST(TestAnalysisImportWindows)
#include "tst_AnalysisImportWindows.moc"
