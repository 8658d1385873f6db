#include "analysis/ui/SelectRunners.h"

#include "analysis/RunSelection.h"
#include "datastore/ClassRecord.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/RecordOffsets.h"
#include "datastore/TableSupport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

namespace vesk {

TFSelectRunners::TFSelectRunners(qint32 classId, bool classChangeable, bool several, QWidget *parent)
    : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FSelectRunners"));
    setWindowTitle(QStringLiteral("Výběr závodníků"));
    cbClass = new QComboBox(this);
    cbClass->setObjectName(QStringLiteral("cbClass"));
    lbRunners = new QListWidget(this);
    lbRunners->setObjectName(QStringLiteral("lbRunners"));
    lbRunners->setFont(QFont(QStringLiteral("Courier New")));
    lbRunners->setSelectionMode(several ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    btOK = new TBitBtn(bkOK, this);
    btCancel = new TBitBtn(bkCancel, this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cbClass);
    layout->addWidget(lbRunners, 1);
    layout->addLayout(buttons);
    TranslateCaptions = true;
    FormCreate();
    resize(460, 420);

    TKeepBuffer keepClass(rkClass);
    ForEachRecord(rkClass, [&](qint32 recordNo) {
        m_classIds << recordNo;
        cbClass->addItem(GetText(ClassBuf, ClassField::Name, 30).trimmed());
        return true;
    });
    cbClass->setCurrentIndex(int(m_classIds.indexOf(classId)));
    cbClass->setEnabled(classChangeable);
    FillRunners();
    connect(cbClass, &QComboBox::currentIndexChanged, this, [this] { FillRunners(); });
    connect(lbRunners, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(btOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TFSelectRunners::FillRunners()
{
    lbRunners->clear();
    const int i = cbClass->currentIndex();
    if (i < 0 || i >= m_classIds.size())
        return;
    for (const QString &line : ClassRunLines(m_classIds[i])) {
        auto *item = new QListWidgetItem(line.section(QLatin1Char(';'), 3), lbRunners);
        item->setData(Qt::UserRole, line);
    }
    if (lbRunners->count() > 0)
        lbRunners->setCurrentRow(0);
}

QStringList TFSelectRunners::ChosenLines() const
{
    QStringList lines;
    for (int i = 0; i < lbRunners->count(); ++i)
        if (lbRunners->item(i)->isSelected())
            lines << lbRunners->item(i)->data(Qt::UserRole).toString();
    return lines;
}

bool SelectRunners(qint32 classId, bool classChangeable, bool several)
{
    TFSelectRunners form(classId, classChangeable, several);
    if (form.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = form.ChosenLines();
    if (chosen.isEmpty())
        return false;
    AnalysisRunList = chosen;
    return true;
}

QString ChooseRunnerIdText()
{
    qint32 firstClass = 0;
    {
        TKeepBuffer keepClass(rkClass);
        if (FirstRecord(rkClass) > 0) {
            ReadRecordInPlace(rkClass);
            firstClass = GetRecordId(rkClass);
        }
    }
    TSelectedRun run;
    if (!SelectRunners(firstClass, true, false) || !GetSelectedRun(run))
        return QString();
    return SelectedRunIdText(run);
}

} // namespace vesk
