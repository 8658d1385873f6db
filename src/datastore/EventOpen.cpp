/*
 * Opens an event: unpacks its file into working files or takes those already there, opens the
 * tables and brings the contents up to the running version. OpenEventData drives the order and,
 * when something fails, closes what was opened before it returns a fault or rethrows.
 * LoadOpenedEvent works on the shared record buffers: it loads the settings into EventBuf, settles
 * DataVersion, and has MigrateData compare against it before the record is stamped with
 * ProgramVersion and saved. Record numbers are checked after the migration, and the indexes are
 * built last, from the repaired records.
 */
#include "datastore/EventOpen.h"

#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventEntryFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "foundation/DebugLog.h"
#include "foundation/Errors.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "platform/CodePage.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace vesk {

namespace {

// The fields the version 10.00 migration names the class's reports in.
const int ClassReportNames[] = {ClassField::StartListTemplate,      ClassField::StartListTotalTemplate,
                                    ClassField::ResultsTemplate,        ClassField::ResultsTotalTemplate,
                                    ClassField::RelayStartListTemplate, ClassField::RelayResultsTemplate};
// Paired by index with ClassReportNames: entry 0, StartList, goes into StartListTemplate. Both
// lists must keep the same order and the length 6 that MigrateData counts to.
const char *const ReportNames[] = {"StartList", "StartListTotal", "Results", "ResultsTotal", "StartListRelay", "ResultsRelay"};

void log(const QString &text, int level = 2) { WriteLog(text, level); }

// The progress of a migration, shown while it runs.
class TMigrationProgress {
public:
    TMigrationProgress(const QString &title, int steps) { ProgressStart(title, steps); }
    // Runs on an exception too, so a migration cut short by an I/O error does not leave its
    // progress showing.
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
    // The highest number is read once, and numbers that do not load are skipped. fn works on the
    // shared buffer of the kind and returns whether to write it back, so it must not load another
    // record of the same kind.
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
        // The stored number must equal the position. After a No the search goes on and may ask
        // again; the first Yes ends it, since the repair covers the whole kind.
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

// The position wins over the stored number: record 7 that claims to be 3 becomes 7. References
// held in other records are not adjusted, so after a class repair LoadOpenedEvent tells the user
// to check competitors and courses.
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
        // Position, stored number, x for a deleted record, then the name padded to 30. The name is
        // filled in last, so a percent sign and digit inside it are not taken for a placeholder.
        text += QStringLiteral("%1%2 %3 %4\n")
                    .arg(n, 3)
                    .arg(GetRecordId(rkClass), 3)
                    .arg(IsRecordDeleted(rkClass) ? QLatin1Char('x') : QLatin1Char(' '))
                    .arg(GetText(ClassBuf, ClassField::Name, 30), -30);
    }
    file.write(ToCodePage(text));
}

