#pragma once
// Competitors' photographs and flags in the images folder: "<key>.bmp", or
// the photograph that "_list.txt" (lines "file;key") names for the key; a
// flag or club picture "<label>.bmp"; "event.bmp" when there is nothing else.
#include <QString>

namespace vesk {

// The photograph file of the key, or empty text. A file named in the list
// is given whether or not it exists.
QString GetFaceFileName(const QString &key);

struct TFacePictures {
    QString Photo;
    QString Flag;
};
// The pictures of one face slot: the flag "<label>.bmp", else "event.bmp";
// the photograph of the key when its file exists, else the flag picture
// "<label>.bmp", else "event.bmp".
TFacePictures FacePictures(const QString &photoKey, const QString &label);

} // namespace vesk
