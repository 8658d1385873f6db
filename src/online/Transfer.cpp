/*
 * Carries out FTP, SMTP and HTTP(S) transfers on libcurl and turns a failed one into text for the
 * user. A request takes one path: prepare() resets the handle and sets the common options, the
 * caller adds its own, perform() runs the transfer on a worker thread, and errorText() words a
 * failure. The callbacks gather the answer in TCurlHandle while the transfer runs, and callers
 * read it once perform() has returned. The FTP and SMTP clients hold on to their handle so that
 * the connection can be reused, whereas each web call makes its own.
 */
#include "online/Transfer.h"

#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/FoundationPorts.h"
#include "foundation/Lang.h"
#include "foundation/VeskConfig.h"
#include "foundation/WholeFiles.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QBuffer>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>
#include <poll.h>
#include <thread>

namespace vesk {

// Read anew for each request, so a change takes effect with the next prepare().
TTransferTimeouts TransferTimeouts;

namespace {

// Empty means that no file was set, and TransferCaFile() then asks the user ini.
QString g_caFile;
// Where Debian keeps the system's certificates, one file per certificate.
const char *const SystemCaFolder = "/etc/ssl/certs";

// call_once makes handles created on several threads wait until the one initialisation is
// complete.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString tlsRefusedText()
{
    return GetLangText(QStringLiteral("Server nenabízí šifrované spojení (TLS); přihlašovací údaje nebyly odeslány."),
                       QStringLiteral("The server offers no encrypted connection (TLS); the login was not sent."));
}

QString abortedText() { return GetLangText(QStringLiteral("Přerušeno"), QStringLiteral("Aborted")); }

// What the user can do about a certificate that is not trusted.
QString untrustedCertificateHint()
{
    return GetLangText(QStringLiteral("Certifikát serveru není důvěryhodný. Je-li to správný server, uložte certifikát "
                                      "jeho certifikační autority (soubor PEM) a zapište cestu k němu do %1, "
                                      "sekce [OnlineService], klíč CAFile."),
                       QStringLiteral("The server's certificate is not trusted. If it is the right server, save the "
                                      "certificate of its certificate authority (a PEM file) and write its path into "
                                      "%1, section [OnlineService], key CAFile."))
        .arg(UserIniPath());
}

} // namespace

// The easy handle of a session with what its callbacks collect.
struct TCurlHandle {
    // Null after close(), which is how the destructor knows that nothing is left to free.
    CURL *curl = nullptr;
    // Keeps the session's connection between the calls.
    CURLM *multi = nullptr;
    // Noted by performHere() after a transfer and probed by keptConnectionClosed() before the next
    // one.
    curl_socket_t keptSocket = CURL_SOCKET_BAD;
    // The system's certificate folder is searched too (see perform).
    bool systemFolder = false;
    // libcurl writes its detailed message here. It can stay empty on a failure, and errorText()
    // then takes the general text of the result code.
    char errbuf[CURL_ERROR_SIZE] = {};
    // Header lines, or the server's answers on an FTP or SMTP session.
    QList<QByteArray> responses;
    // Filled only while no sink is set.
    QByteArray body;
    // Counted before the sink or the cap is consulted, so zero proves that no output was produced;
    // the FTP retry depends on that.
    qint64 received = 0; // bytes of the answer's body so far
    // Limits body alone; data that goes to a sink is not capped.
    qint64 bodyCap = MaxHttpBody;
    bool bodyTooLarge = false;
    // Sink and source are borrowed, not owned. prepare() clears both, so they have to be set after
    // it and must outlive the transfer.
    QIODevice *sink = nullptr;
    QIODevice *source = nullptr;
    // Null for requests that cannot be aborted. prepare() does not touch it.
    const std::atomic<bool> *abort = nullptr;
    // libcurl keeps only the pointer to such a list, so the lists must live until the transfer is
    // over. Each index is a separate list: a mail uses 0 for its recipients and 1 for its headers.
    curl_slist *lists[3] = {nullptr, nullptr, nullptr};
    curl_mime *mime = nullptr;

    TCurlHandle()
    {
        globalInit();
        curl = curl_easy_init();
    }
    ~TCurlHandle()
    {
        freeRequest();
        if (multi)
            curl_multi_cleanup(multi);
        if (curl)
            curl_easy_cleanup(curl);
    }
    // Frees what the last request lent to libcurl and nulls the pointers, so a repeated call does
    // nothing. It must not run during a transfer.
    void freeRequest()
    {
        for (curl_slist *&l : lists) {
            curl_slist_free_all(l);
            l = nullptr;
        }
        if (mime)
            curl_mime_free(mime);
        mime = nullptr;
    }

