/*
 * Reads an IOF XML entry list and turns its entries into competitors and runs of the current
 * stage. ImportIofXmlEntries checks the whole file first, then lets StoreEntries cut out one
 * PersonEntry after another inside a single all-or-nothing import. ParseIofPersonEntry turns each
 * piece into a plain TIofEntry without touching the tables, and StoreEntry writes it.
 * TEntryTargets supplies the class and club IDs and remembers them for the rest of the import. The
 * writing steps share the global record buffers, so each record must be filled and stored before
 * its buffer is used again.
 */
#include "entries/EntryImport.h"

#include "datastore/TypedFilesUndo.h"

#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/ImportTexts.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/XmlCheck.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

namespace vesk {

namespace {

// A card number text: rounded; 0 when it is no number or out of range.
qint32 CardFromText(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(std::llround(v));
}

// Finds or makes the classes and clubs the entries name, once each, by
// their whole names: two names that differ never end on one record.
class TEntryTargets {
public:
    qint32 Class(const QString &name)
    {
        // 0 stands for no class and is stored in the run as it is; no nameless class is made.
        if (name.isEmpty())
            return 0;
        // The same key serves the cache, the search and the new record, so an entry that names the
        // class again gets the first ID back.
        const QString key = m_classNames.Key(name);
        const auto it = m_classes.constFind(key);
        if (it != m_classes.constEnd())
            return *it;
        qint32 id = FindClassByName(key);
        if (id <= 0) {
            ClearClassRecord();
            SetText(ClassBuf, ClassField::Name, ClassNameChars, key);
            AppendRecord(rkClass);
            id = GetRecordId(rkClass);
        }
        m_classes.insert(key, id);
        return id;
    }

    qint32 Club(const TIofEntry &e)
    {
        // Lists of other programs give the club by its name alone: it is
        // found or made by that name.
        const bool byName = e.ClubShort.isEmpty();
        if (byName && e.ClubName.isEmpty())
            return 0;
        const QString key = byName ? m_clubNames.Key(e.ClubName) : m_clubShorts.Key(e.ClubShort);
        // The prefixes keep the two kinds of key apart: a club known only by the name "ABC" and
        // one with the short name "ABC" may be different clubs and must not share a cached ID.
        const QString cacheKey = (byName ? QStringLiteral("N:") : QStringLiteral("S:")) + key;
        const auto it = m_clubs.constFind(cacheKey);
        if (it != m_clubs.constEnd())
            return *it;
        // A club that is found is used as it stands; the name and country from the file are
        // written only into a club made here.
        qint32 id = byName ? FindClubByName(key) : FindClubByShortName(key);
        if (id <= 0) {
            // The short name first: it looks at the clubs of the event.
            const QString shortName = byName ? UniqueClubShortName(e.ClubName) : key;
            ClearClubRecord();
            SetText(ClubBuf, ClubField::ShortName, 10, shortName);
            SetText(ClubBuf, ClubField::Name, 40, byName ? key : e.ClubName);
            if (!e.Country.isEmpty())
                SetText(ClubBuf, ClubField::Country, 3, e.Country);
            AppendRecord(rkClub);
            id = GetRecordId(rkClub);
            if (id <= 0)
                id = MaxRecordNo(rkClub);
        }
        m_clubs.insert(cacheKey, id);
        return id;
    }

private:
    // These lengths must match the widths given to SetText in Class and Club. Otherwise the key
    // searched for and the name stored could be cut at different places.
    TImportNames m_classNames{ClassNameChars, Qt::CaseInsensitive};
    TImportNames m_clubNames{40};
    TImportNames m_clubShorts{10};
    QHash<QString, qint32> m_classes;
    QHash<QString, qint32> m_clubs;
};

// The class and club come first, because making them appends records and their IDs go into the
// fields below. The competitor follows, because the run refers to it by ID. Each entry makes a new
// competitor; one already in the event is not searched for.
void StoreEntry(const TIofEntry &e, TEntryTargets &targets)
{
    const qint32 classId = targets.Class(e.ClassName);
    const qint32 clubId = targets.Club(e);

    AppendNewRecord(rkCompetitor);
    const qint32 id = GetRecordId(rkCompetitor);
    LoadRecordInPlace(rkCompetitor, id);
    SetU16(CompetitorBuf, CompetitorField::Id, quint16(id));
    SetText(CompetitorBuf, CompetitorField::Name, 40, e.Name);
    SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(clubId));
    SetText(CompetitorBuf, CompetitorField::NatCode, 10, e.NatCode);
    WriteRecordInPlace(rkCompetitor);

