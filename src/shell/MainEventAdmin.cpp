// The Event administration menu's own passes over the run records: rental
// e-cards marked from their list and the start times set to zero; and the
// event's classes window.
#include "shell/MainEventAdmin.h"

#include "courses/ui/EKategor.h"
#include "datastore/DataV.h"
#include "datastore/EntryChecks.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "foundation/DebugLog.h"
#include "foundation/Desktop.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "shell/MainForm.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace vesk {

namespace {

// Every run in index order; the visitor answers whether to write it back.
// The runs are read in one pass and written in one batch.
template <class Visit> void ForEachRun(Visit visit)
{
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        if (IsRecordDeleted(rkRun))
            continue;
        if (visit(RunBuf))
            WriteRecordInPlace(rkRun);
    }
}

} // namespace

int MarkRentalCards()
{
    // The list is read once, not once for every run.
    const QSet<qint32> rental = RentalCardNumbers();
    int marked = 0;
    if (rental.isEmpty())
        return marked;
    ForEachRun([&](quint8 *run) {
        if (!rental.contains(GetI32(run, RunField::CardNo)))
            return false;
        SetU8(run, RunField::CardLent, 1);
        ++marked;
        return true;
    });
    return marked;
}

void ZeroStartTimes()
{
    ForEachRun([](quint8 *run) {
        TPackedTime start = ReadPackedTime(run, RunField::StartTime);
        start.Minutes = 0;
        start.Seconds = 0;
        WritePackedTime(run, RunField::StartTime, start);
        return true;
    });
}

void TMainForm::ClassesEvent1Click()
{
    if (RecordCount(rkClass) == 0) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Není definovaná žádná kategorie"), QStringLiteral("No class has been defined")),
                     mtWarning, mbOK);
        return;
    }
    WriteLog(QStringLiteral("Edit event classes"), 2);
    ShowClassesEditor(3);
}

void TMainForm::mnuRentedCardsListClick()
{
    // An editor opened on a missing list offers to make it; the desktop's
    // editor needs the file to exist.
    const QString list = RentalCardsFileName();
    if (!QFile::exists(list)) {
        QDir().mkpath(QFileInfo(list).absolutePath());
        QFile file(list);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    OpenDesktopUrl(QUrl::fromLocalFile(list));
    QDir::setCurrent(ProgramFolder());
}

void TMainForm::Markrentedcards2Click()
{
    const QString question = GetLangText(QStringLiteral("Označit všechny průkazy v %s jako půjčené?"),
                                         QStringLiteral("Mark all e-cards listed in %s as rented??"))
                                 .replace(QStringLiteral("%s"), RentalCardsFileName());
    if (MyMessageDlg(QString(), question, mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) != mrYes)
        return;
    const int marked = MarkRentalCards();
    MyMessageDlg(QString(),
                 GetLangText(QStringLiteral("Označeno %d e-průkazů"), QStringLiteral("%d e-cards have been marked"))
                     .replace(QStringLiteral("%d"), QString::number(marked)),
                 mtInformation, mbOK);
}

void TMainForm::RelayStart01Click()
{
    if (MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Zapsat všem závodníkům start 00?"),
                                 QStringLiteral("Write to all competitors start time 00?")),
                     mtConfirmation, TMsgDlgButtons(mbYes | mbNo))
        != mrYes)
        return;
    ZeroStartTimes();
    MyMessageDlg(QString(), GetLangText(QStringLiteral("hotovo"), QStringLiteral("done")), mtCustom, mbOK);
}

} // namespace vesk
