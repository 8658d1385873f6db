#pragma once
// An archive joins an archive file, its layout (through a data provider)
// and a record convertor, and offers what the rest of the program does with
// archives: import every line, update event records from the lines, export
// event records, find a line, look a value up, walk the lines and merge the
// event into the archive file. Archives are made for one operation and
// keep nothing between calls.
#include "archives/DataProvider.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace vesk {

class Archive {
public:
    // The provider comes from the format file.
    Archive(const QString &fileName, const QString &formatFileName, TRecordKind recordKind);
    Archive(const QString &fileName, std::unique_ptr<DataProvider> provider, TRecordKind recordKind = 0);
    virtual ~Archive();
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    void ImportRecords();
    void UpdateRecords();
    void ExportRecords(const std::vector<qint64> &identifiers);
    bool FindByField(const QString &name, const QString &value);
    bool FindByFields(const QString &name1, const QString &name2, const QString &value1, const QString &value2);
    bool ForEachRecord(const std::function<void()> &callback);
    // Finds the first line with that value and gives the value of its first
    // item named resultName (result unchanged when the line has none).
    bool LookupField(const QString &searchName, const QString &searchValue, const QString &resultName,
                     QString &result);
    void UpdateFromEvent(int mergeMode);

    const QString &FileName() const { return m_fileName; }
    DataProvider &Provider() { return *m_provider; }
    ArchiveRecordConvertor *Convertor() const { return m_convertor.get(); }
    TRecordKind RecordKind() const { return m_recordKind; }

protected:
    QString m_fileName;
    std::unique_ptr<ArchiveRecordConvertor> m_convertor;
    TRecordKind m_recordKind = 0;
    std::unique_ptr<DataProvider> m_provider;
};

// "Text files (*.txt)|*.txt|CSV files (*.csv)|*.csv|All files (*.*)|*.*" in
// the program's language.
QString GetArchiveFileFilter();

// Before an export: false after "Export format is not selected" when the
// format name is empty; an empty target asks for a file (false on cancel).
bool PrepareArchiveExport(const QString &formatName, const QString &dialogTitle, QString &target);

void ShowEventAdminOptionsFromArchives(int page);

// The country archive: "countries.csv" in the import folder read through
// the format "countries" (countries.oaf). False and an empty result when
// either file is missing or no line matches.
bool FindInCountryArchive(const QString &searchName, const QString &searchValue, const QString &resultName,
                          QString &result);

// Shows the wait cursor while it lives (when there is a GUI application).
class TArchiveWaitCursor {
public:
    TArchiveWaitCursor();
    ~TArchiveWaitCursor();
    TArchiveWaitCursor(const TArchiveWaitCursor &) = delete;
    TArchiveWaitCursor &operator=(const TArchiveWaitCursor &) = delete;

private:
    bool m_set = false;
};

} // namespace vesk
