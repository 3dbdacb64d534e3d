/*
 * A dialog page for configuring a touch-key chip: the chip and package, the language and M0/M1
 * variant, the channels with their thresholds, and the chip's options in a grid of slots. The chip
 * record lives in the shared ChipTable. Every handler looks up the selected chip, changes its copy
 * and stores it back through StoreChip, which emits channelsChanged. A table listener redraws the
 * channels when the record changes elsewhere. LoadTouchLibConfig reads a config header (from Data,
 * or an imported file) into the record, and RefreshConfigPage rebuilds the controls from it.
 * Option values stay in the slot controls until TakeExportValues reads them at export; edits are
 * checked on focus loss through eventFilter, and the selected chip is saved on close.
 */
#include "CTouchKeyToolDlg.h"

#include "ChipTable.h"
#include "ConfigFileMessages.h"
#include "ConfigHeaderName.h"
#include "ExportConfigHeader.h"
#include "FindFileIgnoringCase.h"
#include "FitCaption.h"
#include "ThresholdInRange.h"
#include "ImportedConfigPath.h"
#include "ImportedHeaderChip.h"
#include "LeadingInt32.h"
#include "OutOfRangeTexts.h"
#include "OptionHelpText.h"
#include "LastSelChipPath.h"
#include "OptionToolTip.h"
#include "PageOptionValues.h"
#include "PaintPackageDiagram.h"
#include "ReadConfigHeader.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/TextFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <cmath>
#include <limits>

// Name of the file that remembers the last selected chip; LastSelChipPathToRead and
// LastSelChipPathsToWrite supply its read and write paths.
const QString CTouchKeyToolDlg::kLastSelChipFileName = QStringLiteral("LastSelChip.TXT");
const QString CTouchKeyToolDlg::kHeaderMissingText = QStringLiteral("未找到对应的配置文件!");
const QString CTouchKeyToolDlg::kCautionText =
    QStringLiteral("此项配置为谨慎修改项,请谨慎修改此配置项!");
const QString CTouchKeyToolDlg::kWrongHeaderText = QStringLiteral("打开的触摸配置文件不正确!");
const QString CTouchKeyToolDlg::kChipNotFoundText = QStringLiteral("未找到%1的基本配置文件!");
// The filters are in the pipe-separated form passed to GetSaveFileName and GetOpenFileName.
const QString CTouchKeyToolDlg::kExportFilter = QStringLiteral("配置文件(*.inc;*.h)|*.inc;*.h||");
const QString CTouchKeyToolDlg::kImportFilter =
    QStringLiteral("触摸配置文件 (*.h;*.inc)|*.h;*.inc|All Files (*.*)|*.*||");

namespace {

// Dynamic properties that let eventFilter map a focus loss back to an option slot or a threshold
// channel.
const char kSlotProperty[] = "optionSlot";
const char kChannelProperty[] = "thresholdChannel";
// Red frame for a threshold the export would refuse; an empty style sheet removes it.
const QString kOutOfRangeStyle = QStringLiteral("QLineEdit { border: 1px solid #d00000; }");

// Columns of the threshold edits, in dialog units.
struct ThresholdColumn
{
    // An inclusive channel range; within it each channel's row is n % 8.
    int first, last; // channels
    int textX, editX, frameX, editY;
};
// The entries pair up into four visual columns: 8–11 take rows 0–3 and 12–15 rows 4–7 at nearly
// the same x. For example, channel 10 sits in row 10 % 8 = 2, so its edit lies at y = 170 + 30 × 2
// = 230 dialog units.
constexpr ThresholdColumn kThresholdColumns[] = {
    {0, 7, 27, 60, 25, 170},      {8, 11, 123, 155, 121, 170},  {12, 15, 124, 156, 122, 170},
    {16, 19, 219, 251, 217, 170}, {20, 23, 220, 252, 218, 170}, {24, 27, 315, 348, 313, 169},
    {28, 31, 316, 348, 314, 169},
};
// The x of "通道" and "阈值" above each of the four columns.
constexpr int kHeadingTextX[] = {27, 123, 219, 315};
constexpr int kHeadingEditX[] = {60, 155, 251, 348};

} // namespace

// The size is given in dialog units and mapped to pixels. The controls exist before InitPage fills
// them, and the table listener is added last, after the page is complete.
CTouchKeyToolDlg::CTouchKeyToolDlg(QWidget *parent) : CDialogEx(IDD, 9, parent, true)
{
    resize(MapDialogRect(0, 0, 677, 438).size());
    CreateControls();
    InitPage();
    m_tableListener = ChipTable::instance().addListener([this](const QString &name) { OnChipRecordChanged(name); });
}

CTouchKeyToolDlg::~CTouchKeyToolDlg()
{
    // The listener calls into this page, so it must be removed before the page is destroyed.
    ChipTable::instance().removeListener(m_tableListener);
}