    ClearRunRecord();
    SetU16(RunBuf, RunField::Stage, quint16(CurrentStage));
    SetU16(RunBuf, RunField::CompetitorId, quint16(id));
    SetU16(RunBuf, RunField::ClassId, quint16(classId));
    SetI32(RunBuf, RunField::CardNo, e.Card);
    AppendRecord(rkRun);
}

// Every PersonEntry of the text, read against one state of the tables and
// written in one batch.
void StoreEntries(const QString &text, TIofEntryImport &result)
{
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    // The remembered IDs must not outlive this call: after an import that was undone they would
    // point at records that are gone.
    TEntryTargets targets;
    const QString open = QStringLiteral("<PersonEntry");
    const QString close = QStringLiteral("</PersonEntry>");
    qsizetype from = 0;
    int step = 0;
    for (;;) {
        qsizetype start = text.indexOf(open, from);
        // "<PersonEntryList" and the like are other elements.
        while (start >= 0 && start + open.size() < text.size()) {
            // The character after the 12 of "<PersonEntry" decides. In "<PersonEntryList" it is
            // "L", so the search goes on behind the match; a blank, as before an attribute, or ">"
            // accepts it.
            const QChar next = text.at(start + open.size());
            if (next == QLatin1Char('>') || next == QLatin1Char('/') || next.isSpace())
                break;
            start = text.indexOf(open, start + open.size());
        }
        if (start < 0 || start + open.size() >= text.size())
            break;
        const qsizetype end = text.indexOf(close, start);
        if (end < 0)
            break; // the whole file is well-formed: no entry is cut off
        // Moved on before parsing, so a skipped entry is not met again. With a start at 100 and
        // the closing tag at 400, from becomes 414 and the piece is 314 characters long, both tags
        // included.
        from = end + close.size();
        ProgressStep(++step);
        TIofEntry entry;
        if (!ParseIofPersonEntry(text.mid(start, from - start), entry)) {
            ++result.Skipped;
            continue;
        }
        StoreEntry(entry, targets);
        ++result.Imported;
    }
}

} // namespace

