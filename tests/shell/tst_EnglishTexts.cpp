// Every window of the program in English with the shipped translation table:
// no text the user sees is the Czech member of a pair, no Czech text is shown
// untranslated, and the file of missing pairs stays empty.
#include "FixtureEvent.h"
#include "MainSession.h"
#include "TestMain.h"
#include "analysis/ui/AnalChar.h"
#include "analysis/ui/AnalFaces.h"
#include "analysis/ui/AnalImports.h"
#include "analysis/ui/AnalOptions.h"
#include "analysis/ui/AnalTable.h"
#include "analysis/ui/SelectRunners.h"
#include "archives/ui/ArchiveUpdateForms.h"
#include "archives/ui/ArchiveViewer.h"
#include "courses/ui/EKategor.h"
#include "courses/ui/EKontrol.h"
#include "courses/ui/EPrevod.h"
#include "courses/ui/EStafet.h"
#include "courses/ui/EStoupan.h"
#include "courses/ui/ETrati.h"
#include "courses/ui/ImportStage.h"
#include "courses/ui/Kon_Imp.h"
#include "courses/ui/Seznam.h"
#include "courses/ui/Tratestv.h"
#include "descriptions/ui/Punc_frm.h"
#include "entries/RunPunches.h"
#include "entries/ui/AutoResultsWindow.h"
#include "entries/ui/CalculatePoints.h"
#include "entries/ui/EOddilu.h"
#include "entries/ui/EZavodni.h"
#include "entries/ui/EditMezZav.h"
#include "entries/ui/EditRazZav.h"
#include "entries/ui/FindCompetitor.h"
#include "entries/ui/PunchesEnter.h"
#include "entries/ui/SelectClassAssign.h"
#include "entries/ui/ShowProtokol.h"
#include "entries/ui/ZavEtap.h"
#include "entries/ui/Zavodnik.h"
#include "epunch/ui/EditCile.h"
#include "epunch/ui/FinishQueue.h"
#include "epunch/ui/FinishTickets.h"
#include "epunch/ui/FinishTimes.h"
#include "epunch/ui/FinishTimesComet.h"
#include "epunch/ui/RadioReaderWindow.h"
#include "epunch/ui/StationSimulatorWindow.h"
#include "epunch/ui/ViewECar.h"
#include "foundation/Lang.h"
#include "foundation/ui/KWMForms.h"
#include "foundation/ui/SmallDialogs.h"
#include "maps/MapComments.h"
#include "maps/ui/CommentWindows.h"
#include "maps/ui/LineType.h"
#include "maps/ui/PlotrDef.h"
#include "maps/ui/PlotrPohyb.h"
#include "maps/ui/PrnToBmp.h"
#include "maps/ui/SerPort.h"
#include "online/ui/AppSrvForm.h"
#include "online/ui/Commentator.h"
#include "online/ui/FTPEvent.h"
#include "online/ui/PostOffi.h"
#include "online/ui/WebEventForms.h"
#include "online/ui/ShowSplits.h"
#include "platform/CodePage.h"
#include "reports/ui/RepoAward.h"
#include "reports/ui/RepoView.h"
#include "reports/ui/SelectReports.h"
#include "reports/ui/SelectResults.h"
#include "shell/AboutBox.h"
#include "shell/OptApp.h"
#include "shell/OptCourses.h"
#include "shell/OptEvAdmin.h"
#include "shell/OptEvent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <optional>

using namespace vesk;

