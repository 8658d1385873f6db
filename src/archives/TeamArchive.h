#pragma once
// Team archives: relay teams imported from a team file and exported to one,
// through the team format of the settings.
#include "archives/Archive.h"

namespace vesk {

class TeamArchive : public Archive {
public:
    TeamArchive(const QString &fileName, const QString &formatName, int mode = 1);
};

// Every line of the file as a relay team.
void ImportTeams(const QString &fileName);
// The relay teams (record numbers) as lines; an empty file name asks for
// one. Shows "Export format is not selected" and writes nothing when no
// team format is chosen.
void ExportTeams(const std::vector<qint64> &teamIds, const QString &fileName = QString());

} // namespace vesk
