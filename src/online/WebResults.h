#pragma once
// Online web results while the race runs: the results of the current stage
// written into a local folder (HTML pages per radio control and finish, one
// text file in the person archive format, IOF XML 3.0, or the OLG results
// text), every file of that folder uploaded by FTP, then a web address
// called so that a script on the server takes the new files. Export and
// upload run on request or on a timer; a tick that comes while the last one
// still runs is skipped.
#include "online/Transfer.h"
#include "reports/WebExport.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace vesk {

enum TWebExportKind { wekHtml = 0, wekText = 1, wekIofXml = 2, wekOlgCsv = 3 };

// A class name as a file name: separators and a leading dot become "_".
QString WebPageBaseName(const QString &className);
// The page's name in a link: the file name percent-encoded.
QString WebPageLink(const QString &fileName);

// The HTML export: "index.htm", one page per radio control of every class's
// course and one per class finish, flags "<country>.jpg" when asked. The
// pages replace those in the folder only once all of them were written
// whole. False when a file cannot be written, with the reason in error (an
// error box without it); a flag picture that cannot be read is left out,
// with the reason in warning (an error box without it).
bool WriteControlPages(const QString &folder, bool tableMode, bool flags, QString *error = nullptr,
                       QString *warning = nullptr);

// The body of a GET of the address as text; false with the reason.
bool HttpGetText(const QString &url, QString &text, QString *error);

// What the online results window does, without the window.
class TOnlineResults : public QObject {
    Q_OBJECT
public:
    explicit TOnlineResults(QObject *parent = nullptr);
    ~TOnlineResults() override;

    int ExportKind = wekHtml;
    bool HtmlTables = true;
    bool Flags = true;
    bool UploadFlags = true;
    QString LocalFolder;
    QString RemoteFolder;
    QString WebUrl;

    // lbInfo, lbExportInfo and memoWeb of the window.
    std::function<void(const QString &)> ShowStatus;
    std::function<void(const QString &)> ShowExportInfo;
    std::function<void(const QString &)> ShowWebAnswer;
    // Runs between two uploaded files (the window lets events through).
    std::function<void()> BetweenFiles;
    // A line for the window's log: the time, what was done or what failed.
    std::function<void(const QString &)> ShowLog;
    // Takes the window's fields into the settings above before each run, so
    // a tick exports what the window shows now.
    std::function<void()> TakeFields;

    bool Connected() const { return m_ftp.Connected(); }
    bool Busy() const { return m_busy; }
    // Logs in; an error box tells why not.
    bool Connect(const QString &host, const QString &user, const QString &password);
    void Disconnect();

    // Writes the chosen export and, once it was written whole, uploads it
    // when connected; nothing of an export that failed is uploaded, so the
    // server keeps the last good files. Unattended (the timer's ticks), a
    // failure is told in the status and the log only, and no box waits for
    // a click: the next tick tries again; otherwise an error box tells it
    // too. False when it did not run: no folder, or the last run has not
    // ended yet.
    bool CreateExportFiles(bool unattended = false);
    // Uploads every file of the local folder and calls the web address;
    // false after an error box when a step failed.
    bool UploadFiles();
    // Why the last run failed; empty after one that did not.
    QString LastError;
    // Lists the current remote folder.
    bool ListRemoteFiles(QStringList &lines);

    // Every seconds while on; 0 seconds never fires.
    void SetTimer(bool on, int seconds);
    bool TimerActive() const { return m_timer.isActive(); }
    // The timer whose ticks run the unattended exports.
    QTimer &Timer() { return m_timer; }
    // Stops the timer and ends a running transfer soon.
    void Stop();

    // Exports begun (the timer's ticks that were skipped do not count).
    int ExportsRun = 0;

signals:
    void ConnectedChanged(bool connected);
    // A run of CreateExportFiles has ended.
    void Idle();

private:
    bool writeSingleFile(QString &error);
    bool uploadFiles();
    void status(const QString &text);
    // Into the status, the window's log and the debug log; a failure also
    // into an error box unless the run is unattended.
    void report(const QString &text, bool failure);

    TFtpClient m_ftp;
    QTimer m_timer;
    bool m_busy = false;
    bool m_stopped = false; // a transfer ended by Stop fails without a box
    bool m_unattended = false; // the running export was started by the timer
};

} // namespace vesk
