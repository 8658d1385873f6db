#pragma once
// Courses of the current stage in IOF XML course data, version 2.0.3 and
// 3.0: import with the point objects, the map scale and corner (in a relay
// stage the team assignments go to an OCAD relay-variants file and one relay
// course per course family is built), and export.
#include "courses/CourseFiles.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace vesk {

// The format object of version 2 or 3.
const TCourseFileFormat &IofXmlCourseFormat(int version);

// The relay notice and the question about automatic length and climb that
// come before the file is chosen; false when the user stops.
bool PrepareIofXmlImport(int version);
// Reads the file into the current stage; false after "Error reading XML file".
bool ReadIofXmlCourseFile(int version, const QString &path);
// The export text of the current stage; a course without controls is left
// out of version 2 and named in `skipped`.
QByteArray IofXml2Text(QStringList &skipped);
QByteArray IofXml3Text();
// Writes the file; false after the message when it cannot be written.
bool WriteIofXmlCourseFile(int version, const QString &path);

// The index 1-10 of the start (finish) code read with that text; 1 when none.
int IofStartNumber(const QString &code);
int IofFinishNumber(const QString &code);

// The name of the relay assignments file written in the data folder.
QString RelayAssignmentsFileName();

} // namespace vesk
