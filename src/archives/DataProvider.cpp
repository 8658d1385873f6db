/*
 * Runs the archive passes on top of the line functions that derived providers supply, leaving
 * encoding and line layout to them. Reading goes through OpenRead, ReadLine and ParseLine, which
 * leaves the values in m_items for the callback, the comparison or the convertor. Writing goes the
 * other way, from the convertor's GetItems through m_items, BuildLine and SetLine to WriteLine.
 * The passes share m_items, the convertor slot and the counters, so one provider can run only one
 * pass at a time. A merge collects the archive first, then matches the event's records against it,
 * and opens the file for writing last.
 */
#include "archives/DataProvider.h"

#include "archives/DataProviderDelimited.h"
#include "archives/DataProviderFixed.h"
#include "datastore/CompetitionTables.h"
#include "foundation/DebugLog.h"
#include "foundation/FileUtils.h"
#include "foundation/LangCells.h"
#include "foundation/ProgressThrottle.h"
#include "foundation/ScopeGuard.h"

#include <QFile>
#include <limits>

namespace vesk {

// Trimming comes after the replacement, so blanks made from line breaks at either end go too:
// "Ann\tLee\r\n" becomes "Ann Lee".
QString TrimItem(const QString &text)
{
    // Control characters have no place in a value: a line break or a tab
    // becomes a blank, any other (0x01 and the like) goes.
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r' || u == 0x2028 || u == 0x2029)
            clean += QLatin1Char(' ');
        else if (u >= 0x20 && !(u >= 0x7F && u <= 0x9F))
            clean += c;
    }
    // The same trimming as the translation table's cells.
    return TrimLangCell(clean);
}

DataProvider::DataProvider(std::unique_ptr<ArchiveDefinition> definition) : m_definition(std::move(definition))
{
    // Definition() dereferences the pointer unchecked, so a null argument is replaced by a default
    // definition.
    if (!m_definition)
        m_definition = std::make_unique<ArchiveDefinition>();
}

DataProvider::~DataProvider() = default;

namespace {

// Sets the pass's convertor and, when the pass ends by an exception, drops
// what it was writing; the convertor is unset either way.
class TPass {
public:
    // The number of exceptions in flight is remembered at the start. A pass run while another
    // exception is already unwinding then aborts only for an exception of its own.
    TPass(ArchiveRecordConvertor *&slot, ArchiveRecordConvertor *convertor, std::function<void()> abort)
        : m_slot(slot), m_abort(std::move(abort)), m_exceptions(std::uncaught_exceptions())
    {
        m_slot = convertor;
    }
    ~TPass()
    {
        // The callback runs during unwinding, so it must not throw; a second exception leaving
        // this destructor would end the program.
        if (std::uncaught_exceptions() > m_exceptions)
            m_abort();
        m_slot = nullptr;
    }

private:
    ArchiveRecordConvertor *&m_slot;
    std::function<void()> m_abort;
    int m_exceptions;
};


} // namespace

// Every name must be present with exactly its value. When several columns share a name the last
// one counts, a name the line lacks fails the match even against an empty value, and an empty list
// of names matches any line.
bool DataProvider::matches(const QStringList &names, const QStringList &values) const
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        const ItemRecord *last = nullptr;
        for (const ItemRecord &item : m_items)
            if (item.name == names.at(i))
                last = &item;
        if (!last || last->value != values.value(i))
            return false;
    }
    return true;
}

bool DataProvider::ForEachRecord(const QString &fileName, ArchiveRecordConvertor *convertor,
                                 const std::function<void()> &callback)
{
    TPass pass(m_convertor, convertor, [this] { Abort(); });
    OpenRead(fileName);
    if (!Eof() && m_definition->Header)
        ReadLine();
    while (!Eof()) {
        ReadLine();
        ParseLine(GetLine());
        if (callback)
            callback();
    }
    Close();
    return false;
}

