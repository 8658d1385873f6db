#include "online/WebResults.h"

#include "archives/PersonArchive.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/TableSupport.h"
#include "foundation/DebugLog.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/FoundationPorts.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/WholeFiles.h"
#include "foundation/WatchedBoxes.h"
#include "platform/CodePage.h"
#include "reportcore/ReportCore.h"
#include "reportcore/ReportPipeline.h"
#include "reports/ClassLists.h"
#include "reports/IofXmlExport.h"
#include "reports/WebExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <limits>
#include <numeric>
#include <vector>

namespace vesk {

QString WebPageBaseName(const QString &className) { return WebSafeFileName(className); }

QString WebPageLink(const QString &fileName)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

namespace {

QString controlWord() { return GetLangText(QStringLiteral("kontrola"), QStringLiteral("control")); }
QString finishWord() { return GetLangText(QStringLiteral("Cíl"), QStringLiteral("Finish")); }

QStringList pageHead()
{
    return {QStringLiteral("<HEAD>"),
            QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">").arg(CodePageName()),
            QStringLiteral("<meta name=\"GENERATOR\" content=\"%1\">").arg(HtmlEscape(ProductName + QLatin1Char(' ') + VersionText)),
            QStringLiteral("</HEAD>")};
}

// Appends the text with &, <, > and " escaped.
void appendEscaped(QString &out, QStringView text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
}

// The text in the code page. A code page of one byte per character is
// applied through a table filled character by character from the
// converter, which gives the same bytes many times faster; anything else
// (two halves of a character, a character of several bytes) goes through
// the converter whole.
class TPageEncoder {
public:
    QByteArray encode(const QString &text)
    {
        QByteArray out(text.size(), Qt::Uninitialized);
        char *o = out.data();
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x80 && m_asciiKept) {
                *o++ = char(u);
                continue;
            }
            if (c.isSurrogate())
                return ToCodePage(text);
            qint16 &b = m_bytes[u];
            if (b == Unknown) {
                const QByteArray one = ToCodePage(QString(c));
                b = one.size() == 1 ? qint16(quint8(one.at(0))) : Several;
            }
            if (b == Several)
                return ToCodePage(text);
            *o++ = char(b);
        }
        return out;
    }

private:
    static constexpr qint16 Unknown = -1;
    static constexpr qint16 Several = -2;
    bool m_asciiKept = CodePageKeepsAscii();
    std::vector<qint16> m_bytes = std::vector<qint16>(0x10000, Unknown);
};

// A page's bytes, put together from pieces already in the code page: each
// piece is copied in place, without the checks an append to a QByteArray
// makes every time.
class TPageBytes {
public:
    void Clear() { m_size = 0; }
    void Add(const QByteArray &piece) { Add(piece.constData(), piece.size()); }
    void Add(const char *piece, qsizetype n)
    {
        if (size_t(m_size + n) > m_bytes.size())
            m_bytes.resize(std::max(m_bytes.size() * 2, size_t(m_size + n)));
        std::memcpy(m_bytes.data() + m_size, piece, size_t(n));
        m_size += n;
    }
    const char *Data() const { return m_bytes.data(); }
    qsizetype Size() const { return m_size; }

private:
    std::vector<char> m_bytes;
    qsizetype m_size = 0;
};


// The time texts of the rows. A row's key is a time text of ten characters
// and its run ID; a page sorts its rows by key and shows the text with ":"
// as ".". Each text is made, ranked, escaped and put into the code page once
// however many rows show it, and a split time is turned into its text once
// however many splits have it.
class TTimeTexts {
public:
    static constexpr qint32 None = -1;

    // The ID of a text of ten characters.
    qint32 Add(const QString &text)
    {
        const auto it = m_ids.constFind(text);
        if (it != m_ids.constEnd())
            return *it;
        const qint32 id = qint32(m_texts.size());
        m_texts.push_back(text);
        m_ids.insert(text, id);
        return id;
    }
    // The ID of the text of a split time.
    qint32 AddTime(const TPackedTime &t)
    {
        const quint32 packed = quint32(quint16(t.Minutes)) << 16 | quint32(t.Seconds) << 8 | t.Hundredths;
        const auto it = m_byTime.constFind(packed);
        if (it != m_byTime.constEnd())
            return *it;
        const qint32 id = Add(ResultSortKeyText(t).left(10).rightJustified(10, QLatin1Char(' ')));
        m_byTime.insert(packed, id);
        return id;
    }