// The changes of each older data version, in order.
void MigrateData()
{
    // The steps leave DataVersion unchanged and each block tests it afresh: an event of version
    // 640 goes through the blocks in turn, one of 1010 gets just the last.
    if (DataVersion < 650) {
        TMigrationProgress progress(QStringLiteral("UpDate 6.5"), 1);
        log(QStringLiteral("MainForm.Initdata: update 6.50"));
        forEachRecord(rkControl, [](qint32, quint8 *rec) {
            if (GetU16(rec, ControlField::StageSet) != 0)
                return false;
            // One stage number becomes one bit of a 16-bit set: stage 3 gives 1 << 2 = 4. The
            // clamp keeps the shift inside the word, so 0 counts as stage 1 and 20 as stage 16.
            const int stage = std::clamp<int>(GetU16(rec, ControlField::Stage), 1, 16);
            SetU16(rec, ControlField::StageSet, quint16(1u << (stage - 1)));
            return true;
        });
        forEachRecord(rkClass, [](qint32, quint8 *rec) {
            if (GetU16(rec, ClassField::StageSet) != 0)
                return false;
            SetU16(rec, ClassField::StageSet, 1);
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
        // A lower code is raised to 31, the first code a new event gets; 40 stays 40.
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
        // Sets the 31 bits below the sign, as ClearEventRecord does for a new event, whatever was
        // stored before.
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

// Every check of the event after its tables opened; raises on I/O errors.
void LoadOpenedEvent(bool unpacked)
{
    log(QStringLiteral("MainForm.Initdata: before reading FFla"));
    if (!LoadRecord(rkEvent, 1))
        throw EInOutError(GetLangText(QStringLiteral("Chybí nastavení závodu"), QStringLiteral("Event settings record is missing")));
    // Remembers the record before the zoom repair and the migration touch it, so that in network
    // mode SaveEventRecord sees those as this program's changes and keeps them.
    EventRecordRead();
    for (int s = 1; s <= 10; ++s)
        if (GetReal(EventBuf, EventField::StageZoom(s)) == 0)
            SetReal(EventBuf, EventField::StageZoom(s), 1.0);
    // The higher of the two versions decides which steps run: a file version of 1010 with a record
    // stamped 1202 gives 1202 and no migration step.
    DataVersion = std::max<qint32>(DataVersion, GetU16(EventBuf, EventField::CreatedByVersion));
    // A stage outside the record's ten would address past its arrays.
    const int saved = GetI16(EventBuf, EventField::SavedStage);
    CurrentStage = saved >= 1 && saved <= 10 ? saved : 1;

    const bool modifiedBefore = DataModified;
    // Must be worked out before the stamp below makes the two versions equal. A different program
    // version counts as migrated even when no step applies.
    const bool migrated = DataVersion < 1202 || GetU16(EventBuf, EventField::CreatedByVersion) != ProgramVersion;
    log(QStringLiteral("MainForm.Initdata: before updates"));
    MigrateData();
    SetU16(EventBuf, EventField::CreatedByVersion, ProgramVersion);
    TFLAG::SaveEventRecord();
    // Writing back an unchanged record is no change of the user's data.
    if (!migrated)
        DataModified = modifiedBefore;
    log(QStringLiteral("MainForm.Initdata: after updates"));

    if (askRenumber(rkClass, ClassField::Name, QStringLiteral("Porušená data kategorie %s. Pokusit se o opravu? "),
                    QStringLiteral("Clases data corrupted %s. Try to correct it?"))) {
        // Has to come before the renumbering: afterwards position and stored number agree, and the
        // log would no longer show the damage.
        writeClassCorrectionLog();
        renumberAll(rkClass);
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Zkontrolujte závodníky v kategoriích a trať pro kategorii "),
                                 QStringLiteral("Check competitors in classes and course for class")),
                     mtCustom, mbOK);
    }
    if (askRenumber(rkCourse, CourseField::Name, QStringLiteral("Porušená data tratě %s. Pokusit se o opravu? "),
                    QStringLiteral("Course data corrupted %s. Try to correct it?")))
        renumberAll(rkCourse);
    log(QStringLiteral("MainForm.Initdata: after data checks"));

    IndexAll();
    // Working files taken over from a crash or another computer are not reindexed here, unlike
    // those just unpacked.
    if (unpacked && UseDbTables)
        ReindexEvent(TReindexMode::MissingOrDifferent);
    log(QStringLiteral("MainForm.Initdata: after indexAll"));
}

} // namespace

namespace {
// The working files this open unpacked and could not open go again: in
// network mode they would tell the next open that another computer has the
// event open, and it would take them as they are.
void forgetUnpacked(const QString &base, bool unpacked)
{
    // Files this open did not unpack come from a crash or another computer and must stay.
    if (!unpacked)
        return;
    // A failed deletion is just logged, so it cannot replace the fault being returned or the
    // exception about to be rethrown.
    try {
        DeleteEventFiles(base);
    } catch (const std::exception &e) {
        log(QStringLiteral("MainForm.Initdata: ") + QString::fromLocal8Bit(e.what()), 1);
    }
}
} // namespace

// A plain open unpacks the event file. With fromWorkFiles outside network mode the files of a
// crash are taken and trouble comes back through cause. In network mode existing working files are
// taken as they are, but failures are reported as in a plain open.
TEventOpenFault OpenEventData(const QString &base, bool fromWorkFiles, QString *cause)
{
    EventBasePath = base;
    AssignEventFiles();
    // A save cut short by a crash left its half-written file; on a shared
    // folder another computer may be saving right now.
    if (!LanMode)
        RemoveSaveLeftovers(base);
    // Another computer has the event open when its working file exists.
    const bool unpacked = !fromWorkFiles && !(LanMode && QFileInfo::exists(WorkFileName(base, 'F')));
    // What a crash left is told apart from a damaged event file: the caller
    // offers the event file in its place.
    const bool leftByCrash = fromWorkFiles && !LanMode;
    const auto workFilesFault = [cause](const QString &text) {
        log(QStringLiteral("MainForm.Initdata: working files: ") + text, 1);
        if (cause)
            *cause = text;
        return TEventOpenFault::WorkFiles;
    };
    QString fault;
    try {
        if (unpacked) {
            // Only the event's own table files are cleared: a folder that
            // happens to carry the event's name may hold the user's files.
            if (UseDbTables)
                PrepareEventFolder(base);
            log(QStringLiteral("MainForm.Initdata: before UnpackFiles()"));
            if (!UnpackFiles(base, false)) {
                // No table has been opened yet, so the partly written files can go without closing
                // anything first.
                forgetUnpacked(base, unpacked);
                return TEventOpenFault::Unpack;
            }
            log(QStringLiteral("MainForm.Initdata: after UnpackFiles()"));
        }
        log(QStringLiteral("MainForm.Initdata: after unpack section"));
        log(QStringLiteral("MainForm.Initdata: after if gbDBAlias"));
        // The call without arguments is another function, not a recursion. The quiet form hands
        // its message back in fault instead of showing it.
        if (leftByCrash ? !OpenEventDataQuietly(fault) : !OpenEventData()) {
            log(QStringLiteral("MainForm.Initdata: before CloseFiles()"));
            CloseFiles();
            log(QStringLiteral("MainForm.Initdata: after CloseFiles()"));
            forgetUnpacked(base, unpacked);
            return leftByCrash ? workFilesFault(fault) : TEventOpenFault::Tables;
        }
        LoadOpenedEvent(unpacked);
    } catch (const std::exception &e) {
        // Files left open would stop the event that takes this one's place.
        try {
            CloseAllIndexFiles();
            CloseFiles();
        } catch (const std::exception &closing) {
            log(QStringLiteral("MainForm.Initdata: ") + QString::fromLocal8Bit(closing.what()), 1);
        }
        // Cleared even when the closing above failed, so the event does not go on counting as
        // open.
        EventFilesOpen = false;
        forgetUnpacked(base, unpacked);
        // Rethrows the exception that stopped the open; one raised while closing was already dealt
        // with in its own block.
        if (!leftByCrash)
            throw;
        const auto *known = dynamic_cast<const EVeskError *>(&e);
        return workFilesFault(known ? known->message() : QString::fromStdString(e.what()));
    }
    return TEventOpenFault::None;
}

} // namespace vesk
