#pragma once
// The course-consulting comments as far as the event file needs them: saved
// into the comments working file when the event is packed and loaded from it
// when the event is unpacked. The map side derives its own manager and puts
// it in place of the plain one, which only keeps the XML text.
#include <QString>

#include <memory>

namespace vesk {

class TCommentsManager {
public:
    virtual ~TCommentsManager() = default;
    // All comments as one XML text (root "Comments"); empty when there are none.
    virtual QString ToXml() const { return m_xml; }
    // Replaces all comments by those of the text.
    virtual void FromXml(const QString &xml) { m_xml = xml; }
    virtual void Clear() { m_xml.clear(); }

private:
    QString m_xml;
};

// The comments of the open event; never null. The map side may put its own
// manager in place; the previous one is handed back.
TCommentsManager &CommentsManager();
std::unique_ptr<TCommentsManager> SetCommentsManager(std::unique_ptr<TCommentsManager> manager);

// Writes the comments as the only line of the file (created or overwritten);
// no comments give an empty file. Raises EInOutError.
void SaveComments(const TCommentsManager &manager, const QString &fileName);
// The same into a working file that a save packs into the event file: the
// event file is synced to the disk, so this one is written straight, without
// waiting for the disk. Raises EInOutError.
void WriteCommentsWorkFile(const TCommentsManager &manager, const QString &fileName);
// Clears the manager and rebuilds it from the file's text (lines joined);
// a missing file leaves it empty. Raises EInOutError when it cannot be read.
void LoadComments(TCommentsManager &manager, const QString &fileName);

} // namespace vesk
