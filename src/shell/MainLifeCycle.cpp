// The main window's side of the event life cycle: open (unpack, migrate,
// check, index), close, save, new event, caption, close of the window.
#include "shell/MainForm.h"

#include "datastore/Comments.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "epunch/ClassRankLists.h"
#include "foundation/DebugLog.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SubWin.h"
#include "maps/MapLines.h"
#include "platform/CodePage.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cstdlib>

namespace vesk {

std::function<void(int exitCode)> EndProgram = [](int exitCode) { std::exit(exitCode); };

namespace {
// Fields of the control and class records the migrations touch.
constexpr int ControlStage = 5;      // 16-bit
constexpr int ControlStageSet = 161; // 16-bit, bit s-1 = stage s
constexpr int ClassStageSet = 5;     // 16-bit, right after the header
constexpr int ClassName = 10;        // text 30
constexpr int CourseName = 17;       // text 30
constexpr int ClassReportNames[] = {1121, 1142, 1163, 1184, 1211, 1253}; // text 20 each
const char *const ReportNames[] = {"StartList", "StartListTotal", "Results", "ResultsTotal", "StartListRelay", "ResultsRelay"};

QString exceptionText(const std::exception &e)
{
    if (const auto *io = dynamic_cast<const EInOutError *>(&e))
        return io->message();
    return QString::fromLocal8Bit(e.what());
}

void log(const QString &text, int level = 2) { WriteLog(text, level); }

// The progress of a migration, shown while it runs.
class TMigrationProgress {
public:
    TMigrationProgress(const QString &title, int steps) { ProgressStart(title, steps); }
    ~TMigrationProgress() { ProgressStop(); }
    TMigrationProgress(const TMigrationProgress &) = delete;
    TMigrationProgress &operator=(const TMigrationProgress &) = delete;
    void step() { ProgressStep(++m_position); }

private:
    int m_position = 0;
};

// Runs fn on every record 1..highest of the kind, read and written in place.
template <class Fn>
void forEachRecord(TRecordKind kind, Fn fn)
{
    const qint32 last = MaxRecordNo(kind);
    for (qint32 n = 1; n <= last; ++n) {
        if (!LoadRecordInPlace(kind, n))
            continue;
        if (fn(n, RecordBuffer(kind)))
            WriteRecordInPlace(kind);
    }
}

// Record i whose number is not i: true when the user wants them renumbered.
bool askRenumber(TRecordKind kind, int nameOffset, const QString &czech, const QString &english)
{
    const qint32 last = MaxRecordNo(kind);
    for (qint32 n = 1; n <= last; ++n) {
        if (!LoadRecordInPlace(kind, n) || GetRecordId(kind) == n)
            continue;
        const QString name = GetText(RecordBuffer(kind), nameOffset, 30);
        if (MyMessageDlg(QString(), GetLangText(czech, english).replace(QStringLiteral("%s"), name), mtError,
                         mbYes | mbNo)
            == mrYes)
            return true;
    }
    return false;
}

void renumberAll(TRecordKind kind)
{
    forEachRecord(kind, [kind](qint32 n, quint8 *) {
        SetRecordId(kind, n);
        return true;
    });
}

void writeClassCorrectionLog()
{
    QFile file(UserFolder() + QStringLiteral("/ErrData.log"));
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        log(QStringLiteral("MainForm.Initdata: ErrData.log not written: ") + file.errorString(), 1);
        return;
    }
    QString text = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char('\n');
    const qint32 last = MaxRecordNo(rkClass);
    for (qint32 n = 1; n <= last; ++n) {
        if (!LoadRecordInPlace(rkClass, n))
            continue;
        text += QStringLiteral("%1%2 %3 %4\n")
                    .arg(n, 3)
                    .arg(GetRecordId(rkClass), 3)
                    .arg(IsRecordDeleted(rkClass) ? QLatin1Char('x') : QLatin1Char(' '))
                    .arg(GetText(ClassBuf, ClassName, 30), -30);
    }
    file.write(ToCodePage(text));
}
} // namespace

QString TMainForm::GetMainTempFileExt() { return WorkFileExt().left(3) + QLatin1Char('F'); }

bool TMainForm::TestDataFileName(const QString &name)
{
    int allowed = 0;
    bool ok = CheckPathLength(name, allowed, true);
    // Only the file name may not hold a second dot: folders on Linux often do.
    if (ExtractName(name).count(QLatin1Char('.')) > 1) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Tečka \".\" není přípustný znak"), QStringLiteral("Dot \".\" is not valid character"))
                         + QLatin1Char('\n')
                         + GetLangText(QStringLiteral("ve jménu nebo cestě souboru závodu"), QStringLiteral("in name or path of event file")),
                     mtError, mbOK);
        return false;
    }
    const bool hasFolder = name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
    if (hasFolder && !CheckFolderWritable(ExtractFolder(name)))
        return false;
    return ok;
}

