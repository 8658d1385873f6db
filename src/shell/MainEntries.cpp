// The Event administration menu's entries windows: competitors and clubs,
// and the station the competitors editor reads e-cards from.
#include "courses/RelayTeams.h"
#include "entries/ui/EOddilu.h"
#include "entries/ui/EZavodni.h"
#include "epunch/ElPunObj.h"
#include "foundation/DebugLog.h"
#include "shell/MainForm.h"
#include "entries/EntriesPorts.h"

namespace vesk {

namespace {

// The editor's card reader over the station driver, without card log lines.
class TStationCardReader : public TEntryCardReader {
public:
    TStationCardReader()
    {
        m_station.WriteCardLog = false;
        m_station.OnCardDetected = [this](TElPunObj &) {
            if (OnCardDetected)
                OnCardDetected();
        };
        m_station.OnCardRead = [this](TElPunObj &station) {
            if (OnCardRead)
                OnCardRead(station.Readout.CardNo);
        };
    }
    bool SwitchOn(int port, int readerType) override
    {
        // A station set to no port reads nothing (port 0 would open COM1).
        return port > 0 && m_station.SetPortActive(true, port, readerType) && m_station.DetectStation() > 0;
    }
    void SwitchOff() override
    {
        if (m_station.IsOpen())
            m_station.SetPortActive(false, 0, 0);
    }

private:
    TElPunObj m_station;
};

} // namespace

void InstallStationCardReader()
{
    EntriesPorts.CreateEntryCardReader = [] { return std::make_unique<TStationCardReader>(); };
}

void TMainForm::Competitors1Click()
{
    if (!CheckVariantsVersion(true))
        return;
    WriteLog(QStringLiteral("Edit competitors"), 2);
    OpenCompetitorsEditor();
}

void TMainForm::Clubs1Click() { ShowClubsEditor(); }

} // namespace vesk
