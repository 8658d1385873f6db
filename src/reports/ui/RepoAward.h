#pragma once
// Award sheets in a viewer: one page per award line, the texts placed by the
// award template over the award picture (on screen only).
#include "reports/Awards.h"
#include "reports/ui/View_Con.h"
#include "reports/ui/ViewForm.h"

#include <QImage>

namespace vesk {

class TViewRepoAward : public TViewControl {
    Q_OBJECT
public:
    explicit TViewRepoAward(QWidget *owner);
    void Init() override;
    int GetNumPages() override { return int(AwardLines.size()); }
    void PaintRectMM(int FirstBodyPage, int LastBodyPage, double Left, double Top, double Right, double Bottom,
                     int FirstPage, int LastPage) override;

    QStringList AwardLines;
    TAwardTemplate Template;
    bool TemplateOk = true;
    QString TemplateError;
    // Today's date as the award shows it.
    QString DateText;

private:
    // The picture as last read, read again when the template names another.
    QImage m_picture;
    QString m_pictureFile;
};

class TFRepoAward : public Tfm_view {
    Q_OBJECT
public:
    explicit TFRepoAward(QWidget *owner = nullptr);
    TViewRepoAward *Award() const;
};

// The picture of the template in the images folder.
QString AwardPicturePath(const TAwardTemplate &Template);
void SetAwardLines(TViewRepoAward *View, const QStringList &Lines, const QString &Title);
// The award window of the prize winners; nullptr when the template is
// broken (the error was shown) or the window was not made.
TFRepoAward *AwardsReport(int Total, const QStringList &Classes);
// Lets the results dialog open the awards.
void InstallAwardsReport();

} // namespace vesk
