/*
 * Checks how a form base class treats a window whose children are built with Czech texts:
 * translation, saved placement, grid column widths, and scrolling when the window is too large.
 * init() writes a small table into a temporary folder and loads it into the global language state,
 * and cleanup() empties that state, so the tests do not depend on their order. All but the
 * scrolling test build the same sample form, whose constructor ends in FormCreate(), then compare
 * its widgets or the values read back through RegistrySettings().
 */
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/AppConfig.h"
#include "foundation/ui/EditGrid.h"
#include "foundation/ui/KWMForms.h"
#include "foundation/Lang.h"
#include "foundation/ui/SubWin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

using namespace vesk;

namespace {

// A grid class of its own: its name keys the saved widths.
class TFormTestGrid : public TMyEditGrid {
    Q_OBJECT
public:
    using TMyEditGrid::TMyEditGrid;
    // Cells read as empty and writes are dropped, since the tests look only at column widths.
    void GetCellText(int, int, QString &text) override { text.clear(); }
    void SetCellText(int, int, const QString &) override {}
    void AppendRowRecord() override {}
    void DeleteRowRecord() override {}
    bool IsCellValid(int) override { return true; }
};

// A designed window: Czech texts, as every window of the program.
class TFDesigned : public TKWMForm {
    Q_OBJECT
public:
    // FormCreate() comes last: by then the children exist and both flags and the object name are
    // set. The tests read translated texts and a restored placement straight after construction,
    // before any show().
    explicit TFDesigned(bool translate, bool remember = false)
    {
        setWindowTitle(QStringLiteral("Okno"));
        label = new QLabel(QStringLiteral("Popis"), this);
        label->setToolTip(QStringLiteral("Nápověda k popisu"));
        fixedLabel = new QLabel(QStringLiteral("Popis"), this);
        // The text is the same as in label, so only the tag can explain why one is translated and
        // the other stays "Popis".
        SetComponentTag(fixedLabel, NoTranslateTag);
        check = new QCheckBox(QStringLiteral("Tisk"), this);
        radios = new TRadioGroup(this);
        radios->setTitle(QStringLiteral("Barva"));
        // "Neznámá" has no row in the table and must come through unchanged. It is also the
        // selected item, which shows whether replacing the items keeps the index.
        radios->SetItems({QStringLiteral("Modrá"), QStringLiteral("Neznámá")});
        radios->SetItemIndex(1);
        combo = new QComboBox(this);
        combo->addItems({QStringLiteral("Modrá"), QStringLiteral("Neznámá")});
        tabs = new QTabWidget(this);
        tabs->addTab(new QWidget, QStringLiteral("Tisk"));
        // The order matters: tests address buttons by position, 0 being OK, 1 Cancel and 4 Yes.
        // The text "designed" must give way to the caption of the kind.
        for (TBitBtnKind k : {bkOK, bkCancel, bkHelp, bkClose, bkYes, bkNo}) {
            auto *b = new TBitBtn(k, this);
            b->setText(QStringLiteral("designed"));
            buttons << b;
        }
        grid = new TFormTestGrid(this);
        grid->SetColCount(3);
        TranslateCaptions = translate;
        RememberPosition = remember;
        // The object name becomes part of the settings key, as in "Windows/FDesigned/width", so
        // all instances share one saved placement.
        setObjectName(QStringLiteral("FDesigned"));
        FormCreate();
    }
    // The form owns these widgets as their Qt parent; the pointers are valid only while it lives.
    QLabel *label;
    QLabel *fixedLabel;
    QCheckBox *check;
    TRadioGroup *radios;
    QComboBox *combo;
    QTabWidget *tabs;
    QList<TBitBtn *> buttons;
    TFormTestGrid *grid;
};

// The first column is the lookup key. With columns counted from 0, Language 2 picks the last one,
// so "Okno" gives "Window".
const QByteArray table = "x|Cesky|English\n"
                         "Okno|Okno|Window\n"
                         "Popis|Popis|Caption\n"
                         "Nápověda k popisu|Nápověda k popisu|Hint\n"
                         "Tisk|Tisk|Print\n"
                         "Barva|Barva|Colour\n"
                         "Modrá|Modrá|Blue\n";

} // namespace

class TestKWMForms : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> m_folders;

