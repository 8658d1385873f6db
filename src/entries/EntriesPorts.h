#pragma once
// The calls of this area that go up to windows and parts above it. The
// composition root of the shell (InstallPorts in shell/StartUp.cpp) fills
// every member at start-up through the Install...Ports routine of the
// library that serves it; shell/PortsCheck.cpp lists them all.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <QList>

namespace vesk {
class TEntryCardReader;
struct TPersonArchiveRecord;
}

namespace vesk {

struct TEntriesPorts {
    // The seed of the random generator of each draw; the clock unless set.
    // Filled by nothing in the program yet; empty: tests fix the draw through it; empty seeds the draw from the
    // clock.
    std::function<quint32()> DrawSeed;
    // The protocol window (lines, title); the window side fills it in.
    // Filled by the protocol window (InstallMainWindowPorts).
    std::function<void(const QStringList &lines, const QString &title)> ShowProtocol;
    // Person archive look-ups used here: by one or two field/value pairs, and
    // by a single field. The archives fill these in; until then nothing is found.
    // Filled by the shell (InstallShellPorts).
    std::function<bool(const QString &field, const QString &field2, const QString &value, TPersonArchiveRecord &person, const QString &value2)> FindPersonInArchive;
    // Filled by the shell (InstallShellPorts).
    std::function<bool(const QString &field, const QString &value, TPersonArchiveRecord &person)> FindPersonInArchiveByField;
    // Filled by the shell (InstallShellPorts).
    std::function<std::unique_ptr<TEntryCardReader>()> CreateEntryCardReader;
    // Prints the run's split-time ticket on ticket channel 1; filled by the
    // ticket windows. The print button is disabled while it is unset.
    // Filled by the card windows (InstallEpunchPorts).
    std::function<void(qint32 runId)> PrintCompetitorTicket;
    // The entries commands reach the archives, the lists and the main window through these.
    std::function<void(const QString &file)> ImportPersons;
    std::function<void(const QString &file)> ImportTeams;
    std::function<void(const QString &file)> ImportPersonRegistrations;
    // The file is asked by the export ("Export competitors").
    std::function<void(const QList<qint64> &runKeys)> ExportCompetitors;
    std::function<void(const QList<qint64> &teamIds)> ExportTeams;
    // The report of duplicate registration codes and e-cards.
    std::function<void()> DuplicatesReport;
    // The club ranking by the points of the classes given.
    std::function<void(const QStringList &classes)> ClubPointsReport;
    // The start lists of all clubs.
    std::function<void()> AllClubsStartListReport;
    // The main window's Save.
    std::function<void()> SaveEvent;
    // The event administration options on a page (1: import).
    std::function<void(int page)> ShowEventAdminOptions;
    // The archive file filter of the file dialogs.
    std::function<QString()> ArchiveFileFilter;
    // A choice from a list; the chosen text, empty when none.
    std::function<QString(const QString &caption, const QStringList &items)> SelectTextFromList;
    // The club archive, reached by the club editor and the club accounts.
    // Whether the club archive and its format are chosen (asking to choose them).
    std::function<bool(bool ask)> CheckClubArchive;
    std::function<void()> UpdateClubsFromArchive;
    // Fills ClubBuf's name, contact, address, e-mail and country from the
    // archive line whose field "clubShort" is the short name; false when none.
    std::function<bool(const QString &shortName)> FindClubInArchive;
    std::function<void(const QString &file, const QString &format)> ShowArchiveViewer;
    std::function<QString(const QString &format)> ArchiveFormatFileName;
};

extern TEntriesPorts EntriesPorts;

} // namespace vesk
