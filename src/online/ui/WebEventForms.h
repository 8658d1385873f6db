#pragma once
// The two windows of the online event store: creating the shared event of
// the open event, and reading, uploading or downloading a shared event's
// files with their versions.
#include "foundation/ui/KWMForms.h"
#include "online/OnlineEventStore.h"

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vesk {

class TCreateEventForm : public TKWMForm {
    Q_OBJECT
public:
    explicit TCreateEventForm(QWidget *parent = nullptr);

    QLineEdit *edEmail;
    QLineEdit *edEventName;
    QLineEdit *edPassword;
    QLineEdit *edId;
    QLineEdit *edCode;
    QPushButton *btCreateEvent;
    QLabel *lbProgress;

    void btCreateEventClick();
    void UpdateControls();
    void UpdateProgress(const QString &text, bool busy);
    void done(int result) override;

private:
    bool m_running = false;
};

class TUploadEventForm : public TKWMForm {
    Q_OBJECT
public:
    explicit TUploadEventForm(QWidget *parent = nullptr);

    QLineEdit *edId;
    QLineEdit *edCode;
    QLineEdit *edEmail;
    QLabel *lbOtherEvent;
    QPushButton *btRefreshEventInfo;
    QLabel *lbEventInfo;
    QGroupBox *gbEventFile;
    QLabel *lbEventOnline;
    QLineEdit *edEventFileLocalVersion;
    QPushButton *btUpload;
    QPushButton *btDownload;
    QGroupBox *gbMapFile;
    QLabel *lbMapOnline;
    QLineEdit *edMapFileLocalVersion;
    QPushButton *btUploadMap;
    QPushButton *btDownloadMap;
    QLabel *lbProgress;

    TSharedEventSession Session;

    void RefreshEventData();
    void RefreshLocalVersions();
    void UpdateControls();
    void UpdateProgress(const QString &text, bool busy);
    void btRefreshEventInfoClick();
    void btUploadClick();
    void btUploadMapClick();
    void btDownloadClick();
    void btDownloadMapClick();
    void done(int result) override;

private:
    void takeFields();
    void showOnline();
    // Runs one action of the window's buttons; none while another runs.
    void run(const std::function<void()> &action);
    bool m_running = false;
};

void ShowCreateEventForm(QWidget *parent = nullptr);
void ShowUploadEventForm(QWidget *parent = nullptr);

} // namespace vesk
