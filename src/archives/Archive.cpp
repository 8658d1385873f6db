/*
 * Reads, searches, updates and exports archive files through a DataProvider that knows the file
 * format. Archive itself holds the file name, the record kind and the convertor, and passes them
 * to the provider with each call. A search leaves the record it found in the provider's Items(),
 * where LookupField() picks out a single value. The free functions prepare an export and look up
 * countries, and TArchiveWaitCursor shows the wait cursor for as long as it lives.
 */
#include "archives/Archive.h"

#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "archives/ArchivesPorts.h"

#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>

namespace vesk {

Archive::Archive(const QString &fileName, const QString &formatFileName, TRecordKind recordKind)
    : Archive(fileName, CreateDataProvider(formatFileName), recordKind)
{
}

Archive::Archive(const QString &fileName, std::unique_ptr<DataProvider> provider, TRecordKind recordKind)
    : m_fileName(fileName), m_recordKind(recordKind), m_provider(std::move(provider))
{
    // The other methods use m_provider without a test, so an archive without a provider must not
    // come into being. The constructor taking a format file name passes through here too.
    if (!m_provider)
        throw EArchiveError(QStringLiteral("Undefined archive format"));
}

Archive::~Archive() = default;

// Import and update make the same pass over the file; only the mode differs.
void Archive::ImportRecords() { m_provider->ProcessAll(m_fileName, m_convertor.get(), smImport); }

void Archive::UpdateRecords() { m_provider->ProcessAll(m_fileName, m_convertor.get(), smUpdate); }

void Archive::ExportRecords(const std::vector<qint64> &identifiers)
{
    TArchiveWaitCursor wait;
    m_provider->ExportRecords(m_recordKind, identifiers, m_fileName, m_convertor.get());
}

bool Archive::FindByField(const QString &name, const QString &value)
{
    return m_provider->FindByField(m_fileName, m_convertor.get(), name, value);
}

bool Archive::FindByFields(const QString &name1, const QString &name2, const QString &value1, const QString &value2)
{
    return m_provider->FindByFields(m_fileName, m_convertor.get(), name1, name2, value1, value2);
}

bool Archive::ForEachRecord(const std::function<void()> &callback)
{
    return m_provider->ForEachRecord(m_fileName, m_convertor.get(), callback);
}

// The return value tells whether a record was found, not whether it has the field. If resultName
// is not among its items, result keeps its old value and the method still returns true.
bool Archive::LookupField(const QString &searchName, const QString &searchValue, const QString &resultName,
                          QString &result)
{
    TArchiveWaitCursor wait;
    if (!FindByField(searchName, searchValue))
        return false;
    for (const ItemRecord &item : m_provider->Items())
        if (item.name == resultName) {
            result = item.value;
            break;
        }
    return true;
}

void Archive::UpdateFromEvent(int mergeMode)
{
    m_provider->UpdateFromEvent(m_recordKind, m_fileName, mergeMode, m_convertor.get());
}

QString GetArchiveFileFilter()
{
    // Labels and patterns alternate between the bars. The three texts are inserted in one call, so
    // a percent sign inside one is not taken for a placeholder.
    return QStringLiteral("%1 (*.txt)|*.txt|CSV %2 (*.csv)|*.csv|%3 (*.*)|*.*")
        .arg(GetLangText(QStringLiteral("Textové soubory"), QStringLiteral("Text files")),
             GetLangText(QStringLiteral("soubory"), QStringLiteral("files")),
             GetLangText(QStringLiteral("Všechny soubory"), QStringLiteral("All files")));
}

bool PrepareArchiveExport(const QString &formatName, const QString &dialogTitle, QString &target)
{
    if (formatName.isEmpty()) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Není vybrán formát exportu"), QStringLiteral("Export format is not selected")),
                     mtError, mbOK);
        return false;
    }
    // A target that is already set skips the file dialog; an empty one is filled by it.
    if (target.isEmpty() && !ExecuteFileDialog(dialogTitle, target, GetArchiveFileFilter(), GetExportFolder(), true))
        return false;
    return !target.isEmpty();
}

void ShowEventAdminOptionsFromArchives(int page)
{
    if (ArchivesPorts.ShowEventAdminOptions)
        ArchivesPorts.ShowEventAdminOptions(page);
}

bool FindInCountryArchive(const QString &searchName, const QString &searchValue, const QString &resultName,
                          QString &result)
{
    // Cleared first, so a missing file or record leaves an empty text rather than the caller's old
    // one.
    result.clear();
    const QString fileName = GetImportFolder() + QStringLiteral("/countries.csv");
    const QString formatFile = GetArchiveFormatFileName(QStringLiteral("countries"), akCountries);
    // Both the data and its format description must exist; without either, the lookup quietly
    // returns false.
    if (!QFileInfo(fileName).isFile() || !QFileInfo(formatFile).isFile())
        return false;
    Archive archive(fileName, formatFile, 0);
    return archive.LookupField(searchName, searchValue, resultName, result);
}

TArchiveWaitCursor::TArchiveWaitCursor()
{
    // Only a GUI application has a cursor to set. m_set records that this object set one, so the
    // destructor restores no more than that, and nested objects undo their own.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_set = true;
    }
}

TArchiveWaitCursor::~TArchiveWaitCursor()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace vesk
