#pragma once
// The clubs of the event: the clubs window with its grid, and the club form
// that also shows the club's account (entry fees, cards, further fee items,
// penalty, amount to pay and amount paid).
#include "foundation/ui/EditGrid.h"
#include "foundation/ui/KWMForms.h"

#include <QPointer>
#include <array>

class QLabel;
class QLineEdit;
class QSpinBox;

namespace vesk {

// One row per club. A row entry is the club key (10 characters) followed by
// the club's record number, so new clubs without a short name keep their
// own rows. The list is sorted when it is loaded; new clubs go to its end.
class TOddilGrid : public TMyEditGrid {
    Q_OBJECT
public:
    explicit TOddilGrid(QWidget *parent = nullptr);
    void GetCellText(int col, int row, QString &text) override;
    void SetCellText(int col, int row, const QString &text) override;
    // Ctrl+Delete and the Delete button: a club some competitor has stays.
    void DeleteCurrentRow() override;
    void AppendRowRecord() override;
    void DeleteRowRecord() override;
    bool IsCellValid(int col) override;
    void LoadRows() override;

    // The club record number of a data row; 0 when there is none.
    qint32 RowClubNo(int row) const;
    // Reads the club of the row into ClubBuf; false (cleared buffer) when none.
    bool ReadRowClub(int row);

private:
    static QString RowEntry(const QString &shortName, qint32 recordNo);
};

class TfEditOddilu : public TKWMForm {
    Q_OBJECT
public:
    explicit TfEditOddilu(QWidget *parent = nullptr);

    TOddilGrid *Grid = nullptr;
    TBitBtn *btAdd = nullptr;
    TBitBtn *btDelete = nullptr;
    TBitBtn *btEdit = nullptr;
    TBitBtn *btClubName = nullptr;
    TBitBtn *btCopyCountry = nullptr;
    QLabel *lbArchive = nullptr;
    QLineEdit *edArchive = nullptr;
    TBitBtn *btSelectArchive = nullptr;
    QLabel *lbFormat = nullptr;
    QLineEdit *edFormat = nullptr;
    TBitBtn *btSelectArchiveFormat = nullptr;
    TBitBtn *btViewArchive = nullptr;
    TBitBtn *bthelp = nullptr;

    void btAddClick();
    void btDeleteClick();
    void btEditClick();
    void btClubNameClick();
    void btCopyCountryClick();
    void btSelectArchiveClick();
    void btSelectArchiveFormatClick();
    void btViewArchiveClick();

private:
    void ShowArchiveSettings();
};

// One club: mode 1 edits the stored club of the short name, mode 0 only
// fills ClubBuf for the caller.
class TFOddil : public TKWMForm {
    Q_OBJECT
public:
    TFOddil(const QString &shortName, int mode, QWidget *parent = nullptr);

    QLineEdit *edShortName, *edName, *edCountry, *edPerson, *edStreet, *edZip, *edTown, *edCountryName, *edEmail;
    QLineEdit *edEntryFee, *edCardFee, *edPenalty, *edPayment, *edPaid;
    std::array<QLabel *, 10> lbFee{};
    std::array<QSpinBox *, 10> seFee{};
    std::array<QLabel *, 10> lbAmount{}; // lb1-lb10
    QLabel *lbDiffAmount;
    TBitBtn *BitBtn1; // OK
    TBitBtn *BitBtn2; // Cancel

    // The boxes into the account and the amounts shown again.
    void Recalculate();
    void BitBtn1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShortNameChanged();
    void FillFromBuffer();
    // Name, country, contact, address and e-mail from ClubBuf.
    void ShowContactFields();
    int m_mode;
    bool m_filling = false;
};

// Shows the club form modally; true when it ends with OK.
bool ShowClubForm(const QString &shortName, int mode);
// Lets the record routines open the club form (EditClub) from now on.
void InstallClubForm();
// A new clubs window.
TfEditOddilu *ShowClubsEditor();

} // namespace vesk
