// The online web results on a generated event (20,000 competitors in 200
// classes of 25 controls; the controls at positions 5 and 15 of every course
// report by radio, on every course that passes them): the HTML
// pages beside a plain pass in the same round that builds the stage's run
// list and writes the same files with QFile; then the upload of the pages to
// a local FTPS server (the test server, TLS on both connections) beside a
// bare libcurl loop that stores the same files over one connection with one
// easy handle. The pages of the radio controls show the splits, which the
// run list of the plain pass does not read: a second plain pass reads them
// too, in one query of bare SQLite (on typed files: the split file read
// whole with QFile), and stands beside the pages without a goal.
// The upload takes the first UploadedPages pages, so that a round ends in
// minutes: every page is stored over a data connection of its own.
// Usage: bench_OnlineResults [repeats] [competitors] [--typed] [--pages], 3 and
// 20000 by default; --pages leaves the upload out.
#include "BenchEvent.h"
#include "BenchFloor.h"
#include "BenchStats.h"
#include "LocalServers.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/fields/ControlPunchFields.h"
#include "online/WebResults.h"
#include "reportcore/ReportCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace vesk;

namespace {

qint64 FolderBytes(const QString &folder)
{
    qint64 n = 0;
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files))
        n += f.size();
    return n;
}

// The control at positions 5 and 15 of every class's course is a radio control.
int MarkRadioControls()
{
    QSet<int> codes;
    for (const QString &cls : GetClassList(1, 0, 0)) {
        LoadCourseByName(0, false, cls, 0, 0, 0, 0, false);
        for (int p : {5, 15})
            if (p <= CurrentCourse.Len)
                codes.insert(CurrentCourse.Codes[p]);
    }
    for (const int code : codes)
        if (LoadControl(CurrentStage, code)) {
            ControlBuf[ControlField::Radio] = 1;
            WriteRecordInPlace(rkControl);
        }
    return int(codes.size());
}

// The pages of a folder, name and bytes.
QList<QPair<QString, QByteArray>> ReadPages(const QString &folder)
{
    QList<QPair<QString, QByteArray>> pages;
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read a page");
        pages.append({fi.fileName(), f.readAll()});
    }
    return pages;
}

// The stage's run list, and the same files with the same bytes written with
// QFile: a page is a file of its own, and making a file costs what it costs.
// With readSplits also the splits, which the pages of the radio controls
// show and a run list does not read.
void PlainPages(const QString &folder, const QList<QPair<QString, QByteArray>> &pages,
                const std::function<void()> &readSplits = {})
{
    TSortedKeyList keys;
    int counter = 0;
    const QStringList classes = GetClassList(1, 0, 0);
    BuildRunList(2, 1, 1, 0, keys, CurrentStage, counter, &classes);
    if (readSplits)
        readSplits();
    QDir().mkpath(folder);
    for (const auto &[name, bytes] : pages) {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write");
    }
}

size_t readFile(char *buffer, size_t size, size_t n, void *file)
{
    return std::fread(buffer, size, n, static_cast<std::FILE *>(file));
}

// Every file of the folder stored with one easy handle, its connection kept
// by one multi handle polled every 10 ms: libcurl's easy loop waits up to a
// second for the data connection of an FTP transfer now and then, which a
// floor must not.
void BareUpload(const QString &folder, int port, const QString &ca)
{
    CURL *h = curl_easy_init();
    CURLM *m = curl_multi_init();
    const QByteArray caFile = QFile::encodeName(ca);
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        std::FILE *file = std::fopen(QFile::encodeName(fi.filePath()).constData(), "rb");
        const QByteArray url = QStringLiteral("ftp://127.0.0.1:%1/bare/").arg(port).toUtf8() +
                               QUrl::toPercentEncoding(fi.fileName());
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(h, CURLOPT_USERNAME, "bench");
        curl_easy_setopt(h, CURLOPT_PASSWORD, "bench-pw");
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, readFile);
        curl_easy_setopt(h, CURLOPT_READDATA, file);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(fi.size()));
        curl_multi_add_handle(m, h);
        int running = 1;
        while (running > 0) {
            curl_multi_perform(m, &running);
            if (running > 0)
                curl_multi_poll(m, nullptr, 0, 10, nullptr);
        }
        int left = 0;
        const CURLMsg *done = curl_multi_info_read(m, &left);
        if (!done || done->data.result != CURLE_OK)
            qFatal("bare upload failed");
        curl_multi_remove_handle(m, h);
        std::fclose(file);
    }
    curl_multi_cleanup(m);
    curl_easy_cleanup(h);
}

constexpr int UploadedPages = 600;

const char *const WithSplits = "plain + splits read in one go";