void CTouchKeyToolDlg::OnChipRecordChanged(const QString &chipName)
{
    // Only the channels: options chosen on the page but not yet exported stay.
    if (chipName.isEmpty() || chipName != SelectedChipName())
        return;
    // Read afresh from the table, so the page shows the change made elsewhere.
    const ChipDefinition chip = ChipTable::instance().lookup(chipName);
    for (int n = 0; n < kChannelCount; ++n)
        ShowChannel(chip, n);
    m_packageArea->update();
    emit channelsChanged();
}

// Every change the page makes to a chip record passes through here, so listeners of
// channelsChanged hear of it.
void CTouchKeyToolDlg::StoreChip(const QString &chipName, const ChipDefinition &chip)
{
    ChipTable::instance().store(chipName, chip);
    emit channelsChanged();
}

void CTouchKeyToolDlg::CreateControls()
{
    // Frames first, so that the controls inside lie above them.
    Place(new QGroupBox(QStringLiteral("参数配置"), this), 0, 5, 6, 667, 128);
    Place(new QGroupBox(QStringLiteral("通道配置"), this), 0, 5, 137, 667, 269);

    // Helper for static captions: aligns the text vertically centred, then passes the label to
    // FitCaption.
    auto text = [this](const QString &caption, int x, int y, int cx, int cy,
                       Qt::Alignment align = Qt::AlignLeft) {
        auto *label = Place(new QLabel(caption, this), 0, x, y, cx, cy);
        label->setAlignment(align | Qt::AlignVCenter);
        FitCaption(label);
        return label;
    };

    text(QStringLiteral("芯片名称"), 15, 21, 36, 8, Qt::AlignRight);
    m_chipList = new QComboBox(this);
    SetControlId(m_chipList, IDC_CHIP_LIST);
    SetComboRect(m_chipList, MapDialogRect(54, 19, 63, 85));
    text(QStringLiteral("封装类型"), 127, 21, 30, 8, Qt::AlignRight);
    m_packageList = new QComboBox(this);
    SetControlId(m_packageList, IDC_PACKAGE_LIST);
    SetComboRect(m_packageList, MapDialogRect(161, 19, 63, 85));

    m_useC = Place(new QCheckBox(QStringLiteral("使用C语言"), this), IDC_USE_C, 55, 37, 42, 10);
    m_m0 = Place(new QRadioButton(QStringLiteral("M0"), this), IDC_M0, 124, 37, 25, 10);
    m_m1 = Place(new QRadioButton(QStringLiteral("M1"), this), IDC_M1, 163, 37, 25, 10);
    // The page keeps the two radios exclusive itself: the variant rules set and
    // clear each one alone, which Qt's automatic exclusivity would not allow.
    m_m0->setAutoExclusive(false);
    m_m1->setAutoExclusive(false);

    text(QStringLiteral("通道选择"), 239, 29, 28, 8);
    m_invert = Place(new QCheckBox(QStringLiteral("反选"), this), IDC_INVERT, 277, 19, 23, 10);
    m_selectAll = Place(new QCheckBox(QStringLiteral("全选"), this), IDC_SELECT_ALL, 277, 37, 23, 10);
    for (int n = 0; n < kChannelCount; ++n) {
        // Channels 0–15 fill the first row and 16 onward the second. For example, channel 20 lies
        // at x = 311 + 22 × 4 = 399, y = 37.
        m_channelBox[size_t(n)] = Place(new QCheckBox(QString::number(n), this), IDC_CHANNEL_FIRST + n,
                                        311 + 22 * (n % 16), n < 16 ? 19 : 37, 20, 10);
    }

    // All threshold frames are created in a pass of their own, before any caption or edit, so the
    // frames lie beneath them.
    for (const ThresholdColumn &column : kThresholdColumns) {
        for (int n = column.first; n <= column.last; ++n) {
            const int y = column.editY + 30 * (n % 8);
            // The frame starts 7 units above its edit and is 27 high around the 14-high edit.
            Place(new QGroupBox(this), 0, column.frameX, y - 7, 80, 27);
        }
    }
    for (int c = 0; c < 4; ++c) {
        text(QStringLiteral("通道"), kHeadingTextX[c], 153, 20, 8);
        text(QStringLiteral("阈值"), kHeadingEditX[c], 153, 20, 8);
    }
    for (const ThresholdColumn &column : kThresholdColumns) {
        for (int n = column.first; n <= column.last; ++n) {
            const int y = column.editY + 30 * (n % 8);
            text(QStringLiteral("TK%1").arg(n), column.textX, y + 4, n <= 8 ? 16 : 20, 8);
            auto *edit = Place(new QLineEdit(this), IDC_THRESHOLD_FIRST + n, column.editX, y, 40, 14);
            // The channel number lets eventFilter send this edit's focus loss to
            // OnThresholdKillFocus.
            edit->setProperty(kChannelProperty, n);
            edit->installEventFilter(this);
            m_thresholdEdit[size_t(n)] = edit;
        }
    }

    // A 256 × 256 dialog-unit box that serves only as the drawing and click surface of the package
    // diagram.
    m_packageArea = Place(new QGroupBox(this), IDC_PACKAGE_AREA, 406, 143, 256, 256);
    m_packageArea->installEventFilter(this); // the diagram's paint and clicks
    m_import = Place(new QPushButton(QStringLiteral("导入参数配置"), this), IDC_IMPORT, 536, 413, 50, 15);
    m_export = Place(new QPushButton(QStringLiteral("导出参数配置"), this), IDC_EXPORT, 602, 413, 50, 15);
    // Enter in a threshold edit must not press a button of the page.
    m_import->setAutoDefault(false);
    m_export->setAutoDefault(false);

    // This covers every button created so far, including the channel boxes and the radios.
    for (QAbstractButton *button : findChildren<QAbstractButton *>())
        FitCaption(button);

    // activated and clicked fire only on user action, not on setCurrentIndex or setChecked, so
    // filling or setting controls in code runs no handler.
    connect(m_chipList, &QComboBox::activated, this, [this] { OnChipSelChange(); });
    connect(m_packageList, &QComboBox::activated, this, [this] { OnPackageSelChange(); });
    connect(m_useC, &QCheckBox::clicked, this, [this] { OnUseCClicked(); });
    connect(m_m0, &QRadioButton::clicked, this, [this] { OnVariantClicked(IDC_M0); });
    connect(m_m1, &QRadioButton::clicked, this, [this] { OnVariantClicked(IDC_M1); });
    connect(m_invert, &QCheckBox::clicked, this, [this] { OnInvertClicked(); });
    connect(m_selectAll, &QCheckBox::clicked, this, [this] { OnSelectAllClicked(); });
    for (int n = 0; n < kChannelCount; ++n)
        connect(m_channelBox[size_t(n)], &QCheckBox::clicked, this, [this, n] { OnChannelClicked(n); });
    connect(m_export, &QPushButton::clicked, this, [this] { ExportParameters(); });
    connect(m_import, &QPushButton::clicked, this, [this] { ImportParameters(); });
}