namespace {

// What a window shows a user: its caption, the texts, hints and list items
// of its controls, the headers of its tables and the items of its menus.
QStringList shownTexts(QWidget *window)
{
    // Each entry reads "Class/objectName: text", so a failure names the control at fault.
    // czechTexts cuts at the first ": " and judges only what follows, so the two functions must
    // keep the same separator.
    QStringList out;
    const QString name = QString::fromLatin1(window->metaObject()->className());
    auto add = [&out](const QString &where, const QString &text) {
        // Trimming serves only the test for blank text; the entry keeps the text as shown.
        if (!text.trimmed().isEmpty())
            out << where + QStringLiteral(": ") + text;
    };
    add(name, window->windowTitle());
    // findChildren goes through all levels and does not ask for visibility, so controls on a tab
    // page that is not in front are read too. It leaves out the window itself, which is put in
    // front by hand.
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : std::as_const(widgets)) {
        const QString where = name + QLatin1Char('/') + w->objectName();
        add(where, w->toolTip());
        // The first matching type decides, and only fixed texts are taken: a line edit gives its
        // placeholder and not its contents, a table its column headers and not its cells. Those
        // hold data of the event, such as names, which are no subject of translation.
        if (auto *l = qobject_cast<QLabel *>(w))
            add(where, l->text());
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(where, b->text());
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            add(where, g->title());
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            add(where, e->placeholderText());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                add(where, c->itemText(i));
        else if (auto *l = qobject_cast<QListWidget *>(w))
            for (int i = 0; i < l->count(); ++i)
                add(where, l->item(i)->text());
        else if (auto *t = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < t->count(); ++i) {
                // Only the tab's own caption and hint; the controls on the page are descendants of
                // the window and get their own turn in the outer loop.
                add(where, t->tabText(i));
                add(where, t->tabToolTip(i));
            }
        else if (auto *t = qobject_cast<QTreeWidget *>(w))
            for (int i = 0; i < t->columnCount(); ++i)
                add(where, t->headerItem()->text(i));
        else if (auto *v = qobject_cast<QTableView *>(w); v && v->model())
            for (int i = 0; i < v->model()->columnCount(); ++i)
                add(where, v->model()->headerData(i, Qt::Horizontal).toString());
        // Follows an action's menu one level down. A menu that is itself a descendant of the
        // window is also a widget in the outer loop, so its actions are read there as well, and
        // the same text may come out twice under different places.
        for (QAction *a : w->actions()) {
            add(where, a->text());
            add(where, a->toolTip());
            if (a->menu())
                for (QAction *item : a->menu()->actions())
                    add(where, item->text());
        }
    }
    return out;
}

// The texts that are Czech: the Czech member of a pair whose English
// partner differs, or a text with Czech letters.
QStringList czechTexts(const QStringList &shown)
{
    // LangKeys and LangTexts belong together by index: the Czech key at i has its translation at
    // i. The loop stops at the shorter list.
    QHash<QString, QString> english;
    QSet<QString> englishTexts;
    for (qsizetype i = 0; i < LangKeys.size() && i < LangTexts.size(); ++i) {
        // The first pair of a repeated key counts; later ones do not replace it, yet their
        // translations still enter englishTexts.
        if (!english.contains(LangKeys[i]))
            english.insert(LangKeys[i], LangTexts[i]);
        // Trimmed because the shown text is trimmed before it is looked up here.
        englishTexts << LangTexts[i].trimmed();
    }
    // Finds Czech that the table does not know at all. A Czech text written without accents is
    // found only through its pair.
    static const QRegularExpression czechLetters(QStringLiteral("[ěščřžůťďňĚŠČŘŽŮŤĎŇ]|[ýáíéú]"));
    QStringList out;
    for (const QString &line : shown) {
        // Takes everything after the first ": ", so "TForm/Label1: Time: 10" is judged as "Time:
        // 10" and keeps its own colon.
        const QString text = line.section(QStringLiteral(": "), 1).trimmed();
        // The iterator may be the end one, so that is tested before it is read. A pair with the
        // same word on both sides, say "Start" and "Start", does not count as Czech, since an
        // English user would see that word anyway.
        const auto e = english.constFind(text);
        // A Czech key that is also the English of another pair ("Variant") is English here.
        const bool czechKey = e != english.constEnd() && e->trimmed() != text && !englishTexts.contains(text);
        // The letters count whatever the table says, so a translation that itself holds Czech
        // letters is reported too. The whole line is kept, with the place it came from.
        if (czechKey || text.contains(czechLetters))
            out << line;
    }
    // Removes repeats within this one call; a caller that joins several results may still hold the
    // same line twice.
    out.removeDuplicates();
    return out;
}

