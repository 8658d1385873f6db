#include "reports/ui/InstallReportsPorts.h"

#include "reportcore/ReportPipeline.h"
#include "foundation/ui/SmallDialogs.h"
#include "reports/ReportsPorts.h"
#include "reports/ui/RepoAward.h"
#include "reports/ui/RepoView.h"
#include "reports/ui/SelectReports.h"

namespace vesk {

void InstallReportsPorts()
{
    // Reports of kind 1 and 2 open the viewer and print from here on.
    InstallReportViewer();
    InstallReportPicker();
    InstallAwardsReport();
    ReportsPorts.ReportListChooser = [](const QString &caption, const QStringList &items, int preselected) {
        return SelectIndexFromList(caption, items, preselected);
    };
}

} // namespace vesk