void CTouchKeyToolDlg::CreateOptionSlots()
{
    // Five slots per row. For example, slot 7 is column 2, row 1, so its label spans x 481–578 and
    // y 137–150 pixels.
    for (int i = 0; i < kSlotCount; ++i) {
        const int c = i % 5;
        const int r = i / 5;
        // Pixel rectangles: the slots are laid out in pixels, not dialog units.
        auto *label = new QLabel(QStringLiteral("静态文本框"), this);
        SetControlId(label, IDC_SLOT_LABEL_FIRST + i);
        label->setGeometry(QRect(QPoint(15 + 233 * c, 102 + 35 * r), QPoint(113 + 233 * c - 1, 116 + 35 * r - 1)));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The option's name is shown as written; only its help text is markup.
        label->setTextFormat(Qt::PlainText);
        label->hide();
        label->setFont(PageFont);
        m_slotLabel[size_t(i)] = label;

        // Both combos of a slot share one rectangle, whose height includes the drop-down;
        // RefreshConfigPage shows only the one that suits the option's type.
        const QRect withList(QPoint(120 + 233 * c, 99 + 35 * r), QPoint(231 + 233 * c - 1, 199 + 35 * r - 1));
        auto *list = new QComboBox(this);
        SetControlId(list, IDC_SLOT_LIST_FIRST + i);
        list->setProperty(kSlotProperty, i);
        list->setFont(PageFont);
        SetComboRect(list, withList);
        list->hide();
        list->setToolTip(QString());
        m_slotList[size_t(i)] = list;

        auto *number = new QComboBox(this);
        SetControlId(number, IDC_SLOT_NUMBER_FIRST + i);
        number->setProperty(kSlotProperty, i);
        // Editable so a number can be typed; entry 0 holds the value and entry 1 the allowed
        // range.
        number->setEditable(true);
        // Typed text stays as typed: no completion from the entries, no new entries.
        number->setCompleter(nullptr);
        number->setInsertPolicy(QComboBox::NoInsert);
        number->setFont(PageFont);
        SetComboRect(number, withList);
        number->hide();
        number->setToolTip(QString());
        // Only the number combo gets the filter, so only its focus loss reaches
        // OnSlotNumberKillFocus, although the list combo carries the slot property too.
        number->installEventFilter(this);
        m_slotNumber[size_t(i)] = number;

        connect(list, &QComboBox::activated, this, [this, i] { OnSlotListSelChange(i); });
        connect(number, &QComboBox::activated, this, [this, i] { OnSlotNumberSelChange(i); });
    }
}

