#pragma once
// Small makers of the controls the option windows are built from: each gets
// its component name, limits and the setting that the window needs.
#include "foundation/ui/KWMForms.h"
#include "foundation/ui/MySpin.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtGlobal>

#include <algorithm>

namespace vesk::optcontrols {

inline QLineEdit *NewEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *ed = new QLineEdit(parent);
    ed->setObjectName(name);
    if (maxLength > 0)
        ed->setMaxLength(maxLength);
    return ed;
}

inline QCheckBox *NewCheck(QWidget *parent, const QString &name)
{
    auto *chb = new QCheckBox(parent);
    chb->setObjectName(name);
    return chb;
}

inline QLabel *NewLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

inline QPushButton *NewButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *bt = new QPushButton(caption, parent);
    bt->setObjectName(name);
    return bt;
}

inline TRadioGroup *NewRadioGroup(QWidget *parent, const QString &name, int items)
{
    auto *rg = new TRadioGroup(parent);
    rg->setObjectName(name);
    rg->SetItems(QStringList(items, QString()));
    return rg;
}

// A spin edit of whole numbers, or with devider 100 one of hundredths.
inline TMySpinEdit *NewSpin(QWidget *parent, const QString &name, int min, int max, int devider = 1)
{
    auto *se = new TMySpinEdit(parent);
    se->setObjectName(name);
    se->MinValue = min;
    se->MaxValue = max;
    se->Devider = devider;
    se->Decimal = devider == 100 ? 2 : 0;
    se->SetValue(min);
    // Wide enough for the longest value and the buttons, no wider; a box
    // without limits holds seven digits (a map scale of 1:15000 and more).
    const qsizetype longest = min == max ? 7 : std::max(se->FormatValue(min).size(), se->FormatValue(max).size());
    const QString widest(longest + 2, QLatin1Char('0'));
    se->setMaximumWidth(se->fontMetrics().horizontalAdvance(widest) + se->minimumHeight() + 12);
    return se;
}

// The value of the text, kept inside the limits whatever was typed.
inline int SpinValue(const TMySpinEdit *se)
{
    return qBound(se->MinValue, se->Value(), se->MaxValue);
}

// A page of an option window's tab control.
inline QWidget *NewPage(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    return page;
}

// The page control filling the window above its buttons.
inline QTabWidget *NewPageControl(QWidget *form, QVBoxLayout *&layout)
{
    layout = new QVBoxLayout(form);
    auto *tabs = new QTabWidget(form);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    // Every tab shows in full in either language: the window grows to fit
    // them instead of hiding some behind scroll arrows.
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);
    layout->addWidget(tabs);
    return tabs;
}

// OK, Cancel and Help at the bottom right. OK and Cancel are plain buttons
// with the captions of their kinds, so the window stores (or rejects) itself
// before it ends.
inline void AddDialogButtons(QWidget *form, QVBoxLayout *layout, const QString &okName, TBitBtn *&ok,
                             TBitBtn *&cancel, TBitBtn *&help)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    ok = new TBitBtn(bkCustom, form);
    ok->setObjectName(okName);
    ok->setText(TBitBtn::KindCaption(bkOK));
    ok->setDefault(true);
    cancel = new TBitBtn(bkCustom, form);
    cancel->setObjectName(QStringLiteral("btCancel"));
    cancel->setText(TBitBtn::KindCaption(bkCancel));
    help = new TBitBtn(bkHelp, form);
    help->setObjectName(QStringLiteral("btHelp"));
    for (TBitBtn *bt : {ok, cancel, help})
        row->addWidget(bt);
    layout->addLayout(row);
}

} // namespace vesk::optcontrols