    // Collects one line per call, without its line end. Only the newest 200 are kept, which bounds
    // a long answer, and the last one is what errorText() quotes. Any return value other than the
    // full size would make libcurl fail the transfer.
    static size_t onHeader(char *data, size_t size, size_t n, void *user)
    {
        auto *self = static_cast<TCurlHandle *>(user);
        QByteArray line(data, qsizetype(size * n));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (self->responses.size() >= 200)
            self->responses.removeFirst();
        self->responses << line;
        return size * n;
    }
    static size_t onWrite(char *data, size_t size, size_t n, void *user)
    {
        auto *self = static_cast<TCurlHandle *>(user);
        const qint64 len = qint64(size * n);
        self->received += len;
        // Returning less than was offered makes libcurl stop with a write error, so a short write
        // to the sink ends the transfer here.
        if (self->sink)
            return self->sink->write(data, len) == len ? size_t(len) : 0;
        // A chunk that would pass the cap is refused whole. With the cap at 16777216 and 16777200
        // bytes held, a chunk of 20 would give 16777220, so nothing of it is appended.
        if (self->body.size() + len > self->bodyCap) {
            // The result code would only tell of a write error; this flag lets errorText() name
            // the real reason.
            self->bodyTooLarge = true;
            return 0;
        }
        self->body.append(data, len);
        return size_t(len);
    }
    // Reached only for uploads, whose setup has set source. Zero tells libcurl that the data has
    // ended, while a read error (-1) has to be turned into the abort code.
    static size_t onRead(char *data, size_t size, size_t n, void *user)
    {
        auto *self = static_cast<TCurlHandle *>(user);
        const qint64 got = self->source->read(data, qint64(size * n));
        return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
    }
    // A nonzero result ends the transfer with CURLE_ABORTED_BY_CALLBACK. libcurl calls this also
    // while no data moves, so an abort gets through to a stalled transfer too.
    static int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto *self = static_cast<TCurlHandle *>(user);
        return self->abort && self->abort->load() ? 1 : 0;
    }

