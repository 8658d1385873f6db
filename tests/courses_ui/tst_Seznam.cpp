/*
 * Runs the modal record list window for courses and for classes and checks what it lists and what
 * a choice or a cancel leaves behind. Each call blocks until the window closes, so the clicks are
 * queued beforehand with a zero timer and run inside the window's own event loop. A course choice
 * comes back through the global selected record and ordinal, a class choice as the return value.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/RecordList.h"
#include "courses/ui/Seznam.h"
#include "datastore/CourseRecord.h"
#include "datastore/RecordFields.h"
#include "courses/CoursesPorts.h"
#include "datastore/fields/CourseFields.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>

using namespace vesk;

class TestSeznam : public QObject {
    Q_OBJECT
    test::TestFolders folders;

private slots:
    void chooseCourseOfStage()
    {
        test::TFixtureEvent ev(folders.root(), 3);
        // Stage 2's last course comes before a stage-3 course in index order.
        for (int stage : {1, 2, 2, 3}) {
            test::TCourseBuilder b(QStringLiteral("C%1").arg(stage));
            b.Codes({1, 31, 21}).Stage(stage);
            // Two courses exist already when the third is being built, so only the second course
            // of stage 2 gets the name Last.
            if (stage == 2 && RecordCount(rkCourse) == 2)
                SetText(b.Data(), CourseField::Name, 30, QStringLiteral("Last"));
            b.Append();
        }
        CurrentStage = 2;
        QStringList listed;
        QTimer::singleShot(0, [&listed] {
            auto *form = qobject_cast<TF_Seznam *>(QApplication::activeModalWidget());
            QVERIFY(form);
            for (int i = 0; i < form->ListBox1->count(); ++i)
                listed << form->ListBox1->item(i)->text();
            // The last row is the edge case: the row after it in index order would be C3, which
            // belongs to stage 3.
            form->ListBox1->setCurrentRow(form->ListBox1->count() - 1);
            form->BitBtn1->click();
        });
        SelectCourseFromList(QStringLiteral("Courses"));
        QCOMPARE(listed, (QStringList{"C2", "Last"}));
        QCOMPARE(SelectedCourseRecord, 3);
        QCOMPARE(SelectedCourseOrdinal, 3); // C1, C2, Last, C3 in index order
        QTimer::singleShot(0, [] {
            if (auto *form = qobject_cast<TF_Seznam *>(QApplication::activeModalWidget()))
                form->BitBtn2->click();
        });
        // Cancelling clears the earlier choice of record 3 to zero instead of keeping it.
        SelectCourseFromList(QStringLiteral("Courses"));
        QCOMPARE(SelectedCourseRecord, 0);
        QCOMPARE(SelectedCourseOrdinal, 0);
    }

    void commandsChooseAClassThroughTheWindow()
    {
        test::TFixtureEvent ev(folders.root());
        ev.AddClass(QStringLiteral("D21"), 0);
        ev.AddClass(QStringLiteral("H21"), 0);
        InstallRecordListWindow();
        QString title;
        QTimer::singleShot(0, [&title] {
            auto *form = qobject_cast<TF_Seznam *>(QApplication::activeModalWidget());
            QVERIFY(form);
            title = form->windowTitle();
            form->ListBox1->setCurrentRow(1);
            form->BitBtn1->click();
        });
        QCOMPARE(ChooseClassFromList(QStringLiteral("Class for sort")), 2);
        QCOMPARE(title, QStringLiteral("Class for sort"));
        // With the port empty no window can open, and the result is 0, meaning no class.
        CoursesPorts.ShowRecordList = {};
        QCOMPARE(ChooseClassFromList(QStringLiteral("Class for sort")), 0);
    }
};

VESK_TEST(TestSeznam)
#include "tst_Seznam.moc"
