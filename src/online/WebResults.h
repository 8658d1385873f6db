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
// course and one per class finish, flags "<country>.jpg" when asked. False
// after an error box when a file cannot be written.
bool WriteControlPages(const QString &folder, bool tableMode, bool flags);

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

    bool Connected() const { return m_ftp.Connected(); }
    bool Busy() const { return m_busy; }
    // Logs in; an error box tells why not.
    bool Connect(const QString &host, const QString &user, const QString &password);
    void Disconnect();

    // Writes the chosen export and uploads it when connected. False when
    // it did not run: no folder, or the last run has not ended yet.
    bool CreateExportFiles();
    // Uploads every file of the local folder and calls the web address;
    // false after an error box when a step failed.
    bool UploadFiles();
    // Lists the current remote folder.
    bool ListRemoteFiles(QStringList &lines);

    // Every seconds while on; 0 seconds never fires.
    void SetTimer(bool on, int seconds);
    bool TimerActive() const { return m_timer.isActive(); }
    // Stops the timer and ends a running transfer soon.
    void Stop();

    // Exports begun (the timer's ticks that were skipped do not count).
    int ExportsRun = 0;

signals:
    void ConnectedChanged(bool connected);
    // A run of CreateExportFiles has ended.
    void Idle();

private:
    void writeSingleFile();
    void status(const QString &text);

    TFtpClient m_ftp;
    QTimer m_timer;
    bool m_busy = false;
    bool m_stopped = false; // a transfer ended by Stop fails without a box
};

} // namespace vesk