    // After the last Add: the order of the texts, and what the pages show.
    // Equal shown texts get one ID: the rows that show them share a place.
    void Complete(const QString &separator, TPageEncoder &encoder)
    {
        std::vector<qint32> order(m_texts.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [this](qint32 a, qint32 b) { return m_texts[size_t(a)] < m_texts[size_t(b)]; });
        m_info.resize(m_texts.size());
        for (size_t r = 0; r < order.size(); ++r)
            m_info[size_t(order[r])].Rank = qint32(r);
        QHash<QString, qint32> shownIds;
        for (size_t i = 0; i < m_texts.size(); ++i) {
            QString shown = m_texts[i];
            shown.replace(QLatin1Char(':'), QLatin1Char('.'));
            auto it = shownIds.constFind(shown);
            if (it == shownIds.constEnd()) {
                const double value = StrToRealSep(shown, separator);
                QString escaped;
                appendEscaped(escaped, shown);
                m_shown.push_back(encoder.encode(escaped));
                m_placed.push_back(value != 0 && value < FirstResultState);
                it = shownIds.insert(shown, qint32(m_shown.size() - 1));
            }
            m_info[i].Shown = *it;
            m_info[i].Placed = m_placed[size_t(*it)];
        }
    }
    // What a page needs of a text: its place in the order of all texts, the
    // ID of the text it shows, and whether a row that shows it has a place
    // (a time, not a state).
    struct TInfo {
        qint32 Rank = 0;
        qint32 Shown = 0;
        bool Placed = false;
    };
    const TInfo &Info(qint32 id) const { return m_info[size_t(id)]; }
    // The shown text escaped, in the code page.
    const QByteArray &ShownBytes(qint32 shown) const { return m_shown[size_t(shown)]; }

private:
    std::vector<QString> m_texts;
    QHash<QString, qint32> m_ids;
    QHash<quint32, qint32> m_byTime;
    std::vector<TInfo> m_info;
    std::vector<QByteArray> m_shown;
    std::vector<bool> m_placed;
};

struct TPageRow {
    qint32 Text = 0; // its time text
    qint32 RunId = 0;
    qint32 Competitor = 0;
    TTimeTexts::TInfo Time; // of its text, filled when its page is made
};

// The order of the rows: by time text, then by run ID as the key writes it,
// right-aligned in five places (in number order below 100000).
bool rowBefore(const TPageRow &a, const TPageRow &b)
{
    if (a.Time.Rank != b.Time.Rank)
        return a.Time.Rank < b.Time.Rank;
    constexpr qint32 Aligned = 100000;
    if (a.RunId < Aligned && b.RunId < Aligned)
        return a.RunId < b.RunId;
    return QString::number(a.RunId).rightJustified(5, QLatin1Char(' ')) <
           QString::number(b.RunId).rightJustified(5, QLatin1Char(' '));
}

struct TCompetitorInfo {
    bool Known = false;
    QString Name;
    qint32 Club = 0;
    QByteArray Cells; // the name and club cells of a row in the code page, made at first use
};

struct TClubInfo {
    QString ShortName;
    QString Country;
};

struct TClassRuns {
    QByteArray Record; // the class record, for the result texts
    std::vector<std::pair<qint32, qint32>> Runs; // run, competitor
    std::vector<TPageRow> Finish;
};

// The named fields of every row of a table, the row ID first, read in one
// go in row ID order: what a page needs of the most numerous records,
// without reading each whole through the record layer. fn sees a row's
// cells: the row ID, then the fields.
template <typename Fn>
void readTableFields(const db::TDbTableDef &def, std::initializer_list<const char *> fields, Fn fn)
{
    const db::TDbRowSet rows = tablesupport::ReadTableFields(def, fields);
    for (qint32 r = 0, n = rows.count(); r < n; ++r)
        fn(&rows.cells[size_t(r) * size_t(rows.width)], rows);
}