void CTouchKeyToolDlg::InitPage()
{
    // Set before the slots are created, since each slot control takes this font.
    PageFont = DialogFont(9);
    CreateOptionSlots();

    // The list follows the order of ChipTable::names, and index 0 is the fallback selection.
    const QStringList names = ChipTable::instance().names();
    for (const QString &name : names)
        m_chipList->addItem(name);
    if (names.isEmpty()) {
        // No chip definitions: an empty page on which nothing can be done.
        for (QWidget *w : findChildren<QWidget *>()) {
            // Only interactive controls are disabled; labels and frames stay as they are.
            if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractButton *>(w)
                || qobject_cast<QLineEdit *>(w))
                w->setEnabled(false);
        }
        m_m0->hide();
        m_m1->hide();
        return;
    }

    QString saved;
    QByteArray bytes;
    // Only the first line counts, decoded in the local 8-bit encoding that SaveLastSelChip writes.
    if (ReadTextFile(LastSelChipPathToRead(kLastSelChipFileName), &bytes)) {
        const qsizetype end = bytes.indexOf('\n');
        saved = QString::fromLocal8Bit(end < 0 ? bytes : bytes.left(end));
    }
    int selected = 0;
    for (int i = 0; i < names.size(); ++i) {
        // Compared without regard to case; an empty or unknown saved name leaves the first chip
        // selected.
        if (!saved.isEmpty() && names[i].compare(saved, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    }
    m_chipList->setCurrentIndex(selected);

    const ChipDefinition chip = ChipTable::instance().lookup(SelectedChipName());
    FillPackageList(chip);
    ApplyLanguage(chip);
    // At start-up (false) the radio the chip does not check is left as it is, rather than cleared.
    ApplyVariantRadios(chip, false);
    // Last, because the header's name depends on the language and variant just set.
    LoadTouchLibConfig();
}

QString CTouchKeyToolDlg::SelectedChipName() const
{
    // An empty name is how every handler here recognises that no chip is selected.
    return m_chipList->currentIndex() < 0 ? QString() : m_chipList->currentText();
}

// Slots number the items of all config words in order, as RefreshConfigPage and TakeExportValues
// do. With words of 3 and 4 items, slot 4 is the second item of the second word. The pointer
// points into chip, which must outlive it.
const ConfigItem *CTouchKeyToolDlg::SlotItem(const ChipDefinition &chip, int slot)
{
    int s = 0;
    for (const ConfigWord &word : chip.ConfigWords) {
        for (const ConfigItem &item : word.Items) {
            if (s == slot)
                return &item;
            ++s;
        }
    }
    return nullptr;
}

void CTouchKeyToolDlg::FillPackageList(const ChipDefinition &chip)
{
    m_packageList->clear();
    for (const PackageType &package : chip.PackageTypes)
        m_packageList->addItem(package.ItemName);
    // -1 selects no package, and DiagramGeometry then returns an empty geometry.
    m_packageList->setCurrentIndex(chip.PackageTypes.isEmpty() ? -1 : 0);
}

void CTouchKeyToolDlg::ApplyLanguage(const ChipDefinition &chip)
{
    // HaveC 0 forces C off and locks the box, and 1 turns it on and lets the user change it. Any
    // other value leaves the box as it was.
    if (chip.HaveC == 0) {
        m_useC->setEnabled(false);
        m_useC->setChecked(false);
    } else if (chip.HaveC == 1) {
        m_useC->setEnabled(true);
        m_useC->setChecked(true);
    }
}

// HaveMulLib 0 hides both radios, and a value other than 0 or 1 leaves them untouched. With 1,
// each of HaveM0 and HaveM1 shows and checks its radio or hides it. On selecting a chip with both
// flags 1, M0 ends checked and M1 shown but cleared; at start-up M1 keeps its earlier state.
void CTouchKeyToolDlg::ApplyVariantRadios(const ChipDefinition &chip, bool onChipSelection)
{
    auto show = [](QRadioButton *radio) {
        radio->setVisible(true);
        radio->setEnabled(true);
    };
    if (chip.HaveMulLib == 0) {
        m_m0->hide();
        m_m1->hide();
        return;
    }
    if (chip.HaveMulLib != 1)
        return;

    if (chip.HaveM0 == 1) {
        show(m_m0);
        m_m0->setChecked(true);
    } else if (chip.HaveM0 == 0) {
        m_m0->hide();
        if (onChipSelection && chip.HaveM1 == 1)
            m_m0->setChecked(false);
    }

    if (chip.HaveM1 == 1) {
        show(m_m1);
        if (chip.HaveM0 == 0)
            m_m1->setChecked(true);
        else if (chip.HaveM0 == 1 && onChipSelection)
            m_m1->setChecked(false);
    } else if (chip.HaveM1 == 0) {
        m_m1->hide();
    }
}

QString CTouchKeyToolDlg::DataHeaderPath(const ChipDefinition &chip, bool useC) const
{
    // The name is built from the chip, its library flag, both radios and the language, and is
    // looked up in the program's Data folder without regard to case.
    return FindFileIgnoringCase(ProgramFolder() + QStringLiteral("/Data"),
                                ConfigHeaderName(SelectedChipName(), chip.HaveMulLib,
                                                 m_m0->isChecked(), m_m1->isChecked(), useC));
}

void CTouchKeyToolDlg::LoadTouchLibConfig(const QString *readText)
{
    const QString chipName = SelectedChipName();
    if (chipName.isEmpty())
        return;
    ChipDefinition chip = ChipTable::instance().lookup(chipName);

    QString path;
    // An imported header takes precedence over the Data folder and locks the language and variant
    // controls. The C box follows the extension found in the upper-cased path, with ".H" tested
    // before ".INC".
    if (!ImportedConfigPath().isEmpty()) {
        path = ImportedConfigPath();
        const QString upper = path.toUpper();
        if (upper.contains(QStringLiteral(".H")))
            m_useC->setChecked(true);
        else if (upper.contains(QStringLiteral(".INC")))
            m_useC->setChecked(false);
        m_useC->setEnabled(false);
        m_m0->setEnabled(false);
        m_m1->setEnabled(false);
    } else {
        path = DataHeaderPath(chip, m_useC->isChecked());
    }

    // Text the caller has already read is used as given. Otherwise a failed read shows its reason
    // and leaves the table's record untouched.
    QString text = readText ? *readText : QString(), why;
    if (!readText && !ReadHeaderForPage(path, &text, &why, kHeaderMissingText)) {
        OpenMessage(this, why);
        return;
    }
    // The header's values overwrite the looked-up copy, which is stored before the page is rebuilt
    // from the table.
    ReadConfigHeader(text, chip);
    StoreChip(chipName, chip);
    RefreshConfigPage();
}

void CTouchKeyToolDlg::ShowChannel(const ChipDefinition &chip, int channel)
{
    // A disabled channel shows an empty threshold edit, while its stored threshold stays in the
    // chip.
    const bool enabled = chip.ChannelEnabled[size_t(channel)] != 0;
    m_channelBox[size_t(channel)]->setChecked(enabled);
    QLineEdit *edit = m_thresholdEdit[size_t(channel)];
    edit->setEnabled(enabled);
    edit->setText(enabled ? QString::number(chip.ChannelThreshold[size_t(channel)]) : QString());
    edit->setStyleSheet(QString()); // a value from the chip is in range
}

void CTouchKeyToolDlg::SetSlotLabelColour(int slot)
{
    QLabel *label = m_slotLabel[size_t(slot)];
    // Level 0 draws black and 1 red; any other level keeps the dialog palette's text colour.
    const uint8_t caution = m_slotCaution[size_t(slot)];
    QPalette palette = this->palette();
    if (caution == 0)
        palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    else if (caution == 1)
        palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    label->setPalette(palette);
}

void CTouchKeyToolDlg::RefreshConfigPage()
{
    const QString chipName = SelectedChipName();
    if (chipName.isEmpty())
        return;
    const ChipDefinition chip = ChipTable::instance().lookup(chipName);

    // An unavailable channel's box is disabled, but it still shows the channel's enabled state.
    for (int n = 0; n < kChannelCount; ++n) {
        m_channelBox[size_t(n)]->setEnabled(chip.ChannelAvailable[size_t(n)] != 0);
        ShowChannel(chip, n);
    }
    m_packageArea->update();

    // Every slot is hidden and its caution reset first, so slots left over from a chip with more
    // options disappear.
    for (int i = 0; i < kSlotCount; ++i) {
        m_slotLabel[size_t(i)]->hide();
        m_slotList[size_t(i)]->hide();
        m_slotNumber[size_t(i)]->hide();
        m_slotCaution[size_t(i)] = 0;
    }

    // Options beyond the last slot are not shown.
    int s = 0;
    for (const ConfigWord &word : chip.ConfigWords) {
        for (const ConfigItem &item : word.Items) {
            if (s >= kSlotCount)
                break;
            QLabel *label = m_slotLabel[size_t(s)];
            label->setText(item.Name);
            label->show();
            // Kept per slot; level 1 makes the slot warn when it is changed.
            m_slotCaution[size_t(s)] = item.modefylevel;
            SetSlotLabelColour(s);

            const QString toolTip = OptionToolTip(OptionHelpText(item));
            // ItemType 0 gets a choice list and 1 a number combo. An item of any other type shows
            // its label only.
            if (item.ItemType == 0) {
                QComboBox *list = m_slotList[size_t(s)];
                list->clear();
                for (int k = 0; k < item.Choices.size(); ++k)
                    list->insertItem(k, item.Choices[k].Name);
                list->setCurrentIndex(ShownChoice(item));
                list->setToolTip(toolTip);
                list->show();
            } else if (item.ItemType == 1) {
                QComboBox *number = m_slotNumber[size_t(s)];
                number->clear();
                // Entry 0 is the value from ShownNumber; entry 1 shows the range, with both bounds
                // passed through TruncatedValue.
                number->addItem(ShownNumber(item));
                number->addItem(QStringLiteral("%1 - %2")
                                    .arg(QString::number(TruncatedValue(item.ItemMin)),
                                         QString::number(TruncatedValue(item.ItemMax))));
                number->setCurrentIndex(0);
                // The edit text is set explicitly so the editable combo shows entry 0 even after
                // text was typed into it.
                number->setEditText(number->itemText(0));
                number->setToolTip(toolTip);
                number->show();
            }
            ++s;
        }
    }
}

void CTouchKeyToolDlg::OnChipSelChange()
{
    const QString chipName = SelectedChipName();
    if (chipName.isEmpty())
        return;
    // Choosing a chip drops any imported header, so loading goes back to the Data folder.
    ImportedConfigPath().clear();
    const ChipDefinition chip = ChipTable::instance().lookup(chipName);
    FillPackageList(chip);
    ApplyLanguage(chip);
    // On selection (true), a radio that the chip's flags leave unchecked is cleared.
    ApplyVariantRadios(chip, true);
    LoadTouchLibConfig();
    update();
    emit channelsChanged(); // another chip, even when its header could not be read
}

void CTouchKeyToolDlg::OnPackageSelChange()
{
    // The package diagram follows the selected package.
    update();
    m_packageArea->update();
}

void CTouchKeyToolDlg::OnUseCClicked()
{
    const QString chipName = SelectedChipName();
    if (chipName.isEmpty())
        return;
    const ChipDefinition chip = ChipTable::instance().lookup(chipName);
    QString text, why;
    // The header for the new language is read first; if that fails, the box is flipped back so it
    // still matches the loaded header.
    if (ReadHeaderForPage(DataHeaderPath(chip, m_useC->isChecked()), &text, &why, kHeaderMissingText)) {
        LoadTouchLibConfig(&text);
        return;
    }
    OpenMessage(this, why);
    m_useC->setChecked(!m_useC->isChecked());
}

void CTouchKeyToolDlg::OnVariantClicked(int id)
{
    // A click checks the radio and clears the other one, as auto radio buttons do.
    QRadioButton *clicked = id == IDC_M0 ? m_m0 : m_m1;
    QRadioButton *other = id == IDC_M0 ? m_m1 : m_m0;
    clicked->setChecked(true);
    other->setChecked(false);
    LoadTouchLibConfig();
}

void CTouchKeyToolDlg::OnSlotListSelChange(int slot)
{
    // Only a caution option warns; the choice itself is read at export.
    if (m_slotCaution[size_t(slot)] == 1)
        OpenMessage(this, kCautionText);
}

void CTouchKeyToolDlg::OnSlotNumberSelChange(int slot)
{
    // The range entry only informs; the value entry is put back.
    QComboBox *number = m_slotNumber[size_t(slot)];
    number->setCurrentIndex(0);
    number->setEditText(number->itemText(0));
}

// Reached only through eventFilter on focus loss. The caution message comes first, whether or not
// the value is in range.
void CTouchKeyToolDlg::OnSlotNumberKillFocus(int slot)
{
    if (m_slotCaution[size_t(slot)] == 1)
        OpenMessage(this, kCautionText);
    const QString chipName = SelectedChipName();
    if (chipName.isEmpty())
        return;
    const ChipDefinition chip = ChipTable::instance().lookup(chipName);
    const ConfigItem *item = SlotItem(chip, slot);
    if (!item || item->ItemType != 1)
        return;

    QComboBox *number = m_slotNumber[size_t(slot)];
    const QString typed = number->currentText();
    // LeadingInt32 is reinterpreted as unsigned, so a result of -1 becomes 4294967295 and is
    // tested as that.
    const double value = double(uint32_t(LeadingInt32(typed)));
    // An in-range value stays only in the edit text; the chip record is not changed until export
    // reads the slot.
    if (value >= item->ItemMin && value <= item->ItemMax)
        return;
    // Out of range: entry 0, the value last loaded, is put back.
    const QString restored = number->itemText(0);
    number->setCurrentIndex(0);
    number->setEditText(restored);
    if (typed != restored)
        OpenMessage(this, OptionOutOfRangeText(*item, typed, restored));
    // The focus comes back only after a change: when the header's own value is out
    // of range, restoring it must not hold the focus in the control for ever.
    if (typed != restored)
        number->setFocus(Qt::OtherFocusReason);
}

void CTouchKeyToolDlg::OnChannelClicked(int channel)
{
    const QString chipName = SelectedChipName();
    if (chipName.isEmpty())
        return;
    ChipDefinition chip = ChipTable::instance().lookup(chipName);
    // Read from the box, which the click has already toggled.
    chip.ChannelEnabled[size_t(channel)] = m_channelBox[size_t(channel)]->isChecked() ? 1 : 0;
    StoreChip(chipName, chip);
    ShowChannel(chip, channel);
    m_packageArea->update();
}

void CTouchKeyToolDlg::OnInvertClicked()
{
    const QString chipName = SelectedChipName();
    if (chipName.isEmpty())
        return;
    ChipDefinition chip = ChipTable::instance().lookup(chipName);
    // Unavailable channels are skipped and keep their enabled state.
    for (int n = 0; n < kChannelCount; ++n) {
        if (chip.ChannelAvailable[size_t(n)] == 0)
            continue;
        chip.ChannelEnabled[size_t(n)] = chip.ChannelEnabled[size_t(n)] == 0 ? 1 : 0;
        ShowChannel(chip, n);
    }
    // Stored once after the loop, so listeners hear a single change.
    StoreChip(chipName, chip);
    m_packageArea->update();
}

void CTouchKeyToolDlg::OnSelectAllClicked()
{
    const QString chipName = SelectedChipName();
    if (chipName.isEmpty())
        return;
    ChipDefinition chip = ChipTable::instance().lookup(chipName);
    // The box's state after the click sets every available channel.
    const uint8_t state = m_selectAll->isChecked() ? 1 : 0;
    for (int n = 0; n < kChannelCount; ++n) {
        if (chip.ChannelAvailable[size_t(n)] == 0)
            continue;
        chip.ChannelEnabled[size_t(n)] = state;
        ShowChannel(chip, n);
    }
    StoreChip(chipName, chip);
    m_packageArea->update();
}

void CTouchKeyToolDlg::OnThresholdKillFocus(int channel)
{
    const QString chipName = SelectedChipName();
    if (chipName.isEmpty())
        return;
    ChipDefinition chip = ChipTable::instance().lookup(chipName);
    // The leading integer of the text, reinterpreted as unsigned, is tested against the chip's
    // range by ThresholdInRange.
    const uint32_t v = uint32_t(LeadingInt32(m_thresholdEdit[size_t(channel)]->text()));
    // Marked until corrected: the export would refuse it.
    m_thresholdEdit[size_t(channel)]->setStyleSheet(ThresholdInRange(chip, v) ? QString() : kOutOfRangeStyle);
    // Out of range: the chip keeps its old threshold, and the edit keeps the rejected text,
    // marked, for correction.
    if (!ThresholdInRange(chip, v))
        return;
    chip.ChannelThreshold[size_t(channel)] = int32_t(v);
    StoreChip(chipName, chip);
}

bool CTouchKeyToolDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_packageArea && event->type() == QEvent::Paint) {
        // The group box draws its frame first; the diagram lies on top of it.
        static_cast<QObject *>(m_packageArea)->event(event);
        PaintDiagram();
        // Returning true keeps Qt from painting the box again over the diagram.
        return true;
    }
    if (watched == m_packageArea && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Mapped to page coordinates, the frame in which DiagramGeometry(true) lays out the pins.
        if (mouse->button() == Qt::LeftButton)
            OnPackageClick(m_packageArea->mapTo(this, mouse->position().toPoint()));
    }
    // Press events also fall through to CDialogEx below. A focus loss on any watched object is
    // checked for both properties.
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const QVariant slot = watched->property(kSlotProperty);
        // The combo's own list taking the focus, or another window becoming active
        // (such as the caution message itself), is no leaving of the control.
        if (slot.isValid() && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            OnSlotNumberKillFocus(slot.toInt());
        const QVariant channel = watched->property(kChannelProperty);
        // Thresholds are checked on every focus loss, whatever its reason.
        if (channel.isValid())
            OnThresholdKillFocus(channel.toInt());
    }
    return CDialogEx::eventFilter(watched, event);
}

