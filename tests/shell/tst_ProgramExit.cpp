// File > Exit ends the program whatever else is open, and the box of an
// escaped error is never hidden under, nor blocked by, the window in front.
#include "FixtureEvent.h"
#include "GridTyping.h"
#include "MainSession.h"
#include "TestMain.h"
#include "courses/ui/ETrati.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseFields.h"
#include "shell/StartUp.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace vesk;

namespace {

QMessageBox *escapedErrorBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("EscapedErrorBox") && w->isVisible())
            return qobject_cast<QMessageBox *>(w);
    return nullptr;
}

// Runs the program's message loop and calls fn in it; answers the loop's
// exit code. A loop that fn leaves running is ended with 1 once fn's
// events are done.
template <class Fn>
int runProgramLoop(Fn fn)
{
    QObject guard;
    QTimer::singleShot(0, &guard, [&guard, fn] {
        fn();
        QMetaObject::invokeMethod(&guard, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    });
    return RunMessageLoop();
}

} // namespace

class TestProgramExit : public QObject {
    Q_OBJECT

private slots:
    // Exit with a tool window or an error box open: the other windows close
    // first (the editor's cell edit is committed), the question comes, and
    // the loop ends at once, so the save does not wait for anything.
    void exitEndsTheProgramWhateverIsOpen_data()
    {
        QTest::addColumn<bool>("editor");
        QTest::addColumn<bool>("errorBox");
        QTest::newRow("courses editor") << true << false;
        QTest::newRow("error box") << false << true;
        QTest::newRow("both") << true << true;
    }
    void exitEndsTheProgramWhateverIsOpen()
    {
        QFETCH(bool, editor);
        QFETCH(bool, errorBox);
        test::Session s;
        const QString base = EventBasePath;
        test::TCourseBuilder(QStringLiteral("A")).Codes({31, 32}).Append();
        s.form->FileSave();
        s.form->show();
        QPointer<TfEditTrati> courses;
        if (editor) {
            courses = ShowCoursesEditor();
            QVERIFY(courses->isVisible());
            // The course renamed, the new name still in the cell's editor.
            courses->Grid->setFocus();
            courses->Grid->GotoCell(1, 1);
            if (QLineEdit *cell = courses->Grid->InplaceEditor())
                cell->selectAll();
            QTest::keyClick(test::KeyTarget(courses->Grid), 'B');
            QVERIFY(courses->Grid->EditPending());
            QVERIFY(!DataModified);
        }
        if (errorBox) {
            ReportEscapedError(QStringLiteral("Something went wrong"));
            QVERIFY(escapedErrorBox());
        }
        if (!editor) {
            SetEventName(QStringLiteral("Changed"));
            SaveEventRecord();
        }
        s.boxes.answers = {mrYes};

        const int code = runProgramLoop([&s] { s.form->FileExit(); });
        QCOMPARE(code, 0);
        QVERIFY(!s.form->isVisible());
        QVERIFY(!courses || !courses->isVisible());
        QVERIFY(!escapedErrorBox());
        QCOMPARE(s.boxes.confirmations.size(), 1);
        QVERIFY(s.form->SaveOnClose);

        // What the program does once its loop has ended: the window goes and
        // saves the event.
        s.form->FormDestroy();
        s.form->SaveOnClose = false;
        QVERIFY(!QFile::exists(WorkFileName(base, 'F')));
        MainFormReady = false;
        QVERIFY(s.form->NewEvent(QStringLiteral("NewEvent"), false));
        s.form->OpenEvent(base + EventFileExt, false, true, false);
        QVERIFY(s.form->DataLoaded);
        QVERIFY(LoadRecord(rkCourse, 1));
        QCOMPARE(GetText(CourseBuf, CourseField::Name, 10).trimmed(), QString::fromLatin1(editor ? "B" : "A"));
        if (!editor) {
            QCOMPARE(EventName(), QStringLiteral("Changed"));
        }
        delete courses.data();
    }

    // An error that escapes while a modal window is open gets its box above
    // that window, as a window of its own for the window system (so that
    // the modal one does not block it), and the box never keeps the program
    // running by itself.
    void escapedErrorBoxIsAboveTheModalWindow()
    {
        QWidget main;
        main.show();
        QDialog modal(&main);
        QWindow *transientParent = nullptr;
        bool quitOnClose = true;
        QTimer::singleShot(0, &modal, [&] {
            ReportEscapedError(QStringLiteral("Something went wrong"));
            if (QMessageBox *box = escapedErrorBox()) {
                transientParent = box->windowHandle()->transientParent();
                quitOnClose = box->testAttribute(Qt::WA_QuitOnClose);
                box->close();
            }
            modal.reject();
        });
        modal.exec();
        QVERIFY(transientParent);
        QCOMPARE(transientParent, modal.windowHandle());
        QVERIFY(!quitOnClose);

        // Above the tool windows that stay on top, too.
        QWidget onTop(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
        onTop.show();
        ReportEscapedError(QStringLiteral("Something else went wrong"));
        QVERIFY(escapedErrorBox());
        QVERIFY(escapedErrorBox()->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        escapedErrorBox()->close();
    }
};

VESK_TEST(TestProgramExit)
#include "tst_ProgramExit.moc"
