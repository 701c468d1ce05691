#include "ui/ConversionWindow.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>
#include <span>

#include "acm/Acm.h"
#include "app/Destination.h"
#include "app/SettingsStore.h"
#include "app/TargetChoices.h"
#include "engine/ConversionRun.h"
#include "engine/WmaBinding.h"
#include "support/Paths.h"
#include "support/SFile.h"
#include "ui/Addresses.h"
#include "ui/Dialogs.h"
#include "ui/ElidedLabel.h"
#include "ui/Pictures.h"
#include "ui/WaveFormatChooser.h"
#include "ui/ErrorReportWindow.h"
#include "ui/OverwriteDialog.h"
#include "ui/FileListWindow.h"

namespace kestrov {
namespace {

// Where a row of the conversion list keeps sub-items 1 and 2.
constexpr int kExtensionRole = Qt::UserRole;
constexpr int kSourcePathRole = Qt::UserRole + 1;

constexpr int kProgressScale = 259;
constexpr int kPollMilliseconds = 25;

constexpr char kWmaTail[] =
    " To install the correct components, download and install the 'Windows Media Audio 4 Codec' from the Kestrov "
    "Download page.\r\n\r\nJump to Kestrov's Download Page?";

QLabel* Heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));  // navy
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QComboBox* FixedList(std::span<const QualityRow> rows, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    for (const QualityRow& row : rows) combo->addItem(QString::fromLatin1(row.caption));
    return combo;
}

QLabel* PictureLabel(const QPixmap& pixmap, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    return label;
}

QToolButton* FormatButton(const QString& text, picture::Format format, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(picture::FormatButton(format));
    button->setIconSize(QSize(40, 40));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCheckable(true);
    button->setAutoRaise(true);  // flat, like a speed button
    button->setMinimumWidth(64);
    return button;
}

// A stored row number (already shifted to 0-based) as a list's selection:
// a number outside the list leaves no row selected.
void SelectStoredRow(QComboBox* combo, std::int64_t row) {
    combo->setCurrentIndex(row >= 0 && row < combo->count() ? static_cast<int>(row) : -1);
}

}  // namespace