void CTouchKeyToolDlg::SaveLastSelChip() const
{
    // With no chip selected there is nothing to remember; the earlier name stays.
    const QString chipName = SelectedChipName();
    if (chipName.isEmpty())
        return;
    // The same name is written to each path LastSelChipPathsToWrite returns.
    for (const QString &path : LastSelChipPathsToWrite(kLastSelChipFileName))
        WriteTextFile(path, chipName.toLocal8Bit());
}

void CTouchKeyToolDlg::OnMainWindowClosing()
{
    // Both the main window's closing and the dialog's own close save the chip, so the name may be
    // written twice.
    SaveLastSelChip();
}

void CTouchKeyToolDlg::closeEvent(QCloseEvent *event)
{
    SaveLastSelChip();
    CDialogEx::closeEvent(event);
}

void CTouchKeyToolDlg::TakeExportValues(ChipDefinition &chip) const
{
    // The slot controls and the option-value helpers must agree on the count, or shown options
    // would be paired with the wrong controls.
    static_assert(kSlotCount == kOptionSlotCount);
    int s = 0;
    for (ConfigWord &word : chip.ConfigWords) {
        for (ConfigItem &item : word.Items) {
            const bool shown = s < kSlotCount;
            // Slot s must still hold item s, which holds because RefreshConfigPage filled the
            // slots in the same order. Items past the last slot get -1 and an empty text instead
            // of a control's state.
            item.ExportValue = OptionExportValue(item, s, shown ? m_slotList[size_t(s)]->currentIndex() : -1,
                                                 shown ? m_slotNumber[size_t(s)]->currentText() : QString());
            ++s;
        }
    }
}