// The run, position and time of every split of the event.
template <typename Fn>
void forEachSplitTime(Fn fn)
{
    if (!IsTableKind(rkSplit)) {
        ScanTypedRecords(rkSplit, [&fn](const quint8 *split) {
            fn(GetI32(split, SplitField::RunId), split[SplitField::ControlNo], ReadPackedTime(split, SplitField::AbsTime));
            return false;
        });
        return;
    }
    quint8 time[4] = {};
    readTableFields(SplitTableDef(), {"Id_Split", "Id_Run", "ContNo", "AbsTime"},
                    [&](const db::TDbCell *row, const db::TDbRowSet &) {
                        // Converted as a record read converts them.
                        tablesupport::SetTime(time, 0, row[4].d);
                        fn(qint32(row[2].i), quint8(row[3].i), ReadPackedTime(time, 0));
                    });
}

// The ID (its record number), name and club of every competitor.
template <typename Fn>
void forEachCompetitor(Fn fn)
{
    if (!IsTableKind(rkCompetitor)) {
        ForEachRecord(rkCompetitor, [&fn](qint32 n) {
            fn(n, GetText(CompetitorBuf, CompetitorField::Name, 40), GetU16(CompetitorBuf, CompetitorField::ClubId));
            return true;
        });
        return;
    }
    readTableFields(PersonTableDef(), {"Id_Comp", "Id_Club", "Name"},
                    [&](const db::TDbCell *row, const db::TDbRowSet &rows) {
                        // Through the record's width and code page, as a record read gives it.
                        fn(qint32(row[0].i), tablesupport::RecordText(rows.texts[size_t(row[3].i)], 40),
                           quint16(row[2].i));
                    });
}
} // namespace