// Fails with every text listed (a check message alone is cut short).
void expectNone(const QStringList &texts, const char *what)
{
    // Printed before the check, because QVERIFY2 leaves this function when it fails. It returns
    // only from here and not from the calling test, so a test that calls expectNone twice reports
    // both lists.
    if (!texts.isEmpty())
        qWarning().noquote() << what << '\n' << texts.join(QLatin1Char('\n'));
    QVERIFY2(texts.isEmpty(), what);
}

QString missingPairs()
{
    // No file counts as no missing pairs: the empty string splits into an empty list and the check
    // passes. The bytes are in the program's code page and are converted before they are compared
    // or printed.
    QFile log(MissingPairsFilePath());
    return log.open(QIODevice::ReadOnly) ? FromCodePage(log.readAll()) : QString();
}

// Reads the Czech texts of every modal window that opens while it lives,
// and closes the window.
class TModalReader {
public:
    // The list is held by reference and must outlive the reader.
    explicit TModalReader(QStringList &czech)
    {
        // A modal window keeps the code that opened it waiting in a nested event loop. The timer
        // still fires in that loop, so the window can be read and closed from there. One window is
        // handled at each tick, so stacked ones go from the innermost outwards.
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [&czech] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                // Read first, since closing may change or destroy the window.
                czech += czechTexts(shownTexts(m));
                // Rejecting ends a dialog as cancelled, so the command that opened it takes its
                // cancel path and goes on.
                if (auto *d = qobject_cast<QDialog *>(m))
                    d->reject();
                else
                    m->close();
            }
        });
        m_timer.start();
    }

private:
    // Stops with the reader, so windows are closed only inside the scope that holds one.
    QTimer m_timer;
};

void useShippedTable()
{
    // Set before the load, because the table is loaded for one language; 2 is English.
    AppConfig.Language = 2;
    LoadLanguageFile(QStringLiteral(VESK_BIN_DIR) + QStringLiteral("/VESK.TRF"));
    // Drops what was logged earlier, so that the pairs found at the end come from the windows
    // shown after this call.
    QFile::remove(MissingPairsFilePath());
}

} // namespace

