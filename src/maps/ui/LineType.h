#pragma once
// The line type dialog ("Line/area type") and the small picker of the next
// line's kind.
#include "foundation/ui/KWMForms.h"
#include "maps/LineStyles.h"

#include <QPointer>
#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace vesk {

class TFLineType : public TKWMForm {
    Q_OBJECT
public:
    explicit TFLineType(QWidget *parent = nullptr);

    void ShowRecord(const TLineRecord &record);
    TLineStyleFields Fields() const;
    void UpdateLineTypeControls();

    qint32 EditedLineNo = 0;
    QString OldRunnerText;

    QLabel *lbID, *lbName, *lbRunner;
    TRadioGroup *rgLine, *rgArea;
    QCheckBox *chbDraw;
    QSpinBox *seAngle, *sePen;
    QDoubleSpinBox *seDiff, *seLonger, *seShorter;
    QLineEdit *edRunnersId;
    QDoubleSpinBox *seCorrectXProc, *seCorrectYProc, *seCorrectX, *seCorrectY, *seCorrectAngle;
    TBitBtn *btOK, *btCancel, *btHelp;
    QPushButton *btExport, *btSelect, *btApply, *btTurn;

    void done(int result) override;

private:
    void exportClick();
    void selectClick();
};

class TFLineSelect : public TKWMForm {
    Q_OBJECT
public:
    explicit TFLineSelect(QWidget *parent = nullptr);
    // 0 until a button is pressed.
    int Kind = 0;
    QToolButton *sb1, *sb2, *sb3, *sb4, *sb5, *sb6;
};

// Right edge at the button's right edge, top 15 pixels below its bottom,
// moved inside the screen's available area where that would leave it.
QPoint LineSelectPosition(const QRect &buttonOnScreen, const QSize &windowSize, const QRect &screen);
// The tool bar's add-line button the picker opens below.
extern QPointer<QWidget> LineSelectAnchor;

// Fills MapsPorts.EditLineStyle and MapsPorts.ShowLineSelect.
void InstallLineStyleWindows();

} // namespace vesk
