/*
 * Drives the stage import dialog without a user: it toggles check boxes to see which ones enable
 * others, reads the resulting options, and clicks the file search with a runner that supplies the
 * file name. One foreign event, packed before the tests, serves as the accepted source. Around
 * each test a fresh three-stage event becomes the open one, with stage 2 current, and its recorded
 * messages show what was refused.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/ui/ImportStage.h"
#include "datastore/EventWorkFiles.h"
#include "foundation/Identity.h"
#include "foundation/Prompts.h"
#include "foundation/ui/MySpin.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace vesk;
using test::TFixtureEvent;

class TestImportStageDialog : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<TFixtureEvent> ev;
    QString otherFile;

private slots:
    void initTestCase()
    {
        const QString other = folders.root() + QStringLiteral("/other");
        QDir().mkpath(other);
        TFixtureEvent src(other, 2);
        src.AddPoint(31, 1, 1, 2);
        // src ends with this function and only the path is kept, so the packed file has to outlive
        // the fixture that wrote it.
        otherFile = src.PackEvent();
    }
    void init()
    {
        const QString open = folders.root() + QStringLiteral("/open");
        QDir().mkpath(open);
        ev = std::make_unique<TFixtureEvent>(open, 3);
        EventBasePath = ev->Base();
        CurrentStage = 2;
    }
    void cleanup()
    {
        // The runner set by a test captures that test's locals by reference, so it must be gone
        // before another dialog could call it.
        SetFileDialogRunner({});
        ev.reset();
        EventBasePath = QStringLiteral("NewEvent");
    }

    void boxesEnableEachOther()
    {
        TImportStage dialog;
        QCOMPARE(dialog.seStageTo->Value(), 2);
        QVERIFY(!dialog.seStageTo->isEnabled());
        QVERIFY(!dialog.btOk->isEnabled());
        QVERIFY(!dialog.chbKatVym->isChecked());
        // Overwrite only while importing without erasing.
        QVERIFY(!dialog.chbTraPre->isEnabled());
        dialog.chbTraVym->setChecked(false);
        QVERIFY(dialog.chbTraPre->isEnabled());
        dialog.chbTraImp->setChecked(false);
        QVERIFY(!dialog.chbTraPre->isEnabled());
        QVERIFY(!dialog.chbTraVym->isEnabled());
        // A new point object for a multistage one only with overwriting.
        QVERIFY(!dialog.chbNewKon->isEnabled());
        dialog.chbKonVym->setChecked(false);
        dialog.chbKonPre->setChecked(true);
        QVERIFY(dialog.chbNewKon->isEnabled());

        // Import and erase of courses were both switched off above, so turning import back on
        // gives import with overwriting and no erasing.
        dialog.chbTraImp->setChecked(true);
        dialog.chbTraPre->setChecked(true);
        dialog.seStageFrom->SetValue(2);
        const TStageImportOptions o = dialog.Options();
        QCOMPARE(o.FromStage, 2);
        QCOMPARE(o.ToStage, 2);
        QVERIFY(o.Courses.Import && !o.Courses.Erase && o.Courses.Overwrite);
        QVERIFY(o.Controls.Import && !o.Controls.Erase && o.Controls.Overwrite);
        QVERIFY(o.Classes.Import && !o.Classes.Erase);
        // The climb boxes were not touched, so these are the dialog's starting values: erase on,
        // overwrite off.
        QVERIFY(o.Climb.Erase && !o.Climb.Overwrite);
    }

    void erasingClassesWarnsWhenThereAreRuns()
    {
        {
            TImportStage dialog;
            dialog.chbKatVym->setChecked(true);
            QVERIFY(dialog.lbKat->isHidden());
        }
        // A single run is enough to bring up the warning; the dialog above, opened without runs,
        // stayed silent for the same tick.
        ev->AddRun(ev->AddCompetitor(QStringLiteral("Novak")), 1);
        TImportStage dialog;
        QVERIFY(dialog.lbKat->isHidden());
        dialog.chbKatVym->setChecked(true);
        QVERIFY(!dialog.lbKat->isHidden());
        QCOMPARE(dialog.lbKat->text(), QStringLiteral("Relation between classes and competitors will be destryed!"));
    }

    void onlyAnotherSoundEventIsAccepted()
    {
        QString offered;
        // offered is captured by reference, so each assignment below decides what the next click
        // picks.
        SetFileDialogRunner([&](const TFileDialogRequest &, QString &fileName) {
            fileName = offered;
            return true;
        });
        TImportStage dialog;
        offered = ev->Base() + EventFileExt;
        dialog.btFindFileClick();
        QCOMPARE(ev->Messages, QStringList{QStringLiteral("Import from current file is not allowed")});
        QVERIFY(!dialog.btOk->isEnabled());
        QVERIFY(dialog.edFileName->text().isEmpty());

        offered = folders.writeFile(QStringLiteral("junk.VESK"), QByteArray(100, 'x'));
        dialog.btFindFileClick();
        QCOMPARE(ev->Messages.size(), 2);
        QVERIFY(!dialog.btOk->isEnabled());

        offered = otherFile;
        dialog.btFindFileClick();
        // The count stays at two because an accepted file adds no message.
        QCOMPARE(ev->Messages.size(), 2);
        QVERIFY(dialog.btOk->isEnabled());
        QCOMPARE(dialog.edFileName->text(), otherFile);
    }
};

VESK_TEST(TestImportStageDialog)
#include "tst_ImportStage.moc"