bool TMainForm::CanIInitData(const QString &fileName)
{
    try {
        log(QStringLiteral("CanIInitData: delka:%1 %2").arg(fileName.size()).arg(fileName), 3);
        if (!TestDataFileName(fileName))
            return false;
        // Another computer has this event open when its working file exists.
        if (LanMode && QFileInfo::exists(RemoveExtension(fileName) + GetMainTempFileExt()))
            return true;
        // Working files are opened as they are, without the event file.
        if (!LanMode && OpenFromWorkFiles)
            return true;
        return CanIInitDataCourse(fileName, true);
    } catch (const std::exception &e) {
        MyMessageDlg(QString(), QStringLiteral("CanIInitData()  ") + ExceptionClassName(e) + exceptionText(e), mtCustom, mbOK);
        return false;
    }
}

bool TMainForm::InitData()
{
    if (DataLoaded)
        return true;
    bool unpacked = false;
    bool result = false;
    try {
        log(QStringLiteral("MainForm.Initdata BEGIN"));
        TMyMainForm::InitData();
        log(QStringLiteral("MainForm.Initdata: after inherited"));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct CursorBack {
            ~CursorBack() { QApplication::restoreOverrideCursor(); }
        } cursorBack;
        AssignEventFiles();

        unpacked = !OpenFromWorkFiles && !(LanMode && QFileInfo::exists(EventBasePath + GetMainTempFileExt()));
        bool failed = false;
        if (unpacked) {
            // Only the event's own table files are cleared: a folder that
            // happens to carry the event's name may hold the user's files.
            if (UseDbTables)
                PrepareEventFolder(EventBasePath);
            log(QStringLiteral("MainForm.Initdata: before UnpackFiles()"));
            failed = !UnpackFiles(EventBasePath, false);
            if (!failed)
                log(QStringLiteral("MainForm.Initdata: after UnpackFiles()"));
        }
        if (!failed) {
            log(QStringLiteral("MainForm.Initdata: after unpack section"));
            log(QStringLiteral("MainForm.Initdata: after if gbDBAlias"));
            if (!OpenEventData()) {
                SaveOnClose = false;
                log(QStringLiteral("MainForm.Initdata: before CloseFiles()"));
                CloseFiles();
                log(QStringLiteral("MainForm.Initdata: after CloseFiles()"));
                DataLoaded = false;
                failed = true;
            }
        }
        if (!failed) {
            OpenFromWorkFiles = false;
            log(QStringLiteral("MainForm.Initdata: before reading FFla"));
            if (!LoadRecord(rkEvent, 1))
                throw EInOutError(GetLangText(QStringLiteral("Chybí nastavení závodu"), QStringLiteral("Event settings record is missing")));
            for (int s = 1; s <= 10; ++s)
                if (GetReal(EventBuf, EventField::StageZoom(s)) == 0)
                    SetReal(EventBuf, EventField::StageZoom(s), 1.0);
            DataVersion = std::max<qint32>(DataVersion, GetU16(EventBuf, EventField::CreatedByVersion));
            // A stage outside the record's ten would address past its arrays.
            const int saved = GetI16(EventBuf, EventField::SavedStage);
            CurrentStage = saved >= 1 && saved <= 10 ? saved : 1;

            const bool modifiedBefore = DataModified;
            const bool migrated = DataVersion < 1202 || GetU16(EventBuf, EventField::CreatedByVersion) != ProgramVersion;
            log(QStringLiteral("MainForm.Initdata: before updates"));
            MigrateData();
            SetU16(EventBuf, EventField::CreatedByVersion, ProgramVersion);
            TFLAG::SaveEventRecord();
            // Writing back an unchanged record is no change of the user's data.
            if (!migrated)
                DataModified = modifiedBefore;
            log(QStringLiteral("MainForm.Initdata: after updates"));

            if (askRenumber(rkClass, ClassName, QStringLiteral("Porušená data kategorie %s. Pokusit se o opravu? "),
                            QStringLiteral("Clases data corrupted %s. Try to correct it?"))) {
                writeClassCorrectionLog();
                renumberAll(rkClass);
                MyMessageDlg(QString(),
                             GetLangText(QStringLiteral("Zkontrolujte závodníky v kategoriích a trať pro kategorii "),
                                         QStringLiteral("Check competitors in classes and course for class")),
                             mtCustom, mbOK);
            }
            if (askRenumber(rkCourse, CourseName, QStringLiteral("Porušená data tratě %s. Pokusit se o opravu? "),
                            QStringLiteral("Course data corrupted %s. Try to correct it?")))
                renumberAll(rkCourse);
            log(QStringLiteral("MainForm.Initdata: after data checks"));

            DataLoaded = true;
            IndexAll();
            if (unpacked && UseDbTables)
                ReindexEvent(TReindexMode::MissingOrDifferent);
            log(QStringLiteral("MainForm.Initdata: after indexAll"));
            RebuildLinePointKeys();
            log(QStringLiteral("MainForm.Initdata: after Lines reading"));
            SelectStage(CurrentStage, true);
            RebuildRecentFilesMenu();
            SetReadCardsCaption(GetU8(EventBuf, EventField::ElPunchType));
            result = true;
        }
    } catch (const std::exception &e) {
        MyMessageDlg(QString(),
                     QStringLiteral("InitData()  ") + ExceptionClassName(e) + QStringLiteral(" | ") + QStringLiteral(" | ")
                         + exceptionText(e),
                     mtCustom, mbOK);
        log(QStringLiteral("MainForm.Initdata: ") + ExceptionClassName(e), 1);
        result = false;
        // Files left open would stop the new event that takes this one's place.
        try {
            CloseAllIndexFiles();
            CloseFiles();
        } catch (const std::exception &closing) {
            log(QStringLiteral("MainForm.Initdata: ") + exceptionText(closing), 1);
        }
        DataLoaded = false;
    }
    log(QStringLiteral("MainForm.Initdata: END"));
    return result;
}

