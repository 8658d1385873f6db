#pragma once
// File transfer, mail and web calls (FTP, SMTP, HTTP) on libcurl. A call
// runs its transfer on a worker thread while the caller waits in a local
// event loop, so the windows keep painting; every wait is bounded by the
// timeouts below, and a failure comes back as a text fit for an error box.
//
// A login is only ever sent over TLS: FTP asks for AUTH TLS and protected
// data connections (or "ftps://" for implicit TLS), SMTP for STARTTLS (or
// "smtps://"). The server's certificate and host name are checked against
// the system's certificates plus the CA file set below.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace vesk {

// Seconds.
struct TTransferTimeouts {
    int Connect = 20;  // connection and TLS handshake
    int Response = 60; // one answer of an FTP or SMTP server
    int Stall = 60;    // a transfer that moves no byte for this long fails
    int Request = 120; // a whole web call
};
extern TTransferTimeouts TransferTimeouts;

// A CA file trusted besides the system's certificates (tests set theirs);
// while none is set, [OnlineService] CAFile of the user ini, and without
// that the system's certificates alone.
void SetTransferCaFile(const QString &path);
QString TransferCaFile();

// A server as the settings hold it: "host", "host:port" or
// "scheme://host[:port]"; the scheme defaults to plainScheme.
struct TServerAddress {
    QString Scheme;
    QString Host;
    int Port = 0; // 0: the scheme's default
    // The base URL ("ftp://host:21"), without a path or a slash.
    QString BaseUrl() const;
};
// False (with the reason) for an empty host, a bad port, a scheme other than
// plainScheme or tlsScheme, or characters that would change the URL.
bool ParseServerAddress(const QString &text, const QString &plainScheme, const QString &tlsScheme,
                        TServerAddress &address, QString *error);

// The bytes of a text put into one path segment of a URL.
QByteArray UrlSegment(const QString &text);

struct TCurlHandle;

// One FTP session: the connection is kept between the calls until
// Disconnect; every file lies in the current remote folder. A connection
// left idle for longer than the server's answer may take (Response) is
// replaced before the next call, and a kept one that the server has closed
// meanwhile gets the call once more on a new connection.
class TFtpClient {
public:
    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient &) = delete;
    TFtpClient &operator=(const TFtpClient &) = delete;

    // Connects and logs in; false with the reason.
    bool Connect(const QString &server, const QString &user, const QString &password, QString *error);
    // Sends QUIT when connected (the window keeps painting meanwhile) and
    // forgets the session; never fails. Ending the object closes the
    // connection without that wait's event loop.
    void Disconnect();
    bool Connected() const { return m_connected; }

    // The current remote folder as the server reports it ("/web").
    bool CurrentFolder(QString &folder, QString *error);
    // Changes into the folder below the login folder ("" the login folder).
    bool ChangeFolder(const QString &folder, QString *error);
    // Stores the file under the name in the current folder, replacing a
    // file of that name; binary, passive.
    bool Upload(const QString &localFile, const QString &remoteName, QString *error);
    // Fetches the remote file into localFile, written whole or not at all.
    bool Download(const QString &remoteName, const QString &localFile, QString *error);
    // The lines of the server's listing of the current folder.
    bool List(QStringList &lines, QString *error);

    // Ends the running call soon (from a handler that runs while it waits);
    // the call then fails with "Aborted".
    void Abort() { m_abort = true; }
    // True while a call is running.
    bool Busy() const { return m_busy; }

private:
    bool perform(const QString &path, QString *error, const std::function<void(TCurlHandle &)> &setup);
    QString folderUrl() const;
    // Ends the connection; the next call makes a new one.
    void dropConnection();

    std::unique_ptr<TCurlHandle> m_handle;
    QDateTime m_lastUse; // by the program's clock; invalid without a connection
    TServerAddress m_address;
    QString m_folder; // below the login folder, no slashes around it
    QString m_user;
    QString m_password;
    bool m_connected = false;
    bool m_busy = false;
    std::atomic<bool> m_abort{false};
};

struct TMailPart {
    QString FilePath;
    QString ContentType; // empty: application/octet-stream
    bool Inline = false; // "inline", else "attachment"
    QString ContentId;   // empty: none
};

struct TMailMessage {
    QString From;
    QStringList To;
    QString Subject;
    QString Body; // text/plain, UTF-8
    QList<TMailPart> Parts;
};

// True when the text is one mail address: one "@" with something on both
// sides, no blank and no control character.
bool IsMailAddress(const QString &text);
// The comma-separated addresses of a field, trimmed; false when one of them
// is no address or there is none.
bool SplitMailAddresses(const QString &field, QStringList &addresses);

// One SMTP session; the connection is kept between messages.
class TSmtpClient {
public:
    TSmtpClient();
    ~TSmtpClient();
    TSmtpClient(const TSmtpClient &) = delete;
    TSmtpClient &operator=(const TSmtpClient &) = delete;

    // Takes the server ("host[:port]" or "smtps://host[:port]") and the
    // login; the connection is made with the first message.
    bool Open(const QString &server, const QString &user, const QString &password, QString *error);
    bool Send(const TMailMessage &message, QString *error);
    void Close();

private:
    std::unique_ptr<TCurlHandle> m_handle;
    TServerAddress m_address;
    QString m_user;
    QString m_password;
};

// An HTTP(S) GET; the body (at most MaxHttpBody bytes). A status of 400 or
// more is a failure.
constexpr qint64 MaxHttpBody = 16 * 1024 * 1024;
bool HttpGet(const QString &url, QByteArray &body, QString *error);
// An HTTPS POST; the answer's status and body come back whatever the status.
// A URL that is not https:// is refused before anything is sent.
bool HttpsPost(const QString &url, const QByteArray &body, const QList<QByteArray> &headers, long &status,
               QByteArray &reply, QString *error);

} // namespace vesk