private slots:
    void init()
    {
        m_folders = std::make_unique<test::TestFolders>();
        const QString path = m_folders->root() + QStringLiteral("/table.trf");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(table);
        f.close();
        // Starting from a default configuration keeps settings of an earlier test out of this one.
        AppConfig = TAppConfig();
        AppConfig.Language = 2;
        LoadLanguageFile(path);
    }
    // Qt Test also runs this after a failed test, so the loaded keys and texts do not leak into
    // the next one.
    void cleanup()
    {
        LangKeys.clear();
        LangTexts.clear();
        AppConfig = TAppConfig();
        m_folders.reset();
    }

    void translatedInEnglish()
    {
        TFDesigned form(true);
        QCOMPARE(form.windowTitle(), QStringLiteral("Window"));
        QCOMPARE(form.label->text(), QStringLiteral("Caption"));
        QCOMPARE(form.label->toolTip(), QStringLiteral("Hint"));
        QCOMPARE(form.fixedLabel->text(), QStringLiteral("Popis"));
        QCOMPARE(form.check->text(), QStringLiteral("Print"));
        QCOMPARE(form.radios->title(), QStringLiteral("Colour"));
        QCOMPARE(form.radios->Items(), QStringList({"Blue", "Neznámá"}));
        QCOMPARE(form.radios->ItemIndex(), 1);
        QCOMPARE(form.combo->itemText(0), QStringLiteral("Blue"));
        QCOMPARE(form.tabs->tabText(0), QStringLiteral("Print"));
        QStringList captions;
        for (TBitBtn *b : form.buttons)
            captions << b->text();
        // None of these captions is in the table; they come from the button kinds, in the order of
        // the constructor's loop.
        QCOMPARE(captions, QStringList({"OK", "Cancel", "Help", "Close", "Yes", "No"}));
    }

    // Turning translation off leaves the designed texts alone, yet the buttons still lose
    // "designed" and take the captions of their kinds.
    void untranslatedKeepsDesignButKindCaptions()
    {
        TFDesigned form(false);
        QCOMPARE(form.windowTitle(), QStringLiteral("Okno"));
        QCOMPARE(form.label->text(), QStringLiteral("Popis"));
        QCOMPARE(form.radios->Items(), QStringList({"Modrá", "Neznámá"}));
        QCOMPARE(form.buttons[1]->text(), QStringLiteral("Cancel"));
        QCOMPARE(form.buttons[4]->text(), QStringLiteral("Yes"));
    }

    void placementRestoredOnlyWhenRemembered()
    {
        QPoint savedPos;
        {
            TFDesigned form(false, true);
            form.setGeometry(60, 70, 400, 300);
            form.show();
            // Read after show() because pos() includes the window frame while setGeometry() does
            // not, so it may differ from (60, 70).
            savedPos = form.pos();
            form.close();
        }
        {
            auto reg = RegistrySettings();
            QCOMPARE(reg->value(QStringLiteral("Windows/FDesigned/width")).toInt(), 400);
        }
        // Compared without show(), so the placement must already be restored during construction.
        TFDesigned again(false, true);
        QCOMPARE(again.pos(), savedPos);
        QCOMPARE(again.size(), QSize(400, 300));
        // The saved record exists under the same object name, but a form that does not remember
        // must ignore it.
        TFDesigned forgetful(false, false);
        QVERIFY(forgetful.size() != QSize(400, 300));
    }

    void okButtonEndsDialogAndSavesPlacement()
    {
        TFDesigned form(false, true);
        form.setGeometry(10, 20, 333, 222);
        // open() returns at once, whereas exec() would block here and the click below would not be
        // reached.
        form.open();
        QTest::mouseClick(form.buttons[0], Qt::LeftButton);
        QCOMPARE(form.result(), mrOk);
        QVERIFY(!form.isVisible());
        auto reg = RegistrySettings();
        QCOMPARE(reg->value(QStringLiteral("Windows/FDesigned/width")).toInt(), 333);
    }

    // Widths are stored under the grid's class name and column index, so a second form picks up
    // what the first one left.
    void gridWidthsSharedByClass()
    {
        {
            TFDesigned first(false);
            first.show();
            first.grid->SetColWidth(2, 123);
            first.hide();
        }
        TFDesigned second(false);
        // The stored width is applied on showing, not on construction, hence the check on both
        // sides of show().
        QVERIFY(second.grid->ColWidth(2) != 123);
        second.show();
        QCOMPARE(second.grid->ColWidth(2), 123);
        auto reg = RegistrySettings();
        QCOMPARE(reg->value(QStringLiteral("Grids/TFormTestGrid/width2")).toInt(), 123);

        // A damaged width is no wider than the screen.
        reg->setValue(QStringLiteral("Grids/TFormTestGrid/width2"), 0x7fffffff);
        // Writes the changed value out before the third form reads its widths.
        reg->sync();
        TFDesigned third(false);
        third.show();
        QCOMPARE(third.grid->ColWidth(2), AvailableAreaAt(third.grid->mapToGlobal(QPoint(0, 0))).width());
    }

    // A laid-out window larger than the free screen area scrolls and fits;
    // one that fits is left as it is.
    void tooLargeWindowScrolls()
    {
        // A fixed area makes the result independent of the screen the test runs on.
        const QRect screen(0, 0, 1366, 768);
        TKWMForm small;
        (new QVBoxLayout(&small))->addWidget(new QLabel(QStringLiteral("x")));
        QVERIFY(!small.FitIntoArea(screen));
        QVERIFY(!small.FormScrollArea());

        TKWMForm form;
        auto *layout = new QVBoxLayout(&form);
        auto *tall = new QWidget;
        // Only the height is too large: 800 exceeds 768, while 880 fits into 1366.
        tall->setMinimumSize(880, 800);
        layout->addWidget(tall);
        auto *last = new QPushButton(QStringLiteral("OK"));
        layout->addWidget(last);
        QVERIFY(form.FitIntoArea(screen));
        QVERIFY(form.FormScrollArea());
        // The existing widgets are moved into the scroll area rather than recreated, so pointers
        // such as last stay usable.
        QVERIFY(form.FormScrollArea()->isAncestorOf(last));
        QVERIFY(form.height() < screen.height() && form.width() <= screen.width());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The button lies below a widget 800 high in a window lower than 768, so it is out of view
        // until scrolled to.
        QVERIFY(last->visibleRegion().isEmpty());
        form.FormScrollArea()->ensureWidgetVisible(last);
        QVERIFY(!last->visibleRegion().isEmpty());
    }
};
// The moc include that follows is needed because classes with Q_OBJECT are defined in this source
// file.
VESK_TEST(TestKWMForms)
#include "tst_KWMForms.moc"