void TMainForm::MigrateData()
{
    if (DataVersion < 650) {
        TMigrationProgress progress(QStringLiteral("UpDate 6.5"), 1);
        log(QStringLiteral("MainForm.Initdata: update 6.50"));
        forEachRecord(rkControl, [](qint32, quint8 *rec) {
            if (GetU16(rec, ControlStageSet) != 0)
                return false;
            const int stage = std::clamp<int>(GetU16(rec, ControlStage), 1, 16);
            SetU16(rec, ControlStageSet, quint16(1u << (stage - 1)));
            return true;
        });
        forEachRecord(rkClass, [](qint32, quint8 *rec) {
            if (GetU16(rec, ClassStageSet) != 0)
                return false;
            SetU16(rec, ClassStageSet, 1);
            return true;
        });
        progress.step();
    }
    if (DataVersion < 701) {
        TMigrationProgress progress(QStringLiteral("UpDate 7.00"), 8);
        log(QStringLiteral("MainForm.Initdata: update 7.00"));
        for (TRecordKind kind : {rkControl, rkCourse, rkClass, rkClimb, rkTeamVariant, rkLine, rkLinePoint}) {
            renumberAll(kind);
            progress.step();
        }
    }
    if (DataVersion < 772) {
        TMigrationProgress progress(QStringLiteral("UpDate 7.72"), 8);
        log(QStringLiteral("MainForm.Initdata: update 7.72"));
        if (GetI16(EventBuf, EventField::FirstControlCode) < 31)
            SetI16(EventBuf, EventField::FirstControlCode, 31);
    }
    if (DataVersion < 800) {
        TMigrationProgress progress(QStringLiteral("UpDate 8.00"), 8);
        log(QStringLiteral("MainForm.Initdata: update 8.00"));
        auto setWhenZero = [](int offset, quint8 value) {
            if (GetU8(EventBuf, offset) == 0)
                SetU8(EventBuf, offset, value);
        };
        setWhenZero(EventField::EventClassLength, 6);
        setWhenZero(EventField::EventClubShortNameLength, 3);
        setWhenZero(EventField::EventNatCodeLength, 4);
        SetI32(EventBuf, EventField::VisibleColumns, 2147483647);
    }
    log(QStringLiteral("MainForm.Initdata: after update 8.22"));
    if (DataVersion <= 900 && GetU8(EventBuf, EventField::EventNameLength) == 0)
        SetU8(EventBuf, EventField::EventNameLength, 25);
    if (DataVersion < 1000) {
        log(QStringLiteral("MainForm.Initdata: update 10.00"));
        forEachRecord(rkClass, [](qint32, quint8 *rec) {
            for (int i = 0; i < 6; ++i)
                SetText(rec, ClassReportNames[i], 20, QString::fromLatin1(ReportNames[i]));
            return true;
        });
    }
    if (DataVersion < 1010) {
        log(QStringLiteral("MainForm.Initdata: update 10.10"));
        if (GetU8(EventBuf, EventField::StartNoLength) == 1)
            SetU8(EventBuf, EventField::StartNoLength, 6);
    }
    if (DataVersion < 1202) {
        log(QStringLiteral("MainForm.Initdata: update 12.10"));
        SetU8(EventBuf, EventField::TicketPrinterPort2, 6);
        SetU8(EventBuf, EventField::TicketPrinterCount, 1);
    }
}

