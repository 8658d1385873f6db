/*
 * Stores clubs in a database table and works on them one at a time in the shared ClubBuf. ClubMap
 * ties table columns to buffer offsets, and both reading and posting a row go through it. Lookups
 * and fee bookings load a club into ClubBuf, change or read it there and, for bookings, write it
 * back. Adding a club or filling it from the archive also works on that buffer, so other club
 * calls must not come between filling it and storing it.
 */
#include "datastore/ClubTable.h"

#include "datastore/EventRecord.h"
#include "datastore/ImportTexts.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/offsets/ClubAccountOffsets.h"
#include "datastore/offsets/ClubAddressOffsets.h"
#include "datastore/offsets/ClubOffsets.h"
#include "datastore/offsets/EventColumnOffsets.h"
#include "foundation/Lang.h"
#include "foundation/StrUtils.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"
#include "datastore/DatastorePorts.h"
#include "datastore/DatastoreNotifier.h"

#include <QFile>
#include <cstring>

namespace vesk {

using db::TFieldType;
using namespace tablesupport;

db::TDbTable ClubTable(QStringLiteral("veskdb"), ClubTableDef());

// The installed editor decides whether the edit is accepted. Without one the edit counts as
// accepted: a given short name goes into ClubBuf, and an empty one leaves the buffer as it is.
bool EditClub(const QString &shortName, int mode)
{
    if (DatastorePorts.EditClub)
        return DatastorePorts.EditClub(shortName, mode);
    if (!shortName.isEmpty())
        SetText(ClubBuf, ClubOffset::ShortName, 10, shortName);
    return true;
}

void UpdateClubFeesLabel()
{
    emit DatastoreNotifier().ClubFeesChanged();
}

// Column names must agree with those in ClubMap, which finds its columns by name. Text widths may
// differ between the two: AddrName has 25 characters in the table and 22 in the record.
db::TDbTableDef ClubTableDef()
{
    db::TDbTableDef d;
    d.name = QStringLiteral("CLUB");
    d.fields = {Field("Id_Club", TFieldType::AutoInc), Field("ShortName", TFieldType::String, 10),
                Field("Name", TFieldType::String, 40), Field("Country", TFieldType::String, 3),
                Field("Payment", TFieldType::Float),   Field("Paid", TFieldType::Float),
                Field("Count", TFieldType::SmallInt),  Field("EntryFee", TFieldType::Float),
                Field("CardFee", TFieldType::Float),   Field("CardNo", TFieldType::SmallInt),
                Field("Penalty", TFieldType::Float)};
    // Makes the columns Fee1 to Fee10, which ClubMap lists one by one.
    for (int i = 1; i <= 10; ++i)
        d.fields << db::TDbFieldDef{QStringLiteral("Fee%1").arg(i), TFieldType::SmallInt, 0, false};
    d.fields << Field("AddrName", TFieldType::String, 25) << Field("AddrStreet", TFieldType::String, 25)
             << Field("AddrTown", TFieldType::String, 25) << Field("AddrZip", TFieldType::String, 12)
             << Field("AddrCountry", TFieldType::String, 25) << Field("AddrEmail", TFieldType::String, 35);
    d.indexes = {Primary({"Id_Club"}), Secondary("ShortName", {"ShortName"})};
    // The shorter layout ends at Paid, the sixth column. The entries of ClubMap behind Paid carry
    // the number 6 for this reason.
    d.olderLayouts = {{"Id_Club", "ShortName", "Name", "Country", "Payment", "Paid"}};
    return d;
}

void DefineClubTable() { DefineTable(ClubTable, ClubTableDef()); }
void ReindexClubTable(bool onlyMissing) { ReindexTable(ClubTable, onlyMissing); }

// A cleared club is not all zero: it gets the configured default country.
void ClearClubRecord()
{
    std::memset(ClubBuf, 0, sizeof ClubBuf);
    SetText(ClubBuf, ClubOffset::Country, 3, VeskConfig.DefaultCountry);
}

namespace {
// The amounts and counts of a club's account are sums: two programs booking
// fees into one club at once both count.
constexpr TFieldMap ClubMap[] = {
    {"ShortName", ClubOffset::ShortName, TConv::Text, 10},
    {"Name", ClubOffset::Name, TConv::Text, 40},
    {"Country", ClubOffset::Country, TConv::Text, 3},
    {"Payment", ClubOffset::Payment, TConv::Double, 0, 0, true},
    {"Paid", ClubOffset::Paid, TConv::Double, 0, 0, true},
    // Tables of old events end here.
    {"Count", ClubOffset::EntryCount, TConv::I32, 0, 6, true},
    {"EntryFee", ClubOffset::EntryFee, TConv::Double, 0, 6, true},
    {"CardFee", ClubOffset::CardFee, TConv::Double, 0, 6, true},
    {"CardNo", ClubOffset::CardCount, TConv::U16, 0, 6, true},
    {"Penalty", ClubOffset::Penalty, TConv::Double, 0, 6, true},
    {"Fee1", ClubOffset::FeeCount(1), TConv::I32, 0, 6, true},
    {"Fee2", ClubOffset::FeeCount(2), TConv::I32, 0, 6, true},
    {"Fee3", ClubOffset::FeeCount(3), TConv::I32, 0, 6, true},
    {"Fee4", ClubOffset::FeeCount(4), TConv::I32, 0, 6, true},
    {"Fee5", ClubOffset::FeeCount(5), TConv::I32, 0, 6, true},
    {"Fee6", ClubOffset::FeeCount(6), TConv::I32, 0, 6, true},
    {"Fee7", ClubOffset::FeeCount(7), TConv::I32, 0, 6, true},
    {"Fee8", ClubOffset::FeeCount(8), TConv::I32, 0, 6, true},
    {"Fee9", ClubOffset::FeeCount(9), TConv::I32, 0, 6, true},
    {"Fee10", ClubOffset::FeeCount(10), TConv::I32, 0, 6, true},
    {"AddrName", ClubOffset::AddrName, TConv::Text, 22, 6},
    {"AddrStreet", ClubOffset::AddrStreet, TConv::Text, 25, 6},
    {"AddrTown", ClubOffset::AddrTown, TConv::Text, 20, 6},
    {"AddrZip", ClubOffset::AddrZip, TConv::Text, 11, 6},
    {"AddrCountry", ClubOffset::AddrCountry, TConv::Text, 20, 6},
    {"AddrEmail", ClubOffset::Email, TConv::Text, 35, 6},
};
} // namespace

void ReadClubRecord()
{
    // Cleared first, so that columns an old table lacks read as zero or empty and not as values of
    // the club read before.
    ClearClubRecord();
    SetHeaderRecordNo(ClubBuf, qint16(ClubTable.AsInteger("Id_Club")));
    ReadFields(ClubTable, ClubBuf, ClubMap);
}

void WriteClubFields(db::TDbTable &t) { WriteFields(t, ClubBuf, ClubMap); }

void PostClubRecord()
{
    qint32 none = 0; // the club table keeps no collision count
    PostRow(ClubTable, WriteClubFields, false, none);
}

// Cut to the 10 characters of the ShortName field, so a longer name is looked up by the part that
// can be stored.
QString ClubKey(const QString &shortName) { return shortName.left(10); }

qint32 FindClubByShortName(const QString &shortName)
{
    return FindRecord(rkClub, TRecordKey(ClubKey(shortName)));
}

// Goes through the clubs one by one and stops at the first match. The comparison is exact, case
// included, so a name longer than the 40 characters of the field finds nothing. The result is -1
// when no club matches.
qint32 FindClubByName(const QString &name)
{
    qint32 found = -1;
    ForEachRecord(rkClub, [&](qint32 id) {
        // Returning true asks for the next record, false ends the walk.
        if (GetText(ClubBuf, ClubOffset::Name, 40) != name)
            return true;
        found = id;
        return false;
    });
    return found;
}

// Loads the club into ClubBuf and does not restore the former content, unlike ClassNameText for
// classes.
QString ClubNameText(qint32 clubId)
{
    if (clubId <= 0 || !LoadRecord(rkClub, clubId))
        return {};
    return GetText(ClubBuf, ClubOffset::Name, 40);
}

QString ClubShortNameText(qint32 clubId)
{
    // Tested before loading, since this id stands for no club and is not a record to look up.
    if (clubId == NoClubId)
        return QStringLiteral("---");
    if (clubId <= 0 || !LoadRecord(rkClub, clubId))
        return {};
    return GetText(ClubBuf, ClubOffset::ShortName, 10);
}

void ReplaceClubIndexKey(const QString &oldShortName, const QString &newShortName, qint32 recordNo)
{
    if (IsTableKind(rkClub) || !IndexFileOpen(rkClub, 1))
        return; // the table keeps its own index
    // Both names go through the same cut and code page conversion, so the old key is spelled as
    // the key of a lookup would be.
    IndexReplace(rkClub, 1, TIndexKey(ToCodePage(ClubKey(oldShortName))), recordNo,
                 TIndexKey(ToCodePage(ClubKey(newShortName))));
}

// The buffer is offered for editing first and the short name checked only afterwards. False means
// either that the edit was refused or that the name is taken; only the second case shows a
// message.
bool AddClub(const QString &shortName)
{
    ClearClubRecord();
    if (!EditClub(shortName, 0))
        return false;
    // Read back from the buffer because the editor may have changed the name it was given.
    const QString edited = GetText(ClubBuf, ClubOffset::ShortName, 10);
    if (FindClubByShortName(edited) < 0) {
        SetRecordId(rkClub, LastRecordNo(rkClub) + 1);
        AppendRecord(rkClub);
        return true;
    }
    MyMessageDlg(QString(),
                 GetLangText(QStringLiteral("Zkratka oddílu %s již existuje"), QStringLiteral("Club short name %s already exists"))
                     .replace(QLatin1String("%s"), RemoveSpaces(edited)),
                 mtWarning, mbOK);
    return false;
}

// "Orienteering" is first tried as "Orienteeri", its first 10 characters. If that is taken,
// "Orienteer2" follows, then "Orienteer3", and from 10 on the name gives up one more character for
// the number.
QString UniqueClubShortName(const QString &name)
{
    constexpr int width = 10;
    // Trimmed again after the cut, which can leave a space at the end.
    const QString base = StoredText(name.trimmed(), width).trimmed();
    if (base.isEmpty() || FindClubByShortName(base) <= 0)
        return base;
    for (int n = 2;; ++n) {
        const QString suffix = QString::number(n);
        // Cut afresh from the full name each time, by the length of the number, so the number is
        // not lost at the end of the field.
        const QString candidate = StoredText(name.trimmed(), width - int(suffix.size())).trimmed() + suffix;
        if (FindClubByShortName(candidate) <= 0) {
            // Only a numbered name is reported, and only while an import has a watch running.
            if (TImportTextWatch *watch = TImportTextWatch::Active())
                watch->AddRenamed(name.trimmed(), candidate);
            return candidate;
        }
    }
}

namespace {
// Adds (sign 1) or takes back (sign -1) one entry's fees on a club account.
void BookClubFees(qint32 clubId, int sign, double cardFee, double entryFee)
{
    if (clubId <= 0 || clubId == NoClubId || !LoadRecordInPlace(rkClub, clubId))
        return;
    SetDouble(ClubBuf, ClubOffset::EntryFee, GetDouble(ClubBuf, ClubOffset::EntryFee) + sign * entryFee);
    SetDouble(ClubBuf, ClubOffset::Payment, GetDouble(ClubBuf, ClubOffset::Payment) + sign * entryFee);
    SetI32(ClubBuf, ClubOffset::EntryCount, GetI32(ClubBuf, ClubOffset::EntryCount) + sign);
    SetDouble(ClubBuf, ClubOffset::CardFee, GetDouble(ClubBuf, ClubOffset::CardFee) + sign * cardFee);
    // Cards are counted by their fee: an entry with a card fee of 0 leaves the card count alone.
    if (cardFee > 0)
        SetU16(ClubBuf, ClubOffset::CardCount, quint16(GetU16(ClubBuf, ClubOffset::CardCount) + sign));
    WriteRecordInPlace(rkClub);
}
} // namespace

// Each booking loads and writes its club by itself, so the two may be the same club. Passing
// NoClubId on one side books only the other: a new entry has no old club, a removed one no new
// club.
void TransferClubFees(qint32 newClubId, qint32 oldClubId, double cardFee, double entryFee)
{
    BookClubFees(oldClubId, -1, cardFee, entryFee);
    BookClubFees(newClubId, 1, cardFee, entryFee);
}

// Fills ClubBuf from the first archive line that begins with the short name and writes no record
// itself. False means that the file could not be used or that no line matched. Without overwrite,
// fields that already hold text keep it.
bool ImportClubFromCsv(const QString &shortName, bool overwrite)
{
    QString fileName = VeskConfig.ClubArchiveFile;
    if (fileName.isEmpty())
        fileName = GetImportFolder() + QStringLiteral("/CLUBS.CSV");
    if (VeskConfig.ClubArchiveFormat.isEmpty())
        VeskConfig.ClubArchiveFormat = QStringLiteral("clubs");
    QFile file(fileName);
    if (!file.exists()) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Soubor %s nebyl nalezen"), QStringLiteral("File %s not found"))
                         .replace(QLatin1String("%s"), fileName),
                     mtError, mbOK);
        // An empty file is left in place, so the next call finds it and ends without this message.
        QFile created(fileName);
        if (created.open(QIODevice::WriteOnly))
            created.close();
        return false;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The event sets how many leading characters of a line are compared. With a length of 3, the
    // line "ABC;..." matches "ABC" but no short name of another length.
    const int n = EventBuf ? GetU8(EventBuf, EventOffset::EventClubShortNameLength) : 0;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        // readLine keeps the line end, which would otherwise become part of the last field.
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        const QString line = FromCodePage(raw);
        if (line.left(n) != shortName)
            continue;
        ParseFieldsPlain(line, QLatin1Char(';'));
        // Piece is the index in Fields after the split at semicolons; offset and width say where
        // the value goes in ClubBuf.
        const struct {
            int piece, offset, width;
        } targets[] = {{2, ClubOffset::Name, 40},       {3, ClubOffset::AddrName, 22}, {4, ClubOffset::AddrStreet, 25},
                       {5, ClubOffset::AddrZip, 11},    {6, ClubOffset::AddrTown, 20}, {7, ClubOffset::Email, 35},
                       {8, ClubOffset::Country, 3}};
        TImportTextWatch watch;
        for (const auto &t : targets) {
            if (!overwrite && !GetText(ClubBuf, t.offset, t.width).isEmpty())
                continue;
            const QString value = OneLineText(Fields[t.piece]).trimmed();
            // An address cut to the field would be another one.
            if (t.offset == ClubOffset::Email && value.size() > t.width)
                watch.AddDropped(value);
            else
                SetText(ClubBuf, t.offset, t.width, value);
        }
        // Called after the loop, when the watch has gathered what happened to all the fields.
        SayImportTexts(watch, GetLangText(QStringLiteral("Oddíl %1 z archivu oddílů"), QStringLiteral("Club %1 from the club archive"))
                                  .arg(shortName));
        return true;
    }
    return false;
}

} // namespace vesk