    // Sets what every request has: timeouts, certificate checks, the
    // callbacks and the allowed protocols.
    void prepare(const QByteArray &url, const char *protocols)
    {
        freeRequest();
        // Drops all options of the previous request but keeps live connections, so a session
        // survives while no setting carries over.
        curl_easy_reset(curl);
        errbuf[0] = 0;
        responses.clear();
        body.clear();
        received = 0;
        bodyTooLarge = false;
        sink = nullptr;
        source = nullptr;
        // libcurl copies string options, so the caller's temporary may go once the call returns.
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
        // Keeps libcurl from using signals for its timeouts, which does not go together with
        // transfers on worker threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(TransferTimeouts.Connect));
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(TransferTimeouts.Response));
        // Together with the next option: less than 1 byte per second over Stall seconds fails the
        // transfer. Unlike a limit on the total time, this lets a large file take as long as it
        // needs while data flows.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(TransferTimeouts.Stall));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 demands that the certificate matches the host name.
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        const QString caFile = TransferCaFile();
        if (!caFile.isEmpty()) {
            const QByteArray ca = QFile::encodeName(caFile);
            curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
            // systemFolder is not reset here: once perform() has needed the folder, later requests
            // on this handle search it from the start.
            if (systemFolder)
                curl_easy_setopt(curl, CURLOPT_CAPATH, SystemCaFolder);
        }
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TCurlHandle::onHeader);
        // The callbacks receive this object's address, so it must not move while the handle is in
        // use; the clients hold it through a unique_ptr.
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TCurlHandle::onWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &TCurlHandle::onRead);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        // Without this libcurl would never call onProgress, and an abort would go unnoticed.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TCurlHandle::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    }

    // Appends to list i, so a second call with the same index before freeRequest() extends it. The
    // strings are copied, the result stays owned by this object, and no items on an empty list
    // give null.
    curl_slist *list(int i, const QList<QByteArray> &items)
    {
        for (const QByteArray &item : items)
            lists[i] = curl_slist_append(lists[i], item.constData());
        return lists[i];
    }

    // Runs the work on a worker thread; the caller's thread keeps handling
    // its events meanwhile.
    static void inWorker(const std::function<void()> &work)
    {
        // The quit is queued to the loop rather than called directly: work that ends before exec()
        // has started would otherwise quit a loop not yet running, and the wait would never end.
        // The join makes sure that the thread no longer uses work and loop when they go out of
        // scope.
        QEventLoop loop;
        std::thread worker([&work, &loop] {
            work();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
    }
    CURLcode perform()
    {
        CURLcode rc = CURLE_OK;
        inWorker([this, &rc] { rc = performHere(); });
        // Beside a CA file the system's certificates are searched only for
        // a server the file does not vouch for: searching their folder costs
        // at every handshake, and an upload makes one per file. A refused
        // certificate stops a transfer before any of its data moved.
        if (rc == CURLE_PEER_FAILED_VERIFICATION && !systemFolder && !TransferCaFile().isEmpty()) {
            // Also marks that the second try has been used, so a further refusal is returned to
            // the caller.
            systemFolder = true;
            curl_easy_setopt(curl, CURLOPT_CAPATH, SystemCaFolder);
            if (source)
                source->seek(0);
            // What the refused try left behind would otherwise appear in the error text of the
            // second one.
            errbuf[0] = 0;
            responses.clear();
            body.clear();
            inWorker([this, &rc] { rc = performHere(); });
        }
        return rc;
    }
    // The transfer through the session's own multi handle, polled at most
    // PollMs apart: libcurl's own loop waits up to a second for steps it
    // watches no socket for (the data connection of an FTP transfer), which
    // made every tenth file of an upload take a second.
    static constexpr int PollMs = 10;
    CURLcode performHere()
    {
        if (!multi)
            multi = curl_multi_init();
        // Without a usable multi handle libcurl's own blocking loop takes over, and keptSocket is
        // not updated.
        if (!multi || curl_multi_add_handle(multi, curl) != CURLM_OK)
            return curl_easy_perform(curl);
        // Stands if the loop breaks off before libcurl reports a result, so an internal failure
        // cannot pass for success.
        CURLcode rc = CURLE_FAILED_INIT;
        int running = 1;
        while (running > 0) {
            if (curl_multi_perform(multi, &running) != CURLM_OK)
                break;
            // Returns early when a socket becomes ready and otherwise after 10 ms, so even a step
            // without a socket is taken up quickly.
            if (running > 0 && curl_multi_poll(multi, nullptr, 0, PollMs, nullptr) != CURLM_OK)
                break;
        }
        // With a multi handle the transfer's result comes only as a message, so the queue is read
        // until it is empty.
        int left = 0;
        while (CURLMsg *m = curl_multi_info_read(multi, &left))
            if (m->msg == CURLMSG_DONE && m->easy_handle == curl)
                rc = m->data.result;
        // The kept connection's socket, asked while the handle still knows it.
        keptSocket = CURL_SOCKET_BAD;
        curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &keptSocket);
        // Lets the next performHere() add the handle again. The connection stays in the multi
        // handle's pool and can be reused.
        curl_multi_remove_handle(multi, curl);
        return rc;
    }
    // An idle control connection has nothing to read: what there is (the
    // server's farewell, its end of the connection) says the server has
    // closed it.
    bool keptConnectionClosed() const
    {
        if (keptSocket == CURL_SOCKET_BAD)
            return false;
        // A zero timeout only looks and does not wait. Readable data, a hangup and even a failing
        // poll all count as closed, since a wrong guess costs no more than a new connection.
        pollfd p{keptSocket, POLLIN, 0};
        return ::poll(&p, 1, 0) != 0;
    }
    // Ends the session: QUIT and its answer, too, are waited for on the worker.
    void close()
    {
        freeRequest();
        // The members are nulled before the wait: inWorker() handles events meanwhile, and code
        // run by them must not find handles that are being freed.
        CURL *handle = curl;
        CURLM *session = multi;
        curl = nullptr;
        multi = nullptr;
        if (handle || session)
            inWorker([handle, session] {
                // The connection belongs to the multi handle, so this cleanup is what ends the
                // session with the server.
                if (session)
                    curl_multi_cleanup(session);
                if (handle)
                    curl_easy_cleanup(handle);
            });
    }

    // The failure as an error box shows it, with the server's last answer.
    QString errorText(CURLcode rc, const QString &secret) const
    {
        // The special cases come first because their own texts say more than libcurl's message,
        // which would follow below.
        if (rc == CURLE_USE_SSL_FAILED)
            return tlsRefusedText();
        if (rc == CURLE_ABORTED_BY_CALLBACK)
            return abortedText();
        if (bodyTooLarge)
            return GetLangText(QStringLiteral("Odpověď serveru je příliš velká"), QStringLiteral("The server's answer is too large"));
        QString text = errbuf[0] ? QString::fromUtf8(errbuf) : QString::fromUtf8(curl_easy_strerror(rc));
        if (!responses.isEmpty()) {
            const QString last = QString::fromUtf8(responses.last()).trimmed();
            // FTP and SMTP answers starting with 4 or 5 report a failure. "550 No such file" is
            // added as " (550 No such file)" unless libcurl's message already holds it.
            if (!last.isEmpty() && (last.startsWith(QLatin1Char('4')) || last.startsWith(QLatin1Char('5'))) &&
                !text.contains(last))
                text += QStringLiteral(" (") + last + QLatin1Char(')');
        }
        // Done after the server's answer was added, so a password echoed there is masked as well.
        // The test matters: replacing an empty string would put asterisks between all characters.
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("***"));
        if (rc == CURLE_PEER_FAILED_VERIFICATION)
            text += QLatin1Char('\n') + untrustedCertificateHint();
        return text;
    }
};

