/*
 * Runs a report generator with its output sent to a text file and hands the text back as lines. A
 * scoped guard sets self-test mode and the file name; its destructor has to run before the file is
 * read, since it closes a report left open and restores both globals. A file that cannot be opened
 * raises EInOutError.
 */
#include "reports/ReportDriver.h"

#include "foundation/Errors.h"
#include "foundation/Prompts.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QStringDecoder>

#include <exception>

namespace vesk {

namespace {
// Puts the self-test switch and the report file name back on every way out.
class TSelfTestRun {
public:
    explicit TSelfTestRun(const QString &fileName)
        : m_mode(SelfTestMode), m_name(ReportFileName), m_exceptions(std::uncaught_exceptions())
    {
        SelfTestMode = true;
        ReportFileName = fileName;
    }
    ~TSelfTestRun()
    {
        // A generator that failed leaves nothing in place of the file.
        if (std::uncaught_exceptions() > m_exceptions)
            CancelReport();
        if (ReportFileOpen()) {
            // A destructor is noexcept by default, so an EVeskError leaving this one would end the
            // program.
            std::unique_ptr<QStringList> none;
            try {
                EndReport(rkTextFile, none, QString(), QString(), 0, true);
            } catch (const EVeskError &) {
            }
        }
        SelfTestMode = m_mode;
        ReportFileName = m_name;
    }

private:
    bool m_mode;
    QString m_name;
    // Exceptions already in flight at construction; a higher number in the destructor means this
    // run itself threw.
    int m_exceptions;
};
} // namespace

QStringList RunReportToFile(const QString &fileName, const std::function<void(TReportKind kind)> &generator,
                            const QString &encoding)
{
    QString path;
    {
        TSelfTestRun run(fileName);
        path = ReportFilePath(fileName);
        generator(rkTextFile);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QString text;
    if (encoding.isEmpty()) {
        text = FromCodePage(bytes);
    } else {
        QStringDecoder decoder(encoding.toLatin1().constData());
        text = decoder.decode(bytes);
    }
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Text that ends in CR LF splits into one empty piece too many.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace vesk
