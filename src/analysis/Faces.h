#pragma once
// Competitors' photographs and flags in the images folder: "<key>.bmp", or
// the photograph that "_list.txt" (lines "file;key") names for the key; a
// flag or club picture "<label>.bmp"; "event.bmp" when there is nothing else.
#include <QHash>
#include <QSet>
#include <QString>

namespace vesk {

// The photograph file of the key, or empty text. A file named in the list
// is given whether or not it exists.
QString GetFaceFileName(const QString &key);

// The photographs for a pass over many runners: the images folder is
// listed and "_list.txt" read once; FileName answers as GetFaceFileName.
class TFaceIndex {
public:
    TFaceIndex();
    QString FileName(const QString &key) const;
    // Without folder and extension, as the web pages name the photograph.
    QString BaseName(const QString &key) const;

private:
    QSet<QString> m_pictures;         // "<name>.bmp" files of the images folder
    QHash<QString, QString> m_listed; // key -> the file of its first list line
};

struct TFacePictures {
    QString Photo;
    QString Flag;
};
// The pictures of one face slot: the flag "<label>.bmp", else "event.bmp";
// the photograph of the key when its file exists, else the flag picture
// "<label>.bmp", else "event.bmp".
TFacePictures FacePictures(const QString &photoKey, const QString &label);

} // namespace vesk
