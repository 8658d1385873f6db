#pragma once
// Setting a single course by typing control codes: the edits work on a
// private copy of the course record, which reaches the event only when the
// window is closed with OK.
#include "datastore/DataV.h"

#include <QString>
#include <QStringList>

#include <array>

namespace vesk {

class TCourseByCodes {
public:
    // Copies the course record; false when there is no such course.
    bool Open(qint32 courseId);

    // One entry per position of branch 1: the start, the controls, the finish.
    QStringList Entries() const;
    // Codes of the stage's controls, auxiliary points and map exchanges,
    // right-aligned to 3 characters and sorted; the stage's start numbers and
    // finish numbers less 20.
    QStringList SourceCodes;
    QList<int> Starts;
    QList<int> Finishes;
    int Positions() const;

    // Inserts the code after entry e; the entry that now holds it, -1 when
    // nothing was inserted (the finish chosen, a duplicate refused, the course
    // full).
    int Include(int code, int e);
    // Removes the control of entry e; false (with the warning) for the start
    // and the finish.
    bool Exclude(int e);
    // Every source code not on the course yet, after entry e / every control.
    void IncludeAll(int e);
    void ExcludeAll();
    // A typed code: finds it among the point objects (or creates it after
    // asking) and includes it after entry e. The entry that holds it or -1.
    // sourceIndex receives its place in SourceCodes.
    int TypeCode(const QString &text, int e, int &sourceIndex);
    void SetStart(int number);
    void SetFinish(int number);

    bool CanInclude(int e) const { return !SourceCodes.isEmpty() && e >= 0 && e < Positions() + 1; }
    bool CanExclude(int e) const { return e > 0 && e < Positions() + 1; }

    // Writes the copy over the course record.
    void Save() const;
    qint32 CourseId() const { return m_id; }
    const quint8 *Data() const { return m_copy.data(); }

private:
    void Changed();
    void FillSources();
    qint32 m_id = 0;
    std::array<quint8, CourseBufSize> m_copy{};
};

// The code as the lists show it, right-aligned to 3 characters.
QString CodeEntry(int code);

} // namespace vesk
