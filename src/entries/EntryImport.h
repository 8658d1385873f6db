#pragma once
// Entries taken from files: an IOF XML 3.0 entry list read straight into
// competitors, clubs, classes and runs of the current stage.
#include <QString>

namespace vesk {

// One entry of an IOF XML entry list as far as the event keeps it.
struct TIofEntry {
    QString NatCode;   // Person/Id
    QString Name;      // Person/Name: given name, a blank, family name
    qint32 Card = 0;   // ControlCard, 0 when it is no number
    QString ClubShort; // Organisation/Id
    QString ClubName;  // Organisation/Name
    QString Country;   // Organisation/Country code
    QString ClassName; // Class/ShortName, else Class/Name
};

// Reads the text of one PersonEntry element; false (and entry untouched in
// part) when it is no well-formed element or names no person. Entities are
// decoded, none is fetched.
bool ParseIofPersonEntry(const QString &text, TIofEntry &entry);

struct TIofEntryImport {
    bool FileRead = false;
    // Not whole, well-formed XML (a file cut short): nothing was imported.
    bool Refused = false;
    int Imported = 0;
    int Skipped = 0; // entries that name no person
    // Stopped by an error: nothing was kept (Imported tells how far it came).
    bool EndedEarly = false;
};

// Imports every PersonEntry of the file: a competitor with its run in the
// current stage, the club by its short name (or, without one, by its name:
// a club made so gets a short name of its own in the event) and the class
// by its name, each made when the event lacks it. A file that is not whole,
// well-formed XML is refused with the line where it breaks. An entry that
// names no person is skipped and the rest go on. A file that cannot be read,
// holds no entries, had entries skipped or whose texts were cut, converted
// or renamed is reported in a message box.
TIofEntryImport ImportIofXmlEntries(const QString &fileName);

} // namespace vesk
