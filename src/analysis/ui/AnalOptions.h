#pragma once
// The analysis options: the colours and thresholds of the analysis table,
// the colours and widths of the animation's route slots and the map moving
// of the animation, kept in the section "Analysis" of the user ini.
#include "foundation/ui/KWMForms.h"

#include <QColor>
#include <array>
#include <functional>
#include <optional>

class QFrame;
class QSpinBox;
class QTabWidget;

namespace vesk {

class TFAnalOptions : public TKWMForm {
    Q_OBJECT
public:
    explicit TFAnalOptions(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QWidget *TabSheet2;
    QWidget *TabSheet3;
    // [1..10]: 1-5 the table colours, 6-10 the route colours; index 0 unused.
    std::array<QFrame *, 11> Shape{};
    std::array<QPushButton *, 11> Button{};
    // [2..13]: 2-5 thresholds, 6-10 widths, 11 refresh rate, 12 border,
    // 13 delay in hundredths of a second.
    std::array<QSpinBox *, 14> SpinEdit{};
    TBitBtn *btOK;
    TBitBtn *btCancel;
    TBitBtn *btHelp;

    static QColor ShapeColor(const QFrame *shape);
    static void SetShapeColor(QFrame *shape, const QColor &c);

    // The colour dialog: the chosen colour, nothing when cancelled.
    static std::function<std::optional<QColor>(const QColor &initial, QWidget *parent)> ColorChooser;

    // Stores the dialog's values in VeskConfig and writes the ini.
    void StoreOptions();
};

// Shows the options modally: page 2 the animation colours, else the table
// colours.
void ExecAnalysisOptions(int page);

} // namespace vesk
