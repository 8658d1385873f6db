#pragma once
// "Find competitor for card": who ran with a card that no run of the stage
// carries. Proposes the person the archive knows for the card; the user
// checks a typed ID, picks a runner from the classes or makes a new one.
#include "foundation/ui/KWMForms.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vesk {

class TFindCompetitorFrm : public TKWMForm {
    Q_OBJECT
public:
    TFindCompetitorFrm(int classId, qint32 cardNo, QWidget *parent = nullptr);

    QLineEdit *edID;
    QPushButton *btVerify;
    QPushButton *btFindFromClasses;
    QPushButton *btNew;
    QGroupBox *gbCompetitor;
    QLabel *lbName;
    QLineEdit *edName;
    QLabel *lbClass;
    QLineEdit *edClass;
    QPushButton *btClass;
    QLabel *lbClub;
    QLineEdit *edClub;
    QPushButton *btClub;
    TBitBtn *btOK;
    TBitBtn *btCancel;

    // The answer after OK: the ID box as a number (0 when it is none).
    qint32 Result() const;

private:
    void UpdateButtons();
    void Verify();
    void FindFromClasses();
    void CreateNew();
    void SetIdText(const QString &text);
    bool m_filling = false; // the window itself fills edID
};

// Shows the window modally; the chosen competitor ID on OK, else 0.
qint32 FindCompetitorForCard(int classId, qint32 cardNo);

} // namespace vesk