bool DataProvider::ScanRecords(const QString &fileName, ArchiveRecordConvertor *convertor, const QStringList &names,
                               const QStringList &values, int scanMode)
{
    TPass pass(m_convertor, convertor, [this] { Abort(); });
    if (scanMode == smCollect) {
        m_collected.clear();
        m_collectedHeader.reset();
    }
    // Opened after the guard is set up, so a failed open also goes through Abort and leaves the
    // convertor unset.
    OpenRead(fileName);
    if (!Eof() && m_definition->Header) {
        ReadLine();
        // The raw bytes are taken now because the next ReadLine replaces them.
        if (scanMode == smCollect)
            m_collectedHeader = RawLine();
    }
    bool found = false;
    // The lookups of every line see one state of the tables; an import or
    // update writes row after row: into the tables in batches.
    const TRecordReadPass reads;
    TRecordWriteBatch batch(scanMode == smImport || scanMode == smUpdate || scanMode == smUpdateOverwrite);
    m_recordsDone = 0;
    while (!Eof()) {
        ReadLine();
        ParseLine(GetLine());
        // The convertor gets the values before the comparison below, so after a successful find it
        // has been given the matching line and the caller can take the record from it.
        if (m_convertor)
            m_convertor->SetItems(m_items);
        if (scanMode == smFind) {
            if (matches(names, values)) {
                found = true;
                // The first match ends the scan; later lines with the same values are not looked
                // at.
                break;
            }
            continue;
        }
        if (!m_convertor)
            continue;
        switch (scanMode) {
        case smImport:
            m_convertor->ImportRecord();
            ++m_recordsDone;
            break;
        case smUpdate:
            m_convertor->UpdateRecord(false);
            // The count rises whatever UpdateRecord returns, so it counts lines handled, not
            // records changed.
            ++m_recordsDone;
            break;
        case smUpdateOverwrite:
            m_convertor->UpdateRecord(true);
            ++m_recordsDone;
            break;
        case smCollect:
            // One entry is stored for each AddRecord call, which keeps the index in m_collected
            // equal to the convertor's record index. The merge relies on this pairing, so neither
            // call may be skipped alone.
            m_collected.push_back({RawLine(), m_items, false});
            m_convertor->AddRecord();
            break;
        default:
            break;
        }
    }
    Close();
    return found;
}

bool DataProvider::ProcessAll(const QString &fileName, ArchiveRecordConvertor *convertor, int scanMode)
{
    return ScanRecords(fileName, convertor, {}, {}, scanMode);
}

bool DataProvider::FindByField(const QString &fileName, ArchiveRecordConvertor *convertor, const QString &name,
                               const QString &value)
{
    return ScanRecords(fileName, convertor, {name}, {value}, smFind);
}

bool DataProvider::FindByFields(const QString &fileName, ArchiveRecordConvertor *convertor, const QString &name1,
                                const QString &name2, const QString &value1, const QString &value2)
{
    return ScanRecords(fileName, convertor, {name1, name2}, {value1, value2}, smFind);
}

void DataProvider::logReplacedDelimiters(const QString &fileName)
{
    if (m_replacedDelimiters > 0)
        WriteLog(QStringLiteral("Archive %1: %2 delimiters inside values written as blanks")
                     .arg(fileName)
                     .arg(m_replacedDelimiters),
                 1);
}

void DataProvider::ExportRecords(TRecordKind kind, const std::vector<qint64> &identifiers, const QString &fileName,
                                 ArchiveRecordConvertor *convertor)
{
    TPass pass(m_convertor, convertor, [this] { Abort(); });
    const TRecordReadPass reads;
    m_replacedDelimiters = 0;
    OpenWrite(fileName);
    if (m_definition->Header)
        WriteHeader();
    for (const qint64 id : identifiers) {
        qint32 n = 0;
        if (kind == rkRun)
            n = FindRecord(rkRun, TRecordKey(id));
        else
            n = id > 0 && id <= std::numeric_limits<qint32>::max() ? qint32(id) : 0;
        if (n > 0 && LoadRecord(kind, n) && !IsRecordDeleted(kind)) {
            if (m_convertor) {
                m_convertor->LoadFromEvent();
                m_items = m_convertor->GetItems();
            }
            SetLine(BuildLine());
            WriteLine();
        }
        ProcessProgressEvents();
    }
    Close();
    logReplacedDelimiters(fileName);
}

