// vesk_demodata <program folder>: writes the demonstration event and the
// pictures of the Templates tree: Data/Demo.VESK, its entry list and person
// archive in Import, its map in Maps, the event logo and the award sheet in
// Images. Run at build time; the files are never edited by hand.
#include "EventGenerator.h"
#include "Pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace vesk;

namespace {

// Shared by the event file and the entry list, so that both carry the same event name.
const QString EventName = QStringLiteral("Vesklan demonstration event");

void Write(const QString &fileName, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile f(fileName);
    // A short write counts as a failure too. The exception ends in the handler of main, which
    // prints the text and returns 1.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(qPrintable(QStringLiteral("cannot write %1").arg(fileName)));
}

void Picture(const QImage &image, int dpi, const QString &fileName)
{
    // SaveBitmap reports failure by its return value and a text; turning that into an exception
    // gives the steps in main one way to fail.
    QString error;
    if (!demo::SaveBitmap(image, dpi, fileName, error))
        throw std::runtime_error(qPrintable(error));
}

// An IOF XML 3.0 entry list of the event's entries.
QByteArray EntryList(const std::vector<TEventGenPerson> &persons)
{
    QByteArray out;
    // The writer keeps a stack of open elements, and writeEndElement closes the innermost one. A
    // missing or extra call would move the elements after it to a wrong level.
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("EntryList"));
    w.writeDefaultNamespace(QStringLiteral("http://www.orienteering.org/datastandard/3.0"));
    w.writeAttribute(QStringLiteral("iofVersion"), QStringLiteral("3.0"));
    w.writeAttribute(QStringLiteral("creator"), QStringLiteral("Vesklan"));
    w.writeStartElement(QStringLiteral("Event"));
    w.writeTextElement(QStringLiteral("Name"), EventName);
    w.writeEndElement();
    for (const TEventGenPerson &p : persons) {
        w.writeStartElement(QStringLiteral("PersonEntry"));
        w.writeStartElement(QStringLiteral("Person"));
        w.writeAttribute(QStringLiteral("sex"), p.Women ? QStringLiteral("F") : QStringLiteral("M"));
        w.writeStartElement(QStringLiteral("Id"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("CZE"));
        w.writeCharacters(p.NatCode);
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("Name"));
        w.writeTextElement(QStringLiteral("Family"), p.LastName);
        w.writeTextElement(QStringLiteral("Given"), p.FirstName);
        w.writeEndElement();
        w.writeEndElement(); // Person
        w.writeStartElement(QStringLiteral("Organisation"));
        w.writeTextElement(QStringLiteral("Name"), p.ClubName);
        w.writeTextElement(QStringLiteral("ShortName"), p.ClubShort);
        w.writeStartElement(QStringLiteral("Country"));
        w.writeAttribute(QStringLiteral("code"), QStringLiteral("CZE"));
        w.writeCharacters(QStringLiteral("Czechia"));
        w.writeEndElement();
        w.writeEndElement(); // Organisation
        w.writeStartElement(QStringLiteral("ControlCard"));
        w.writeAttribute(QStringLiteral("punchingSystem"), QStringLiteral("SI"));
        // The generator puts the same number in the competitor's run record and punches, so the
        // entry list agrees with the event.
        w.writeCharacters(QString::number(p.Card));
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("Class"));
        w.writeTextElement(QStringLiteral("Name"), p.ClassName);
        w.writeEndElement();
        w.writeEndElement(); // PersonEntry
    }
    // Also closes EntryList, which is still open here.
    w.writeEndDocument();
    return out;
}

// The person archive in the layout of the shipped person format, UTF-8
// with its mark.
QByteArray PersonArchive(const std::vector<TEventGenPerson> &persons)
{
    // The header and the list in the loop must keep the same ten columns in the same order. Values
    // are joined without quoting, so none may contain a semicolon.
    QString text = QStringLiteral("nationalCode;lastName;firstName;clubShort;clubName;countryShort;eCard;className;"
                                  "licence;rankingNumber\r\n");
    // Raised before use: the first person gets ranking number 1.
    int rank = 0;
    for (const TEventGenPerson &p : persons)
        text += QStringList{p.NatCode, p.LastName, p.FirstName, p.ClubShort, p.ClubName, QStringLiteral("CZE"),
                            QString::number(p.Card), p.ClassName, QStringLiteral("C"), QString::number(++rank)}
                    .join(QLatin1Char(';'))
                + QStringLiteral("\r\n");
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before QGuiApplication is constructed, which picks the platform plugin.
    // Offscreen lets the pictures be drawn without a display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vesk_demodata <program folder>\n");
        return 2;
    }
    const QDir templates(QDir(QString::fromLocal8Bit(argv[1])).absoluteFilePath(QStringLiteral("Templates")));
    QTemporaryDir scratch;
    // Both variables name the scratch folder and are set before the generator runs. The folder is
    // deleted when main returns.
    qputenv("VESK_USER_FOLDER", scratch.path().toUtf8());
    qputenv("VESK_WORK_FOLDER", scratch.path().toUtf8());
    try {
        // mkpath also succeeds for a folder that exists, so the tool can run again over an earlier
        // result. GenerateEvent needs Data to exist beforehand.
        for (const char *folder : {"Data", "Import", "Maps", "Images"})
            if (!templates.mkpath(QLatin1String(folder)))
                throw std::runtime_error("cannot make the template folders");
        // One specification gives the event its map size and scale and later draws the picture, so
        // the control coordinates fit the bitmap.
        const demo::TMapSpec map;
        TEventGenOptions options;
        options.Competitors = 24;
        options.Classes = 4;
        options.Clubs = 5;
        options.MinControls = 6;
        options.MaxControls = 10;
        options.Controls = 18;
        // A chance drawn for each run: about 18 of the 24 runs finish, not exactly 18.
        options.Finished = 0.75;
        options.Seed = 53;
        options.EventName = EventName;
        // Without this Persons stays empty in the result, and the entry list and the archive would
        // have nobody in them.
        options.Complete = true;
        options.MapWidthMm = map.WidthMm;
        options.MapHeightMm = map.HeightMm;
        options.MapTemplate = QStringLiteral("Demo.bmp");
        options.MapScale = map.Scale;
        // Comes first because the entry list, the archive and the map are built from its result.
        const TEventGenResult r = GenerateEvent(templates.absoluteFilePath(QStringLiteral("Data/Demo")), options);
        Write(templates.absoluteFilePath(QStringLiteral("Import/Demo-entries.xml")), EntryList(r.Persons));
        Write(templates.absoluteFilePath(QStringLiteral("Import/Demo-persons.csv")), PersonArchive(r.Persons));
        Picture(demo::DrawTerrain(map, r.Positions), map.Dpi, templates.absoluteFilePath(QStringLiteral("Maps/Demo.bmp")));
        Picture(demo::DrawEventLogo(), 100, templates.absoluteFilePath(QStringLiteral("Images/EVENT.BMP")));
        Picture(demo::DrawAwardSheet(), 100, templates.absoluteFilePath(QStringLiteral("Images/awards.bmp")));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vesk_demodata: %s\n", e.what());
        // Files written before the failure stay in place.
        return 1;
    }
    return 0;
}
