/*
 * Collects the choices for a web export, writes the pages into a chosen folder and offers to open
 * them. The controls hold the whole state: Choices() copies them into a TWebAnalysisExport when
 * the export starts, and nothing is kept between two openings of the window. btExportClick() runs
 * the sequence of folder, export and question, and stops at the first step that is cancelled or
 * fails. The window stays open afterwards, so another export can follow with changed settings.
 */
#include "analysis/ui/AnalWWW.h"

#include "analysis/ui/AnalysisWidgets.h"
#include "foundation/Desktop.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "foundation/VeskConfig.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The parent owns the field, and the object name matches the member's name.
QLineEdit *Edit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

// The controls are created with their starting ticks, laid out, and only then connected, so no
// handler runs while members are still unset.
TFAnalWWW::TFAnalWWW(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FAnalWWW"));
    setWindowTitle(DesignedText("Export pro WWW", "Export for WWW"));
    HelpContext = 548;
    TranslateCaptions = true;

    GroupBox1 = new QGroupBox(DesignedText("Animace", "Animation"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    chbApplet = AnalCheckBox(GroupBox1, "chbApplet", DesignedText("Animace", "Animation"), true);
    chbConnections = AnalCheckBox(GroupBox1, "chbConnections", DesignedText("Zobrazit spojnice", "Show connections"), true);
    chbMovemap = AnalCheckBox(GroupBox1, "chbMovemap", DesignedText("Posunovat úseky", "Move legs"), false);
    chbLegend = AnalCheckBox(GroupBox1, "chbLegend", DesignedText("Zobrazit legendu", "Show legend"), false);
    chbOrienteering = AnalCheckBox(GroupBox1, "chbOrienteering", DesignedText("Orientační běh", "Orienteering"), true);
    chbOneRoute = AnalCheckBox(GroupBox1, "chbOneRoute",
                      DesignedText("Postup vítěze pro celou kategorii", "Winner's route for the whole class"), false);
    edEventId = Edit(GroupBox1, "edEventId");
    edEventSecCode = Edit(GroupBox1, "edEventSecCode");
    // The code goes to the player's data only; the window does not show it.
    edEventSecCode->setEchoMode(QLineEdit::Password);
    auto *animation = new QGridLayout(GroupBox1);
    // Counts the grid rows. The six boxes take rows 0 to 5 across both columns, the event ID row 6
    // and the security code row 7. A label uses row before its field advances it, which keeps the
    // two side by side.
    int row = 0;
    for (QCheckBox *box : {chbApplet, chbConnections, chbMovemap, chbLegend, chbOrienteering, chbOneRoute})
        animation->addWidget(box, row++, 0, 1, 2);
    animation->addWidget(new QLabel(DesignedText("ID závodu", "Event ID"), GroupBox1), row, 0);
    animation->addWidget(edEventId, row++, 1);
    animation->addWidget(new QLabel(DesignedText("Bezpečnostní kód závodu", "Event security code"), GroupBox1), row, 0);
    animation->addWidget(edEventSecCode, row++, 1);

    GroupBox2 = new QGroupBox(DesignedText("Tabulky", "Tables"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    chbLossMin = AnalCheckBox(GroupBox2, "chbLossMin", DesignedText("Ztráta mezi kontrolami", "Splittimes loss"), true);
    chbPercent = AnalCheckBox(GroupBox2, "chbPercent", DesignedText("Procenta ztráty", "Loss percentages"), false);
    chbHours = AnalCheckBox(GroupBox2, "chbHours", QStringLiteral("H:MM:SS"), false);
    // A hidden box takes no room in the layout. It starts unticked, and Choices() still reads it.
    chbHours->hide();
    chbFlags = AnalCheckBox(GroupBox2, "chbFlags", DesignedText("Vlajky", "Flags"), false);
    chbFaces = AnalCheckBox(GroupBox2, "chbFaces", DesignedText("Tváře", "Faces"), false);
    auto *tables = new QVBoxLayout(GroupBox2);
    for (QCheckBox *box : {chbLossMin, chbPercent, chbHours, chbFlags, chbFaces})
        tables->addWidget(box);
    tables->addStretch(1);

    btExport = AnalButton(this, "btExport", DesignedText("Export", "Export"));
    btHelp = new TBitBtn(bkHelp, this);
    btClose = new TBitBtn(bkClose, this);
    auto *groups = new QHBoxLayout;
    groups->addWidget(GroupBox1);
    groups->addWidget(GroupBox2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btExport);
    buttons->addWidget(btHelp);
    buttons->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    FormCreate();

    connect(chbApplet, &QCheckBox::clicked, this, [this] { chbAppletClick(); });
    connect(btExport, &QPushButton::clicked, this, [this] { btExportClick(); });
    // The connection reacts to clicks alone, so the dependent boxes are brought into line with the
    // starting tick here.
    chbAppletClick();
}

// The five player options follow the animation box. Disabling them keeps their ticks, so they
// return unchanged when the animation is ticked again. The two event fields are not in the list
// and stay editable.
void TFAnalWWW::chbAppletClick()
{
    for (QCheckBox *box : {chbConnections, chbMovemap, chbLegend, chbOrienteering, chbOneRoute})
        box->setEnabled(chbApplet->isChecked());
}

// Values are taken from disabled controls too, so the player settings are filled even when Applet
// is false.
TWebAnalysisExport TFAnalWWW::Choices() const
{
    TWebAnalysisExport e;
    e.Applet = chbApplet->isChecked();
    e.Player.Connections = chbConnections->isChecked();
    e.Player.MoveMap = chbMovemap->isChecked();
    e.Player.Legend = chbLegend->isChecked();
    // The box is worded positively and the field negatively, so the tick is inverted: ticked gives
    // false.
    e.Player.NotOrienteering = !chbOrienteering->isChecked();
    e.Player.OneRoute = chbOneRoute->isChecked();
    // The same box sets the time form twice, here for the player and below for the tables, so the
    // two agree.
    e.Player.Hours = chbHours->isChecked();
    e.Player.EventId = edEventId->text();
    e.Player.SecurityCode = edEventSecCode->text();
    e.LossMin = chbLossMin->isChecked();
    e.Percent = chbPercent->isChecked();
    e.Hours = chbHours->isChecked();
    e.Flags = chbFlags->isChecked();
    e.Faces = chbFaces->isChecked();
    return e;
}

void TFAnalWWW::btExportClick()
{
    const QString folder = ChooseFolder(L("Vyber složku", "Select folder"), GetExportFolder());
    if (folder.isEmpty())
        return;
    // Passes the path of a file in the folder, not the folder itself. This happens before the
    // export, so the folder is remembered even when writing fails.
    RememberExportFolder(QDir(folder).filePath(QStringLiteral("index.htm")));
    bool written = false;
    {
        // Override cursors are stacked, so each one set must be restored once. The inner block
        // ends before the question below, which therefore appears with the normal cursor, and the
        // guard also restores it if the export throws.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const TScopeGuard normal([] { QGuiApplication::restoreOverrideCursor(); });
        written = ExportAnalysisForWeb(folder, Choices());
    }
    if (!written)
        return;
    // Asked only after a successful export, since index.htm is what Yes opens.
    if (MyMessageDlg(QString(), L("Zobrazit stránky?", "Show pages?"), mtConfirmation, mbYes | mbNo) == mrYes)
        ShellExecuteFile(QDir(folder).filePath(QStringLiteral("index.htm")));
}

void ShowWebAnalysisExport()
{
    TFAnalWWW form;
    form.exec();
}

} // namespace vesk
