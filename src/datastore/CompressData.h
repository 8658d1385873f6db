#pragma once
// Compression of the open event: the typed files of controls, lines, line
// points, courses, classes, climb and relay variants are rewritten without
// their deleted records, renumbered, and the references between them follow.
// Nothing is saved: the event file changes only when the user saves.
#include <QtGlobal>

#include <vector>

namespace vesk {

// Old record number to new one, indexed by the old number (entry 0 unused);
// a deleted record maps to 0.
class TRecordMapping {
public:
    void Add(qint32 oldNo, qint32 newNo);
    // The new number of a reference; 0 stays 0, and a number the file never
    // held stays as it was.
    qint32 Map(qint32 reference) const;
    bool Changes() const;

private:
    std::vector<qint32> m_newNo{0};
};

// Raises EInOutError when a file operation fails; before the working files
// are replaced that leaves them unchanged.
void CompressEventFiles();

} // namespace vesk
