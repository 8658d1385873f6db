#pragma once
// Mail to the clubs: one notice to every chosen club that has an address,
// with its start list inline when asked and the chosen files attached, and
// the file of club addresses for printing labels.
#include "datastore/fields/ClubAddressFields.h"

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
    QStringList Unknown;   // no address: nothing sent
    QStringList Malformed; // "<short name>: <field> (<why>)": no usable address, nothing sent
};

// The addresses of a club's e-mail field (several separated by commas);
// false with the reason when it holds one that is not an address, or fills
// the field whole and so may be cut. Empty without an address.
bool ClubMailAddresses(const QString &field, QStringList &addresses, QString &why);

// The body: the notice, the event and its date, the generator line.
QString ClubMailBody(const QString &notice);

// Sends to the clubs (short names) in club order; false after an error box
// when the server or a message failed (the clubs sent before stay in Sent).
// A club without an address goes under Unknown, one whose field holds no
// usable address under Malformed; neither gets mail.
bool SendClubMail(const QStringList &clubs, const TClubMail &mail, TClubMailResult &result);

// One line per club record after the header, fields each followed by ";";
// false after an error box when the file cannot be written.
bool WriteLabelsFile(const QString &fileName);

} // namespace vesk