bool WriteControlPages(const QString &folder, bool tableMode, bool flags, QString *error, QString *warning)
{
    // The reason goes to the caller, or into an error box when it asks for none.
    const auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        else
            MyMessageDlg(QString(), why, mtError, mbOK);
        return false;
    };
    if (!QDir().mkpath(folder))
        return failed(GetLangText(QStringLiteral("Složku %s nelze vytvořit"), QStringLiteral("Cannot create the folder %s"))
                          .replace(QStringLiteral("%s"), folder));
    if (flags) {
        QString flagError, writeError;
        ExportClubFlagsToJpeg(folder, &flagError, &writeError);
        if (!writeError.isEmpty())
            return failed(writeError);
        // A flag picture that cannot be read leaves its flag out of the pages.
        if (!flagError.isEmpty()) {
            if (warning)
                *warning = flagError;
            else
                MyMessageDlg(QString(), flagError, mtError, mbOK);
        }
    }
    // The pages take their names together once all of them were written.
    TStagedFiles staged;
    TRecordReadPass pass;
    const int stage = CurrentStage;

    // The index and the pages to write: a class with the positions of its
    // radio controls, 0 for its finish.
    QStringList index{QStringLiteral("<HTML>")};
    index += pageHead();
    index << QStringLiteral("<BODY>")
          << QStringLiteral("<H2>") + HtmlEscape(GetText(EventBuf, EventField::EventName, 40)) + QStringLiteral("</H2>")
          << QStringLiteral("<BR>");
    std::vector<std::pair<QString, std::vector<int>>> pages;
    for (const QString &className : GetClassList(1, 0, 0)) {
        LoadCourseByName(0, false, className, 0, 0, 0, 0, false);
        std::vector<int> positions;
        const QString base = WebPageBaseName(className);
        for (int p = 1; p <= CurrentCourse.Len && p < CoursePositionCount - 1; ++p) {
            if (!LoadControl(stage, CurrentCourse.Codes[p]) || !ControlBuf[ControlField::Radio])
                continue;
            positions.push_back(p);
            index << QStringLiteral("<A href=") + WebPageLink(base + QString::number(p)) + QStringLiteral(".htm>") +
                         HtmlEscape(className) + QLatin1Char(' ') + QString::number(p) + QLatin1Char('.') +
                         controlWord() + QStringLiteral("</A> <BR>");
        }
        index << QStringLiteral("<A href=") + WebPageLink(base) + QStringLiteral(".htm>") + HtmlEscape(className) +
                     QLatin1Char(' ') + finishWord() + QStringLiteral("</A> <BR>");
        positions.push_back(0);
        pages.emplace_back(className, std::move(positions));
    }
    index << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");
    TPageEncoder encoder;
    const QByteArray indexBytes = encoder.encode(index.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (!staged.Write(folder + QStringLiteral("/index.htm"), indexBytes))
        return failed(staged.Error());

    // Competitors, clubs and the runs of the stage, each read once.
    ProgressStart(GetLangText(QStringLiteral("Vytvářím seznam závodníků"), QStringLiteral("creating list")),
                  RecordCount(rkCompetitor));
    const TScopeGuard progress([] { ProgressStop(); });
    QHash<qint32, TClubInfo> clubs;
    ForEachRecord(rkClub, [&](qint32 n) {
        clubs.insert(n, {GetText(ClubBuf, ClubField::ShortName, 10).trimmed(),
                         GetText(ClubBuf, ClubField::Country, 3).trimmed()});
        return true;
    });
    // By competitor ID, which the runs name with 16 bits.
    std::vector<TCompetitorInfo> competitors(size_t(std::numeric_limits<quint16>::max()) + 1);
    forEachCompetitor([&](qint32 n, const QString &name, qint32 club) {
        if (n > 0 && size_t(n) < competitors.size())
            competitors[size_t(n)] = {true, name.trimmed(), club, QByteArray()};
    });
    // The classes of the pages, each looked up once: the runs of a class by
    // its place in classes, found by class ID.
    std::vector<TClassRuns> classes;
    QHash<qint32, size_t> classAt;
    std::vector<size_t> pageClasses;
    pageClasses.reserve(pages.size());
    for (const auto &page : pages) {
        const qint32 id = FindClassByName(page.first);
        auto at = classAt.constFind(id);
        if (at == classAt.constEnd()) {
            TClassRuns &cls = classes.emplace_back();
            if (id > 0 && LoadRecord(rkClass, id))
                cls.Record = QByteArray(reinterpret_cast<const char *>(ClassBuf), RecordSizeOf(rkClass));
            at = classAt.insert(id, classes.size() - 1);
        }
        pageClasses.push_back(*at);
    }
    TTimeTexts times;
    int step = 0;
    ForEachRecord(rkRun, [&](qint32 n) {
        if ((++step & 255) == 0)
            ProgressStep(step);
        if (GetU16(RunBuf, RunField::Stage) != stage)
            return true;
        const qint32 comp = GetU16(RunBuf, RunField::CompetitorId);
        const auto at = classAt.constFind(GetU16(RunBuf, RunField::ClassId));
        if (at == classAt.constEnd() || !competitors[size_t(comp)].Known)
            return true;
        TClassRuns *cls = &classes[*at];
        if (cls->Record.isEmpty())
            return true;
        cls->Runs.emplace_back(n, comp);
        const TPackedTime result = ReadPackedTime(RunBuf, RunField::RunTime);
        QString text;
        if (result.Minutes < FirstResultState)
            text = RunResultText(RunBuf, reinterpret_cast<const quint8 *>(cls->Record.constData()), stage, false)
                       .left(10)
                       .rightJustified(10, QLatin1Char(' '));
        else if (result.Minutes < NoTimeMinutes)
            text = ResultShortText(result).left(10).leftJustified(10, QLatin1Char(' '));
        else
            return true;
        cls->Finish.push_back({times.Add(text), n, comp, {}});
        return true;
    });

    // The splits at radio controls, read in one pass over the splits rather
    // than looked up run by run and page by page. Each run of a class with
    // radio controls has a slot per radio position of its class, no time
    // until a split fills it.
    constexpr quint8 NoSlot = 0xFF;
    struct TRadioClass {
        std::array<quint8, 256> slotOf; // by course position
        int count = 0;
    };
    std::vector<TRadioClass> radioClasses;
    radioClasses.reserve(pages.size());
    struct TRadioRun {
        const TRadioClass *radio = nullptr;
        qint64 first = 0; // its first slot in radioTexts
    };
    std::vector<TRadioRun> radioRuns;
    std::vector<qint32> radioTexts; // the time text of each slot
    for (size_t c = 0; c < pages.size(); ++c) {
        TRadioClass &radio = radioClasses.emplace_back();
        radio.slotOf.fill(NoSlot);
        for (const int p : pages[c].second)
            if (p > 0 && p < NoSlot && radio.slotOf[size_t(p)] == NoSlot)
                radio.slotOf[size_t(p)] = quint8(radio.count++);
        if (radio.count == 0)
            continue;
        for (const auto &run : classes[pageClasses[c]].Runs) {
            if (run.first <= 0)
                continue;
            if (size_t(run.first) >= radioRuns.size())
                radioRuns.resize(size_t(run.first) + 1);
            radioRuns[size_t(run.first)] = {&radio, qint64(radioTexts.size())};
            radioTexts.resize(radioTexts.size() + size_t(radio.count), TTimeTexts::None);
        }
    }
    const auto radioSlot = [&](qint32 runId, int position) -> qint32 * {
        if (runId <= 0 || size_t(runId) >= radioRuns.size() || position <= 0 || position >= NoSlot)
            return nullptr;
        const TRadioRun &run = radioRuns[size_t(runId)];
        if (!run.radio || run.radio->slotOf[size_t(position)] == NoSlot)
            return nullptr;
        return &radioTexts[size_t(run.first + run.radio->slotOf[size_t(position)])];
    };
    if (!radioTexts.empty())
        forEachSplitTime([&](qint32 runId, int position, const TPackedTime &time) {
            if (qint32 *slot = radioSlot(runId, position))
                *slot = time.Minutes >= NoTimeMinutes ? TTimeTexts::None : times.AddTime(time);
        });
    times.Complete(QLocale().decimalPoint(), encoder);

    // The parts every page has, in the code page once.
    const QDateTime now = FoundationPorts.ClockNow();
    QString end = QStringLiteral("<BR>\r\n") +
                  (tableMode ? QStringLiteral("</TABLE></BR>") : QStringLiteral("</PRE>")) + QStringLiteral("\r\n");
    for (const QString &line : {QLocale().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                    QLocale().toString(now.time(), QLocale::LongFormat),
                                QStringLiteral("<A href=http://") + GetHomePageUrl(true) + QLatin1Char('>') +
                                    HtmlEscape(ProductTitle + QLatin1Char(' ') + VersionText) + QStringLiteral("</A> <BR>"),
                                QStringLiteral("</BODY>"), QStringLiteral("</HTML>")})
        end += line + QStringLiteral("\r\n");
    const QByteArray pageEnd = encoder.encode(end);
    const QString head = QStringLiteral("<HTML>\r\n") + pageHead().join(QStringLiteral("\r\n")) +
                         QStringLiteral("\r\n<BODY>\r\n<H2>");
    const QByteArray oddRow = encoder.encode(QStringLiteral("<TR BGCOLOR=\"#e1ffe1\"><TD>"));
    const QByteArray evenRow = encoder.encode(QStringLiteral("<TR><TD>"));
    const QByteArray noPlace = encoder.encode(QStringLiteral("   "));
    const QByteArray afterPlace = encoder.encode(QStringLiteral(" </TD>"));
    const QByteArray timeCell = encoder.encode(QStringLiteral("<TD>"));
    const QByteArray rowEnd = encoder.encode(QStringLiteral("</TD></TR>\r\n"));
    std::deque<QByteArray> places{QByteArray()}; // by row number; a place handed out stays where it is
    const auto placeBytes = [&](int k) -> const QByteArray & {
        while (places.size() <= size_t(k))
            places.push_back(encoder.encode(QString::number(places.size()).rightJustified(3, QLatin1Char(' '))));
        return places[size_t(k)];
    };
    const auto cellsOf = [&](TCompetitorInfo &who) -> const QByteArray & {
        if (who.Cells.isEmpty()) {
            const TClubInfo club = clubs.value(who.Club);
            QString cells;
            if (flags)
                cells = QStringLiteral("<TD><IMG src=\"") + HtmlEscape(WebPageLink(FlagFileName(club.Country))) +
                        QStringLiteral(".jpg\" height=16 width=24></TD>");
            cells += QStringLiteral("<TD>") + HtmlEscape(PadRight(who.Name, 25)) + QStringLiteral("</TD>") +
                     QStringLiteral("<TD>") + HtmlEscape(PadRight(UpperCaseAscii(club.ShortName), 3)) +
                     QStringLiteral("</TD>");
            who.Cells = encoder.encode(cells);
        }
        return who.Cells;
    };

    std::vector<TPageRow> rows;
    TPageBytes page;
    for (size_t c = 0; c < pages.size(); ++c) {
        const QString &className = pages[c].first;
        const TClassRuns &runs = classes[pageClasses[c]];
        const QString classHead = head + HtmlEscape(className) + QStringLiteral("</H2>\r\n");
        for (const int position : pages[c].second) {
            rows.clear();
            if (position == 0) {
                rows = runs.Finish;
            } else {
                for (const auto &[runId, comp] : runs.Runs) {
                    const qint32 *text = radioSlot(runId, position);
                    if (text && *text != TTimeTexts::None)
                        rows.push_back({*text, runId, comp, {}});
                }
            }
            for (TPageRow &row : rows)
                row.Time = times.Info(row.Text);
            // Right-aligned times sort in time order, the state texts after them.
            std::sort(rows.begin(), rows.end(), rowBefore);

            page.Clear();
            page.Add(encoder.encode(classHead +
                                   (position == 0 ? QStringLiteral("<H3>") + finishWord() + QStringLiteral("</H3>")
                                                  : QStringLiteral("<H3>%1.").arg(position) + controlWord() +
                                                        QStringLiteral("</H3>")) +
                                   QStringLiteral("\r\n<BR>\r\n") +
                                   (tableMode ? QStringLiteral("<TABLE width=100%>") : QStringLiteral("<PRE>")) +
                                   QStringLiteral("\r\n")));
            // A row whose shown time equals the row before keeps its place.
            qint32 shown = TTimeTexts::None;
            const QByteArray *place = &noPlace;
            for (int k = 1; k <= int(rows.size()); ++k) {
                const TPageRow &row = rows[size_t(k - 1)];
                if (k == 1 || row.Time.Shown != shown) {
                    shown = row.Time.Shown;
                    place = row.Time.Placed ? &placeBytes(k) : &noPlace;
                }
                page.Add(k % 2 == 1 ? oddRow : evenRow);
                page.Add(*place);
                page.Add(afterPlace);
                page.Add(cellsOf(competitors[size_t(row.Competitor)]));
                page.Add(timeCell);
                page.Add(times.ShownBytes(shown));
                page.Add(rowEnd);
            }
            page.Add(pageEnd);
            const QString name = WebPageBaseName(className) + (position ? QString::number(position) : QString());
            if (!staged.Write(folder + QLatin1Char('/') + name + QStringLiteral(".htm"),
                              QByteArray::fromRawData(page.Data(), page.Size())))
                return failed(staged.Error());
        }
    }
    if (!staged.Commit())
        return failed(staged.Error());
    return true;
}

