#pragma once
// Opening an event: its file unpacked into the working files, the tables
// opened, the data of older versions migrated, damaged record numbers of
// classes and courses offered for repair, and the indexes built. The main
// window adds its own part (the stage, the menus, the caption).
#include <QString>

namespace vesk {

enum class TEventOpenFault {
    None,
    // The event file was not unpacked (damaged, or an entry not written);
    // UnpackFiles has told the user. Nothing is open.
    Unpack,
    // The working files or the database tables did not open; they are
    // closed again and the working files must not be saved over the event.
    Tables,
    // The working files a crash left (fromWorkFiles outside network mode)
    // are damaged or cannot be read. Nothing was shown: the cause is given
    // back. They are closed and stay as they are; the event file was not
    // touched.
    WorkFiles,
};

// Opens the event of base (EventBasePath becomes base). fromWorkFiles opens
// the working files a crash left, as they are; in network mode so does an
// event another computer has open. Asks through the prompts before the
// class or course records are renumbered. An exception (a missing settings
// record, an I/O error) leaves the files closed and passes on, but for the
// working files a crash left: they give WorkFiles and the cause in cause.
TEventOpenFault OpenEventData(const QString &base, bool fromWorkFiles, QString *cause = nullptr);

} // namespace vesk
