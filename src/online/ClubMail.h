#pragma once
// Mail to the clubs: one notice to every chosen club that has an address,
// with its start list inline when asked and the chosen files attached, and
// the file of club addresses for printing labels.
#include <QString>
#include <QStringList>

namespace vesk {

struct TClubMail {
    QString Server; // "host[:port]" or "smtps://host[:port]"
    QString User;
    QString Password;
    QString From;
    QString Subject;
    QString Notice;
    bool StartLists = true;
    bool WholeEvent = false; // the start lists of all stages, else of the current one
    QStringList Attachments; // attached to every message
};

struct TClubMailResult {
    QStringList Sent;
    QStringList Unknown; // no usable address: nothing sent
};

// The body: the notice, the event and its date, the generator line.
QString ClubMailBody(const QString &notice);

// Sends to the clubs (short names) in club order; false after an error box
// when the server or a message failed (the clubs sent before stay in Sent).
bool SendClubMail(const QStringList &clubs, const TClubMail &mail, TClubMailResult &result);

// One line per club record after the header, fields each followed by ";";
// false after an error box when the file cannot be written.
bool WriteLabelsFile(const QString &fileName);

} // namespace vesk