// Collects everything in a local entry and assigns it at the very end, so a false result leaves
// the caller's entry unchanged.
bool ParseIofPersonEntry(const QString &text, TIofEntry &entry)
{
    QXmlStreamReader r(text);
    // Element names below PersonEntry, so that an Id or a Name is taken from
    // its own parent only.
    QStringList path;
    QString cardText, given, family, classShort, className;
    TIofEntry e;
    // True only for the exact path below the root: Person, Name, Given needs four parts in path,
    // the first being PersonEntry. A Name under Organisation therefore cannot end up in the
    // person's name.
    const auto at = [&path](std::initializer_list<const char *> names) {
        if (path.size() != qsizetype(names.size()) + 1)
            return false;
        qsizetype i = 1;
        for (const char *n : names)
            if (path.at(i++) != QLatin1String(n))
                return false;
        return true;
    };
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path << r.name().toString();
            if (path.size() == 1 && path.first() != QLatin1String("PersonEntry"))
                return false;
            if (at({"Organisation", "Country"}))
                e.Country = r.attributes().value(QLatin1String("code")).toString().trimmed();
        } else if (r.isEndElement()) {
            path.removeLast();
        } else if (r.isCharacters() && !path.isEmpty()) {
            // The reader may deliver the text of one element in several parts, for example around
            // CDATA, so the parts are appended rather than assigned.
            const QStringView t = r.text();
            if (at({"Person", "Id"}))
                e.NatCode += t;
            else if (at({"Person", "Name", "Given"}))
                given += t;
            else if (at({"Person", "Name", "Family"}))
                family += t;
            else if (at({"ControlCard"}))
                cardText += t;
            else if (at({"Organisation", "Id"}))
                e.ClubShort += t;
            else if (at({"Organisation", "Name"}))
                e.ClubName += t;
            else if (at({"Class", "ShortName"}))
                classShort += t;
            else if (at({"Class", "Name"}))
                className += t;
        }
    }
    // An error also ends the loop through atEnd, so only this test tells a broken element from a
    // finished one.
    if (r.hasError())
        return false;
    // An entry that names no person makes no competitor.
    if (given.trimmed().isEmpty() && family.trimmed().isEmpty())
        return false;
    // Line breaks and other control characters in a name become blanks.
    e.NatCode = OneLineText(e.NatCode).trimmed();
    // The outer trim removes the joining blank when one part is missing: "Eva" with no family name
    // gives "Eva", not "Eva ".
    e.Name = OneLineText(given.trimmed() + QLatin1Char(' ') + family.trimmed()).trimmed();
    e.Card = CardFromText(cardText);
    e.ClubShort = OneLineText(e.ClubShort).trimmed();
    e.ClubName = OneLineText(e.ClubName).trimmed();
    // Entry lists often give the class by its name only.
    e.ClassName = OneLineText(classShort.trimmed().isEmpty() ? className : classShort).trimmed();
    entry = e;
    return true;
}

TIofEntryImport ImportIofXmlEntries(const QString &fileName)
{
    TIofEntryImport result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // Passing both values to one arg call fills them in a single pass, so a "%2" within the
        // file name is not taken for a placeholder.
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Soubor %1 nelze číst: %2"), QStringLiteral("File %1 cannot be read: %2"))
                         .arg(fileName, file.errorString()),
                     mtError, mbOK);
        return result;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    result.FileRead = true;
    // Half a list must not go in as if it were whole.
    const QString fault = XmlFault(bytes);
    if (!fault.isEmpty()) {
        result.Refused = true;
        MyMessageDlg(QString(), XmlFileRefusedText(fileName, fault), mtError, mbOK);
        return result;
    }
    const QString text = QString::fromUtf8(bytes);

    ProgressStart(GetLangText(QStringLiteral("Import přihlášek"), QStringLiteral("Importing entries")), 1000);
    TProgressGuard progress;
    TImportTextWatch watch;
    // All or nothing: an error half-way (a full disk) leaves the event as it was.
    if (!RunWholeImport({rkClass, rkClub, rkCompetitor, rkRun}, [&] { StoreEntries(text, result); },
                        [&] { return result.Imported; })) {
        result.EndedEarly = true;
        return result;
    }
    ProgressStop();

    // Stays empty when there is nothing to report: 40 entries, none skipped and no text changed
    // show no box. With 0 imported and 3 skipped the counts are shown, and changed texts add their
    // summary to whichever message was chosen.
    QString said;
    if (result.Imported == 0 && result.Skipped == 0)
        said = GetLangText(QStringLiteral("Soubor %1 neobsahuje žádné přihlášky"), QStringLiteral("The file %1 holds no entries"))
                   .arg(fileName);
    else if (result.Skipped > 0)
        said = GetLangText(QStringLiteral("Načteno %1 přihlášek, %2 chybných přihlášek bylo vynecháno"),
                           QStringLiteral("%1 entries imported, %2 broken entries skipped"))
                   .arg(result.Imported)
                   .arg(result.Skipped);
    else if (watch.Changed())
        said = GetLangText(QStringLiteral("Načteno %1 přihlášek"), QStringLiteral("%1 entries imported")).arg(result.Imported);
    if (watch.Changed())
        said += QLatin1Char('\r') + watch.Summary();
    if (!said.isEmpty())
        MyMessageDlg(QString(), said, mtWarning, mbOK);
    return result;
}

} // namespace vesk
