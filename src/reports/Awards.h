#pragma once
// Award sheets of the prize winners: the award lines and the layout of
// the four texts read from "awards.VRE".
#include <QString>
#include <QStringList>
#include <array>

namespace vesk {

// One line per award: class name ";" competitor name ";" place.
// Total 0 stage results, 1 total results; without classes every class.
QStringList BuildAwardList(int Total, const QStringList *Classes);
QStringList AllClassNamesSorted();

struct TAwardBox {
    double X = 0, Y = 0, Height = 0; // millimetres
    bool Center = false;
};
enum TAwardField { afCategory, afName, afPlace, afDate };

struct TAwardTemplate {
    QString ImageFile;  // relative to the images folder
    std::array<TAwardBox, 4> Boxes{};
};

// The reports folder's "awards.VRE", else Templates/Reports of the program
// folder; empty when neither exists.
QString AwardTemplatePath();
// False with Error naming the file and the element when an "x", "y" or
// "height" is missing or not a whole number. A missing file or a file
// without its root or body leaves every box at 0.
bool ReadAwardTemplate(const QString &Path, TAwardTemplate &Template, QString &Error);
// The three fields of an award line (fields may be quoted).
QStringList SplitAwardLine(const QString &Line);

} // namespace vesk