bool HttpGetText(const QString &url, QString &text, QString *error)
{
    QByteArray body;
    if (!HttpGet(url, body, error))
        return false;
    text = QString::fromUtf8(body);
    return true;
}

// ---- the window's logic

TOnlineResults::TOnlineResults(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, [this] { CreateExportFiles(true); });
}

TOnlineResults::~TOnlineResults() { Stop(); }

void TOnlineResults::status(const QString &text)
{
    if (ShowStatus)
        ShowStatus(text);
}

bool TOnlineResults::Connect(const QString &host, const QString &user, const QString &password)
{
    if (m_busy)
        return false;
    m_busy = true;
    m_stopped = false;
    const TScopeGuard idle([this] {
        m_busy = false;
        emit Idle();
    });
    QString error;
    if (!m_ftp.Connect(host, user, password, &error)) {
        if (m_stopped)
            return false;
        MyMessageDlg(QString(), error, mtError, mbOK);
        return false;
    }
    status(QStringLiteral("FTP ") + GetLangText(QStringLiteral("Spojeno"), QStringLiteral("Connected")));
    emit ConnectedChanged(true);
    return true;
}

void TOnlineResults::Disconnect()
{
    const bool was = m_ftp.Connected();
    m_ftp.Disconnect();
    if (was) {
        status(QStringLiteral("FTP ") + GetLangText(QStringLiteral("Rozpojeno"), QStringLiteral("Disconnected")));
        emit ConnectedChanged(false);
    }
}

