#pragma once
// Puts the people side of a fixture event (clubs, competitors, runs, splits,
// punches, finish queue, teams) into the event's database instead of typed
// files, as a real event keeps them, for the lifetime of the object.
#include <QString>

namespace vesk::test {

class TEventTables {
public:
    // The database file is made in folder.
    explicit TEventTables(const QString &folder);
    ~TEventTables();
    TEventTables(const TEventTables &) = delete;
    TEventTables &operator=(const TEventTables &) = delete;
};

} // namespace vesk::test