void DataProvider::UpdateFromEvent(TRecordKind kind, const QString &fileName, int mergeMode,
                                   ArchiveRecordConvertor *convertor)
{
    if (!convertor)
        return;
    // The order matters: the convertor enters its update state, the archive's lines become its
    // records 0 to n-1, and only then are event records matched against them. The guard ends the
    // update and frees the collected lines on an exception as well.
    convertor->BeginUpdate(mergeMode);
    TScopeGuard endUpdate([this, convertor] {
        convertor->EndUpdate();
        m_collected.clear();
        m_collected.shrink_to_fit();
        m_collectedHeader.reset();
    });
    // This also sets the provider's encoding from the file, so the lines rebuilt later are written
    // in the same encoding as those copied raw.
    ScanRecords(fileName, convertor, {}, {}, smCollect);

    // The walk goes over competitors, not runs. Lookups inside it move the
    // index cursors, so the record numbers are taken first.
    const TRecordReadPass reads;
    const TRecordKind walkKind = kind == rkRun ? rkCompetitor : kind;
    std::vector<qint32> numbers;
    for (qint32 r = FirstRecord(walkKind); r > 0 && !EndOfRecords(walkKind); r = NextRecord(walkKind))
        numbers.push_back(r);

    // The collecting scan unset the convertor when it ended, so it is set again here. This guard
    // also drops a half-written file if anything below throws.
    TPass pass(m_convertor, convertor, [this] { Abort(); });
    for (const qint32 n : numbers) {
        if (!LoadRecordInPlace(walkKind, n) || IsRecordDeleted(walkKind))
            continue;
        if (walkKind == rkCompetitor)
            ReadDataBackCasEtaZav(CurrentStage, n);
        convertor->LoadFromEvent();
        if (!convertor->HasSearchKey())
            continue;
        bool matched = false;
        // There is no break, so every record that matches is replaced, duplicates in the archive
        // included. Records added for earlier competitors are searched too; they lie beyond
        // m_collected and have no old line to mark.
        for (int i = 0; i < convertor->RecordCount(); ++i) {
            if (convertor->MatchesRecord(i)) {
                convertor->ReplaceRecord(i);
                if (size_t(i) < m_collected.size())
                    m_collected[size_t(i)].replaced = true;
                matched = true;
            }
        }
        if (!matched)
            convertor->AddRecord();
    }

    // The old file stays whole as ".bak"; the archive is replaced only when
    // the new one is complete.
    const QString backup = fileName + QStringLiteral(".bak");
    // QFile::copy refuses to overwrite an existing file, so the previous backup has to go first.
    // Copying rather than renaming keeps the archive in place under its own name until Close.
    if (!DeleteFileIfExists(backup))
        throw EInOutError(QStringLiteral("Cannot delete %1").arg(backup));
    if (QFile::exists(fileName) && !QFile::copy(fileName, backup))
        throw EInOutError(QStringLiteral("Cannot copy %1 to %2").arg(fileName, backup));

    m_replacedDelimiters = 0;
    OpenWrite(fileName);
    // The archive's own header line stays as the archive had it.
    if (m_definition->Header && m_collectedHeader)
        WriteRawLine(*m_collectedHeader);
    else if (m_definition->Header)
        WriteHeader();
    const int count = convertor->RecordCount();
    for (int i = 0; i < count; ++i) {
        const TCollectedLine *old = size_t(i) < m_collected.size() ? &m_collected[size_t(i)] : nullptr;
        if (old && !old->replaced) {
            WriteRawLine(old->raw);
            continue;
        }
        convertor->SelectRecord(i);
        m_items = convertor->GetItems();
        if (old) {
            // Columns no convertor reads keep what the archive held.
            const auto &fields = m_definition->FieldList;
            // Items, fields and old values are paired by position, because several columns may
            // carry this same name and a lookup by name could not tell them apart.
            for (size_t j = 0; j < m_items.size() && j < fields.size() && j < old->items.size(); ++j)
                if (fields[j].name == u"EmptyField")
                    m_items[j].value = old->items[j].value;
        }
        SetLine(BuildLine());
        WriteLine();
    }
    Close();
    logReplacedDelimiters(fileName);
}

std::unique_ptr<DataProvider> CreateDataProviderFor(std::unique_ptr<ArchiveDefinition> definition)
{
    // The format is read before the definition is moved away. A null definition counts as
    // undefined and ends in the exception below.
    const int format = definition ? definition->FileFormat : ffUndefined;
    if (format == ffFixed)
        return std::make_unique<DataProviderFixed>(std::move(definition));
    if (format == ffDelimited)
        return std::make_unique<DataProviderDelimited>(std::move(definition));
    throw EArchiveError(QStringLiteral("Undefined archive format"));
}

std::unique_ptr<DataProvider> CreateDataProvider(const QString &formatFileName)
{
    return CreateDataProviderFor(std::make_unique<ArchiveDefinition>(formatFileName));
}

} // namespace vesk