void CTouchKeyToolDlg::ExportParameters()
{
    const QString chipName = SelectedChipName();
    if (chipName.isEmpty())
        return;
    ChipDefinition chip = ChipTable::instance().lookup(chipName);
    // Checked against the edits' text rather than the stored thresholds, so a rejected entry still
    // in an edit stops the export.
    const ThresholdRefusal refused =
        FindThresholdOutOfRange(chip, [this](int n) { return m_thresholdEdit[size_t(n)]->text(); });
    // A channel of -1 means every threshold passed.
    if (refused.channel >= 0) {
        m_thresholdEdit[size_t(refused.channel)]->setStyleSheet(kOutOfRangeStyle);
        OpenMessage(this, refused.text);
        return;
    }
    const QString defaultName = ExportHeaderName(chipName, chip.HaveMulLib, m_m0->isChecked(),
                                                 m_m1->isChecked(), m_useC->isChecked());
    const QString target = GetSaveFileName(window(), defaultName, kExportFilter);
    // An empty target means the file dialog was cancelled.
    if (target.isEmpty())
        return;
    // The option values are read from the slots only now, once a file has been chosen.
    TakeExportValues(chip);
    // Tuned values in the file it replaces are not reverted without a question.
    const ConfigHeaderFileExport result = ExportConfigHeaderFile(
        ProgramFolder(), chipName, chip, m_useC->isChecked(), m_m0->isChecked(), m_m1->isChecked(), target,
        [this, &target](const ExistingHeaderCheck &check) {
            // The answer decides whether ExportConfigHeaderFile replaces a file that holds tuned
            // values.
            return AskYesNo(this, ReplaceHeaderQuestion(check, target));
        });
    // Without a template the export stops before it takes the page's values.
    if (result.outcome != ConfigHeaderFileExport::TemplateMissing)
        StoreChip(chipName, chip);
    // An outcome without a message shows nothing.
    if (const QString said = ExportOutcomeText(result, target); !said.isEmpty())
        OpenMessage(this, said);
}

