#pragma once

#include "ChipDefinition.h"
#include "PackageGeometry.h"
#include "platform/CDialogEx.h"

#include <QFont>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The configuration page ("配置"): dialog 135, a child of the main window's tab.
// It keeps no copy of the chip model: every handler looks the selected chip up in
// ChipTable, changes a copy and writes the whole record back.
class CTouchKeyToolDlg : public CDialogEx
{
    Q_OBJECT
public:
    static constexpr int IDD = 135;
    static constexpr int kSlotCount = 20;

    enum ControlId : int {
        IDC_CHIP_LIST = 1123,
        IDC_INVERT = 1124,
        IDC_SELECT_ALL = 1125,
        IDC_EXPORT = 1126,
        IDC_IMPORT = 1127,
        IDC_USE_C = 1128,
        IDC_THRESHOLD_FIRST = 1129, // + channel, up to 1160
        IDC_PACKAGE_LIST = 1161,
        IDC_CHANNEL_FIRST = 1193, // + channel, up to 1224
        IDC_PACKAGE_AREA = 1225,
        IDC_M0 = 1227,
        IDC_M1 = 1228,
        IDC_SLOT_LABEL_FIRST = 2200,  // + slot
        IDC_SLOT_LIST_FIRST = 2300,   // + slot
        IDC_SLOT_NUMBER_FIRST = 2400, // + slot
    };

    static const QString kLastSelChipFileName;
    static const QString kHeaderMissingText;
    static const QString kCautionText;
    static const QString kWrongHeaderText;
    static const QString kChipNotFoundText; // %1: the chip name
    static const QString kExportFilter;
    static const QString kImportFilter;

    explicit CTouchKeyToolDlg(QWidget *parent = nullptr);
    ~CTouchKeyToolDlg() override;

    // Keeps what must outlive the program before the main window closes.
    void OnMainWindowClosing();

    // Reads the selected chip's config header (or the imported one) into ChipTable
    // and shows it; a missing header is reported and changes nothing.
    // Reads the chip's header (or the imported one) into the page; `readText`
    // is its text when the caller has read it already.
    void LoadTouchLibConfig(const QString *readText = nullptr);
    // Shows the selected chip's record on the channel controls and option slots.
    void RefreshConfigPage();

    // Text of the selected chip list entry; empty when the list is empty.
    QString SelectedChipName() const;
    // The option shown in a slot, in the slot order of RefreshConfigPage; null when
    // the record has no option for it.
    static const ConfigItem *SlotItem(const ChipDefinition &chip, int slot);
    uint8_t SlotCaution(int slot) const { return m_slotCaution[size_t(slot)]; }

    QComboBox *ChipList() const { return m_chipList; }
    QComboBox *PackageList() const { return m_packageList; }
    QCheckBox *UseC() const { return m_useC; }
    QRadioButton *M0() const { return m_m0; }
    QRadioButton *M1() const { return m_m1; }
    QGroupBox *PackageArea() const { return m_packageArea; }
    QLabel *SlotLabel(int slot) const { return m_slotLabel[size_t(slot)]; }
    QComboBox *SlotList(int slot) const { return m_slotList[size_t(slot)]; }
    QComboBox *SlotNumber(int slot) const { return m_slotNumber[size_t(slot)]; }
    QCheckBox *ChannelBox(int channel) const { return m_channelBox[size_t(channel)]; }
    QLineEdit *ThresholdEdit(int channel) const { return m_thresholdEdit[size_t(channel)]; }

    // The control notifications, each run by its control; public so that the
    // features built on this page can run them as the controls do.
    void OnChipSelChange();
    void OnPackageSelChange();
    void OnUseCClicked();
    void OnVariantClicked(int id);
    void OnSlotListSelChange(int slot);
    void OnSlotNumberSelChange(int slot);
    void OnSlotNumberKillFocus(int slot);
    void OnChannelClicked(int channel);
    void OnInvertClicked();
    void OnSelectAllClicked();
    void OnThresholdKillFocus(int channel);
    // The chip table changed the chip's record (a write-back into its header):
    // the page shows its channels again when that chip is selected.
    void OnChipRecordChanged(const QString &chipName);
    // Buttons 1126 and 1127.
    void ExportParameters();
    void ImportParameters();
    // A left click at a point of the page: toggles the channel of the channel pin
    // under it, as that channel's check box would.
    void OnPackageClick(QPoint pagePos);
    // The drawing of the selected package in group box 1225, in the group box's
    // own coordinates or in the page's.
    PackageGeometry DiagramGeometry(bool pageCoordinates) const;

signals:
    // The selected chip or its channels, enables or thresholds changed in the
    // chip table (by the page, an import, or a write-back into its header).
    void channelsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateControls();
    void CreateOptionSlots();
    void InitPage();
    void FillPackageList(const ChipDefinition &chip);
    void ApplyLanguage(const ChipDefinition &chip);
    void ApplyVariantRadios(const ChipDefinition &chip, bool onChipSelection);
    QString DataHeaderPath(const ChipDefinition &chip, bool useC) const;
    void ShowChannel(const ChipDefinition &chip, int channel);
    void SetSlotLabelColour(int slot);
    void SaveLastSelChip() const;
    // Stores the record in the chip table and says so.
    void StoreChip(const QString &chipName, const ChipDefinition &chip);
    void TakeExportValues(ChipDefinition &chip) const;
    void PaintDiagram();

    QFont PageFont;
    std::array<QComboBox *, kSlotCount> m_slotList{};
    std::array<QLabel *, kSlotCount> m_slotLabel{};
    std::array<QComboBox *, kSlotCount> m_slotNumber{};
    std::array<uint8_t, kSlotCount> m_slotCaution{};
    QComboBox *m_chipList = nullptr;
    QComboBox *m_packageList = nullptr;

    QCheckBox *m_useC = nullptr;
    QRadioButton *m_m0 = nullptr;
    QRadioButton *m_m1 = nullptr;
    QCheckBox *m_invert = nullptr;
    QCheckBox *m_selectAll = nullptr;
    QGroupBox *m_packageArea = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_export = nullptr;
    std::array<QCheckBox *, kChannelCount> m_channelBox{};
    std::array<QLineEdit *, kChannelCount> m_thresholdEdit{};
    int m_tableListener = 0;
};