void TOnlineResults::SetTimer(bool on, int seconds)
{
    m_timer.stop();
    if (on && seconds > 0) {
        m_timer.setInterval(seconds * 1000);
        m_timer.start();
    }
}

void TOnlineResults::Stop()
{
    m_stopped = true;
    m_timer.stop();
    if (m_ftp.Busy())
        m_ftp.Abort();
}

namespace {

// The file's text again as UTF-8 with its mark, in one whole write. A text
// that is UTF-8 already (marked or not) is kept as it is read; anything else
// is read in the code page.
void rewriteAsUtf8(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(path + QStringLiteral(": ") + f.errorString());
    QByteArray bytes = f.readAll();
    f.close();
    const QByteArray mark = QByteArrayLiteral("\xEF\xBB\xBF");
    if (bytes.startsWith(mark))
        bytes.remove(0, mark.size());
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = FromCodePage(bytes);
    QString error;
    if (!WriteFileWhole(path, mark + text.toUtf8(), &error))
        throw EInOutError(error);
}

} // namespace

void TOnlineResults::report(const QString &text, bool failure)
{
    if (failure)
        LastError = text;
    status(text);
    if (ShowLog)
        ShowLog(QLocale().toString(FoundationPorts.ClockNow().time(), QLocale::LongFormat) + QLatin1Char(' ') + text);
    WriteLog(QStringLiteral("Online results: ") + text, failure ? 1 : 2);
    if (failure && !m_unattended && !m_stopped)
        MyMessageDlg(QString(), text, mtError, mbOK);
}

