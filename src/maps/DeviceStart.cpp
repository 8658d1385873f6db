/*
 * Prepares the current output device for a drawing and winds the job up afterwards. BeginDeviceJob
 * sets the pen for screen, printer, preview and bitmap; for a plotter it opens the connection,
 * checks the marks the sheet is aligned by and lets the user move the pen in a dialog.
 * EndDeviceJob takes the pen back, sends the closing codes and closes the connection, using the
 * CrossOffset left by the start. TPlotterMoveCore does the work behind the dialog: it moves the
 * pen, prints crosses and stores the pen's position as a point object. The marks are point objects
 * too, found by number through GetMarkPosition.
 */
#include "maps/DeviceStart.h"

#include "courses/Kontroly.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/AppConfig.h"
#include "foundation/Desktop.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "maps/DevicePorts.h"
#include "maps/DxfOutput.h"
#include "maps/MapSymbols.h"
#include "maps/PlotterDrivers.h"
#include "maps/MapsPorts.h"

#include <QCursor>
#include <QGuiApplication>

namespace vesk {

// While this is true, plotterStart sends the initial codes again only if the driver's
// InitEveryPlot is set.
bool PlotterInitialised = false;
// The way from the pen mark to cross 1, kept from plotterStart until EndDeviceJob goes back along
// it. With the pen mark at (10, 10) and cross 1 at (25, 40) it is (15, 30).
TMapPoint CrossOffset;
std::array<double, 3> PlotterSteps{0.25, 1.0, 10};

namespace {

// Chooses the reference for the whole job: cross 1 when set, otherwise the pen mark (mark 0).
bool withPen() { return EventBuf[EventField::PlotterAdjustWithPen] != 0; }
QColor magenta() { return QColor(255, 0, 255); }
QColor courseColour()
{
    return QColor(EventBuf[EventField::CourseColor], EventBuf[EventField::CourseColor + 1],
                  EventBuf[EventField::CourseColor + 2]);
}
double lineWidth() { return GetReal(EventBuf, EventField::CourseLineWidth); }
double textSize() { return GetReal(EventBuf, EventField::CourseFontHeight); }

void error(const QString &text) { MyMessageDlg(QString(), text, mtError, mbOK); }

// With no dialog hooked into MapsPorts the caller gets a default-constructed result.
TPlotterMoveResult showDialog(bool offsetMode, bool takeCoordinates)
{
    if (!MapsPorts.ShowPlotterMoveDialog)
        return {};
    return MapsPorts.ShowPlotterMoveDialog(offsetMode, takeCoordinates);
}

// Opens the output, checks the marks, runs the pen dialog and fixes the current point. Mode 1
// aligns by cross 1 whatever the event setting says. On failure the output is closed again before
// returning false.
bool plotterStart(int mode)
{
    if (!OpenDeviceOutput(QString()))
        return false;
    if (!PlotterInitialised || CurrentPlotterDriver.InitEveryPlot != 0)
        InitPlotter();
    TMapPoint pen, cross1;
    const bool hasPen = GetMarkPosition(0, pen.x, pen.y);
    const bool hasCross1 = GetMarkPosition(1, cross1.x, cross1.y);
    bool result = true;
    if (withPen() || mode == 1) {
        if (!hasCross1) {
            error(GetLangText(QStringLiteral("Lícovací křížek č.1 nebyl zadán."),
                              QStringLiteral("The registration cross No.1 was not found")));
            result = false;
        } else {
            result = CheckMarkInWindow(1, cross1.x, cross1.y);
        }
    } else if (!hasPen) {
        error(GetLangText(QStringLiteral("Základní pozice pera plotru nebyla zadána"),
                          QStringLiteral("The basic position of plotter pen was not found")));
        result = false;
    } else if (!CheckMarkInWindow(0, pen.x, pen.y)) {
        result = false;
    } else {
        // Aligning by the pen mark still needs at least one cross among the first n, with n capped
        // at 10: for n = 4 marks 1 to 4 are tried, for n = 0 none is found and the start fails.
        const int n = GetU16(EventBuf, EventField::PlotterAdjustPoints);
        bool any = false;
        for (int i = 1; i <= n && i <= 10 && !any; ++i) {
            double x = 0, y = 0;
            any = GetMarkPosition(i, x, y);
        }
        if (!any) {
            error(GetLangText(QStringLiteral("Nebyl nalezen žádný lícovací křížek č. 1 - "),
                              QStringLiteral("No registration cross was not found - from No. 1 to No. "))
                  + QString::number(n));
            result = false;
        } else {
            SetCurrentPoint(pen.x, pen.y);
        }
    }
    if (result)
        SelectPen(1);
    // Cleared first, so that an offset from an earlier job cannot be undone at the end of this
    // one. The pen mark is optional here; without it the offset stays zero and the pen is not
    // moved.
    CrossOffset = {};
    if (withPen() && hasPen && hasCross1) {
        CrossOffset = {cross1.x - pen.x, cross1.y - pen.y};
        PlotterMoveBy(CrossOffset.x, CrossOffset.y);
    }
    if (result) {
        // The arrow is laid over whatever cursor is set while the dialog is open, and taken off
        // again afterwards.
        if (qGuiApp)
            QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        result = showDialog(false, false).ok;
        if (qGuiApp)
            QGuiApplication::restoreOverrideCursor();
    }
    if (!result) {
        CloseDeviceOutput();
        return false;
    }
    // Wherever the dialog left the pen now counts as the map position of the reference mark, so
    // the current point is set only after the dialog.
    const TMapPoint ref = (withPen() || mode == 1) ? cross1 : pen;
    SetCurrentPoint(ref.x, ref.y);
    DevicePenDown();
    DevicePenUp();
    return true;
}

} // namespace

void InitPlotter()
{
    SendPlotterInit();
    PlotterInitialised = true;
}

// Mark 0 is the pen position, marks from 1 up are the registration crosses. When the mark does not
// exist, x and y are left untouched.
bool GetMarkPosition(int i, double &x, double &y)
{
    const auto mark = TKontrola::FindByNumber(PlotterPenMark + i);
    if (!mark)
        return false;
    x = mark->X();
    y = mark->Y();
    return true;
}

// Shows the error box itself, so callers only pass the false on.
bool CheckMarkInWindow(int i, double x, double y)
{
    if (PointRegion(x, y) == 0)
        return true;
    const QString name = i == 1 ? GetLangText(QStringLiteral("První lícovací křížek"), QStringLiteral("The first registration cross"))
                                : GetLangText(QStringLiteral("Pozice pera"), QStringLiteral("Pen position"));
    error(GetLangText(QStringLiteral("%1 je mimo tiskový výřez."), QStringLiteral("%1 is out of print window.")).arg(name));
    return false;
}

// The mode matters for the plotter alone, where any value but 1 counts as 0.
bool BeginDeviceJob(int mode)
{
    ReadDxfSymbolNumbers();
    ResetPrintWindow();
    bool result = true;
    switch (MapOutputDevice) {
    case odScreen:
        SetCurrentPoint(0, 0);
        SetDevicePen(magenta(), lineWidth(), textSize());
        break;
    case odPlotter:
        result = plotterStart(mode == 1 ? 1 : 0);
        break;
    case odPrinter:
    case odPreview:
        SetDevicePen(courseColour(), lineWidth(), textSize());
        break;
    case odBmp:
        SetDevicePen(magenta(), lineWidth(), textSize());
        break;
    default:
        break;
    }
    // Only plotterStart can fail here, and it has closed the output by then.
    if (!result)
        SelectPen(0);
    return result;
}

// Does something only for the plotter. The order matters: the final move, the pen change and
// DoneCodes all need the connection that CloseDeviceOutput ends.
void EndDeviceJob()
{
    if (MapOutputDevice != odPlotter)
        return;
    const double ax = GetReal(EventBuf, EventField::PlotterMoveAfterX);
    const double ay = GetReal(EventBuf, EventField::PlotterMoveAfterY);
    double x = 0, y = 0;
    // A move set in the event goes first and is relative to where the drawing ended. Otherwise the
    // pen returns to the reference mark; if that mark is gone, it is not moved.
    if (ax != 0 || ay != 0) {
        MoveDrawBy(ax, ay);
    } else if (withPen()) {
        if (GetMarkPosition(1, x, y)) {
            MoveDrawTo(x, y);
            // Undoes the move plotterStart made from the pen mark to cross 1, which brings the pen
            // back to its starting place. With a zero offset it stays at cross 1.
            PlotterMoveBy(-CrossOffset.x, -CrossOffset.y);
        }
    } else if (GetMarkPosition(0, x, y)) {
        MoveDrawTo(x, y);
    }
    SelectPen(0);
    DeviceWrite(CurrentPlotterDriver.DoneCodes);
    PlotterPenUp();
    CloseDeviceOutput();
}

// Draws crosses 1 to count, at most 10, skipping numbers that have no mark. Without the reference
// mark nothing is drawn and an error is shown. The shift dx, dy takes effect only on the printer.
void PlotRegistrationCrosses(int count, double size, double dx, double dy)
{
    // A copy of the whole state, of which only the print window and the two offsets are put back
    // at the end; the rest keeps what the drawing changed.
    const TMapDeviceState saved = DeviceState;
    TMapPoint ref;
    const bool byPen = withPen();
    if (!GetMarkPosition(byPen ? 1 : 0, ref.x, ref.y)) {
        const QString name = byPen ? GetLangText(QStringLiteral("První lícovací bod"), QStringLiteral("First registration cross"))
                                   : GetLangText(QStringLiteral("Pozice pera"), QStringLiteral("Pen position"));
        error(GetLangText(QStringLiteral("%1 nebyl nalezen."), QStringLiteral("%1 not found.")).arg(name));
    } else {
        if (MapOutputDevice == odPlotter) {
            SetCurrentPoint(ref.x, ref.y);
            if (!byPen)
                DrawPenMark();
        } else if (MapOutputDevice == odPrinter) {
            ResetPrintWindow();
            DeviceState.OffsetX += dx;
            DeviceState.OffsetY += dy;
        }
        for (int i = 1; i <= count && i <= 10; ++i) {
            double x = 0, y = 0;
            if (GetMarkPosition(i, x, y))
                DrawRegistrationCross(QString(), x, y, size);
        }
        // Ends at the reference mark, where the plotter's current point was set before the
        // crosses.
        DeviceMoveDraw(ref.x, ref.y);
    }
    DeviceState.PrintWindow = saved.PrintWindow;
    DeviceState.OffsetX = saved.OffsetX;
    DeviceState.OffsetY = saved.OffsetY;
}

// On false the output device has already been reset, so a caller can simply return.
bool CheckPlotterDriverName()
{
    if (!AppConfig.DriverName.isEmpty())
        return true;
    MyMessageDlg(QString(),
                 GetLangText(QStringLiteral("Není nastaven ovladač pro plotr"),
                             QStringLiteral("Internal plotter driver has not been set")),
                 mtWarning, mbOK);
    ResetOutputDevice();
    return false;
}

void TakeCoordinatesWithPlotter()
{
    MapOutputDevice = odPlotter;
    StoreMapOutputKind(1);
    if (!CheckPlotterDriverName())
        return;
    LoadPlotterDriver(AppConfig.DriverName);
    // Two dialogs follow each other: the one inside BeginDeviceJob brings the pen to cross 1, the
    // second takes coordinates from there. Nothing is drawn, so EndDeviceJob with its final move
    // and DoneCodes is not called.
    if (BeginDeviceJob(1))
        showDialog(false, true);
    CloseDeviceOutput();
    ResetOutputDevice();
}

// --- the pen dialog's workings

TPlotterMoveCore::TPlotterMoveCore(bool offset, bool take) : offsetMode(offset), takeCoordinates(take)
{
    if (takeCoordinates)
        GetMarkPosition(1, offsetX, offsetY);
}

QString TPlotterMoveCore::Caption() const
{
    if (takeCoordinates)
        return GetLangText(QStringLiteral("Snímání souřadnic kontrol"), QStringLiteral("Take control coordinates"));
    if (offsetMode)
        return GetLangText(QStringLiteral("Nastav posun tisku"), QStringLiteral("Set offset for print/plot"));
    if (withPen())
        return GetLangText(QStringLiteral("Nastav pero do lícovacího křížku č.1"),
                           QStringLiteral("Move pen to registration cross No.1"));
    return GetLangText(QStringLiteral("Seřízení kresby"), QStringLiteral("Adjust drawing"));
}

int TPlotterMoveCore::HelpContext() const { return takeCoordinates ? 408 : 433; }

// Up raises y. From (20, 35), Right by 10 twice and Up by 1 give (40, 36). In offset mode only the
// numbers change and the plotter stays still.
void TPlotterMoveCore::Arrow(TArrow arrow, double s)
{
    double dx = 0, dy = 0;
    switch (arrow) {
    case Left:
        dx = -s;
        break;
    case Right:
        dx = s;
        break;
    case Up:
        dy = s;
        break;
    case Down:
        dy = -s;
        break;
    }
    offsetX += dx;
    offsetY += dy;
    if (!offsetMode)
        PlotterMoveBy(dx, dy);
}

QString TPlotterMoveCore::CoordinatesText() const
{
    return QLatin1Char('[') + RealToStrF(5, 2, offsetX) + QLatin1Char(',') + RealToStrF(5, 2, offsetY)
           + QLatin1Char(']');
}

// The size grows by 2 after each print, so the crosses of a repeated print are larger than those
// before.
void TPlotterMoveCore::PrintCrosses()
{
    PlotRegistrationCrosses(GetU16(EventBuf, EventField::PlotterAdjustPoints), crossSize, offsetX, offsetY);
    crossSize += 2;
}

void TPlotterMoveCore::SetControl(const QString &codeText)
{
    // Spaces are dropped, so "1 05" is read as 105. A text that is no number, or 0, is ignored
    // without a message.
    QString digits = codeText;
    digits.remove(QLatin1Char(' '));
    bool ok = false;
    const int code = digits.toInt(&ok);
    if (!ok || code == 0)
        return;
    const int type = ObjectTypeOfNumber(code);
    // A control code has to pass CheckControlCode; other numbers need a type from 1 to 10, or 12
    // or 13. Anything else is ignored here.
    const bool accepted = (IsControlCode(code) && CheckControlCode(code, true))
                          || (type >= 1 && type <= 10 && !IsControlCode(code)) || type == 12 || type == 13;
    if (!accepted)
        return;
    if (!TKontrola::FindByNumber(code)) {
        // The object takes the type of its number: a start is no control.
        CreatePointObject(code, type, QString(), offsetX, offsetY);
        Beep();
        return;
    }
    const QString question = GetLangText(QStringLiteral("Kód %1 již existuje. Přepsat?"),
                                         QStringLiteral("Code %1 already exist. Overwrite it?"))
                                 .arg(codeText);
    if (ConfirmationDlg(QString(), question, mtConfirmation, mbYes | mbNo, 0) != mrYes)
        return;
    // The record has to be in ControlBuf before X and Y are set: only these two are changed, and
    // writing it back keeps its other fields.
    if (!LoadControl(CurrentStage, code))
        return;
    SetReal(ControlBuf, ControlField::X, offsetX);
    SetReal(ControlBuf, ControlField::Y, offsetY);
    WriteRecordInPlace(rkControl);
}

} // namespace vesk
