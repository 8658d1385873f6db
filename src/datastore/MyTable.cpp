/*
 * Defines the five shared competition tables and decides what happens when an edit on one of them
 * fails. The constructor hooks MyEditError into the base table's OnEditError. The handler finds
 * the table's counter by object address, logs the record, waits briefly and answers retry or fail.
 * The counters are globals, so they carry over from one failed edit to the next.
 */
#include "datastore/MyTable.h"

#include "datastore/CompetitionTables.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "platform/CodePage.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

namespace vesk {

TMyTable PersonTable(PersonTableDef());
TMyTable RunTable(RunTableDef());
TMyTable SplitTable(SplitTableDef());
TMyTable PunchTable(PunchTableDef());
TMyTable TeamTable(TeamTableDef());

qint32 PersonCollisions = 0;
qint32 RunCollisions = 0;
qint32 SplitCollisions = 0;
qint32 PunchCollisions = 0;
qint32 TeamCollisions = 0;

TMyTable::TMyTable(const db::TDbTableDef &def) : db::TDbTable(QStringLiteral("veskdb"), def)
{
    // The lambda holds this, so the table must stay at its address while the handler is set.
    OnEditError = [this](db::TDbTable &dataSet, const db::EDbError &error) { return MyEditError(dataSet, error); };
}

db::TDataAction TMyTable::MyEditError(db::TDbTable &dataSet, const db::EDbError &error)
{
    Q_UNUSED(error);
    struct Entry {
        const TMyTable *table;
        qint32 *counter;
        const char *prefix;
        const char *idField;
    };
    static const Entry entries[] = {
        {&PersonTable, &PersonCollisions, "Person.db ID=", "Id_Comp"},
        {&RunTable, &RunCollisions, "Run.db ID=", "Id_Run"},
        {&SplitTable, &SplitCollisions, "Split.db ID=", "Id_Split"},
        {&PunchTable, &PunchCollisions, "Punch.db ID=", "Id_Punch"},
        {&TeamTable, &TeamCollisions, "Team.db ID=", "Id_Team"},
    };
    const Entry *entry = nullptr;
    for (const Entry &e : entries)
        if (e.table == &dataSet)
            entry = &e;
    if (!entry)
        return db::TDataAction::daFail; // a table of ours that is none of the five
    // Counts 1 and 2 retry silently after the 0.3 s wait; from 3 on the user is asked. Nothing
    // here resets the counter, so a Yes that fails again asks again at 4.
    const qint32 count = ++*entry->counter;
    const QString text = QLatin1String(entry->prefix) + QString::number(dataSet.AsInteger(entry->idField));
    LogCollision(text);
    WaitSeconds(0.3);
    if (count < 3)
        return db::TDataAction::daRetry;
    QString question = GetLangText(QStringLiteral("Záznam %s nelze změnit, protože jej edituje jiný uživatel. Zkusit znovu?"),
                                   QStringLiteral("Record %s can not be modified. The other user modify it. Try it again?"));
    question.replace(QLatin1String("%s"), text);
    return MyMessageDlg(QString(), question, mtWarning, mbYes | mbNo) == mrYes ? db::TDataAction::daRetry
                                                                              : db::TDataAction::daFail;
}

// Appends one CRLF-ended line; if the file cannot be opened the entry is dropped and the edit
// handling goes on.
void LogCollision(const QString &text)
{
    QFile file(UserFolder() + QStringLiteral("/COLISION.LOG"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                          locale.toString(now.time(), QLocale::LongFormat);
    // Padding to 18 aligns short stamps; longer ones are kept whole.
    file.write(ToCodePage(stamp.leftJustified(18) + QLatin1Char(' ') + text + QStringLiteral("\r\n")));
}

} // namespace vesk