bool TOnlineResults::writeSingleFile(QString &error)
{
    const QString info = ExportKind == wekText ? QStringLiteral(".txt") : QStringLiteral(".xml");
    const QString tmp = LocalFolder + QStringLiteral("/AllResults.tmp");
    const QString target = LocalFolder + QStringLiteral("/AllResults") + info;
    try {
        const QStringList classes = GetClassList(1, 0, 0);
        if (!DeleteFileIfExists(tmp))
            throw EInOutError(tmp);
        if (ExportKind == wekText) {
            TSortedKeyList keys;
            int counter = 0;
            BuildRunList(2, 1, 1, 0, keys, CurrentStage, counter, &classes);
            std::vector<qint64> runKeys;
            for (const QString &line : keys.Items()) {
                const qint64 competitor = line.mid(40, 5).replace(QLatin1Char(' '), QLatin1Char('0')).toLongLong();
                runKeys.push_back(RunKey(CurrentStage, 0, 0, competitor));
            }
            ExportCompetitors(runKeys, tmp);
        } else {
            ExportResultsIof(3, rkTextFile, classes, true, tmp);
            // A producer that wrote nothing has failed, whatever it said.
            if (QFileInfo::exists(tmp))
                rewriteAsUtf8(tmp);
        }
        if (!QFileInfo::exists(tmp))
            throw EInOutError(target);
        // The file is whole: it takes the name in one step.
        QString why;
        if (!RenameOver(tmp, target, &why))
            throw EInOutError(why);
        return true;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        CancelReport();
        QFile::remove(tmp);
        return false;
    }
}
bool TOnlineResults::CreateExportFiles(bool unattended)
{
    if (m_busy)
        return false;
    m_unattended = unattended;
    LastError.clear();
    if (TakeFields)
        TakeFields();
    if (LocalFolder.trimmed().isEmpty()) {
        report(GetLangText(QStringLiteral("Není vybrána složka"), QStringLiteral("Folder is not selected")), true);
        return false;
    }
    m_busy = true;
    m_stopped = false;
    const TScopeGuard idle([this] {
        m_busy = false;
        emit Idle();
    });
    ++ExportsRun;
    const auto exportInfo = [this](const QString &text) {
        if (ShowExportInfo)
            ShowExportInfo(text);
    };
    QString error;
    bool written = false;
    {
        TWatchedBoxes messages(unattended);
        try {
            if (!QDir().mkpath(LocalFolder))
                throw EInOutError(LocalFolder);
            switch (ExportKind) {
            case wekHtml: {
                QString warning;
                written = WriteControlPages(LocalFolder, HtmlTables, Flags, &error, &warning);
                if (!warning.isEmpty())
                    report(warning, false);
                break;
            }
            case wekText:
            case wekIofXml:
                written = writeSingleFile(error);
                break;
            case wekOlgCsv: {
                // Written under a hidden name, renamed when whole.
                const QString target = LocalFolder + QStringLiteral("/results.csv");
                const QString tmp = LocalFolder + QStringLiteral("/.results.csv.tmp");
                const QString old = ReportFileName;
                const TScopeGuard back([old, tmp] {
                    ReportFileName = old;
                    QFile::remove(tmp);
                });
                ReportFileName = tmp;
                QStringList classes = GetClassList(1, 1, 0);
                ClassListReport(rkTextFile, 0, 1, 0, classes, true);
                written = messages.Failures.isEmpty() && QFileInfo::exists(tmp) && RenameOver(tmp, target, &error);
                break;
            }
            default:
                break;
            }
        } catch (const std::exception &e) {
            written = false;
            error = QString::fromUtf8(e.what());
        }
        // A list that stopped half-way leaves nothing to be put in place later.
        if (!written)
            CancelReport();
        if (!messages.Failures.isEmpty()) {
            written = false;
            if (error.isEmpty())
                error = messages.Failures.join(QLatin1Char(' '));
        }
    }
    if (written) {
        // Every export that went well says so, also after one that failed.
        static const char *const names[] = {"index.htm", "AllResults.txt", "AllResults.xml", "results.csv"};
        exportInfo(QLatin1String(names[qBound(0, ExportKind, 3)]) + QLatin1Char(' ') +
                   GetLangText(QStringLiteral("Soubor vytvořen"),
                               QStringLiteral("File created:") +
                                   QLocale().toString(FoundationPorts.ClockNow().time(), QLocale::LongFormat)));
    } else {
        // Nothing of a failed export goes out: the server keeps the last good files.
        exportInfo(GetLangText(QStringLiteral("Chyba během vytváření souboru"), QStringLiteral("File creation failed")));
        report(GetLangText(QStringLiteral("Export selhal, nic nebylo nahráno"), QStringLiteral("Export failed, nothing was uploaded")) +
                   (error.isEmpty() ? QString() : QStringLiteral(": ") + error),
               true);
        return true;
    }
    if (m_ftp.Connected())
        uploadFiles();
    return true;
}

