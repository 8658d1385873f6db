#pragma once
// The two dialogs that merge the open event into the standing archives:
// the club archive and the person archive, each with its archive file and
// format from the settings, a choice of another archive file, the format
// settings, the merge and the viewer.
#include "foundation/ui/KWMForms.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vesk {

// What both dialogs share: the archive and format rows and the two buttons.
class TArchiveUpdateBase : public TKWMForm {
    Q_OBJECT
public:
    TArchiveUpdateBase(const QString &caption, QWidget *parent);

    QLabel *lbArchive, *lbFormat;
    QLineEdit *edArchive, *edFormat;
    QPushButton *btSelectArchiveFormat, *btUpdate, *btViewArchive;

    // Shows the settings again; update and view only for an existing file.
    void ShowSettings();
    void btSelectArchiveFormatClick();
    void btViewArchiveClick();

protected:
    // The archive file button, then the kind's own controls.
    void build(QPushButton *selectArchive, QWidget *extra);
    void chooseArchive(const QString &title);
    virtual QString &archiveSetting() const = 0;
    virtual QString &formatSetting() const = 0;
    virtual int formatKind() const = 0;
};

class TClubArchiveUpdateF : public TArchiveUpdateBase {
    Q_OBJECT
public:
    explicit TClubArchiveUpdateF(QWidget *parent = nullptr);
    QPushButton *btSelectArchiveFile;
    void btUpdateClick();

protected:
    QString &archiveSetting() const override;
    QString &formatSetting() const override;
    int formatKind() const override;
};

class TPersonArchiveUpdateForm : public TArchiveUpdateBase {
    Q_OBJECT
public:
    explicit TPersonArchiveUpdateForm(QWidget *parent = nullptr);
    QPushButton *btSelectArchive;
    TRadioGroup *rgSearchType;
    QCheckBox *chbIncludeRentedCards;
    void btUpdateClick();

protected:
    QString &archiveSetting() const override;
    QString &formatSetting() const override;
    int formatKind() const override;
};

void ShowClubArchiveUpdate();
void ShowPersonArchiveUpdate();

} // namespace vesk
