#include "ui/ConversionWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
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
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <span>

#include "acm/Acm.h"
#include "app/TargetChoices.h"
#include "engine/ConversionRun.h"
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

// Where a row of the conversion list keeps sub-item 1.
constexpr int kExtensionRole = Qt::UserRole;

constexpr int kProgressScale = 259;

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

// A list of values, each shown by caption(value) and kept as the item's data.
template <typename Values, typename Caption>
QComboBox* ValueList(const Values& values, Caption caption, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    for (const auto value : values) combo->addItem(caption(static_cast<int>(value)), static_cast<int>(value));
    return combo;
}

std::vector<int> Range(const EncoderScale& scale) {
    std::vector<int> values;
    for (int v = scale.least; v <= scale.most; ++v) values.push_back(v);
    return values;
}

QString Kbps(int kbps) { return QStringLiteral("%1 Kbps").arg(kbps); }

Dialogs::Icon DialogIcon(ConversionView::BoxIcon icon) {
    switch (icon) {
    case ConversionView::BoxIcon::kQuestion: return Dialogs::Icon::Question;
    case ConversionView::BoxIcon::kError: return Dialogs::Icon::Error;
    case ConversionView::BoxIcon::kInformation: break;
    }
    return Dialogs::Icon::Information;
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
      controller_(*this) {
    setWindowTitle(Text(kApplicationTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    // The settings panel.
    settingsPanel_ = new QFrame(this);
    formatHeading_ = Heading(QStringLiteral("Convert To Audio Format:"), settingsPanel_);
    wavButton_ = FormatButton(QStringLiteral("WAV"), picture::Format::Wav, settingsPanel_);
    mp3Button_ = FormatButton(QStringLiteral("MP3"), picture::Format::Mp3, settingsPanel_);
    wmaButton_ = FormatButton(QStringLiteral("WMA"), picture::Format::Wma, settingsPanel_);
    formatGroup_ = new QButtonGroup(this);
    formatGroup_->setExclusive(true);
    for (QToolButton* button : {wavButton_, mp3Button_, wmaButton_}) formatGroup_->addButton(button);
    encoders_ = {{
        {kOutputFlac, FormatButton(QStringLiteral("FLAC"), picture::Format::Flac, settingsPanel_), nullptr, nullptr, 3},
        {kOutputVorbis, FormatButton(QStringLiteral("OGG"), picture::Format::Vorbis, settingsPanel_), nullptr, nullptr, 4},
        {kOutputOpus, FormatButton(QStringLiteral("OPUS"), picture::Format::Opus, settingsPanel_), nullptr, nullptr, 5},
        {kOutputAac, FormatButton(QStringLiteral("M4A"), picture::Format::Aac, settingsPanel_), nullptr, nullptr, 6},
    }};
    for (const EncoderControls& encoder : encoders_) formatGroup_->addButton(encoder.button);
    wavButton_->setChecked(true);
    listFilesButton_ = new QPushButton(QStringLiteral("List Files to Convert"), settingsPanel_);
    selectedFormat_ = Heading(QStringLiteral("Selected"), settingsPanel_);
    selectedFormat_->setWordWrap(true);
    // Room for two lines, so that the window keeps its size from format to format.
    selectedFormat_->setMinimumHeight(selectedFormat_->fontMetrics().lineSpacing() * 2);
    selectedFormat_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    formatPages_ = new QStackedWidget(settingsPanel_);
    auto* wavPage = new QWidget(formatPages_);
    waveFormatName_ = new QLabel(wavPage);
    waveFormatDescription_ = new QLabel(wavPage);
    changeWaveFormatButton_ = new QPushButton(QStringLiteral("Change"), wavPage);
    auto* wavLayout = new QGridLayout(wavPage);
    wavLayout->setContentsMargins(0, 0, 0, 0);
    wavLayout->addWidget(waveFormatName_, 0, 0);
    wavLayout->addWidget(waveFormatDescription_, 1, 0);
    wavLayout->addWidget(changeWaveFormatButton_, 0, 1, 2, 1, Qt::AlignVCenter);
    wavLayout->setColumnStretch(0, 1);
    wavLayout->setRowStretch(2, 1);

    auto* mp3Page = new QWidget(formatPages_);
    const int decoration = 16;
    stereoPicture_ = PictureLabel(picture::Mp3Decoration(0, decoration), mp3Page);
    monoPicture_ = PictureLabel(picture::Mp3Decoration(1, decoration), mp3Page);
    bitratePicture_ = PictureLabel(picture::Mp3Decoration(2, decoration), mp3Page);
    frequencyPicture_ = PictureLabel(picture::Mp3Decoration(3, decoration), mp3Page);
    stereoOption_ = new QRadioButton(QStringLiteral("Stereo"), mp3Page);
    monoOption_ = new QRadioButton(QStringLiteral("Mono"), mp3Page);
    stereoOption_->setChecked(true);
    bitrateCaption_ = new QLabel(QStringLiteral("Bit Rate"), mp3Page);
    bitrateList_ = FixedList(kMp3BitrateRows, mp3Page);
    frequencyCaption_ = new QLabel(QStringLiteral("Freq"), mp3Page);
    frequencyList_ = FixedList(kMp3RateRows, mp3Page);
    auto* mp3Layout = new QGridLayout(mp3Page);
    mp3Layout->setContentsMargins(0, 0, 0, 0);
    mp3Layout->addWidget(stereoPicture_, 0, 0);
    mp3Layout->addWidget(stereoOption_, 0, 1);
    mp3Layout->addWidget(monoPicture_, 0, 2);
    mp3Layout->addWidget(monoOption_, 0, 3);
    mp3Layout->addWidget(bitratePicture_, 1, 0);
    mp3Layout->addWidget(bitrateCaption_, 1, 1);
    mp3Layout->addWidget(bitrateList_, 1, 2, 1, 3);
    mp3Layout->addWidget(frequencyPicture_, 2, 0);
    mp3Layout->addWidget(frequencyCaption_, 2, 1);
    mp3Layout->addWidget(frequencyList_, 2, 2, 1, 3);
    mp3Layout->setColumnStretch(4, 1);
    mp3Layout->setRowStretch(3, 1);

    auto* wmaPage = new QWidget(formatPages_);
    wmaQualityCaption_ = new QLabel(QStringLiteral("Quality"), wmaPage);
    wmaQualityList_ = FixedList(kWmaQualityRows, wmaPage);
    auto* wmaLayout = new QGridLayout(wmaPage);
    wmaLayout->setContentsMargins(0, 0, 0, 0);
    wmaLayout->addWidget(wmaQualityCaption_, 0, 0);
    wmaLayout->addWidget(wmaQualityList_, 0, 1);
    wmaLayout->setColumnStretch(2, 1);
    wmaLayout->setRowStretch(1, 1);
    formatPages_->addWidget(wavPage);
    formatPages_->addWidget(mp3Page);
    formatPages_->addWidget(wmaPage);

    // One page per encoder target: a caption and its list.
    const auto levelCaption = [](int level) {
        return level == 0 ? QStringLiteral("0 (fastest)") : level == 8 ? QStringLiteral("8 (smallest)") : QString::number(level);
    };
    const auto qualityCaption = [](int quality) { return QString::number(quality); };
    const QString captions[] = {QStringLiteral("Compression Level"), QStringLiteral("Quality"),
                                QStringLiteral("Bit Rate (VBR)"), QStringLiteral("Bit Rate")};
    for (EncoderControls& encoder : encoders_) {
        auto* page = new QWidget(formatPages_);
        const int index = static_cast<int>(&encoder - encoders_.data());
        encoder.caption = new QLabel(captions[index], page);
        switch (index) {
        case kFlacControls: encoder.list = ValueList(Range(kFlacLevels), levelCaption, page); break;
        case kVorbisControls: encoder.list = ValueList(Range(kVorbisQualities), qualityCaption, page); break;
        case kOpusControls: encoder.list = ValueList(kOpusBitrateRows, Kbps, page); break;
        default: encoder.list = ValueList(kAacBitrateRows, Kbps, page); break;
        }
        auto* pageLayout = new QGridLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(encoder.caption, 0, 0);
        pageLayout->addWidget(encoder.list, 0, 1);
        pageLayout->setColumnStretch(2, 1);
        pageLayout->setRowStretch(1, 1);
        formatPages_->addWidget(page);
    }

    destinationPanel_ = new QFrame(settingsPanel_);
    // An etched box: a styled panel loses its top line at large font sizes.
    destinationPanel_->setFrameShape(QFrame::Box);
    destinationPanel_->setFrameShadow(QFrame::Sunken);
    destinationHeading_ = Heading(QStringLiteral("Save Converted File(s)"), destinationPanel_);
    sameFolderOption_ = new QRadioButton(QStringLiteral("Same Folder as Original"), destinationPanel_);
    sameFolderOption_->setChecked(true);
    thisFolderOption_ = new QRadioButton(QStringLiteral("This Folder"), destinationPanel_);
    folderEdit_ = new QLineEdit(destinationPanel_);
    folderEdit_->setMinimumWidth(folderEdit_->fontMetrics().averageCharWidth() * 28);
    browseButton_ = new QPushButton(QStringLiteral("Browse.."), destinationPanel_);
    keepTreeBox_ = new QCheckBox(QStringLiteral("Keep sub-folders"), destinationPanel_);
    copyTagsOption_ = new QCheckBox(QStringLiteral("Copy tags"), destinationPanel_);
    auto* destinationLayout = new QGridLayout(destinationPanel_);
    auto* heading = new QHBoxLayout;
    heading->addWidget(PictureLabel(picture::SaveToFolder(20), destinationPanel_));
    heading->addWidget(destinationHeading_);
    heading->addStretch(1);
    heading->addWidget(PictureLabel(picture::Folder(20), destinationPanel_));
    destinationLayout->addLayout(heading, 0, 0, 1, 2);
    destinationLayout->addWidget(sameFolderOption_, 1, 0, 1, 2);
    destinationLayout->addWidget(thisFolderOption_, 2, 0, 1, 2);
    // The folder and its tree belong to "This Folder": they start under its caption.
    auto* thisFolder = new QGridLayout;
    thisFolder->setContentsMargins(
        style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, thisFolderOption_) +
            style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, thisFolderOption_),
        0, 0, 0);
    thisFolder->addWidget(folderEdit_, 0, 0);
    thisFolder->addWidget(browseButton_, 0, 1);
    thisFolder->addWidget(keepTreeBox_, 1, 0, 1, 2);
    thisFolder->setColumnStretch(0, 1);
    destinationLayout->addLayout(thisFolder, 3, 0, 1, 2);
    destinationLayout->addWidget(copyTagsOption_, 4, 0, 1, 2);
    destinationLayout->setColumnStretch(0, 1);

    // The run's own choices, below where the files go; a further choice of the
    // run takes a column of this row.
    filesAtOnceCaption_ = new QLabel(QStringLiteral("Files at once"), settingsPanel_);
    filesAtOnceBox_ = new QSpinBox(settingsPanel_);
    filesAtOnceBox_->setRange(kMinFilesAtOnce, kMaxFilesAtOnce);
    filesAtOnceCaption_->setBuddy(filesAtOnceBox_);
    // Loudness: gain tags, or the output brought to a target.
    loudnessCaption_ = new QLabel(QStringLiteral("Loudness"), settingsPanel_);
    loudnessList_ = new QComboBox(settingsPanel_);
    loudnessList_->addItems({QStringLiteral("None"), QStringLiteral("Write ReplayGain tags"),
                             QStringLiteral("Normalise to")});
    loudnessCaption_->setBuddy(loudnessList_);
    loudnessTargetBox_ = new QSpinBox(settingsPanel_);
    loudnessTargetBox_->setRange(static_cast<int>(kMinTargetLufs), static_cast<int>(kMaxTargetLufs));
    loudnessTargetBox_->setSuffix(QStringLiteral(" LUFS"));
    loudnessTargetBox_->setEnabled(false);
    auto* runChoices = new QHBoxLayout;
    runChoices->addWidget(filesAtOnceCaption_);
    runChoices->addWidget(filesAtOnceBox_);
    runChoices->addSpacing(filesAtOnceCaption_->fontMetrics().averageCharWidth() * 3);
    runChoices->addWidget(loudnessCaption_);
    runChoices->addWidget(loudnessList_);
    runChoices->addWidget(loudnessTargetBox_);
    runChoices->addStretch(1);

    auto* formats = new QHBoxLayout;
    formats->addWidget(wavButton_);
    formats->addWidget(mp3Button_);
    formats->addWidget(wmaButton_);
    for (const EncoderControls& encoder : encoders_) formats->addWidget(encoder.button);
    formats->addStretch(1);
    formats->addWidget(listFilesButton_, 0, Qt::AlignBottom);
    auto* settingsLayout = new QVBoxLayout(settingsPanel_);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->addWidget(formatHeading_);
    settingsLayout->addLayout(formats);
    settingsLayout->addWidget(selectedFormat_);
    settingsLayout->addWidget(formatPages_);
    settingsLayout->addWidget(destinationPanel_);
    settingsLayout->addLayout(runChoices);
    settingsLayout->addStretch(1);

    // The progress panel.
    progressPanel_ = new QFrame(this);
    convertingHeading_ = Heading(QStringLiteral("Converting"), progressPanel_);
    timeRemaining_ = new QLabel(progressPanel_);
    timeRemaining_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    conversionRows_ = new QTreeWidget(progressPanel_);
    conversionRows_->setRootIsDecorated(false);
    conversionRows_->setColumnCount(2);
    conversionRows_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type")});
    conversionRows_->header()->setSectionsClickable(false);
    conversionRows_->setColumnWidth(0, 190);
    conversionRows_->setColumnWidth(1, 100);
    conversionRows_->setSelectionMode(QAbstractItemView::SingleSelection);
    conversionRows_->setSelectionBehavior(QAbstractItemView::SelectRows);
    conversionRows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    conversionRows_->setTextElideMode(Qt::ElideMiddle);  // the file name stays readable
    conversionRows_->setMinimumHeight(conversionRows_->fontMetrics().height() * 8);
    convertedCount_ = new QLabel(progressPanel_);
    convertedCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    writingLine_ = new ElidedLabel(QStringLiteral("To"), progressPanel_);
    writingLine_->setFrameShape(QFrame::Panel);
    writingLine_->setFrameShadow(QFrame::Sunken);
    fileBar_ = new QProgressBar(progressPanel_);
    totalBar_ = new QProgressBar(progressPanel_);
    for (QProgressBar* bar : {fileBar_, totalBar_}) {
        bar->setRange(0, kProgressScale);
        bar->setValue(0);
        bar->setTextVisible(false);  // the title carries the percentage
        bar->setMinimumWidth(kProgressScale);
    }
    auto* converting = new QHBoxLayout;
    converting->addWidget(convertingHeading_);
    converting->addStretch(1);
    converting->addWidget(timeRemaining_);
    auto* bars = new QGridLayout;
    bars->addWidget(new QLabel(QStringLiteral("File"), progressPanel_), 0, 0);
    bars->addWidget(fileBar_, 0, 1);
    bars->addWidget(new QLabel(QStringLiteral("Total %"), progressPanel_), 1, 0);
    bars->addWidget(totalBar_, 1, 1);
    bars->setColumnStretch(1, 1);
    auto* progressLayout = new QVBoxLayout(progressPanel_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addLayout(converting);
    progressLayout->addWidget(conversionRows_, 1);
    progressLayout->addWidget(convertedCount_);
    progressLayout->addWidget(writingLine_);
    progressLayout->addLayout(bars);

    panels_ = new QStackedWidget(this);
    panels_->addWidget(settingsPanel_);
    panels_->addWidget(progressPanel_);

    backButton_ = new QPushButton(QStringLiteral("<< Back"), this);
    convertButton_ = new QPushButton(QStringLiteral("&Convert"), this);
    convertButton_->setDefault(true);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(backButton_);
    buttons->addStretch(1);
    buttons->addWidget(convertButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panels_, 1);
    layout->addWidget(separator);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(wavButton_, &QToolButton::clicked, this, [this] { ChooseTarget(kOutputWav); });
    connect(mp3Button_, &QToolButton::clicked, this, [this] { ChooseTarget(kOutputMp3); });
    connect(wmaButton_, &QToolButton::clicked, this, [this] { ChooseTarget(kOutputWma); });
    for (const EncoderControls& encoder : encoders_)
        connect(encoder.button, &QToolButton::clicked, this, [this, target = encoder.target] { ChooseTarget(target); });
    connect(sameFolderOption_, &QRadioButton::clicked, this, [this] { ChooseSameFolder(); });
    connect(thisFolderOption_, &QRadioButton::clicked, this, [this] { ChooseThisFolder(); });
    connect(browseButton_, &QPushButton::clicked, this, [this] { Browse(); });
    connect(changeWaveFormatButton_, &QPushButton::clicked, this, [this] { ChangeWaveFormat(); });
    connect(listFilesButton_, &QPushButton::clicked, this, [this] { ShowFileList(); });
    connect(convertButton_, &QPushButton::clicked, this, [this] { Convert(); });
    connect(backButton_, &QPushButton::clicked, this, [this] { Cancel(); });

    ShowChoices(controller_.Choices());
    // Every change of a control is a change of the controller's choices.
    connect(formatGroup_, &QButtonGroup::buttonToggled, this, [this] { ForwardChoices(); });
    for (QRadioButton* option : {sameFolderOption_, thisFolderOption_, stereoOption_, monoOption_})
        connect(option, &QRadioButton::toggled, this, [this] { ForwardChoices(); });
    for (QComboBox* list : {frequencyList_, bitrateList_, wmaQualityList_})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { ForwardChoices(); });
    for (const EncoderControls& encoder : encoders_)
        connect(encoder.list, &QComboBox::currentIndexChanged, this, [this] { ForwardChoices(); });
    connect(folderEdit_, &QLineEdit::textChanged, this, [this] { ForwardChoices(); });
    connect(keepTreeBox_, &QCheckBox::toggled, this, [this] { ForwardChoices(); });
    connect(copyTagsOption_, &QCheckBox::toggled, this, [this] { ForwardChoices(); });
    connect(filesAtOnceBox_, &QSpinBox::valueChanged, this, [this] { ForwardChoices(); });
    connect(loudnessList_, &QComboBox::currentIndexChanged, this, [this] {
        loudnessTargetBox_->setEnabled(loudnessList_->currentIndex() == kLoudnessNormalise);
        ForwardChoices();
    });
    connect(loudnessTargetBox_, &QSpinBox::valueChanged, this, [this] { ForwardChoices(); });
    UpdateFolderControls();
    UpdateFormatPanel();
    ShowSettingsPanel();
}

ConversionWindow::~ConversionWindow() { SaveChoices(); }

// The choices.

void ConversionWindow::ShowChoices(const ConversionChoices& choices) {
    showingChoices_ = true;
    switch (choices.target) {
    case kOutputMp3: mp3Button_->setChecked(true); break;
    case kOutputWma: wmaButton_->setChecked(true); break;
    case kOutputFlac:
    case kOutputVorbis:
    case kOutputOpus:
    case kOutputAac:
        for (const EncoderControls& encoder : encoders_)
            if (encoder.target == choices.target) encoder.button->setChecked(true);
        break;
    default: wavButton_->setChecked(true); break;
    }
    (choices.toThisFolder ? thisFolderOption_ : sameFolderOption_)->setChecked(true);
    SetThisFolderPath(choices.folder);
    keepTreeBox_->setChecked(choices.keepTree);
    frequencyList_->setCurrentIndex(choices.mp3RateRow);
    bitrateList_->setCurrentIndex(choices.mp3BitrateRow);
    (choices.mono ? monoOption_ : stereoOption_)->setChecked(true);
    wmaQualityList_->setCurrentIndex(choices.wmaQualityRow);
    copyTagsOption_->setChecked(choices.copyTags);
    filesAtOnceBox_->setValue(choices.filesAtOnce);
    loudnessList_->setCurrentIndex(std::clamp(choices.loudness, kLoudnessNone, kLoudnessNormalise));
    loudnessTargetBox_->setValue(choices.loudnessTarget);
    loudnessTargetBox_->setEnabled(loudnessList_->currentIndex() == kLoudnessNormalise);
    ChooseEncoderValue(kFlacControls, choices.flacLevel);
    ChooseEncoderValue(kVorbisControls, choices.vorbisQuality);
    ChooseEncoderValue(kOpusControls, choices.opusBitrate);
    ChooseEncoderValue(kAacControls, choices.aacBitrate);
    showingChoices_ = false;
    ForwardChoices();
}

void ConversionWindow::ForwardChoices() {
    if (showingChoices_) return;
    // The choices without a control stay as they are.
    ConversionChoices choices = controller_.Choices();
    choices.target = ChosenTarget();
    choices.toThisFolder = thisFolderOption_->isChecked();
    choices.folder = ThisFolderPath();
    choices.keepTree = keepTreeBox_->isChecked();
    choices.mp3RateRow = frequencyList_->currentIndex();
    choices.mp3BitrateRow = bitrateList_->currentIndex();
    choices.mono = monoOption_->isChecked();
    choices.wmaQualityRow = wmaQualityList_->currentIndex();
    choices.copyTags = copyTagsOption_->isChecked();
    choices.filesAtOnce = filesAtOnceBox_->value();
    choices.loudness = loudnessList_->currentIndex();
    choices.loudnessTarget = loudnessTargetBox_->value();
    choices.flacLevel = EncoderValue(kFlacControls);
    choices.vorbisQuality = EncoderValue(kVorbisControls);
    choices.opusBitrate = EncoderValue(kOpusControls);
    choices.aacBitrate = EncoderValue(kAacControls);
    controller_.SetChoices(choices);
}

void ConversionWindow::ChooseTarget(OutputFormat target) {
    QToolButton* button = target == kOutputMp3 ? mp3Button_ : target == kOutputWma ? wmaButton_ : wavButton_;
    for (const EncoderControls& encoder : encoders_)
        if (encoder.target == target) button = encoder.button;
    button->setChecked(true);
    UpdateFormatPanel();
}

void ConversionWindow::ChooseEncoderValue(EncoderIndex index, int value) {
    QComboBox* list = encoders_[index].list;
    const int row = list->findData(value);
    if (row >= 0) list->setCurrentIndex(row);
}

int ConversionWindow::EncoderValue(EncoderIndex index) const { return encoders_[index].list->currentData().toInt(); }

void ConversionWindow::ChooseFlacLevel(int level) { ChooseEncoderValue(kFlacControls, level); }

void ConversionWindow::ChooseVorbisQuality(int quality) { ChooseEncoderValue(kVorbisControls, quality); }

void ConversionWindow::ChooseOpusBitrate(int kbps) { ChooseEncoderValue(kOpusControls, kbps); }

void ConversionWindow::ChooseAacBitrate(int kbps) { ChooseEncoderValue(kAacControls, kbps); }

void ConversionWindow::ChooseSameFolder() {
    sameFolderOption_->setChecked(true);
    UpdateFolderControls();
}

void ConversionWindow::ChooseThisFolder() {
    thisFolderOption_->setChecked(true);
    UpdateFolderControls();
}

void ConversionWindow::TypeFolder(const std::string& text) { folderEdit_->setText(Text(text)); }

void ConversionWindow::ChooseKeepTree(bool keep) { keepTreeBox_->setChecked(keep); }

void ConversionWindow::ChooseMp3Rate(int row) { frequencyList_->setCurrentIndex(row); }

void ConversionWindow::ChooseMp3Bitrate(int row) { bitrateList_->setCurrentIndex(row); }

void ConversionWindow::ChooseMono(bool mono) { (mono ? monoOption_ : stereoOption_)->setChecked(true); }

void ConversionWindow::ChooseWmaQuality(int row) { wmaQualityList_->setCurrentIndex(row); }

void ConversionWindow::ChooseCopyTags(bool copy) { copyTagsOption_->setChecked(copy); }
void ConversionWindow::ChooseFilesAtOnce(int count) { filesAtOnceBox_->setValue(count); }
void ConversionWindow::ChooseLoudness(int choice) { loudnessList_->setCurrentIndex(choice); }
void ConversionWindow::ChooseLoudnessTarget(int lufs) { loudnessTargetBox_->setValue(lufs); }

// The settings panel.

void ConversionWindow::UpdateFolderControls() {
    const bool thisFolder = thisFolderOption_->isChecked();
    folderEdit_->setEnabled(thisFolder);
    browseButton_->setEnabled(thisFolder);
    keepTreeBox_->setEnabled(thisFolder);
}

void ConversionWindow::UpdateFormatPanel() {
    if (wavButton_->isChecked()) {
        UpdateWaveFormatLabels();
        formatPages_->setCurrentIndex(0);
    } else if (mp3Button_->isChecked()) {
        selectedFormat_->setText(QStringLiteral("Mpeg 1 Layer 3"));
        formatPages_->setCurrentIndex(1);
    } else if (const OutputFormat target = ChosenTarget(); target != kOutputWma) {
        const EncoderControls& encoder = encoders_[target - kOutputFlac];
        selectedFormat_->setText(target == kOutputFlac     ? QStringLiteral("FLAC (Free Lossless Audio Codec)")
                                 : target == kOutputVorbis ? QStringLiteral("Ogg Vorbis")
                                 : target == kOutputOpus   ? QStringLiteral("Opus (Ogg)")
                                                           : QStringLiteral("AAC (MPEG-4 Audio, .m4a)"));
        formatPages_->setCurrentIndex(encoder.page);
    } else {
        selectedFormat_->setText(QStringLiteral("Windows Media Audio 4"));
        formatPages_->setCurrentIndex(2);
    }
}

void ConversionWindow::UpdateWaveFormatLabels() {
    const WaveFormat* format = controller_.Settings().WaveFormatRecord();
    std::string text;
    if (format->formatTag == kWaveFormatPcm) {
        waveFormatName_->setText(QStringLiteral("Standard Wave File"));
    } else if (acm::FormatTagName(format->formatTag, text)) {
        waveFormatName_->setText(Text(text));
    }
    if (acm::FormatDescription(format, text)) waveFormatDescription_->setText(Text(text));
    // The heading names the chosen format; the CD format keeps its own words.
    if (!wavButton_->isChecked()) return;
    const bool cdFormat = format->formatTag == kWaveFormatPcm && format->samplesPerSec == 44100 &&
                          format->bitsPerSample == 16 && format->channels == 2;
    if (cdFormat) {
        selectedFormat_->setText(QStringLiteral("Wave (Audio CD's: Standard Wave 44100Khz 16 bit Stereo)"));
    } else {
        selectedFormat_->setText(QStringLiteral("Wave (%1: %2)").arg(waveFormatName_->text(), waveFormatDescription_->text()));
    }
}

void ConversionWindow::ChangeWaveFormat() {
    WaveFormatChooser chooser(controller_.Settings().waveFormat.data(), this);
    if (dialogs_.RunModal(chooser) != QDialog::Accepted) return;
    if (chooser.WriteChoice(controller_.Settings().waveFormat.data())) UpdateWaveFormatLabels();
}

void ConversionWindow::Browse() {
    const std::string folder = dialogs_.ChooseFolder(this, "Save converted files in..", ThisFolderPath());
    if (!folder.empty()) SetThisFolderPath(folder);
}

std::string ConversionWindow::ThisFolderPath() const {
    return folderEdit_->text() == thisFolderShown_ ? thisFolderBytes_ : Utf8(folderEdit_->text());
}

void ConversionWindow::SetThisFolderPath(const std::string& path) {
    thisFolderBytes_ = path;
    thisFolderShown_ = Text(path);
    folderEdit_->setText(thisFolderShown_);
    // Other bytes may show as the same text.
    ForwardChoices();
}

void ConversionWindow::ShowFileList() {
    fileList_.SetHeading("Files To Be Converted");
    fileList_.show();
    fileList_.raise();
}

OutputFormat ConversionWindow::ChosenTarget() const {
    if (mp3Button_->isChecked()) return kOutputMp3;
    if (wmaButton_->isChecked()) return kOutputWma;
    for (const EncoderControls& encoder : encoders_)
        if (encoder.button->isChecked()) return encoder.target;
    return kOutputWav;
}

ConversionWindow::ShownState ConversionWindow::Shown() const {
    const auto allShown = [this](std::initializer_list<const QWidget*> controls) {
        for (const QWidget* control : controls)
            if (!control->isVisibleTo(this)) return false;
        return true;
    };
    ShownState shown;
    shown.target = ChosenTarget();
    shown.wavControlsShown = allShown({waveFormatName_, waveFormatDescription_, changeWaveFormatButton_});
    shown.mp3ControlsShown = allShown({stereoOption_, monoOption_, bitrateList_, frequencyList_, stereoPicture_,
                                       monoPicture_, bitratePicture_, frequencyPicture_});
    shown.wmaControlsShown = allShown({wmaQualityCaption_, wmaQualityList_});
    shown.flacControlsShown = allShown({encoders_[kFlacControls].caption, encoders_[kFlacControls].list});
    shown.vorbisControlsShown = allShown({encoders_[kVorbisControls].caption, encoders_[kVorbisControls].list});
    shown.opusControlsShown = allShown({encoders_[kOpusControls].caption, encoders_[kOpusControls].list});
    shown.aacControlsShown = allShown({encoders_[kAacControls].caption, encoders_[kAacControls].list});
    shown.selectedFormat = Utf8(selectedFormat_->text());
    shown.waveFormatName = Utf8(waveFormatName_->text());
    shown.waveFormatDescription = Utf8(waveFormatDescription_->text());
    shown.thisFolder = thisFolderOption_->isChecked();
    shown.folderText = Utf8(folderEdit_->text());
    shown.folderEditable = folderEdit_->isEnabled() && browseButton_->isEnabled();
    shown.keepTree = keepTreeBox_->isChecked();
    shown.keepTreeEnabled = keepTreeBox_->isEnabled();
    shown.mp3RateRow = frequencyList_->currentIndex();
    shown.mp3Rate = Utf8(frequencyList_->currentText());
    shown.mp3BitrateRow = bitrateList_->currentIndex();
    shown.mp3Bitrate = Utf8(bitrateList_->currentText());
    shown.mono = monoOption_->isChecked();
    shown.wmaQualityRow = wmaQualityList_->currentIndex();
    shown.copyTags = copyTagsOption_->isChecked();
    shown.filesAtOnce = filesAtOnceBox_->value();
    shown.loudness = loudnessList_->currentIndex();
    shown.loudnessText = Utf8(loudnessList_->currentText());
    shown.loudnessTarget = loudnessTargetBox_->value();
    shown.loudnessTargetEnabled = loudnessTargetBox_->isEnabled();
    shown.flacLevel = EncoderValue(kFlacControls);
    shown.vorbisQuality = EncoderValue(kVorbisControls);
    shown.opusBitrate = EncoderValue(kOpusControls);
    shown.aacBitrate = EncoderValue(kAacControls);
    shown.progressPanelShown = panels_->currentWidget() == progressPanel_;
    shown.convertEnabled = convertButton_->isEnabled();
    shown.title = Utf8(windowTitle());
    for (int row = 0; row < conversionRows_->topLevelItemCount(); ++row)
        shown.rowCaptions.push_back(Utf8(conversionRows_->topLevelItem(row)->text(0)));
    shown.selectedRow = conversionRows_->indexOfTopLevelItem(conversionRows_->currentItem());
    return shown;
}

// The conversion list.

void ConversionWindow::ClearConversionList() {
    conversionRows_->clear();
    controller_.ClearRows();
}

void ConversionWindow::AddConversionRow(const ConversionRow& row) {
    auto* item = new QTreeWidgetItem(conversionRows_);
    item->setText(0, Text(row.caption));
    item->setText(1, Text(row.typeDescription));
    item->setIcon(0, row.icon);
    item->setData(0, kExtensionRole, Text(row.extension));
    controller_.AddRow(row.sourcePath, row.baseFolder);
}

void ConversionWindow::SelectRow(int row) {
    QTreeWidgetItem* item = conversionRows_->topLevelItem(row);
    if (item == nullptr) return;
    conversionRows_->setCurrentItem(item);
    conversionRows_->scrollToItem(item);
}

// What the controller shows.

void ConversionWindow::ShowRowLoudness(int row, double lufs) {
    fileList_.SetRowLoudness(row, std::isfinite(lufs) ? QString::number(lufs, 'f', 1).toStdString() + " LUFS" : "silent");
}

void ConversionWindow::ShowFileBar(int position) { fileBar_->setValue(position); }

void ConversionWindow::ShowTotalBar(int position) { totalBar_->setValue(position); }

void ConversionWindow::ShowTitle(const std::string& title) { setWindowTitle(Text(title)); }

void ConversionWindow::ShowConvertedCaption(const std::string& caption) { convertedCount_->setText(Text(caption)); }

void ConversionWindow::ShowWritingCaption(const std::string& caption) { writingLine_->setText(Text(caption)); }

void ConversionWindow::ShowTimeRemainingCaption(const std::string& caption) { timeRemaining_->setText(Text(caption)); }

void ConversionWindow::ClearProblems() { errors_.Clear(); }

void ConversionWindow::AddProblemLine(const std::string& line) { errors_.AddProblemLine(line); }

void ConversionWindow::ShowProblemReport() { dialogs_.RunModal(errors_); }

void ConversionWindow::Inform(const std::string& text, BoxIcon icon) { dialogs_.Inform(this, text, DialogIcon(icon)); }

bool ConversionWindow::AskYesNo(const std::string& text, BoxIcon icon) {
    return dialogs_.AskYesNo(this, text, DialogIcon(icon));
}

void ConversionWindow::OpenDownloadPage() { dialogs_.OpenAddress(DownloadPageAddress()); }

bool ConversionWindow::ConfirmOverwrites(const std::vector<OverwriteOffer>& offers) {
    overwrite_.ClearOverwriteList();
    for (const OverwriteOffer& offer : offers) {
        if (offer.clash) {
            overwrite_.AddClashingFile(offer.destination, offer.row);
        } else {
            overwrite_.AddExistingFile(offer.destination, offer.row);
        }
    }
    return overwrite_.ItemCount() == 0 || dialogs_.RunModal(overwrite_) == QDialog::Accepted;
}

std::string ConversionWindow::RenamedDestination(const std::string& destination, int row) {
    return row < 0 ? overwrite_.ApplyRename(destination) : overwrite_.ApplyRename(destination, row);
}

// Showing, going back and closing.

void ConversionWindow::ShowSettingsPanel() {
    backButton_->setEnabled(true);
    panels_->setCurrentWidget(settingsPanel_);
    convertButton_->setEnabled(true);
}

void ConversionWindow::ShowProgressPanel() {
    backButton_->setEnabled(true);
    convertedCount_->clear();
    panels_->setCurrentWidget(progressPanel_);
    convertButton_->setEnabled(false);
    fileBar_->setValue(0);
    totalBar_->setValue(0);
}

void ConversionWindow::ShowRunStopped() { closeHandled_ = true; }

void ConversionWindow::showEvent(QShowEvent* event) {
    // A window restored from the task bar is not shown anew: a run goes on.
    if (!event->spontaneous()) {
        closeHandled_ = false;
        controller_.ForgetCancelRequest();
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
    controller_.AskToCancel();
}

void ConversionWindow::ReturnToSelector() {
    if (links_.returnToSelector) links_.returnToSelector();
    hide();
}

void ConversionWindow::Convert() { controller_.Convert(); }

}  // namespace kestrov
