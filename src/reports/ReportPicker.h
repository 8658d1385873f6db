#pragma once
// What the class and club picker of the report dialogs shows: sorted tree
// lines, their groups (the first three characters) and what a chosen line
// hands on.
#include <QString>
#include <QStringList>
#include <vector>

namespace vesk {

enum TPickerKind { pkClasses = 1, pkClubs = 2 };

struct TPickerGroup {
    QString Caption;          // the group's three characters, trimmed
    QStringList Lines;        // the member lines in order
};

// Classes of CurrentStage: print group (3), number in the group (2), name
// (30); clubs: country (3), short name (club name width), name (40). Sorted.
QStringList ReportPickerLines(int Kind);
// The lines cut into groups wherever the first three characters change.
std::vector<TPickerGroup> ReportPickerGroups(const QStringList &Lines);
// The text a member node shows: the class name, or the short name padded
// to the club name width, "-" and the trimmed club name.
QString ReportPickerCaption(int Kind, const QString &Line);
// The name a chosen line hands on: the class name, or the club short name.
QString ReportPickerValue(int Kind, const QString &Line);
// The event's width of club short names, 1..10.
int ReportClubNameWidth();

} // namespace vesk
