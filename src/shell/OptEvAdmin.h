#pragma once
// The event administration options: punching system, readout stations and
// their ports, split-time ticket printers, readout checks, entry fees and
// card rent, the competitor grid's optional columns, the archive formats and
// the column layouts of fixed-width entry lines (kept as ".IEF" files in the
// Formats folder).
#include "devices/ComPorts.h"
#include "foundation/ui/KWMForms.h"

#include <QMap>
#include <array>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace vesk {

class TArchiveDefinitionControl;

// Pages for ShowEventAdminOptions.
constexpr int eaoImport = 1;
constexpr int eaoGeneral = 2;
constexpr int eaoSportIdent = 3;
constexpr int eaoColumns = 5;

// The 28 keys of a column layout in file order.
const QStringList &LayoutColumnKeys();
// A layout name usable as a file name in the Formats folder: not empty, no
// folder separators, no "..".
bool IsValidLayoutName(const QString &name);

class TFOptEvAdmin : public TKWMForm {
    Q_OBJECT
public:
    explicit TFOptEvAdmin(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QWidget *tsGeneral, *tsFees, *tsFields, *tsImport, *tsSportIdent;

    // General
    TRadioGroup *rgElPunch, *rgStartNoType, *rgPrinter, *rgPrinterPort, *rgPrinterPort2;
    QSpinBox *seNoStartGroups, *seStartNoLength, *seSplitPrinterCount, *seSplitTimes;
    QCheckBox *chbIsFirstNameFirst, *chbFQRecalcResult, *chbLoopsAnyVariant;
    QLineEdit *edCom, *edCom2;

    // Fees, rows 1..10 ([0] unused)
    QSpinBox *seFeesNo;
    std::array<QLineEdit *, 11> edFee{}, seFee{};
    TRadioGroup *rgTimeFee, *rgEntryStage, *rgCardClass, *rgCardStage;
    QLineEdit *seEarlyEntry, *seNormalEntry, *seLateEntry, *seInPlaceEntry, *seCardFee;

    // Columns
    QCheckBox *chbNatCode, *chbLic, *chbChip, *chbChL, *chbChUse, *chbMiS, *chbFee, *chbStC, *chbStP, *chbNas,
        *chbNas2, *chbSku, *chbVar, *chbRan, *chbRaK, *chbRaR, *chbDiv, *chbIOF, *chbUser;

    // SPORTident/EMIT
    TRadioGroup *rgPort1, *rgPort2, *rgPort3, *rgBaudrate1, *rgBaudRate2, *rgBaudRate3, *rgReadECard;
    QDoubleSpinBox *seTimeOut;
    QLabel *lbFinishControl, *lbVersions;
    QSpinBox *seFinishControl, *seCheckTime, *seStartTime;
    QLineEdit *edBackupDisk;
    QCheckBox *chbReadFinish, *chbReadStart, *chbCheckCheck, *chbCheckStart;

    // The serial devices found on this computer, under the port choice of each
    // readout station and each ticket printer. Choosing one selects the COM
    // number that stands for it: the one already set to it, else the first
    // free one, which OK writes into the user ini's [Ports].
    // A device path may be typed into the list as well: one the system does
    // not list (a pty, a link of /dev/serial/by-id) is taken when it exists.
    std::array<QComboBox *, 3> cbStationDevice{};
    std::array<QComboBox *, 2> cbPrinterDevice{};
    void ChooseDevice(TRadioGroup *portGroup, const QString &device);
    void TypeDevice(TRadioGroup *portGroup, const QString &text);
    // Looks for the devices again and shows each choice's device.
    void RefreshDevices();
    void ShowDevices();
    // The device a port choice uses, with the COM numbers set in this window;
    // empty when it uses no serial device.
    QString PortDevice(const TRadioGroup *portGroup) const;
    // The COM numbers set to a device in this window, not yet written.
    const QMap<int, QString> &NewComPorts() const { return m_newComPorts; }

    // Import
    TArchiveDefinitionControl *ArchiveDefinitionControl1;
    QComboBox *cbImport, *cbExport;
    TRadioGroup *rgImportExport;
    QPushButton *btSave, *btReg, *btEntryDOZU, *btRank, *btResults, *btOE2000, *btUniversal;
    // The column positions in the order of LayoutColumnKeys.
    std::array<QSpinBox *, 28> seColumns{};
    QSpinBox *ColumnSpin(const QString &key) const;

    TBitBtn *BitBtn1, *btCancel, *btHelp;

    void FillLayoutLists();
    void RefreshControls();
    // False (after an error box naming it) for a name that is no file name.
    bool SaveLayout(const QString &name);
    void LoadLayout(const QString &name);
    void EnableFeeRows();
    void SelectPage(int page);
    // The checks of OK; false keeps the window open.
    bool FormCloseQuery();
    // What OK stores into the event settings and the configuration.
    void StoreSettings();

    void rgElPunchClick();
    void rgPrinterClick();
    void btSaveClick();
    void ApplyPreset(int preset);

protected:
    void done(int result) override;

private:
    void buildGeneral();
    void buildFees();
    void buildColumns();
    void buildSportIdent();
    void buildImport();
    void fillFromSettings();

    struct TPortChoice {
        TRadioGroup *Group;
        QComboBox *Devices;
        QLineEdit *Other; // the ticket printer's port name, else null
        int MaxPort;
    };
    std::vector<TPortChoice> portChoices() const;
    // The COM number a port choice uses; 0 for none.
    int choicePort(const TPortChoice &c) const;
    bool choiceInUse(const TPortChoice &c) const;
    QString comDevice(int port) const;

    std::vector<std::pair<QCheckBox *, int>> m_columnBits;
    bool m_refreshing = false;
    QList<TSerialDevice> m_devices;
    QMap<int, QString> m_newComPorts;
};

void ShowEventAdminOptions(int page);

} // namespace vesk