ConversionWindow::ConversionWindow(OverwriteDialog& overwrite, ErrorReportWindow& errors, FileListWindow& fileList, Dialogs& dialogs,
                                   ConversionWindowLinks links, QWidget* parent)
    : QDialog(parent),
      overwrite_(overwrite),
      errors_(errors),
      fileList_(fileList),
      dialogs_(dialogs),
      links_(std::move(links)),
      applicationTitle_(kApplicationTitle) {
    setWindowTitle(Text(kApplicationTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    // The settings panel.
    settingsPanel = new QFrame(this);
    formatHeading = Heading(QStringLiteral("Convert To Audio Format:"), settingsPanel);
    wavButton = FormatButton(QStringLiteral("WAV"), picture::Format::Wav, settingsPanel);
    mp3Button = FormatButton(QStringLiteral("MP3"), picture::Format::Mp3, settingsPanel);
    wmaButton = FormatButton(QStringLiteral("WMA"), picture::Format::Wma, settingsPanel);
    formatGroup = new QButtonGroup(this);
    formatGroup->setExclusive(true);
    for (QToolButton* button : {wavButton, mp3Button, wmaButton}) formatGroup->addButton(button);
    wavButton->setChecked(true);
    listFilesButton = new QPushButton(QStringLiteral("List Files to Convert"), settingsPanel);
    selectedFormat = Heading(QStringLiteral("Selected"), settingsPanel);
    selectedFormat->setWordWrap(true);
    // Room for two lines, so that the window keeps its size from format to format.
    selectedFormat->setMinimumHeight(selectedFormat->fontMetrics().lineSpacing() * 2);
    selectedFormat->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    formatPages = new QStackedWidget(settingsPanel);
    auto* wavPage = new QWidget(formatPages);
    waveFormatName = new QLabel(wavPage);
    waveFormatDescription = new QLabel(wavPage);
    changeWaveFormatButton = new QPushButton(QStringLiteral("Change"), wavPage);
    auto* wavLayout = new QGridLayout(wavPage);
    wavLayout->setContentsMargins(0, 0, 0, 0);
    wavLayout->addWidget(waveFormatName, 0, 0);
    wavLayout->addWidget(waveFormatDescription, 1, 0);
    wavLayout->addWidget(changeWaveFormatButton, 0, 1, 2, 1, Qt::AlignVCenter);
    wavLayout->setColumnStretch(0, 1);
    wavLayout->setRowStretch(2, 1);

    auto* mp3Page = new QWidget(formatPages);
    const int decoration = 16;
    stereoPicture = PictureLabel(picture::Mp3Decoration(0, decoration), mp3Page);
    monoPicture = PictureLabel(picture::Mp3Decoration(1, decoration), mp3Page);
    bitRatePicture = PictureLabel(picture::Mp3Decoration(2, decoration), mp3Page);
    frequencyPicture = PictureLabel(picture::Mp3Decoration(3, decoration), mp3Page);
    stereoOption = new QRadioButton(QStringLiteral("Stereo"), mp3Page);
    monoOption = new QRadioButton(QStringLiteral("Mono"), mp3Page);
    stereoOption->setChecked(true);
    bitRateCaption = new QLabel(QStringLiteral("Bit Rate"), mp3Page);
    bitRateList = FixedList(kMp3BitRateRows, mp3Page);
    frequencyCaption = new QLabel(QStringLiteral("Freq"), mp3Page);
    frequencyList = FixedList(kMp3RateRows, mp3Page);
    auto* mp3Layout = new QGridLayout(mp3Page);
    mp3Layout->setContentsMargins(0, 0, 0, 0);
    mp3Layout->addWidget(stereoPicture, 0, 0);
    mp3Layout->addWidget(stereoOption, 0, 1);
    mp3Layout->addWidget(monoPicture, 0, 2);
    mp3Layout->addWidget(monoOption, 0, 3);
    mp3Layout->addWidget(bitRatePicture, 1, 0);
    mp3Layout->addWidget(bitRateCaption, 1, 1);
    mp3Layout->addWidget(bitRateList, 1, 2, 1, 3);
    mp3Layout->addWidget(frequencyPicture, 2, 0);
    mp3Layout->addWidget(frequencyCaption, 2, 1);
    mp3Layout->addWidget(frequencyList, 2, 2, 1, 3);
    mp3Layout->setColumnStretch(4, 1);
    mp3Layout->setRowStretch(3, 1);

    auto* wmaPage = new QWidget(formatPages);
    wmaQualityCaption = new QLabel(QStringLiteral("Quality"), wmaPage);
    wmaQualityList = FixedList(kWmaQualityRows, wmaPage);
    auto* wmaLayout = new QGridLayout(wmaPage);
    wmaLayout->setContentsMargins(0, 0, 0, 0);
    wmaLayout->addWidget(wmaQualityCaption, 0, 0);
    wmaLayout->addWidget(wmaQualityList, 0, 1);
    wmaLayout->setColumnStretch(2, 1);
    wmaLayout->setRowStretch(1, 1);
    formatPages->addWidget(wavPage);
    formatPages->addWidget(mp3Page);
    formatPages->addWidget(wmaPage);

    destinationPanel = new QFrame(settingsPanel);
    // An etched box: a styled panel loses its top line at large font sizes.
    destinationPanel->setFrameShape(QFrame::Box);
    destinationPanel->setFrameShadow(QFrame::Sunken);
    destinationHeading = Heading(QStringLiteral("Save Converted File(s)"), destinationPanel);
    sameFolderOption = new QRadioButton(QStringLiteral("Same Folder as Original"), destinationPanel);
    sameFolderOption->setChecked(true);
    thisFolderOption = new QRadioButton(QStringLiteral("This Folder"), destinationPanel);
    std::string home = Utf8(QDir::homePath());
    AppendBackslash(home);
    folderEdit = new QLineEdit(Text(home), destinationPanel);
    folderEdit->setMinimumWidth(folderEdit->fontMetrics().averageCharWidth() * 28);
    browseButton = new QPushButton(QStringLiteral("Browse.."), destinationPanel);
    auto* destinationLayout = new QGridLayout(destinationPanel);
    auto* heading = new QHBoxLayout;
    heading->addWidget(PictureLabel(picture::SaveToFolder(20), destinationPanel));
    heading->addWidget(destinationHeading);
    heading->addStretch(1);
    heading->addWidget(PictureLabel(picture::Folder(20), destinationPanel));
    destinationLayout->addLayout(heading, 0, 0, 1, 2);
    destinationLayout->addWidget(sameFolderOption, 1, 0, 1, 2);
    destinationLayout->addWidget(thisFolderOption, 2, 0, 1, 2);
    destinationLayout->addWidget(folderEdit, 3, 0);
    destinationLayout->addWidget(browseButton, 3, 1);
    destinationLayout->setColumnStretch(0, 1);

    auto* formats = new QHBoxLayout;
    formats->addWidget(wavButton);
    formats->addWidget(mp3Button);
    formats->addWidget(wmaButton);
    formats->addStretch(1);
    formats->addWidget(listFilesButton, 0, Qt::AlignBottom);
    auto* settingsLayout = new QVBoxLayout(settingsPanel);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->addWidget(formatHeading);
    settingsLayout->addLayout(formats);
    settingsLayout->addWidget(selectedFormat);
    settingsLayout->addWidget(formatPages);
    settingsLayout->addWidget(destinationPanel);
    settingsLayout->addStretch(1);

    // The progress panel.
    progressPanel = new QFrame(this);
    convertingHeading = Heading(QStringLiteral("Converting"), progressPanel);
    timeRemaining = new QLabel(progressPanel);
    timeRemaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    conversionRows = new QTreeWidget(progressPanel);
    conversionRows->setRootIsDecorated(false);
    conversionRows->setColumnCount(2);
    conversionRows->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type")});
    conversionRows->header()->setSectionsClickable(false);
    conversionRows->setColumnWidth(0, 190);
    conversionRows->setColumnWidth(1, 100);
    conversionRows->setSelectionMode(QAbstractItemView::SingleSelection);
    conversionRows->setSelectionBehavior(QAbstractItemView::SelectRows);
    conversionRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    conversionRows->setTextElideMode(Qt::ElideMiddle);  // the file name stays readable
    conversionRows->setMinimumHeight(conversionRows->fontMetrics().height() * 8);
    convertedCount = new QLabel(progressPanel);
    convertedCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    writingLine = new ElidedLabel(QStringLiteral("To"), progressPanel);
    writingLine->setFrameShape(QFrame::Panel);
    writingLine->setFrameShadow(QFrame::Sunken);
    fileBar = new QProgressBar(progressPanel);
    totalBar = new QProgressBar(progressPanel);
    for (QProgressBar* bar : {fileBar, totalBar}) {
        bar->setRange(0, kProgressScale);
        bar->setValue(0);
        bar->setTextVisible(false);  // the title carries the percentage
        bar->setMinimumWidth(kProgressScale);
    }
    auto* converting = new QHBoxLayout;
    converting->addWidget(convertingHeading);
    converting->addStretch(1);
    converting->addWidget(timeRemaining);
    auto* bars = new QGridLayout;
    bars->addWidget(new QLabel(QStringLiteral("File"), progressPanel), 0, 0);
    bars->addWidget(fileBar, 0, 1);
    bars->addWidget(new QLabel(QStringLiteral("Total %"), progressPanel), 1, 0);
    bars->addWidget(totalBar, 1, 1);
    bars->setColumnStretch(1, 1);
    auto* progressLayout = new QVBoxLayout(progressPanel);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addLayout(converting);
    progressLayout->addWidget(conversionRows, 1);
    progressLayout->addWidget(convertedCount);
    progressLayout->addWidget(writingLine);
    progressLayout->addLayout(bars);

    panels = new QStackedWidget(this);
    panels->addWidget(settingsPanel);
    panels->addWidget(progressPanel);

    backButton = new QPushButton(QStringLiteral("<< Back"), this);
    convertButton = new QPushButton(QStringLiteral("&Convert"), this);
    convertButton->setDefault(true);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(backButton);
    buttons->addStretch(1);
    buttons->addWidget(convertButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panels, 1);
    layout->addWidget(separator);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(wavButton, &QToolButton::clicked, this, [this] { ChooseWav(); });
    connect(mp3Button, &QToolButton::clicked, this, [this] { ChooseMp3(); });
    connect(wmaButton, &QToolButton::clicked, this, [this] { ChooseWma(); });
    connect(sameFolderOption, &QRadioButton::clicked, this, [this] { ChooseSameFolder(); });
    connect(thisFolderOption, &QRadioButton::clicked, this, [this] { ChooseThisFolder(); });
    connect(browseButton, &QPushButton::clicked, this, [this] { Browse(); });
    connect(changeWaveFormatButton, &QPushButton::clicked, this, [this] { ChangeWaveFormat(); });
    connect(listFilesButton, &QPushButton::clicked, this, [this] { ShowFileList(); });
    connect(convertButton, &QPushButton::clicked, this, [this] { Convert(); });
    connect(backButton, &QPushButton::clicked, this, [this] { Cancel(); });

    LoadWaveFormat();
    LoadSettings();
    UpdateFolderControls();
    UpdateFormatPanel();
    ShowSettingsPanel();
}

ConversionWindow::~ConversionWindow() { SaveChoices(); }

void ConversionWindow::SaveChoices() const {
    SaveWaveFormat();
    SaveSettings();
}

// Creation and destruction.

void ConversionWindow::LoadWaveFormat() {
    SFile file(WaveFormatFilePath(), SFile::kRead, SFile::kOpenExisting, false);
    std::uint32_t got = 0;
    if (file.IsOpen())
        got = file.Read(settings_.waveFormat.data(), static_cast<std::uint32_t>(kWaveFormatBufferSize), kSeekStart);
    // A shorter file is not used; of a longer one the first 5096 bytes are.
    if (got != kWaveFormatBufferSize) {
        const WaveFormat pcm = MakePcmFormat(44100, 2, 16);
        std::memcpy(settings_.waveFormat.data(), &pcm, sizeof pcm);
    }
}

void ConversionWindow::LoadSettings() {
    switch (ReadSettingNumber(setting::kConvTo)) {
    case 1: mp3Button->setChecked(true); break;
    case 2: wmaButton->setChecked(true); break;
    default: wavButton->setChecked(true); break;
    }
    if (ReadSettingNumber(setting::kConvToLocOpt) != 0) thisFolderOption->setChecked(true);
    const std::string folder = ReadSettingText(setting::kConvToFolder);
    if (!folder.empty()) SetThisFolderPath(folder);
    const std::uint32_t freq = ReadSettingNumber(setting::kConvMp3Freq);
    SelectStoredRow(frequencyList, freq != 0 ? std::int64_t{freq} - 1 : std::int64_t{kMp3RateDefaultRow});
    const std::uint32_t bit = ReadSettingNumber(setting::kConvMp3Bit);
    SelectStoredRow(bitRateList, bit != 0 ? std::int64_t{bit} - 1 : std::int64_t{kMp3BitRateDefaultRow});
    if (ReadSettingNumber(setting::kConvMono) != 0) monoOption->setChecked(true);
    SelectStoredRow(wmaQualityList, ReadSettingNumber(setting::kConvWmaQual));
}

void ConversionWindow::SaveWaveFormat() const {
    SFile file(WaveFormatFilePath(), SFile::kWrite, SFile::kCreateAlways, false);
    if (file.IsOpen())
        file.Write(settings_.waveFormat.data(), static_cast<std::uint32_t>(kWaveFormatBufferSize), kSeekStart);
}

void ConversionWindow::SaveSettings() const {
    WriteSettingNumber(setting::kConvTo, ChosenOutputFormat());
    WriteSettingNumber(setting::kConvToLocOpt, thisFolderOption->isChecked() ? 1 : 0);
    WriteSettingText(setting::kConvToFolder, ThisFolderPath());
    WriteSettingNumber(setting::kConvMp3Freq, static_cast<std::uint32_t>(frequencyList->currentIndex() + 1));
    WriteSettingNumber(setting::kConvMp3Bit, static_cast<std::uint32_t>(bitRateList->currentIndex() + 1));
    WriteSettingNumber(setting::kConvMono, monoOption->isChecked() ? 1 : 0);
    // No row is -1, stored as its 32-bit two's complement.
    WriteSettingNumber(setting::kConvWmaQual, static_cast<std::uint32_t>(wmaQualityList->currentIndex()));
}

// The settings panel.

void ConversionWindow::UpdateFolderControls() {
    const bool thisFolder = thisFolderOption->isChecked();
    folderEdit->setEnabled(thisFolder);
    browseButton->setEnabled(thisFolder);
}

void ConversionWindow::UpdateFormatPanel() {
    if (wavButton->isChecked()) {
        UpdateWaveFormatLabels();
        formatPages->setCurrentIndex(0);
    } else if (mp3Button->isChecked()) {
        selectedFormat->setText(QStringLiteral("Mpeg 1 Layer 3"));
        formatPages->setCurrentIndex(1);
    } else {
        selectedFormat->setText(QStringLiteral("Windows Media Audio 4"));
        formatPages->setCurrentIndex(2);
    }
}

void ConversionWindow::UpdateWaveFormatLabels() {
    const WaveFormat* format = settings_.WaveFormatRecord();
    std::string text;
    if (format->formatTag == kWaveFormatPcm) {
        waveFormatName->setText(QStringLiteral("Standard Wave File"));
    } else if (acm::FormatTagName(format->formatTag, text)) {
        waveFormatName->setText(Text(text));
    }
    if (acm::FormatDescription(format, text)) waveFormatDescription->setText(Text(text));
    // The heading names the chosen format; the CD format keeps its own words.
    if (!wavButton->isChecked()) return;
    const bool cdFormat = format->formatTag == kWaveFormatPcm && format->samplesPerSec == 44100 &&
                          format->bitsPerSample == 16 && format->channels == 2;
    if (cdFormat) {
        selectedFormat->setText(QStringLiteral("Wave (Audio CD's: Standard Wave 44100Khz 16 bit Stereo)"));
    } else {
        selectedFormat->setText(QStringLiteral("Wave (%1: %2)").arg(waveFormatName->text(), waveFormatDescription->text()));
    }
}

void ConversionWindow::ChangeWaveFormat() {
    WaveFormatChooser chooser(settings_.waveFormat.data(), this);
    if (dialogs_.RunModal(chooser) != QDialog::Accepted) return;
    if (chooser.WriteChoice(settings_.waveFormat.data())) UpdateWaveFormatLabels();
}

void ConversionWindow::Browse() {
    const std::string folder = dialogs_.ChooseFolder(this, "Save converted files in..", ThisFolderPath());
    if (!folder.empty()) SetThisFolderPath(folder);
}

std::string ConversionWindow::ThisFolderPath() const {
    return folderEdit->text() == thisFolderShown_ ? thisFolderBytes_ : Utf8(folderEdit->text());
}

void ConversionWindow::SetThisFolderPath(const std::string& path) {
    thisFolderBytes_ = path;
    thisFolderShown_ = Text(path);
    folderEdit->setText(thisFolderShown_);
}

void ConversionWindow::ShowFileList() {
    fileList_.SetHeading("Files To Be Converted");
    fileList_.show();
    fileList_.raise();
}

std::uint8_t ConversionWindow::ChosenOutputFormat() const {
    if (mp3Button->isChecked()) return kOutputMp3;
    if (wmaButton->isChecked()) return kOutputWma;
    return kOutputWav;
}

// The conversion list.

void ConversionWindow::ClearConversionList() { conversionRows->clear(); }

void ConversionWindow::AddConversionRow(const ConversionRow& row) {
    auto* item = new QTreeWidgetItem(conversionRows);
    item->setText(0, Text(row.caption));
    item->setText(1, Text(row.typeDescription));
    item->setIcon(0, row.icon);
    item->setData(0, kExtensionRole, Text(row.extension));
    item->setData(0, kSourcePathRole, Bytes(row.sourcePath));
}

int ConversionWindow::RowCount() { return conversionRows->topLevelItemCount(); }

std::string ConversionWindow::RowSourcePath(int row) {
    const QTreeWidgetItem* item = conversionRows->topLevelItem(row);
    return item != nullptr ? FromBytes(item->data(0, kSourcePathRole).toByteArray()) : std::string();
}

void ConversionWindow::SelectRow(int row) {
    QTreeWidgetItem* item = conversionRows->topLevelItem(row);
    if (item == nullptr) return;
    conversionRows->setCurrentItem(item);
    conversionRows->scrollToItem(item);
}

DestinationRule ConversionWindow::CurrentDestinationRule() const {
    DestinationRule rule;
    rule.toThisFolder = thisFolderOption->isChecked();
    rule.folder = ThisFolderPath();
    rule.outputFormat = ChosenOutputFormat();
    return rule;
}

std::string ConversionWindow::DestinationFor(const std::string& sourcePath) {
    return CurrentDestinationRule().DestinationFor(sourcePath);
}

std::string ConversionWindow::ApplyRename(const std::string& destinationPath) { return overwrite_.ApplyRename(destinationPath); }

std::string ConversionWindow::RowDestination(int row) {
    if (row < plan_.Size()) return plan_.Job(row).destination;
    return ApplyRename(DestinationFor(RowSourcePath(row)));
}

std::string ConversionWindow::RowRefusal(int row) { return row < plan_.Size() ? plan_.Refusal(row) : std::string(); }

bool ConversionWindow::MayReplace(int row) { return row < plan_.Size() && plan_.Job(row).mayReplace; }

// What the run shows.

void ConversionWindow::SetFileBar(int position) { fileBar->setValue(std::clamp(position, 0, kProgressScale)); }

void ConversionWindow::SetTotalBar(int position) { totalBar->setValue(std::clamp(position, 0, kProgressScale)); }

void ConversionWindow::SetTitle(const std::string& title) {
    applicationTitle_ = title;
    setWindowTitle(Text(title));
}

void ConversionWindow::SetConvertedCaption(const std::string& caption) { convertedCount->setText(Text(caption)); }

void ConversionWindow::SetWritingCaption(const std::string& caption) { writingLine->setText(Text(caption)); }

void ConversionWindow::SetTimeRemainingCaption(const std::string& caption) { timeRemaining->setText(Text(caption)); }

void ConversionWindow::AddProblemLine(const std::string& line) { errors_.AddProblemLine(line); }

// Showing, going back and closing.

void ConversionWindow::ShowSettingsPanel() {
    backButton->setEnabled(true);
    panels->setCurrentWidget(settingsPanel);
    convertButton->setEnabled(true);
}

void ConversionWindow::ShowProgressPanel() {
    runInProgress_ = true;
    backButton->setEnabled(true);
    convertedCount->clear();
    panels->setCurrentWidget(progressPanel);
    convertButton->setEnabled(false);
    fileBar->setValue(0);
    totalBar->setValue(0);
}

void ConversionWindow::showEvent(QShowEvent* event) {
    // A window restored from the task bar is not shown anew: a run goes on.
    if (!event->spontaneous()) {
        closeHandled_ = false;
        cancelRequested_ = false;
        ShowSettingsPanel();
        if (!centred_) {
            centred_ = true;
            if (const QScreen* shown = screen()) move(shown->availableGeometry().center() - rect().center());
        }
    }
    QDialog::showEvent(event);
}

void ConversionWindow::closeEvent(QCloseEvent* event) {
    // The program's end closes every window.
    if (programEnding_) {
        event->accept();
        return;
    }
    // The window hides itself (ReturnToSelector); it never hides while a run lasts.
    event->ignore();
    if (RunInProgress()) {
        Cancel();
        return;
    }
    if (closeHandled_) {
        hide();
        return;
    }
    closeHandled_ = true;
    Cancel();
}

void ConversionWindow::hideEvent(QHideEvent* event) {
    // A session or display that ends later takes nothing chosen here with it.
    if (!event->spontaneous()) SaveChoices();
    QDialog::hideEvent(event);
}

void ConversionWindow::RequestProgramEnd() {
    if (RunInProgress()) {
        cancelRequested_ = true;
        endAfterRun_ = true;
        return;
    }
    EndProgram();
}

void ConversionWindow::EndProgram() {
    programEnding_ = true;
    if (links_.endProgram) {
        links_.endProgram();
    } else {
        QCoreApplication::quit();
    }
}

void ConversionWindow::Cancel() {
    if (!RunInProgress()) {
        closeHandled_ = true;
        ReturnToSelector();
        return;
    }
    if (dialogs_.AskYesNo(this, "Cancel Conversion and Quit?", Dialogs::Icon::Question)) cancelRequested_ = true;
}

void ConversionWindow::ReturnToSelector() {
    if (links_.returnToSelector) links_.returnToSelector();
    hide();
}

// Convert.

bool ConversionWindow::WmaLibraryCheck() {
    if (WmaLibraryPresent()) return true;
    std::string text;
    if (wmaButton->isChecked()) {
        text = "Unable to convert to a Microsoft Audio 4 file as the correct components are not installed.";
    } else {
        for (int row = 0; row < RowCount() && text.empty(); ++row)
            if (EqualsNoCase(PathExtension(RowSourcePath(row)), ".WMA"))
                text = "Unable to convert from a Microsoft Audio 4 file as the correct components are not installed.";
    }
    if (text.empty()) return true;
    if (dialogs_.AskYesNo(this, text + kWmaTail, Dialogs::Icon::Error)) dialogs_.OpenAddress(DownloadPageAddress());
    return false;
}

bool ConversionWindow::OverwritePass() {
    // Paths longer than the platform takes are refused before anything starts.
    const std::string folder = ThisFolderPath();
    if (thisFolderOption->isChecked() && PathTooLong(folder)) {
        dialogs_.Inform(this,
                        "The folder '" + folder + "' is longer than a path may be (" +
                            std::to_string(kMaxPathLength) + " bytes). Please choose another folder.",
                        Dialogs::Icon::Error);
        return false;
    }
    std::vector<std::string> sources;
    sources.reserve(static_cast<std::size_t>(RowCount()));
    for (int row = 0; row < RowCount(); ++row) {
        sources.push_back(RowSourcePath(row));
        if (PathTooLong(DestinationFor(sources.back()))) {
            dialogs_.Inform(this,
                            "The converted file of '" + sources.back() +
                                "' would have a path longer than a path may be (" + std::to_string(kMaxPathLength) +
                                " bytes). Please choose a shorter folder.",
                            Dialogs::Icon::Error);
            return false;
        }
    }
    // A missing "This Folder" is made now, or named before anything starts.
    if (thisFolderOption->isChecked()) {
        bool isFolder = false;
        if (!PathExists(folder, &isFolder)) CreateFolderPath(folder);
        if (!PathExists(folder, &isFolder) || !isFolder) {
            dialogs_.Inform(this, "Unable to create the folder '" + folder + "'. Please choose another folder.",
                            Dialogs::Icon::Error);
            return false;
        }
    }
    plan_ = ConversionPlan(sources, CurrentDestinationRule());

    overwrite_.ClearOverwriteList();
    for (int row = 0; row < plan_.Size(); ++row) {
        const PlannedJob& job = plan_.Job(row);
        // A source never replaces itself: such a row is not offered, and the run reports it.
        if (job.ownSource) continue;
        if (job.clashesWith >= 0) {
            overwrite_.AddClashingFile(job.destination, row);
        } else if (job.existed) {
            overwrite_.AddExistingFile(job.destination, row);
        }
    }
    if (overwrite_.ItemCount() != 0 && dialogs_.RunModal(overwrite_) != QDialog::Accepted) return false;

    for (int row = 0; row < plan_.Size(); ++row) {
        const std::string& destination = plan_.Job(row).destination;
        const std::string renamed = overwrite_.ApplyRename(destination, row);
        if (renamed != destination) plan_.Rename(row, renamed);
    }
    // Replacing is agreed for the listed existing files that kept their names;
    // a clash left unrenamed is not converted, with its line.
    for (int row = 0; row < plan_.Size(); ++row) {
        const PlannedJob& job = plan_.Job(row);
        plan_.AllowReplacing(row, job.existed && !job.renamed && !job.ownSource && job.clashesWith < 0);
    }
    return true;
}

void ConversionWindow::Convert() {
    if (RunInProgress()) return;
    errors_.Clear();
    if (!WmaLibraryCheck()) return;
    if (!OverwritePass()) return;

    ShowProgressPanel();
    settings_.outputFormat = ChosenOutputFormat();
    writingLine->setText(QStringLiteral("Preparing to convert..."));
    QCoreApplication::processEvents();

    std::int64_t totalBytes = 0;
    for (int row = 0; row < RowCount(); ++row) {
        totalBytes += static_cast<std::int64_t>(PathFileSize(RowSourcePath(row)));
        if (row % 100 == 0) QCoreApplication::processEvents();
    }
    if (totalBytes == 0) totalBytes = 1;

    if (settings_.outputFormat == kOutputMp3) {
        settings_.mp3Stereo = stereoOption->isChecked() ? 1 : 0;
        const int freq = frequencyList->currentIndex();
        if (freq >= 0) settings_.mp3SampleRate = kMp3RateRows[static_cast<std::size_t>(freq)].rate;
        const int bit = bitRateList->currentIndex();
        if (bit >= 0) settings_.mp3Bitrate = kMp3BitRateRows[static_cast<std::size_t>(bit)].kbps;
    }
    if (settings_.outputFormat == kOutputWma) {
        const int quality = wmaQualityList->currentIndex();
        if (quality >= 0) {
            settings_.wmaSampleRate = kWmaQualityRows[static_cast<std::size_t>(quality)].rate;
            settings_.wmaBitrate = kWmaQualityRows[static_cast<std::size_t>(quality)].kbps;
        }
    }
    timeRemaining->clear();

    RunConversion(totalBytes);
    SetTitle(kApplicationTitle);

    closeHandled_ = true;
    if (endAfterRun_) {
        EndProgram();
    } else if (cancelRequested_) {
        dialogs_.Inform(this, "Conversion was cancelled.", Dialogs::Icon::Information);
        ReturnToSelector();
    } else if (errors_.HoldsText()) {
        dialogs_.RunModal(errors_);
        ReturnToSelector();
    } else {
        dialogs_.Inform(this, "All files have now been converted.", Dialogs::Icon::Information);
        EndProgram();
    }
}

void ConversionWindow::RunConversion(std::int64_t totalBytes) {
    ConversionSetup setup;
    setup.settings = settings_;
    ConversionRun run(false, totalBytes, *this, dispatcher_, setup);

    // The run's hand-overs are carried out while this loop processes events.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMilliseconds);
    bool terminateSent = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelRequested_ && !terminateSent) {
            terminateSent = true;
            run.Terminate();
        }
        if (!run.Running()) loop.quit();
    });
    poll.start();
    while (run.Running()) loop.exec();
    // The run's last act was clearing its flag; its thread ends without
    // touching the window again.
    runInProgress_ = false;
}

}  // namespace kestrov