void CTouchKeyToolDlg::ImportParameters()
{
    const QString path = GetOpenFileName(window(), QString(), kImportFilter);
    // Read before anything changes: a refused file leaves the page as it was.
    QString text, why;
    // A cancelled dialog returns quietly; a failed read shows its reason.
    if (path.isEmpty() || !ReadHeaderForPage(path, &text, &why, QString())) {
        if (!path.isEmpty())
            OpenMessage(this, why);
        return;
    }
    // The chip comes from ImportedHeaderChip on the path; an empty name rejects the file.
    const QString chipName = ImportedHeaderChip(path);
    if (chipName.isEmpty()) {
        OpenMessage(this, WrongHeaderNameText(path));
        return;
    }
    QStringList entries;
    for (int i = 0; i < m_chipList->count(); ++i)
        entries << m_chipList->itemText(i);
    // Looked up among the combo's own entries, so the index found can be selected directly.
    const int entry = FindChipEntry(entries, chipName);
    if (entry < 0) {
        OpenMessage(this, kChipNotFoundText.arg(chipName));
        return;
    }
    // Set before loading, so LoadTouchLibConfig takes the imported-file branch and locks the
    // language and variant controls.
    ImportedConfigPath() = path;
    // Selected without the chip-change handling: the language and variant
    // controls stay as they are; the packages are the imported chip's.
    m_chipList->setCurrentIndex(entry);
    FillPackageList(ChipTable::instance().lookup(SelectedChipName()));
    // The text already read is passed on, so the file is not read a second time.
    LoadTouchLibConfig(&text);
    update();
}

