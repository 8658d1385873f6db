#pragma once
// Reading and writing the lines of one archive file by its definition, and
// the passes every archive operation is made of: each line to a callback,
// each line to the convertor (import, update, collect), finding the first
// line with given values, writing event records as lines, and merging the
// event's records into the archive with the old file kept as ".bak".
#include "archives/ArchiveDefinition.h"
#include "archives/ArchiveRecordConvertor.h"
#include "datastore/DataV.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

// What a reading pass does with each line.
enum TScanMode {
    smImport = 0,
    smUpdate = 1,
    smUpdateOverwrite = 2,
    smFind = 3,
    smCollect = 4,
};

// A delimited line gives at most this many values.
constexpr int MaxDelimitedValues = 199;

// A value of a line: tabs and line breaks as blanks, other control
// characters removed, leading and trailing blanks removed.
QString TrimItem(const QString &text);

class DataProvider {
public:
    explicit DataProvider(std::unique_ptr<ArchiveDefinition> definition);
    virtual ~DataProvider();
    DataProvider(const DataProvider &) = delete;
    DataProvider &operator=(const DataProvider &) = delete;

    virtual void OpenRead(const QString &fileName) = 0;
    virtual void OpenWrite(const QString &fileName) = 0;
    // Finishes a file being written (it replaces the old one only now).
    virtual void Close() = 0;
    virtual bool Eof() = 0;
    virtual void ReadLine() = 0;
    virtual void WriteLine() = 0;
    virtual void WriteHeader() = 0;
    virtual QString GetLine() = 0;
    virtual void SetLine(const QString &text) = 0;
    virtual void ParseLine(const QString &text) = 0;
    virtual QString BuildLine() = 0;

    // Passes. Each sets the convertor for its own duration.
    bool ForEachRecord(const QString &fileName, ArchiveRecordConvertor *convertor, const std::function<void()> &callback);
    bool ScanRecords(const QString &fileName, ArchiveRecordConvertor *convertor, const QStringList &names,
                     const QStringList &values, int scanMode);
    bool ProcessAll(const QString &fileName, ArchiveRecordConvertor *convertor, int scanMode);
    bool FindByField(const QString &fileName, ArchiveRecordConvertor *convertor, const QString &name, const QString &value);
    bool FindByFields(const QString &fileName, ArchiveRecordConvertor *convertor, const QString &name1,
                      const QString &name2, const QString &value1, const QString &value2);
    // Identifiers: run keys for runs, record numbers for the other kinds.
    void ExportRecords(TRecordKind kind, const std::vector<qint64> &identifiers, const QString &fileName,
                       ArchiveRecordConvertor *convertor);
    void UpdateFromEvent(TRecordKind kind, const QString &fileName, int mergeMode, ArchiveRecordConvertor *convertor);

    const TItemList &Items() const { return m_items; }
    void SetItems(TItemList items) { m_items = std::move(items); }
    ArchiveDefinition &Definition() { return *m_definition; }
    const ArchiveDefinition &Definition() const { return *m_definition; }
    ArchiveRecordConvertor *Convertor() const { return m_convertor; }

    // Delimiters found inside values by BuildLine since the last reset
    // (each became a blank so the columns stay in place).
    int ReplacedDelimiters() const { return m_replacedDelimiters; }
    // Records the last import or update has handled so far.
    int RecordsDone() const { return m_recordsDone; }

protected:
    // The raw bytes of the line last read, for writing it back unchanged.
    virtual QByteArray RawLine() const = 0;
    virtual void WriteRawLine(const QByteArray &raw) = 0;
    // Drops a file being written without replacing anything, or closes a
    // file being read; used when a pass ends with an exception.
    virtual void Abort() = 0;

    TItemList m_items;
    int m_replacedDelimiters = 0;
    int m_recordsDone = 0;

private:
    bool matches(const QStringList &names, const QStringList &values) const;
    void logReplacedDelimiters(const QString &fileName);

    // The lines a merge collected, by the index of their record: what the
    // archive held, and whether an event record replaced it.
    struct TCollectedLine {
        QByteArray raw;
        TItemList items;
        bool replaced = false;
    };

    std::unique_ptr<ArchiveDefinition> m_definition;
    ArchiveRecordConvertor *m_convertor = nullptr;
    std::vector<TCollectedLine> m_collected;
    std::optional<QByteArray> m_collectedHeader;
};

// A fixed-width provider for format 0, a delimited one for 1; raises
// EArchiveError "Undefined archive format" for any other.
std::unique_ptr<DataProvider> CreateDataProviderFor(std::unique_ptr<ArchiveDefinition> definition);
// The provider of the definition in a format file.
std::unique_ptr<DataProvider> CreateDataProvider(const QString &formatFileName);

} // namespace vesk
