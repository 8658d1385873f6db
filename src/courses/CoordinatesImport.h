#pragma once
// Places the point objects of the current stage from a file made elsewhere:
// a text list of codes and co-ordinates, the TEXT entities of a DXF drawing
// or the text objects of an OCAD 4 map. One reader class per file type
// behind a small interface; each yields points in file order.
#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace vesk {

struct TImportedPoint {
    qint32 Code = 0;
    double X = 0;
    double Y = 0;
};
using TPointSink = std::function<void(const TImportedPoint &point)>;

class TCoordinateReader {
public:
    virtual ~TCoordinateReader() = default;
    // The dialog's file type: 0 TXT, 1 OCAD 4, 2 DXF.
    virtual int FileType() const = 0;
    // The open-file dialog's filter, "TXT |*.TXT" and the like.
    virtual QString Filter() const = 0;
    // 0 not its file, 1 maybe, 2 certainly.
    virtual int Sniff(const QByteArray &head) const = 0;
    // Gives every point of the file to sink; false (after its message, with
    // nothing given) when the file cannot be opened or is refused.
    virtual bool Read(const QString &path, const TPointSink &sink) const = 0;
};

const std::vector<const TCoordinateReader *> &CoordinateReaders();
const TCoordinateReader *CoordinateReader(int fileType);
const TCoordinateReader *SniffCoordinateFile(const QString &path);

// One OCAD 4 co-ordinate unit in millimetres (1/1440 inch).
constexpr double Ocad4Unit = 25.4 / 1440;

// The import in progress: UTM co-ordinates and the offsets in whole mm.
struct TCoordinateImport {
    bool Utm = false;
    double OffsetX = 0;
    double OffsetY = 0;
};
extern TCoordinateImport CoordinateImport;

// Places one point with the flag and offsets of CoordinateImport.
void StoreImportedPoint(qint32 code, double x, double y);

// The dialog (CoursesPorts.CoordinatesDialog): -1 on Cancel, else the file
// type plus 10 with UTM ticked; headless it answers -1.
int ShowCoordinatesImportDialog(double &offsetX, double &offsetY);

// The import once the dialog is answered: reads fileName (the file dialog's
// answer; empty for Cancel) by its type and ends with "Import has finished"
// unless the file could not be opened or was refused (after its error).
void ImportControlCoordinatesFile(int fileType, bool utm, double offsetX, double offsetY, const QString &fileName);
// The menu command.
void ImportControlCoordinates();

} // namespace vesk