PackageGeometry CTouchKeyToolDlg::DiagramGeometry(bool pageCoordinates) const
{
    const QString chipName = SelectedChipName();
    const int index = m_packageList->currentIndex();
    // With no chip or no package there is an empty geometry, and PaintDiagram draws nothing.
    if (chipName.isEmpty() || index < 0)
        return {};
    const ChipDefinition chip = ChipTable::instance().lookup(chipName);
    // After an import the package list may still hold another chip's packages:
    // an index beyond this chip's packages draws nothing.
    if (index >= chip.PackageTypes.size())
        return {};
    // geometry() is in page coordinates, for hit tests; rect() is in the box's own coordinates,
    // for painting.
    const QRect area = pageCoordinates ? m_packageArea->geometry() : m_packageArea->rect();
    return ComputePackageGeometry(chip.PackageTypes[index], area);
}

void CTouchKeyToolDlg::PaintDiagram()
{
    const PackageGeometry geometry = DiagramGeometry(false);
    if (!geometry.drawn)
        return;
    // Painting on m_packageArea is done from inside its own paint event, routed through
    // eventFilter.
    QPainter painter(m_packageArea);
    PaintPackageDiagram(painter, geometry, ChipTable::instance().lookup(SelectedChipName()), PageFont);
}

void CTouchKeyToolDlg::OnPackageClick(QPoint pagePos)
{
    const PackageGeometry geometry = DiagramGeometry(true);
    const QVector<const PinGeometry *> hits = geometry.pinsAt(pagePos);
    if (hits.isEmpty())
        return;
    const QString chipName = SelectedChipName();
    ChipDefinition chip = ChipTable::instance().lookup(chipName);
    // Every pin under the point counts, as boxes may overlap.
    for (const PinGeometry *pin : hits) {
        const int n = pin->channel;
        // A negative channel marks a pin with no touch channel; pins of unavailable channels
        // ignore clicks.
        if (n < 0 || chip.ChannelAvailable[size_t(n)] == 0)
            continue;
        // Two overlapping pins of the same channel toggle it twice, back to where it was.
        chip.ChannelEnabled[size_t(n)] = chip.ChannelEnabled[size_t(n)] == 0 ? 1 : 0;
        ShowChannel(chip, n);
        // Stored for each toggled pin, so channels 3 and 5 under one click emit channelsChanged
        // twice.
        StoreChip(chipName, chip);
    }
    m_packageArea->update();
}