bool TOnlineResults::UploadFiles()
{
    m_unattended = false;
    LastError.clear();
    return uploadFiles();
}

bool TOnlineResults::uploadFiles()
{
    QStringList files;
    ListFolderFiles(LocalFolder, &files);
    QString folder = RemoteFolder.trimmed();
    while (folder.startsWith(QLatin1Char('/')))
        folder.remove(0, 1);
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    QString current;
    QString error;
    const auto failed = [this, &error] {
        if (!m_stopped)
            report(error, true);
        return false;
    };
    if (!m_ftp.CurrentFolder(current, &error))
        return failed();
    if (current != QLatin1Char('/') + folder) {
        m_ftp.ChangeFolder(folder, nullptr);
        if (!m_ftp.CurrentFolder(current, &error))
            return failed();
        if (current != QLatin1Char('/') + folder) {
            error = QStringLiteral("Error changing remote directory ") + folder;
            return failed();
        }
    }
    for (const QString &path : std::as_const(files)) {
        if (m_stopped)
            return false;
        const QString name = QFileInfo(path).fileName();
        if (!UploadFlags && name.endsWith(QStringLiteral(".jpg")))
            continue;
        status(GetLangText(QStringLiteral("nahrávám soubor"), QStringLiteral("uploading file")) + QStringLiteral(": ") + path);
        if (!m_ftp.Upload(path, name, &error))
            return failed();
        if (BetweenFiles)
            BetweenFiles();
    }
    report(GetLangText(QStringLiteral("Všechny soubory nahrány"), QStringLiteral("All files uploaded")), false);
    if (WebUrl.trimmed().size() > 5) {
        QString answer;
        if (!HttpGetText(WebUrl.trimmed(), answer, &error))
            return failed();
        if (ShowWebAnswer)
            ShowWebAnswer(answer.isEmpty() ? GetLangText(QStringLiteral("Prázdná odpověď"), QStringLiteral("Empty response"))
                                           : answer);
    }
    return true;
}

bool TOnlineResults::ListRemoteFiles(QStringList &lines)
{
    if (m_busy)
        return false;
    m_busy = true;
    const TScopeGuard idle([this] {
        m_busy = false;
        emit Idle();
    });
    QString error;
    if (m_ftp.List(lines, &error))
        return true;
    MyMessageDlg(QString(), error, mtError, mbOK);
    return false;
}

} // namespace vesk
