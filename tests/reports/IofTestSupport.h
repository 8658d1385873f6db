#pragma once
// Running an IOF XML export into a file and checking it with xmllint and
// xsltproc, for the export tests.
#include "TestFolders.h"
#include "reportcore/ReportPipeline.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <functional>

namespace vesk::test {

// The bytes an export of kind 3 writes.
inline QByteArray ExportBytes(const std::function<void(TReportKind)> &generator)
{
    const QString keep = ReportFileName;
    ReportFileName = QStringLiteral("iof-export.xml");
    generator(rkTextFile);
    ReportFileName = keep;
    QFile f(ReportFilePath(QStringLiteral("iof-export.xml")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The copy that goes to the validator: without the embedded stylesheet,
// which neither standard admits, and with the IOF 3.0 namespace on a root
// that lacks it.
inline QByteArray ValidationCopy(const QByteArray &bytes, bool addNamespace)
{
    QList<QByteArray> lines = bytes.split('\n');
    QByteArray out;
    bool inStylesheet = false;
    bool rootSeen = false;
    for (const QByteArray &line : lines) {
        if (line.contains("xsl:stylesheet allows opening"))
            inStylesheet = true;
        if (inStylesheet) {
            if (line.contains("end of stylesheet"))
                inStylesheet = false;
            continue;
        }
        out += line + '\n';
        if (addNamespace && !rootSeen && (line.startsWith("<ResultList") || line.startsWith("<StartList"))) {
            rootSeen = true;
            out += "  xmlns=\"http://www.orienteering.org/datastandard/3.0\"\n";
        }
    }
    return out;
}

inline bool HaveTool(const QString &name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// The tool's verdict on the bytes (run on a temporary file): empty when it
// accepts them, else its messages.
inline QString RunTool(const QString &tool, QStringList arguments, const QByteArray &bytes, QByteArray *output = nullptr)
{
    QTemporaryFile file;
    if (!file.open())
        return QStringLiteral("cannot write a temporary file");
    file.write(bytes);
    file.flush();
    arguments << file.fileName();
    QProcess p;
    p.start(tool, arguments);
    p.waitForFinished(120000);
    if (output)
        *output = p.readAllStandardOutput();
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError()).left(3000);
}

// xmllint against the IOF schema (3) or document type (2).
inline QString ValidateIof(int version, const QByteArray &copy)
{
    const QString iof = TestFolders::sharedData() + QStringLiteral("/iof");
    if (version == 2)
        return RunTool(QStringLiteral("xmllint"),
                       {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--dtdvalid"),
                        iof + QStringLiteral("/2.0.3/IOFdata.dtd")},
                       copy);
    return RunTool(QStringLiteral("xmllint"),
                   {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
                    iof + QStringLiteral("/3.0/IOF.xsd")},
                   copy);
}

} // namespace vesk::test