void TMainForm::DoneData(bool save)
{
    if (!DataLoaded)
        return;
    TMyMainForm::DoneData(save);
    FreeClassRankLists();
    if (LanMode)
        TFLAG::SaveEventRecord();
    LastSaveFailed = false;
    // Nothing saved (a cancelled Save as, a refusal): the working files stay.
    if (save && !SaveEvent(EventBasePath, 2))
        LastSaveFailed = true;
    CloseAllIndexFiles();
    CloseFiles();
    if (LastSaveFailed)
        log(QStringLiteral("MainForm.DoneData: save failed, working files kept"), 1);
    else if (!LanMode)
        DeleteEventFiles(EventBasePath);
    CommentsManager().Clear();
    DataLoaded = false;
}

bool TMainForm::SaveData(const QString &name, const QString &backup)
{
    bool saved = false;
    try {
        SaveMapView();
        TFLAG::SaveEventRecord();
        PackEventFiles(name, backup);
        if (name != EventBasePath) {
            CloseFiles();
            RenameEventFiles(EventBasePath, name);
            // Saved, and the working files are at the new name: old ones in a
            // folder that cannot be written stay there.
            try {
                DeleteEventFiles(EventBasePath);
            } catch (const std::exception &e) {
                log(QStringLiteral("MainForm.SaveData: ") + exceptionText(e), 1);
            }
            EventBasePath = name;
            AssignEventFiles();
        }
        saved = true;
        LastSaveFailed = false;
    } catch (const std::exception &e) {
        // The old event file stays as it was; the working files stay open.
        LastSaveFailed = true;
        log(QStringLiteral("MainForm.SaveData: ") + exceptionText(e), 1);
        MyMessageDlg(QString(), exceptionText(e), mtError, mbOK);
    }
    OpenEventData();
    // Writing the settings record marked the data changed; saved, they are not.
    if (saved)
        DataModified = false;
    return saved;
}

bool TMainForm::CreateNewData(const QString &name, bool saveOld)
{
    try {
        DoneData(saveOld);
        std::unique_ptr<TFLAG> flag = std::make_unique<TFLAG>();
        EventBasePath = RemoveExtension(name);
        AssignEventFiles();
        CreateEventData();
        if (!flag->Save()) {
            flag->StoreToBuffer();
            AppendRecord(rkEvent);
        }
        PackEventFiles(name);
        OpenEventData();
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("Creating new file: %1").arg(exceptionText(e)) + QStringLiteral("\n--> ")
            + GetLangText(QStringLiteral("Toto nastane pokud se pokoušíte vytvořit nový soubor podruhé. VESK bude nyní "
                                         "ukončen, spustťe jej poté prosím znovu."),
                          QStringLiteral("This happens if you try creating a new file second time. VESK will be closed "
                                         "now, please start it after again."));
        log(text, 1);
        MyMessageDlg(QString(), text, mtCustom, mbOK);
        EndProgram(1);
        return false;
    }
    return true;
}

void TMainForm::ShowCaption()
{
    QString caption = LanMode ? QStringLiteral("LAN ") : QString();
    QString path = EventBasePath;
    path.replace(QStringLiteral("Program Files\\Vesklan"), QStringLiteral("P.F.\\V.Kln."));
    const QString home = QDir::homePath();
    if (home.size() > 1 && path.startsWith(home + QLatin1Char('/')))
        path = QLatin1Char('~') + path.mid(home.size());
    caption += path;
    if (StageCount() >= 2)
        caption += QStringLiteral(" %1.").arg(CurrentStage) + GetLangText(QStringLiteral("Etapa"), QStringLiteral("Stage"))
            + QLatin1Char(' ');
    caption += QLatin1Char(' ');
    switch (ReleaseStage) {
    case 0:
        caption += QStringLiteral("| !TEST! ") + GetLangText(QStringLiteral("VERZE"), QStringLiteral("VERSION"));
        break;
    case 1:
        caption += QStringLiteral("| !PROTOTYPE!");
        break;
    case 2:
        caption += QStringLiteral("| BETA ") + GetLangText(QStringLiteral("VERZE"), QStringLiteral("VERSION"));
        break;
    default:
        break;
    }
    setWindowTitle(caption);
}

} // namespace vesk
