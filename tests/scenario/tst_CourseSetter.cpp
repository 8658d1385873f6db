// The course setter's descriptions as a new organiser reaches them: the
// program started as main() starts it, a new event, the IOF XML course
// example imported, a symbol given to a control in the description editor of
// the Course setting menu, the narrow column A and the example control card
// in the course options, the maps, descriptions and control cards of the
// Course setting > Print menu, and the own course exports and courses of
// long names read back over a map template.
#include "../maps/BmpFixture.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "UserDriver.h"
#include "courses/Kontroly.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "descriptions/PiktoEditor.h"
#include "descriptions/ui/DescriptionWindows.h"
#include "descriptions/ui/Pikt_edi.h"
#include "descriptions/ui/PunchCardWindows.h"
#include "foundation/VeskConfig.h"
#include "maps/ui/MapPrintDlg.h"
#include "maps/ui/PrintControlsDlg.h"
#include "maps/ui/PrintWindow.h"
#include "shell/MainForm.h"
#include "shell/OptApp.h"
#include "shell/OptCourses.h"
#include "shell/OptEvent.h"
#include "shell/SingleInstance.h"
#include "shell/StartUp.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <tuple>

using namespace vesk;
using namespace vesk::test;

class TestCourseSetter : public TScenario {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (CourseExample().isEmpty() || !QFile::exists(CourseExample()))
            QSKIP("../shared/data/iof is not present");
        openRun();
    }
    void cleanupTestCase()
    {
        closeRun();
    }

    void newEventWithTheCourseExample()
    {
        StartWithNewEvent(*m_prompts, m_instance, m_form, QStringLiteral("Spring Cup"));
        if (QTest::currentTestFailed())
            return;
        m_prompts->Allow(QStringLiteral("Continue?"), mrYes);
        m_prompts->FileAnswer(CourseExample());
        run("IOFXML3");
        QVERIFY(RecordCount(rkCourse) >= 2);
        QVERIFY(LoadControl(CurrentStage, 31));
    }

    // Course setting > Edit IOF descriptions: column D of control 31, a
    // double click on the first symbol of the palette.
    void symbolGivenInTheDescriptionEditor()
    {
        QString offered;
        const bool shown = WithModal([this] { run("Piktogramy1"); }, [&offered](QWidget *w) {
            auto *editor = qobject_cast<Tfm_PikEdi *>(w);
            QVERIFY2(editor, qPrintable(w->metaObject()->className()));
            const int p = int(editor->SeznKont->Objects.indexOf(31)) + 1;
            QVERIFY(p >= 1);
            editor->ScrollListTo(p);
            const int row = p - editor->SeznKont->ScrollPos;
            const QPoint inD(int(editor->SeznKont->Geometry.ColumnStart(4)) + 5, (row - 1) * PikEdiPitch + 5);
            QTest::mouseClick(editor->SeznKont, Qt::LeftButton, {}, inD);
            QCOMPARE(editor->SeznKont->SelectedNumber(), 31);
            QVERIFY2(!editor->GroupSymbols(editor->SeznPikt->Group).isEmpty(), "the palette of column D is empty");
            offered = editor->GroupSymbols(editor->SeznPikt->Group).first();
            QTest::mouseClick(editor->SeznPikt, Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(editor->SeznPikt, Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(editor->btClose, Qt::LeftButton);
        });
        QVERIFY2(shown, "Course setting > Edit IOF descriptions opened no editor");
        QCOMPARE(DescriptionSlot(31, dsD), offered.left(7));
    }

    // Options > Course setting: the narrow column A is kept in the event; the
    // example card is the control card's drawing.
    void narrowColumnAndExampleCard()
    {
        const bool shown = WithModal([this] { run("OptCourses1"); }, [](QWidget *w) {
            auto *options = qobject_cast<TFOptCourses *>(w);
            QVERIFY2(options, qPrintable(w->metaObject()->className()));
            options->PageControl1->setCurrentWidget(options->tbCard);
            QImage card(options->ExampleCard->size(), QImage::Format_RGB32);
            options->ExampleCard->render(&card);
            int pins = 0;
            for (int y = 0; y < card.height(); ++y)
                for (int x = 0; x < card.width(); ++x)
                    pins += card.pixelColor(x, y) == QColor(Qt::black);
            QVERIFY2(pins > 100, "the example card shows no grid and pins");
            options->PageControl1->setCurrentWidget(options->tbDescriptions);
            options->chbNarrowA->click();
            QVERIFY(options->chbNarrowA->isChecked());
            QTest::mouseClick(options->BitBtn1, Qt::LeftButton);
        });
        QVERIFY2(shown, "Options > Course setting opened no window");
        QVERIFY2(EventBuf[EventField::DescrNarrowA] == 1, qPrintable(m_prompts->TextsSince(0).join(QStringLiteral(" | "))));
    }

    // File > Print window typed in millimetres, then Course setting > Print >
    // Maps: all courses into the list, Print, DXF chosen in the map print
    // dialog and Finish: one file per course in the export folder.
    void mapsOfAllCoursesAsDxf()
    {
        const bool shown = WithModal([this] { run("FilePrintItem"); }, [](QWidget *w) {
            auto *dialog = qobject_cast<TPrintWindow *>(w);
            QVERIFY2(dialog, qPrintable(w->metaObject()->className()));
            ClickRadio(dialog->rg1, 2);
            dialog->msLeft->setValue(0);
            dialog->msTop->setValue(400);
            dialog->msWidth->setValue(300);
            dialog->msHeight->setValue(400);
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        });
        QVERIFY2(shown, "File > Print window opened no dialog");
        QCOMPARE(GetReal(EventBuf, EventField::PrintWindowX2), 300.0);

        run("Maps");
        QVERIFY2(PrintControlsDlg && PrintControlsDlg->isVisible(), "Course setting > Print > Maps opened no dialog");
        QVERIFY(!m_form->Item(QStringLiteral("Descriptions"))->isEnabled());
        TPrintControlsDlg *selection = PrintControlsDlg;
        selection->btAllCourses->click();
        const QStringList items = selection->List.Items;
        QCOMPARE(items.size(), RecordCount(rkCourse));
        const size_t mark = m_prompts->Boxes.size();
        m_prompts->Expect(QStringLiteral("Export has finished"), mrOk);
        const bool asked = WithModal([selection] { selection->btPrintClick(); }, [](QWidget *w) {
            auto *dialog = qobject_cast<TTiskMapDlg *>(w);
            QVERIFY2(dialog, qPrintable(w->metaObject()->className()));
            QCOMPARE(dialog->OKBtn->text(), QStringLiteral("Finish"));
            ClickRadio(dialog->rgOutput, 3);
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        });
        QVERIFY2(asked, "Print opened no map print dialog");
        QVERIFY2(m_prompts->Unplanned(mark).isEmpty(), qPrintable(m_prompts->Unplanned(mark)));
        const QStringList files = QDir(GetExportFolder()).entryList({QStringLiteral("*.DXF")});
        QCOMPARE(files.size(), items.size());
        CloseWindow(selection);
        QVERIFY(m_form->Item(QStringLiteral("Descriptions"))->isEnabled());
    }

    // Course setting > Print > Descriptions and Control cards: the print
    // selection dialog's Print opens the description and the card viewers.
    void descriptionsAndCardsFromThePrintMenu()
    {
        run("Descriptions");
        QVERIFY2(PrintControlsDlg && PrintControlsDlg->isVisible(), "Descriptions... opened no dialog");
        PrintControlsDlg->btAllControls->click();
        PrintControlsDlg->btPrintClick();
        QVERIFY2(OpenViewer<Tfm_pikto>(), "Print opened no description viewer");
        CloseWindow(PrintControlsDlg);

        run("Cards");
        QVERIFY2(PrintControlsDlg && PrintControlsDlg->isVisible(), "Control cards... opened no dialog");
        PrintControlsDlg->btAllCourses->click();
        PrintControlsDlg->btPrintClick();
        QVERIFY2(OpenViewer<Tfm_punch>(), "Print opened no control card viewer");
        CloseWindow(PrintControlsDlg);
    }

    // With a map template under the courses, the course setter's own IOF XML
    // 3.0 and 2.0.3 exports read back leave the map and the controls where
    // they are; course names of another program that do not fit the event
    // stay apart and the import says what it cut, converted and renamed.
    void ownExportsAndLongNamesComeBack()
    {
        const QString bmp = WriteBmp(m_folders->root() + QStringLiteral("/map.bmp"), BmpBytes(600, 400, 3937));
        m_prompts->FileAnswer(bmp);
        run("Opentemplate1");
        const int s = CurrentStage;
        QVERIFY(!GetText(EventBuf, EventField::StageTemplatePath(s), 79).isEmpty());
        const auto place = [s] {
            QStringList where{QStringLiteral("map %1 %2")
                                  .arg(GetReal(EventBuf, EventField::StageMapCornerX(s)), 0, 'f', 2)
                                  .arg(GetReal(EventBuf, EventField::StageMapCornerY(s)), 0, 'f', 2)};
            for (const int n : {1, 31, 32, 33, 34, 35, 100, 21})
                if (LoadControl(s, n))
                    where << QStringLiteral("%1 %2 %3").arg(n).arg(GetReal(ControlBuf, ControlField::X), 0, 'f', 2).arg(
                                 GetReal(ControlBuf, ControlField::Y), 0, 'f', 2);
            return where;
        };
        const QStringList before = place();
        for (const auto &[exportItem, importItem, file] :
             {std::tuple{"ExportCoursesIOFXMLv3", "IOFXML3", "own3.xml"}, {"ExportCoursesIOFXMLv2", "IOFXML2", "own2.xml"}}) {
            const QString path = m_folders->root() + QLatin1Char('/') + QLatin1String(file);
            m_prompts->FileAnswer(path);
            run(exportItem);
            QVERIFY(QFile::exists(path));
            const size_t mark = m_prompts->Boxes.size();
            m_prompts->Expect(QStringLiteral("Import finished."), mrOk);
            m_prompts->FileAnswer(path);
            run(importItem);
            QVERIFY2(m_prompts->Unplanned(mark).isEmpty(), qPrintable(m_prompts->Unplanned(mark)));
            QCOMPARE(place(), before);
        }

        const QString names = m_folders->writeFile(
            QStringLiteral("names.xml"),
            QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CourseData iofVersion=\"3.0\"><RaceCourseData>\n"
                              "<Course><Name>Orienteering Middle Distance 01</Name><CourseControl type=\"Control\">"
                              "<Control>31</Control></CourseControl></Course>\n"
                              "<Course><Name>Orienteering Middle Distance 02</Name><CourseControl type=\"Control\">"
                              "<Control>32</Control></CourseControl></Course>\n"
                              "<Course><Name>Средняя</Name><CourseControl type=\"Control\"><Control>33</Control>"
                              "</CourseControl></Course>\n</RaceCourseData></CourseData>\n")
                .toUtf8());
        const size_t mark = m_prompts->Boxes.size();
        m_prompts->Expect(QStringLiteral("Import finished."), mrOk);
        m_prompts->FileAnswer(names);
        run("IOFXML3");
        QVERIFY2(m_prompts->Unplanned(mark).isEmpty(), qPrintable(m_prompts->Unplanned(mark)));
        const QString said = m_prompts->TextsSince(mark).join(QLatin1Char('|'));
        QVERIFY2(said.contains(QStringLiteral("Texts cut to the length of their field: 2")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("cannot hold, stored as \"?\": 7")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Orienteering Middle Distance 02 → Orienteering Middle Distance~2")),
                 qPrintable(said));
        QVERIFY(FindCourseByName(s, QStringLiteral("Orienteering Middle Distance 0")) > 0);
        QVERIFY(FindCourseByName(s, QStringLiteral("Orienteering Middle Distance~2")) > 0);
        QVERIFY(FindCourseByName(s, QStringLiteral("???????")) > 0);
    }
};

VESK_TEST(TestCourseSetter)
#include "tst_CourseSetter.moc"
