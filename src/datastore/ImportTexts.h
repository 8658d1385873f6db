#pragma once
// What an import does to the texts it stores. A record's text field holds a
// fixed number of bytes in the event's code page: a longer text is cut and a
// character the code page lacks becomes "?". While an import watches, every
// text written into a record is counted, so that its summary can say so; and
// the names by which an import finds its records are kept apart, so that two
// names of one file that differ never end on one record because their cut or
// converted forms are alike.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace vesk {

class TImportTextWatch {
public:
    // Watches the texts written from now on; the watch before it (an import
    // within an import) gets its counts when it ends.
    TImportTextWatch();
    ~TImportTextWatch();
    TImportTextWatch(const TImportTextWatch &) = delete;
    TImportTextWatch &operator=(const TImportTextWatch &) = delete;

    // The watch of the running import; none outside imports.
    static TImportTextWatch *Active();

    // One text as a field of maxLen bytes takes it (bytes: the text in the
    // code page, whole).
    void Count(const QString &text, const QByteArray &bytes, int maxLen);
    void CountText(const QString &text, int maxLen);
    // A name stored as another one so as not to merge with a record of the
    // same cut or converted name.
    void AddRenamed(const QString &from, const QString &to);
    // A value left out because cut it would be another one (an address).
    void AddDropped(const QString &value);

    int Cut() const { return m_cut; }
    int Lost() const { return m_lost; }
    const QStringList &Renamed() const { return m_renamed; }
    const QStringList &Dropped() const { return m_dropped; }
    bool Changed() const { return m_cut > 0 || m_lost > 0 || !m_renamed.isEmpty() || !m_dropped.isEmpty(); }
    // The lines an import's summary adds, one per kind of change; empty when
    // every text went in as it was.
    QString Summary() const;

private:
    TImportTextWatch *m_outer;
    int m_cut = 0;
    int m_lost = 0;
    QStringList m_renamed;
    QStringList m_dropped;
};

// The names an import finds its records of one kind by (course names,
// class names, club short names). A name is stored as its field holds it;
// when that form is already the key of another name of this import, the
// later name gets the first free numbered form ("...~2") and the rename is
// counted with the active watch. The same name always gives the same key,
// so a file imported again finds the records it made.
class TImportNames {
public:
    explicit TImportNames(int width, Qt::CaseSensitivity sameName = Qt::CaseSensitive);

    // The key the record of the name is found and stored under.
    QString Key(const QString &name);

private:
    QString compared(const QString &text) const;

    int m_width;
    Qt::CaseSensitivity m_sameName;
    QHash<QString, QString> m_keyOfName; // by the name as compared
    QHash<QString, QString> m_nameOfKey; // by the key as compared
};

// The end of an import that says nothing when all went in as it was: when
// the watch saw texts cut, converted, renamed or left out, a box with the
// import's own words ("Import has finished") and what happened to them.
void SayImportTexts(const TImportTextWatch &watch, const QString &done);

// The text as a field of width bytes holds it (cut, through the code page).
QString StoredText(const QString &text, int width);

} // namespace vesk