// The two tests complement each other. One builds the windows directly and so reaches those no
// menu offers on a new event; the other goes through the menu commands and also sees the message
// boxes they raise. Both load the table into globals, which cleanup empties after each test.
class TestEnglishTexts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip here skips the whole class, as both tests need the real table.
        if (!QFile::exists(QStringLiteral(VESK_BIN_DIR) + QStringLiteral("/VESK.TRF")))
            QSKIP("no VESK.TRF beside the program");
    }
    // The classes after this one find no table, as they expect.
    void cleanup()
    {
        // Both lists are emptied together, as they are matched by index.
        LangKeys.clear();
        LangTexts.clear();
    }

    // Every window built on an event with a course, a class, a club, a
    // competitor and his run.
    void everyWindow()
    {
        test::TestFolders folders;
        test::TFixtureEvent ev(folders.root());
        QDir().mkpath(GetDataFolder());
        // Comes before any window is built, so that texts translated in a constructor are already
        // English.
        useShippedTable();
        ev.AddPoint(1, 10, 10);
        ev.AddPoint(31, 20, 20);
        ev.AddPoint(21, 30, 10);
        // Uses the codes of the three points just added. Control 31 serves again for the comment
        // and for TFSpectControl below.
        const qint32 course = test::TCourseBuilder(QStringLiteral("A")).Codes({1, 31, 21}).Append();
        const qint32 cls = ev.AddClass(QStringLiteral("H21"), course);
        ev.AddClub(QStringLiteral("ABC"), QStringLiteral("Club ABC"));
        const qint32 competitor = ev.AddCompetitor(QStringLiteral("Runner One"));
        const qint32 run = ev.AddRun(competitor, cls);
        // This editor, the splits, the card and the comment are handed to windows by reference or
        // address. They live on the stack until the test ends, while each window is deleted within
        // the loop, so no window outlives its data.
        TRunPunchEditor punches;
        punches.Open(run);
        TRunSplitEditor splits;
        splits.Open(run);
        TPaperCard card;
        card.Open(1234, 0);
        TComment comment;
        comment.ObjectType = cotControl;
        comment.ControlId = 31;

        // Functions and not windows, so that each is built only at its turn. Some types stand here
        // several times with other arguments, such as TfEditKateg with 1, 2 and 3, because each
        // may show other texts. A lambda that uses the event's ids or objects captures them by
        // reference.
        const std::vector<std::function<QWidget *()>> windows = {
            [] { return new TAboutBox; },
            [] { return new TFOptApp; },
            [] { return new TFOptEvent; },
            [] { return new TFOptEvAdmin; },
            [] { return new TFOptCourses; },
            [] { return new TFInformDlg; },
            [] { return new TFConfirmationDlg; },
            [] { return new TFSelectListDlg; },
            [] { return new TFGridCombo; },
            [] { return new TClubArchiveUpdateF; },
            [] { return new TPersonArchiveUpdateForm; },
            [&] { return new TArchiveViewer(folders.root() + QStringLiteral("/none.csv"), {}, QString()); },
            [] { return new TfEditKontrol; },
            [] { return new TfEditTrati; },
            [] { return new TfEditKateg(1); },
            [] { return new TfEditKateg(2); },
            [] { return new TfEditKateg(3); },
            [&] { return new TfEditVariant(cls); },
            [&] { return new TfEditPrevod(cls); },
            [&] { return new TFTrateStv(course); },
            [] { return new TfEditStoupani; },
            [] { return new TImportStage; },
            [] { return new TF_Seznam(2, QStringLiteral("A")); },
            [] { return new TF_Seznam(3, QStringLiteral("A")); },
            [] { return new TF_Seznam(4, QStringLiteral("A")); },
            [] { return new TF_Seznam(11, QStringLiteral("A")); },
            [] { return new TCoorImpDlg; },
            [] { return new TPunchEditDlg; },
            [] { return new TfSelectPunch(QString()); },
            [] { return new TfEditZavodnik; },
            [] { return new TFZavodnik; },
            [] { return new TfEditOddilu; },
            [] { return new TFOddil(QStringLiteral("ABC"), 0); },
            [] { return new TFSelectClassAssign; },
            [&] { return new TfEditRazZav(punches); },
            [&] { return new TfEditMezZav(splits); },
            [] { return new TFShowProtokol({QStringLiteral("1")}, QStringLiteral("Log")); },
            [&] { return new TFPunchesEnter(card); },
            [&] { return new TFindCompetitorFrm(cls, 1234); },
            [&] { return new TFZavEtap(competitor); },
            [] { return new TFCilVysl; },
            [] { return new TCalculatePointsF; },
            [] { return new TFViewECard; },
            [] { return new TfEditCile; },
            [] { return new TFFinishQueue(0); },
            [] { return new TFFinishQueue(1); },
            [] { return new TFFinishTickets(1); },
            [] { return new TFPrintSplits; },
            [] { return new TFFinishTimes; },
            [] { return new TFFinishTimesComet; },
            [] { return new TFReadRadio; },
            [] { return new TFormComPort; },
            [] { return new Tfm_repo; },
            [] { return new TFRepoAward; },
            [] { return new TFSelectResults; },
            [] { return new TFSelectStartlists; },
            [] { return new TFSelectReports(pkClasses, QStringLiteral("Reports")); },
            [] { return new TFSelectReports(pkClubs, QStringLiteral("Reports")); },
            [] { return new TFShowSplits; },
            [] { return new TFSpectControl(31); },
            [] { return new TFOptSpectators; },
            [] { return new TFKomentator; },
            [] { return new TFAppSrv; },
            [] { return new TFFtp; },
            [] { return new TFPostOffice; },
            [] { return new TCreateEventForm; },
            [] { return new TUploadEventForm; },
            [] { return new TFAnalOptions; },
            [] { return new TFSelectRunners(QStringLiteral("H21"), true, true); },
            [] { return new TFAnalChart; },
            [] { return new TFAnalLegs; },
            [] { return new TAnalTable; },
            [] { return new TFAnalFaces; },
            [] { return new TFAnalImpSI; },
            [&] { return new TFImportSim(cls); },
            [] { return new TFPlotrDef; },
            [] { return new TFLineType; },
            [] { return new TFLineSelect; },
            [] { return new TMapPlotrPohybDlg(false, true); },
            [] { return new TMapPlotrPohybDlg(true, false); },
            [] { return new TFSerPort; },
            [] { return new TFPrnToBmp; },
            [&] { return new TCommentForm(nullptr, &comment); },
        };
        QStringList czech;
        for (const auto &make : windows) {
            QWidget *w = make();
            w->show();
            // Lets the events of showing run first, so that texts filled in at that moment are
            // read as well.
            QApplication::processEvents();
            czech += czechTexts(shownTexts(w));
            // The function gave the window to this loop, which deletes it before the next is made.
            delete w;
        }
        {
            // Must exist before the call: if that opens a modal window, it returns only once the
            // reader has closed it.
            TModalReader modals(czech);
            ShowFinishQueueTools(0, 1, 1, 1);
        }
        expectNone(czech, "Czech texts");
        // Read after all the windows have been shown, so the log covers every one of them.
        expectNone(missingPairs().split(QLatin1Char('\n'), Qt::SkipEmptyParts), "missing pairs");
    }

    // The main window's menus and every command it offers on a new event:
    // the windows, dialogs and messages the commands show.
    void everyCommand()
    {
        test::Session s;
        // Has to follow the Session, whose constructor resets AppConfig and with it the language.
        // The menus were filled there before this table was loaded, so they are refreshed once
        // more.
        useShippedTable();
        s.form->RefreshMenus();
        QStringList czech;
        // Lives through all the commands; optional only so that it can be ended before the test
        // does.
        std::optional<TModalReader> modals(std::in_place, czech);
        // Commands that would end or replace the event.
        const QStringList away = {"FileNewItem", "FileOpenItem", "Openeventemergency1", "FileExitItem", "LastFile1",
                                  "LastFile2", "LastFile3", "LastFile4", "CloseAll1"};
        // Names are collected first and not pointers, as a command may change the menus while the
        // list is worked through. Submenus are found as menus of their own, so an entry that
        // merely opens one is passed over, as are entries without a name to look up.
        QStringList items;
        for (QMenu *menu : s.form->findChildren<QMenu *>())
            for (QAction *a : menu->actions())
                if (!a->menu() && !a->isSeparator() && !a->objectName().isEmpty() && !away.contains(a->objectName()))
                    items << a->objectName();
        // An action that sits in several menus is triggered once.
        items.removeDuplicates();
        for (const QString &name : std::as_const(items)) {
            // Looked up and tested at its turn, since an earlier command may have removed, enabled
            // or disabled it.
            QAction *item = s.form->Item(name);
            if (!item || !item->isEnabled())
                continue;
            // Returns after any modal window has been closed by the reader. Message boxes are
            // answered by the Session, and input boxes are cancelled because no inputs are queued.
            item->trigger();
            QApplication::processEvents();
            for (QWidget *w : QApplication::allWidgets())
                if (w != s.form.get() && w->isVisible() && (w->isWindow() || qobject_cast<TKWMForm *>(w))) {
                    // Picks up windows that stay open after the command, including a TKWMForm
                    // shown inside another window, which isWindow alone would miss. Each is closed
                    // so that the next command starts with the main window.
                    czech += czechTexts(shownTexts(w));
                    w->close();
                }
        }
        modals.reset();
        // Read after the commands, so that changes they made to its menus or caption count.
        czech += czechTexts(shownTexts(s.form.get()));
        // Holds plain messages and confirmations alike. The prefix gives czechTexts something to
        // cut: without it a message "Error: no file" would be judged as "no file" only.
        for (const QString &message : std::as_const(s.boxes.texts))
            czech += czechTexts({QStringLiteral("message: ") + message});
        // The same text can come from several commands, each judged in a separate call.
        czech.removeDuplicates();
        expectNone(czech, "Czech texts");
        expectNone(missingPairs().split(QLatin1Char('\n'), Qt::SkipEmptyParts), "missing pairs");
    }
};

VESK_TEST(TestEnglishTexts)
#include "tst_EnglishTexts.moc"
