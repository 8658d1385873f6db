#pragma once
// Course-consulting comments: the controller and the course setter discuss
// the courses through comments attached to point objects, to a control or a
// leg of a course, or to a free place on the map. The map side's manager
// takes the place of the event store's plain one (InstallMapCommentsManager),
// so the comments travel in the event file as the XML text of root "Comments".
#include "datastore/Comments.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace vesk {

enum TCommentObjectType : quint8 { cotControl = 0, cotControlInCourse = 1, cotLeg = 2, cotPosition = 3 };
enum TCommentStatus : quint8 {
    csWriting = 0, // while a new comment is being written
    csNew = 1,
    csPending = 2,
    csResolved = 3,
    csWontFix = 4,
    csRemoved = 5,
    csClosed = 6,
};
enum TCommentImportance : quint8 { ciHigh = 0, ciNormal = 1, ciLow = 2 };
enum TCommentViewState : quint8 { cvsExpanded = 0, cvsCollapsed = 1 };

struct TPointReal {
    double x = 0;
    double y = 0;
    bool operator==(const TPointReal &) const = default;
};

struct RCommentIteration {
    QString Author;   // at most 30 characters
    QString DateTime; // "yyyy-mm-dd hh:mm:ss"
    QString Text;
};

// The texts written into the comments file and read back.
QString CommentObjectTypeText(TCommentObjectType type);
QString CommentStatusText(TCommentStatus status);
QString CommentImportanceText(TCommentImportance importance);
// Anything but the five names Pending .. Closed is New.
TCommentStatus CommentStatusFromText(const QString &text);
TCommentImportance CommentImportanceFromText(const QString &text);
// Unknown or missing texts attach the comment to its own map position.
TCommentObjectType CommentObjectTypeFromText(const QString &text);
// The texts shown to the user, in the current language.
QString CommentStatusShownText(TCommentStatus status);
QString CommentImportanceShownText(TCommentImportance importance);
TCommentStatus CommentStatusFromShownText(const QString &text);
// Statuses Pending .. Closed (New is never offered); High, Normal, Low.
QStringList FillCommentStatusList();
QStringList FillCommentImportanceList();

// The logged-on user, or "UnknownUser".
QString CurrentUserName();

class TComment {
public:
    qint32 Id = 0;
    TCommentObjectType ObjectType = cotControl;
    qint32 ControlId = 0;
    qint32 CourseId = 0;
    qint32 CoursePart = 0;
    qint32 CoursePartTo = 0;
    TCommentStatus Status = csWriting;
    TCommentImportance Importance = ciNormal;
    TCommentViewState ViewState = cvsExpanded;
    bool NoteOnly = false;
    TPointReal CommentedLocation;
    TPointReal LabelLocation;
    TPointReal SuggestedLocation;
    TPointReal Anchor; // worked out by UpdateAnchor, not stored
    QList<TPointReal> CommentedPath;
    QString Subject;
    QList<RCommentIteration> Iterations;

    static RCommentIteration NewIteration();
    void AddIteration(const QString &text);
    QString Title() const;
    // Subject, "|", then the entries' texts separated by carriage returns.
    QString FullText() const;
    // What the comment is attached to, for the comment list.
    QString Description() const;
    QString SortKey() const;
    QString CreationDate() const;
    QColor Colour() const;
    void UpdateAnchor();
    bool IsOpen() const { return Status != csResolved && Status != csClosed; }
    // The three status filters of the user's settings.
    bool PassesStatusFilter() const;
};

class TMapCommentsManager : public TCommentsManager {
public:
    // The comment gets the Id MaxCommentId + 1; the event is marked modified
    // when asked, and the comment list window refreshed.
    TComment &AddComment(std::unique_ptr<TComment> comment, bool markModified);
    qint32 MaxCommentId() const;
    TComment *FindComment(qint32 id) const;
    qint32 CountOpenComments() const;
    void ClearComments();
    int Count() const { return int(m_comments.size()); }
    TComment &At(int i) const { return *m_comments.at(size_t(i)); }

    // The comments file. A missing or empty file empties the list; a file that
    // is no well-formed XML leaves the comments as they were and gives false
    // with the reason in LastError.
    bool LoadComments(const QString &fileName);
    void SaveComments(const QString &fileName) const;
    QString LastError() const { return m_lastError; }

    // The event store's side.
    QString ToXml() const override;
    // Malformed text keeps the comments and, while none were added, the text
    // itself, so saving the event again does not lose what could not be read.
    void FromXml(const QString &xml) override;
    void Clear() override;

private:
    bool parse(const QString &xml, std::vector<std::unique_ptr<TComment>> &out);

    std::vector<std::unique_ptr<TComment>> m_comments;
    QString m_unreadXml;
    QString m_lastError;
};

// Puts the map side's manager in place of the event store's plain one (once;
// comments the plain one held are taken over) and gives it.
TMapCommentsManager &InstallMapCommentsManager();
// The installed manager; installs it on first use.
TMapCommentsManager &MapCommentsManager();

// Automatic entries made by the map editing.
void CommentsOnControlRemoved(int objectNumber);
void CommentsOnControlMoved(int objectNumber, double x, double y);
void CommentsOnControlRemovedFromCourse(qint32 courseId, int position);
void CommentsOnControlInsertedIntoCourse(qint32 courseId, int position);

} // namespace vesk