void SetTransferCaFile(const QString &path) { g_caFile = path; }
// A path set by the program wins over the ini. An empty result leaves libcurl with its default
// certificates.
QString TransferCaFile()
{
    if (!g_caFile.isEmpty())
        return g_caFile;
    return TMyIniFile().ReadString(QStringLiteral("OnlineService"), QStringLiteral("CAFile"), QString()).trimmed();
}

QString TServerAddress::BaseUrl() const
{
    QString url = Scheme + QStringLiteral("://");
    // A host that contains a colon is an IPv6 address and needs brackets to keep it apart from the
    // port: "::1" with port 21 becomes "[::1]:21".
    url += Host.contains(QLatin1Char(':')) ? QLatin1Char('[') + Host + QLatin1Char(']') : Host;
    if (Port > 0)
        url += QLatin1Char(':') + QString::number(Port);
    return url;
}

bool ParseServerAddress(const QString &text, const QString &plainScheme, const QString &tlsScheme,
                        TServerAddress &address, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QString rest = text.trimmed();
    address = TServerAddress();
    address.Scheme = plainScheme;
    const int sep = rest.indexOf(QStringLiteral("://"));
    if (sep >= 0) {
        // Lower-cased for the comparison, so both schemes have to be passed in lower case.
        address.Scheme = rest.left(sep).toLower();
        rest = rest.mid(sep + 3);
        if (address.Scheme != plainScheme && address.Scheme != tlsScheme)
            return fail(GetLangText(QStringLiteral("Nepodporovaný protokol: "), QStringLiteral("Unsupported protocol: ")) +
                        address.Scheme);
    }
    // One closing slash is tolerated; a second one fails the pattern below.
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    // Only a host name or address and a port: nothing that adds a path, a
    // login or a second address to the URL.
    static const QRegularExpression hostPort(QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9.\\-]+)(?::(\\d{1,5}))?$"));
    const QRegularExpressionMatch m = hostPort.match(rest);
    if (rest.isEmpty() || !m.hasMatch())
        return fail(GetLangText(QStringLiteral("Neplatná adresa serveru: "), QStringLiteral("Invalid server address: ")) +
                    text.trimmed());
    address.Host = m.captured(1);
    // Host is stored without brackets, and BaseUrl() puts them back.
    if (address.Host.startsWith(QLatin1Char('[')))
        address.Host = address.Host.mid(1, address.Host.size() - 2);
    if (!m.captured(2).isEmpty()) {
        address.Port = m.captured(2).toInt();
        // The pattern lets five digits through, so 70000 is caught only here. A written 0 is
        // refused too, because 0 stands for the scheme's default port.
        if (address.Port < 1 || address.Port > 65535)
            return fail(GetLangText(QStringLiteral("Neplatná adresa serveru: "), QStringLiteral("Invalid server address: ")) +
                        text.trimmed());
    }
    return true;
}

// A slash is encoded as well, so a name cannot become two segments: "a b/c" turns into
// "a%20b%2Fc".
QByteArray UrlSegment(const QString &text) { return QUrl::toPercentEncoding(text); }

// ---- FTP

TFtpClient::TFtpClient() = default;

// Defined here because the unique_ptr needs the complete TCurlHandle to delete it.
TFtpClient::~TFtpClient() = default;

