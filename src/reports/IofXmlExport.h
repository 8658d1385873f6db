#pragma once
// Results and start lists of the current stage in the IOF XML data standard
// (2.0.3 and 3.0) for other software, and the Swiss CSV that walks the runs
// the same way. The documents are report lines: one element a line at its
// indent, so they go to the viewer, the printer or a file like any list.
// Kind 3 writes UTF-8 with a byte-order mark: the declaration says utf-8.
#include "datastore/PackedTime.h"
#include "reportcore/ReportPipeline.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vesk {

inline const QString IofXml3Namespace = QStringLiteral("http://www.orienteering.org/datastandard/3.0");
inline const QString XsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
// Our own elements inside Extensions (places at controls, laps).
inline const QString VeskIofNamespace = QStringLiteral("urn:vesklan:iof-extensions");

// Formats of ExportResultsIof.
constexpr int iofXml203 = 2;
constexpr int iofXml30 = 3;
constexpr int iofSwissCsv = 9;

// The open document: where its lines go.
struct TIofDoc {
    TIofDoc(TReportKind kind, int format) : Kind(kind), Format(format) {}
    TReportKind Kind = rkViewer;
    int Format = iofXml30;
    int Count = 0;
    std::unique_ptr<QStringList> Lines;
    bool PlacesAndLaps = false;

    void Line(const QString &text);
    void Open(int indent, const QString &name, const QString &attributes = QString());
    void Close(int indent, const QString &name);
    // <name attributes>text</name> on one line; the text is escaped here,
    // attribute values by the caller (XmlAttr).
    void Leaf(int indent, const QString &name, const QString &text, const QString &attributes = QString());
    // <name attributes />
    void Empty(int indent, const QString &name, const QString &attributes);

private:
    bool m_started = false;
};

// Characters XML reserves, as entity references (" too with attribute).
QString XmlEscape(const QString &text, bool attribute = false);
// name="value", the value escaped.
QString XmlAttr(const QString &name, const QString &value);

// Time texts of the documents (t a minutes.seconds real).
// Minutes form at precision 0/1/2: 111:59, 5:03, 111:59.3.
QString IofMinutesText(double t, int precision);
// Hours form: 01:51:59 (a fraction stays after ".").
QString IofHoursText(double t, int precision);
// Seconds form: 3599, or 3599.50 when the hundredths are not 0.
QString IofSecondsText(const TPackedTime &p);
QString IofSecondsText(double t);
// yyyy-mm-ddThh:mm:ss of now.
QString IofCreateTime();

// The status word of a run time's minutes; 2 or 3 for the version.
QString IofStatusWord(int minutes, int version, bool notCompeting);

// The root start tag of an IOF XML 3.0 document, one line a list entry.
QStringList IofXml3Root(const QString &element, const QString &extra);
void AddIofXml3Root(TIofDoc &doc, const QString &element, const QString &extra);

// Given and family name of a stored name (see the event's given-name-first flag).
void SplitPersonName(const QString &name, QString &given, QString &family);
// The person identifier by the configured ID export type and home country.
QString IofPersonIdText();

// Element writers; they read the record buffers as named.
void WriteIofEvent(TIofDoc &doc);
// The class in ClassBuf and CurrentCourse.
void WriteIofClassCourse(TIofDoc &doc);
// The competitor in CompetitorBuf with its club in ClubBuf. Format 9 writes
// nothing and gives the Swiss person fields ("family;given;code;").
QString WriteIofPerson(TIofDoc &doc, int indent);
// The run in RunBuf (class in ClassBuf). Times as minutes.seconds reals.
void WriteIofResult(TIofDoc &doc, double totalTime, bool overall, int indent, const QString &placeText,
                    const QString &overallPlaceText, double runTime, double finishTime);
// The split in SplitBuf at sequence `sequence` with that control code.
void WriteIofSplitTime(TIofDoc &doc, int indent, bool placesAndLaps, bool exists, int controlCode, int sequence);

// Results of individual runs of the chosen classes: format 2 (IOF XML
// 2.0.3), 3 (3.0) or 9 (Swiss CSV). The 3.0 document is always in the IOF
// namespace and valid against its schema; the flag is no longer read.
// A non-empty fileName becomes the report file name.
void ExportResultsIof(int format, TReportKind kind, const QStringList &classes, bool withNamespace,
                      const QString &fileName = QString());
// Relay team results (IOF XML 3.0, namespace form) of the chosen classes.
void ExportTeamResultsIof3(TReportKind kind, const QStringList &classes);
// Start list of individual runs (IOF XML 3.0).
void ExportStartListIof3(TReportKind kind, const QStringList &classes);

// The course of the class into CurrentCourse (mode 1 the whole relay or a
// team's leg); the record buffers are left as they were.
void LoadIofCourse(qint32 classId, int mode, int leg, int teamNumber, int variant);

// Opens the document's report (UTF-8 for the XML forms, the code page for
// the Swiss CSV); false when it could not be opened.
bool BeginIofReport(TIofDoc &doc);
// The lines of a text resource ("XmlResultListHeader"...) into the document.
void WriteIofResource(TIofDoc &doc, const QString &name);

} // namespace vesk