// The first count pages of the folder copied into a folder of their own.
void CopyPages(const QString &from, const QString &to, int count)
{
    QDir().mkpath(to);
    for (const QFileInfo &fi : QDir(from).entryInfoList(QDir::Files, QDir::Name).mid(0, count))
        QFile::copy(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char *> rest;
    bool pagesOnly = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pages") == 0)
            pagesOnly = true;
        else
            rest.push_back(argv[i]);
    }
    const bench::TSizeArgs args = bench::SizeArgs(int(rest.size()), rest.data());
    QTemporaryDir dir;
    const TEventGenResult made = bench::GenerateResultsEvent(dir, args.Competitors, !args.Typed,
                                                             TEventGenOptions().Finished, QStringLiteral("Ev"), true);
    const QString base = dir.path() + QStringLiteral("/Ev");

    QString cert, key;
    if (!test::MakeTestCertificate(dir.path(), cert, key))
        qFatal("no certificate");
    SetTransferCaFile(cert);
    const QString root = dir.path() + QStringLiteral("/ftproot");
    QDir().mkpath(root + QStringLiteral("/web"));
    QDir().mkpath(root + QStringLiteral("/bare"));
    test::TPythonServer ftps;
    if (!ftps.Start(QStringLiteral("ftps_server.py"),
                    {QStringLiteral("--root"), root, QStringLiteral("--user"), QStringLiteral("bench"),
                     QStringLiteral("--password"), QStringLiteral("bench-pw"), QStringLiteral("--cert"), cert,
                     QStringLiteral("--key"), key},
                    dir.path() + QStringLiteral("/ftps.log")))
        qFatal("no FTPS server");

    bench::TTimings t;
    const QString pages = dir.path() + QStringLiteral("/pages");
    const QString plain = dir.path() + QStringLiteral("/plain");
    for (int r = 0; r < args.Repeats; ++r) {
        if (!UnpackFiles(base, false) || !OpenEventData())
            qFatal("cannot open the generated event");
        IndexAll();
        CurrentStage = 1;
        const int radios = MarkRadioControls();
        // Both write new files: writing over the files of the round before
        // waits for the disk in turns that have nothing to do with either.
        QDir(pages).removeRecursively();
        QDir(plain).removeRecursively();
        t.Time("WriteControlPages", [&] { WriteControlPages(pages, true, false); });
        const qint64 bytes = FolderBytes(pages);
        const auto written = ReadPages(pages);
        t.Time("plain: BuildRunList + QFile", [&] { PlainPages(plain, written); });
        QDir(plain).removeRecursively();
        {
            std::unique_ptr<bench::TBareDatabase> bare;
            if (!args.Typed)
                bare = std::make_unique<bench::TBareDatabase>(DatabaseFileName(base));
            qint64 splits = 0;
            t.Time(WithSplits, [&] {
                PlainPages(plain, written, [&] {
                    if (bare)
                        splits = bare->Read("SELECT Id_Run, ContNo, AbsTime FROM SPLIT");
                    else
                        bench::ForEachFileRecord(bench::ReadRecordFile(rkSplit), rkSplit,
                                                 [&splits](const quint8 *, qint32) { ++splits; });
                });
            });
            if (splits == 0)
                qFatal("no splits read");
        }
        if (r == 0)
            std::printf("event: %d competitors, %d classes, %d radio controls; %lld pages of %lld bytes\n",
                        made.Competitors, made.Classes, radios, qlonglong(QDir(pages).entryList(QDir::Files).size()),
                        bytes);
        CloseFiles();
        if (pagesOnly)
            continue;

        const QString upload = dir.path() + QStringLiteral("/upload");
        if (r == 0)
            CopyPages(pages, upload, UploadedPages);
        TOnlineResults online;
        online.LocalFolder = upload;
        online.RemoteFolder = QStringLiteral("web");
        if (!online.Connect(ftps.Address(), QStringLiteral("bench"), QStringLiteral("bench-pw")))
            qFatal("no login");
        t.Time("UploadFiles", [&] {
            if (!online.UploadFiles())
                qFatal("upload failed");
        });
        online.Disconnect();
        t.Time("bare libcurl upload", [&] { BareUpload(upload, ftps.Port(), cert); });
    }
    t.Print("WriteControlPages");
    t.Print("plain: BuildRunList + QFile");
    t.Ratio("WriteControlPages", "plain: BuildRunList + QFile", 2);
    t.Print(WithSplits);
    t.Ratio("WriteControlPages", WithSplits);
    if (pagesOnly)
        return 0;
    t.Print("UploadFiles");
    t.Print("bare libcurl upload");
    t.Ratio("UploadFiles", "bare libcurl upload", 1.5);
    return 0;
}