// Doubled or outer slashes in the folder drop out, and each part is encoded by itself: "web/my
// pics" gives "/web/my%20pics/". The closing slash makes libcurl treat the URL as a folder and not
// as a file.
QString TFtpClient::folderUrl() const
{
    QString url = m_address.BaseUrl() + QLatin1Char('/');
    for (const QString &part : m_folder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        url += QString::fromLatin1(UrlSegment(part)) + QLatin1Char('/');
    return url;
}

namespace {

// Failures of a kept connection that the server has closed or stopped
// answering on: the call may well work on a new one.
bool sessionLost(CURLcode rc)
{
    // A refused login or a missing file falls under default: the server did answer, so the
    // connection is not the cause.
    switch (rc) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_SSL_CONNECT_ERROR:
        return true;
    default:
        return false;
    }
}

} // namespace

void TFtpClient::dropConnection()
{
    if (m_handle)
        m_handle->close();
    m_handle.reset();
    // An invalid time marks that no used connection exists; perform() reads it that way.
    m_lastUse = QDateTime();
}

// The one way to the server for all FTP calls. The setup function adds a call's own options and
// may run twice, so it must stand being repeated. After true, the answer is still in m_handle for
// the caller to read.
bool TFtpClient::perform(const QString &url, QString *error, const std::function<void(TCurlHandle &)> &setup)
{
    // Servers close a control connection left idle for a minute or two, and
    // the next command on it then fails at once: a session idle longer than
    // a server's answer may take, or one the server has closed, starts anew,
    // and a kept one that turns out lost anyway gets the call once more on a
    // new connection.
    if (m_handle && m_lastUse.isValid()
        && (m_lastUse.msecsTo(FoundationPorts.ClockNow()) > qint64(TransferTimeouts.Response) * 1000
            || m_handle->keptConnectionClosed()))
        dropConnection();
    for (int attempt = 0;; ++attempt) {
        // True only when the handle has already served a call; one created below has no earlier
        // use and gets no second try.
        const bool kept = m_handle && m_lastUse.isValid();
        if (!m_handle)
            m_handle = std::make_unique<TCurlHandle>();
        TCurlHandle &h = *m_handle;
        h.prepare(url.toUtf8(), "ftp,ftps");
        h.abort = &m_abort;
        // Never a login over a plain connection: AUTH TLS and PROT P, or ftps://.
        curl_easy_setopt(h.curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        // Changes into the whole folder path with one CWD instead of one for each level.
        curl_easy_setopt(h.curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(h.curl, CURLOPT_FTP_USE_EPSV, 1L);
        const QByteArray user = m_user.toUtf8();
        const QByteArray password = m_password.toUtf8();
        curl_easy_setopt(h.curl, CURLOPT_USERNAME, user.isEmpty() ? "anonymous" : user.constData());
        curl_easy_setopt(h.curl, CURLOPT_PASSWORD, password.constData());
        setup(h);
        // On the second try the source stands where the first one stopped reading.
        if (h.source)
            h.source->seek(0);
        m_busy = true;
        // Cleared just before the transfer, so an Abort() from an earlier time does not end this
        // call.
        m_abort = false;
        const CURLcode rc = h.perform();
        m_busy = false;
        h.freeRequest();
        // The idle time counts from here, after a failed call too. With Response at 60, a gap of
        // more than 60000 ms makes the next call start a new connection.
        m_lastUse = FoundationPorts.ClockNow();
        if (rc == CURLE_OK)
            return true;
        // Repeats only what cannot do harm twice: a sink that already got bytes would receive the
        // file's beginning again, and an abort by the user has to stand.
        if (attempt == 0 && kept && !m_abort && h.received == 0 && sessionLost(rc)) {
            WriteLog(QStringLiteral("FTP: the kept connection failed (%1), once more on a new one")
                         .arg(QString::fromUtf8(curl_easy_strerror(rc))),
                     2);
            // The next round finds no handle and makes a new one, so kept is false there and the
            // loop ends.
            dropConnection();
            continue;
        }
        if (error)
            *error = h.errorText(rc, m_password);
        return false;
    }
}

bool TFtpClient::Connect(const QString &server, const QString &user, const QString &password, QString *error)
{
    Disconnect();
    if (!ParseServerAddress(server, QStringLiteral("ftp"), QStringLiteral("ftps"), m_address, error))
        return false;
    m_user = user;
    m_password = password;
    m_folder.clear();
    // NOBODY logs in without fetching a listing, so a wrong password or an untrusted certificate
    // shows up here and not at the first file.
    m_connected = perform(m_address.BaseUrl() + QLatin1Char('/'), error,
                          [](TCurlHandle &h) { curl_easy_setopt(h.curl, CURLOPT_NOBODY, 1L); });
    if (!m_connected)
        Disconnect();
    return m_connected;
}

void TFtpClient::Disconnect()
{
    dropConnection();
    m_connected = false;
    m_password.clear();
}

bool TFtpClient::CurrentFolder(QString &folder, QString *error)
{
    QList<QByteArray> pwd{QByteArrayLiteral("PWD")};
    if (!perform(folderUrl(), error, [&](TCurlHandle &h) {
            curl_easy_setopt(h.curl, CURLOPT_NOBODY, 1L);
            // PWD is sent after libcurl has changed into the folder, and its answer arrives among
            // the responses.
            curl_easy_setopt(h.curl, CURLOPT_POSTQUOTE, h.list(0, pwd));
        }))
        return false;
    // 257 "/web" is the current directory.
    for (auto it = m_handle->responses.crbegin(); it != m_handle->responses.crend(); ++it) {
        // Searched from the newest line, because libcurl asks PWD itself at login and that older
        // answer would name the login folder.
        if (!it->startsWith("257"))
            continue;
        const int a = it->indexOf('"');
        const int b = it->lastIndexOf('"');
        if (a >= 0 && b > a) {
            // In 257 "/web" the quotes stand at 4 and 9, so 4 characters from 5 on are taken. A
            // quote within the name comes doubled and is made single again.
            folder = QString::fromUtf8(it->mid(a + 1, b - a - 1)).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            return true;
        }
    }
    if (error)
        *error = GetLangText(QStringLiteral("Server neoznámil aktuální složku"), QStringLiteral("The server did not report its current folder"));
    return false;
}

bool TFtpClient::ChangeFolder(const QString &folder, QString *error)
{
    const QString old = m_folder;
    // Set before the call because folderUrl() builds from it. A failure puts the old folder back,
    // so later calls keep addressing a folder that worked.
    m_folder = folder;
    if (perform(folderUrl(), error, [](TCurlHandle &h) { curl_easy_setopt(h.curl, CURLOPT_NOBODY, 1L); }))
        return true;
    m_folder = old;
    return false;
}

bool TFtpClient::Upload(const QString &localFile, const QString &remoteName, QString *error)
{
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = localFile + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const QString url = folderUrl() + QString::fromLatin1(UrlSegment(remoteName));
    return perform(url, error, [&](TCurlHandle &h) {
        // Assigned within the setup because prepare() has just cleared it. The file outlives the
        // transfer, as perform() returns only when that is over.
        h.source = &file;
        curl_easy_setopt(h.curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h.curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    });
}

bool TFtpClient::Download(const QString &remoteName, const QString &localFile, QString *error)
{
    // Received whole before the file is written: a failed transfer or a full
    // disk leaves the local file as it was.
    QByteArray bytes;
    QBuffer received(&bytes);
    received.open(QIODevice::WriteOnly);
    const QString url = folderUrl() + QString::fromLatin1(UrlSegment(remoteName));
    // A sink bypasses bodyCap, so larger files pass, but the whole file is held in memory until it
    // is written.
    if (!perform(url, error, [&](TCurlHandle &h) { h.sink = &received; }))
        return false;
    return WriteFileWhole(localFile, bytes, error);
}

bool TFtpClient::List(QStringList &lines, QString *error)
{
    // No extra options are needed: for a URL that ends in a slash libcurl fetches the listing. It
    // goes to body and is therefore subject to bodyCap.
    if (!perform(folderUrl(), error, [](TCurlHandle &) {}))
        return false;
    // Cleared only after success, so a failed call leaves the caller's lines alone.
    lines.clear();
    for (const QByteArray &line : m_handle->body.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        if (!l.isEmpty())
            lines << QString::fromUtf8(l);
    }
    return true;
}

// ---- mail

bool IsMailAddress(const QString &text)
{
    if (text.count(QLatin1Char('@')) != 1)
        return false;
    const int at = text.indexOf(QLatin1Char('@'));
    if (at == 0 || at == text.size() - 1)
        return false;
    // Send() puts addresses unescaped into angle brackets, headers and a comma-separated list, so
    // characters that would break out of these are refused. The form of the domain is not checked:
    // "a@b" passes.
    for (const QChar c : text)
        if (c.isSpace() || c.unicode() < 32 || c.unicode() == 127 || c == QLatin1Char('<') || c == QLatin1Char('>') ||
            c == QLatin1Char(',') || c == QLatin1Char(';'))
            return false;
    return true;
}

bool SplitMailAddresses(const QString &field, QStringList &addresses)
{
    addresses.clear();
    // CR and LF are refused before trimming could hide them.
    if (field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n')))
        return false;
    // An empty part is no address, so "a@b," fails at its second part. The addresses before the
    // bad one remain in the list, which therefore counts only after true.
    for (const QString &part : field.split(QLatin1Char(','))) {
        const QString a = part.trimmed();
        if (!IsMailAddress(a))
            return false;
        addresses << a;
    }
    return !addresses.isEmpty();
}

namespace {

// A header value: no line breaks, and non-ASCII text as an encoded word.
QByteArray headerText(const QString &text)
{
    QString plain = text;
    // Keeps a value from starting a header line of its own: "a", CR, LF, "b" becomes "a b".
    plain.remove(QLatin1Char('\r'));
    plain.replace(QLatin1Char('\n'), QLatin1Char(' '));
    bool ascii = true;
    for (const QChar c : plain)
        if (c.unicode() >= 127 || c.unicode() < 32)
            ascii = false;
    if (ascii)
        return plain.toLatin1();
    // The UTF-8 bytes go out as Base64, so "é" becomes "=?UTF-8?B?w6k=?=".
    return "=?UTF-8?B?" + plain.toUtf8().toBase64() + "?=";
}

QByteArray mailDate()
{
    return QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1();
}

} // namespace

TSmtpClient::TSmtpClient() = default;
TSmtpClient::~TSmtpClient() = default;

// Makes no contact with the server: true says only that the address could be read, and a wrong
// login shows at the first Send().
bool TSmtpClient::Open(const QString &server, const QString &user, const QString &password, QString *error)
{
    Close();
    if (!ParseServerAddress(server, QStringLiteral("smtp"), QStringLiteral("smtps"), m_address, error))
        return false;
    m_user = user;
    m_password = password;
    m_handle = std::make_unique<TCurlHandle>();
    return true;
}

void TSmtpClient::Close()
{
    if (m_handle)
        m_handle->close();
    m_handle.reset();
    m_password.clear();
}

// What can be checked locally is checked first, so a bad address or a missing file is reported
// without contacting the server.
bool TSmtpClient::Send(const TMailMessage &message, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!m_handle)
        return fail(GetLangText(QStringLiteral("Není připojeno"), QStringLiteral("Not connected")));
    if (!IsMailAddress(message.From))
        return fail(GetLangText(QStringLiteral("Neplatná adresa odesílatele: "), QStringLiteral("Invalid sender address: ")) +
                    message.From);
    for (const QString &to : message.To)
        if (!IsMailAddress(to))
            return fail(GetLangText(QStringLiteral("Neplatná adresa: "), QStringLiteral("Invalid address: ")) + to);
    if (message.To.isEmpty())
        return fail(GetLangText(QStringLiteral("Chybí adresát"), QStringLiteral("No recipient")));
    for (const TMailPart &p : message.Parts)
        if (!QFileInfo(p.FilePath).isFile())
            return fail(GetLangText(QStringLiteral("Soubor nenalezen: "), QStringLiteral("File not found: ")) + p.FilePath);

    // No abort flag is set here, so a mail cannot be interrupted by the caller; the timeouts bound
    // it.
    TCurlHandle &h = *m_handle;
    h.prepare(m_address.BaseUrl().toUtf8(), "smtp,smtps");
    // Fails when the server offers no TLS instead of going on unencrypted.
    curl_easy_setopt(h.curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray user = m_user.toUtf8();
    const QByteArray password = m_password.toUtf8();
    // Without a user name no login is attempted.
    if (!user.isEmpty()) {
        curl_easy_setopt(h.curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h.curl, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = "<" + message.From.toUtf8() + ">";
    curl_easy_setopt(h.curl, CURLOPT_MAIL_FROM, from.constData());
    QList<QByteArray> rcpt;
    for (const QString &to : message.To)
        rcpt << "<" + to.toUtf8() + ">";
    curl_easy_setopt(h.curl, CURLOPT_MAIL_RCPT, h.list(0, rcpt));
    const QList<QByteArray> headers{
        "Date: " + mailDate(),
        "From: " + message.From.toUtf8(),
        "To: " + message.To.join(QStringLiteral(", ")).toUtf8(),
        "Subject: " + headerText(message.Subject),
    };
    curl_easy_setopt(h.curl, CURLOPT_HTTPHEADER, h.list(1, headers));

    // Stored in the handle at once so that freeRequest() releases it. It has to live until
    // perform() is done, since libcurl does not copy it.
    h.mime = curl_mime_init(h.curl);
    curl_mimepart *text = curl_mime_addpart(h.mime);
    const QByteArray body = message.Body.toUtf8();
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    for (const TMailPart &p : message.Parts) {
        curl_mimepart *part = curl_mime_addpart(h.mime);
        const QByteArray path = QFile::encodeName(p.FilePath);
        // Only the path is handed over; libcurl reads the file's content during the transfer.
        curl_mime_filedata(part, path.constData());
        const QString name = QFileInfo(p.FilePath).fileName();
        curl_mime_filename(part, name.toUtf8().constData());
        // The temporary text lives until the end of this call, and libcurl makes its own copy.
        curl_mime_type(part, p.ContentType.isEmpty() ? "application/octet-stream" : p.ContentType.toUtf8().constData());
        curl_mime_encoder(part, "base64");
        QList<QByteArray> partHeaders;
        // The file name goes into quotes; one that holds a quote or a line
        // break is written without them by its encoded word.
        const QByteArray quoted = "\"" + headerText(name).replace('"', "") + "\"";
        partHeaders << QByteArray(p.Inline ? "Content-Disposition: inline; filename=" : "Content-Disposition: attachment; filename=") + quoted;
        // Angle brackets in the given id are dropped before one pair is added, so "img1" and
        // "<img1>" both give "<img1>".
        if (!p.ContentId.isEmpty())
            partHeaders << "Content-ID: <" + headerText(p.ContentId).replace('<', "").replace('>', "") + ">";
        curl_slist *list = nullptr;
        for (const QByteArray &ph : partHeaders)
            list = curl_slist_append(list, ph.constData());
        // The 1 hands the list over to the part, which frees it with the mime; it must not be put
        // into lists as well.
        curl_mime_headers(part, list, 1);
    }
    curl_easy_setopt(h.curl, CURLOPT_MIMEPOST, h.mime);
    const CURLcode rc = h.perform();
    // errorText() below needs only the message buffer and the responses, which this leaves in
    // place.
    h.freeRequest();
    if (rc != CURLE_OK)
        return fail(h.errorText(rc, m_password));
    return true;
}

// ---- HTTP

bool HttpGet(const QString &url, QByteArray &body, QString *error)
{
    TCurlHandle h;
    h.prepare(url.toUtf8(), "http,https");
    curl_easy_setopt(h.curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h.curl, CURLOPT_MAXREDIRS, 5L);
    // Applies the protocol limit to redirect targets too; at most five redirects are followed.
    curl_easy_setopt(h.curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Bounds the whole call, redirects included. The FTP and SMTP calls have no such limit, since
    // large files may take longer.
    curl_easy_setopt(h.curl, CURLOPT_TIMEOUT, long(TransferTimeouts.Request));
    const CURLcode rc = h.perform();
    if (rc != CURLE_OK) {
        if (error)
            *error = h.errorText(rc, QString());
        return false;
    }
    long status = 0;
    curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &status);
    // To libcurl any complete answer is a success, so error pages have to be sorted out by status.
    // The caller's body stays unchanged then.
    if (status >= 400) {
        if (error)
            *error = QStringLiteral("HTTP %1").arg(status);
        return false;
    }
    body = h.body;
    return true;
}

bool HttpsPost(const QString &url, const QByteArray &body, const QList<QByteArray> &headers, long &status,
               QByteArray &reply, QString *error)
{
    // Redirects are not followed in this call, so the body goes only to the address tested here; a
    // 302 comes back as the status.
    if (!url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
        if (error)
            *error = GetLangText(QStringLiteral("Adresa služby musí začínat https://: "),
                                 QStringLiteral("The service address must begin with https://: ")) +
                     url;
        return false;
    }
    TCurlHandle h;
    h.prepare(url.toUtf8(), "https");
    curl_easy_setopt(h.curl, CURLOPT_TIMEOUT, long(TransferTimeouts.Request));
    curl_easy_setopt(h.curl, CURLOPT_POST, 1L);
    // Has to come before COPYPOSTFIELDS, which copies that many bytes at once. Without the size it
    // would stop at the first zero byte.
    curl_easy_setopt(h.curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(h.curl, CURLOPT_COPYPOSTFIELDS, body.constData());
    curl_easy_setopt(h.curl, CURLOPT_HTTPHEADER, h.list(0, headers));
    const CURLcode rc = h.perform();
    if (rc != CURLE_OK) {
        if (error)
            *error = h.errorText(rc, QString());
        return false;
    }
    // True means only that an answer came: a 404 also returns true with its body, and the caller
    // judges the status. After a failed transfer status and reply are left untouched.
    status = 0;
    curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &status);
    reply = h.body;
    return true;
}

} // namespace vesk
