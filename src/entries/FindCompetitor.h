#pragma once
// Who ran with a card no run of the stage carries: the person the person
// archive knows for the card, a competitor ID checked against the stage, or
// a new competitor made on the spot. The window asks; this is its logic.
#include <QString>
#include <QtGlobal>

namespace vesk {

// What the archive proposes for a card: empty texts when nobody is known.
struct TCardProposal {
    QString Name;
    QString ClubShort; // only a club of the event
    QString ClassName; // the class the caller gave
};
TCardProposal ProposeCompetitorForCard(int classId, qint32 cardNo);

// The competitor ID typed by the user, when that competitor has an
// individual run in the current stage: its name and the run's class name.
struct TVerifiedCompetitor {
    qint32 Id = 0;
    QString Name;
    QString ClassName;
};
bool VerifyCompetitorId(const QString &idText, TVerifiedCompetitor &found);

// A new competitor of the named class (a run in every stage, fee type 4)
// and of the club with the short name, or of no club; its ID. 0 after the
// warning "Class %s not found" when no class has the name.
qint32 CreateCompetitorForCard(const QString &name, const QString &className, const QString &clubShort);

// Which buttons the window enables for its three boxes.
struct TFindCompetitorButtons {
    bool Verify = false;
    bool Ok = false;
    bool New = false;
    bool NameMissing = false;  // label shown red
    bool ClassMissing = false; // label shown red
};
TFindCompetitorButtons FindCompetitorButtons(const QString &id, const QString &name, const QString &className);

// The answer of OK: the ID box as a number, 0 when it is none.
qint32 FindCompetitorResult(const QString &idText);

} // namespace vesk
