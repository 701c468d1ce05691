/*
 * Builds the conversion dialog and ties its controls to a ConversionController, which holds the
 * choices and runs the conversion. ForwardChoices copies the state of the controls into the
 * controller whenever one of them changes; ShowChoices goes the other way and blocks the
 * forwarding while it fills them in. During a run the controller reports through the window's
 * Show, Ask and Inform methods. Settings and progress are two pages of one stack, and a row number
 * means the same file in the list and in the controller. The Back button and the close box share
 * Cancel, which leaves the window or asks a run to stop.
 */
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
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <span>

#include "acm/Acm.h"
#include "app/batch/CoverScaler.h"
#include "app/batch/Presets.h"
#include "app/batch/TargetChoices.h"
#include "app/batch/Translation.h"
#include "ui/Addresses.h"
#include "ui/Contrast.h"
#include "ui/DesktopNotification.h"
#include "ui/Dialogs.h"
#include "ui/ElidedLabel.h"
#include "ui/ErrorReportWindow.h"
#include "ui/FileListWindow.h"
#include "ui/OverwriteDialog.h"
#include "ui/Pictures.h"
#include "ui/WaveFormatChooser.h"

namespace kestrov {
namespace {

// Where a row of the conversion list keeps sub-item 1.
constexpr int kExtensionRole = Qt::UserRole;

// Both the range and the least width of the two progress bars, so a step is about a pixel wide
// when the window is at its smallest. The positions given to ShowFileBar and ShowTotalBar are on
// this scale.
constexpr int kProgressScale = 259;

QLabel* Heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Navy where the theme's background lets it read, else a lighter shade of it.
    QPalette palette = label->palette();
    // The palette still holds the theme's own text colour when ReadableAccent reads it; that
    // colour is the far end of the mix, so it must not be replaced before the call.
    palette.setColor(QPalette::WindowText, ReadableAccent(QColor(0x00, 0x00, 0x80), palette));
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The words of the formats' and qualities' tables that the lists and their
// captions show, for the catalogue; Caption() shows them translated.
[[maybe_unused]] constexpr const char* kTableWords[] = {
    QT_TRANSLATE_NOOP("ConversionWindow", "Compression Level"),
    QT_TRANSLATE_NOOP("ConversionWindow", "Bit Rate (VBR)"),
    QT_TRANSLATE_NOOP("ConversionWindow", " (fastest)"),
    QT_TRANSLATE_NOOP("ConversionWindow", " (smallest)"),
    QT_TRANSLATE_NOOP("ConversionWindow", "V0 (best)"),
    QT_TRANSLATE_NOOP("ConversionWindow", "V2 (recommended)"),
    QT_TRANSLATE_NOOP("ConversionWindow", "V9 (smallest)"),
    QT_TRANSLATE_NOOP("ConversionWindow", "44.1Khz (CD Quality)"),
};

// The text is known only at run time, so the translation tools cannot find it here. A caption
// added to the tables needs an entry in kTableWords too, or it shows untranslated.
QString Caption(const char* text) {
    return ConversionWindow::tr(text);
}

// The rows keep the order of the table, because the row number itself is stored as the choice, as
// in mp3BitrateRow. Sorting or filtering the list would make the stored numbers mean other rows.
QComboBox* FixedList(std::span<const QualityRow> rows, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    for (const QualityRow& row : rows) combo->addItem(Caption(row.caption));
    return combo;
}

QLabel* PictureLabel(const QPixmap& pixmap, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    return label;
}

// The id must be in the target table, as the pointer is used without a test.
const TargetFormat& TargetRow(OutputFormat id) {
    return *FindTarget(id);
}

// The targets with a picture of their own on their format button; the others show their caption's letters.
struct TargetPicture {
    OutputFormat target;
    picture::Format picture;
};
constexpr TargetPicture kTargetPictures[] = {
    {kOutputWav, picture::Format::Wav},       {kOutputMp3, picture::Format::Mp3},
    {kOutputWma, picture::Format::Wma},       {kOutputFlac, picture::Format::Flac},
    {kOutputVorbis, picture::Format::Vorbis}, {kOutputOpus, picture::Format::Opus},
    {kOutputAac, picture::Format::Aac},
};

QIcon TargetPictureOf(const TargetFormat& target) {
    for (const TargetPicture& entry : kTargetPictures)
        if (entry.target == target.id) return picture::FormatButton(entry.picture);
    return picture::FormatButton(picture::Format::Other, QString::fromLatin1(target.buttonCaption));
}

QToolButton* FormatButton(const TargetFormat& target, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(QString::fromLatin1(target.buttonCaption));
    button->setIcon(TargetPictureOf(target));
    button->setIconSize(QSize(40, 40));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The checked button is the record of the chosen target: ChosenTarget reads it back from the
    // buttons, and no separate member has to be kept in step.
    button->setCheckable(true);
    button->setAutoRaise(true);  // flat, like a speed button
    button->setMinimumWidth(64);
    return button;
}

// A quality option's list: the values its row offers (the whole scale where
// it names none), each shown with its unit, the scale's ends with their notes.
QComboBox* OptionList(const TargetOption& option, QWidget* parent) {
    // A scale of 0 to 8 without listed values gives nine rows, with leastNote after the 0 and
    // mostNote after the 8. A listed set that leaves out an end of the scale shows no note for
    // that end.
    std::vector<int> values(option.listValues.begin(), option.listValues.end());
    if (values.empty())
        for (int v = option.scale.least; v <= option.scale.most; ++v) values.push_back(v);
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    for (const int value : values) {
        QString text = QString::number(value) + Caption(option.unit);
        if (value == option.scale.least) text += Caption(option.leastNote);
        if (value == option.scale.most) text += Caption(option.mostNote);
        // The value goes in as the row's data, so OptionValue and ChooseOptionValue work with the
        // value and do not depend on the row's place in the list.
        combo->addItem(text, value);
    }
    return combo;
}

// There is no default case, so a compiler can warn when an icon is added without a case here.
// Information is also what an unexpected value becomes.
Dialogs::Icon DialogIcon(ConversionView::BoxIcon icon) {
    switch (icon) {
    case ConversionView::BoxIcon::kQuestion: return Dialogs::Icon::Question;
    case ConversionView::BoxIcon::kError: return Dialogs::Icon::Error;
    case ConversionView::BoxIcon::kInformation: break;
    }
    return Dialogs::Icon::Information;
}

}  // namespace

// The four windows and services passed by reference are not owned and must outlive this window.
// The order of the steps in the body matters: later ones use widgets and lists that earlier ones
// made.
ConversionWindow::ConversionWindow(OverwriteDialog& overwrite, ErrorReportWindow& errors, FileListWindow& fileList,
                                   Dialogs& dialogs, ConversionWindowLinks links, QWidget* parent)
    : QDialog(parent), overwrite_(overwrite), errors_(errors), fileList_(fileList), dialogs_(dialogs),
      links_(std::move(links)), controller_(*this) {
    // Pictures larger than the chosen limit are scaled with Qt's image reader.
    controller_.Settings().tags.scalePicture = ScaleCoverPicture;
    setWindowTitle(Text(kApplicationTitle));
    // Setting flags replaces the ones a dialog starts with, so each wanted button is named,
    // minimise and maximise among them.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);

    // The settings panel.
    settingsPanel_ = new QFrame(this);
    QHBoxLayout* presetRow = BuildPresetRow();  // first: the focus goes from the top down
    // Fills otherTargets_, which the pages, the layout and the connections below walk through, so
    // it has to run before them.
    BuildTargetButtons();
    BuildFormatPages();
    BuildDestinationPanel();
    // The row of run choices is built as the argument and the row of tag choices inside the call,
    // so after this line the controls of the settings panel all exist.
    LayOutSettingsPanel(presetRow, BuildRunChoices());
    BuildProgressPanel();
    BuildButtonRow();

    ConnectActions();
    // Needs the finished controls, since it sets them and then reads them back into the
    // controller. It comes before the forwarding is connected, so the handlers that enable or
    // disable other controls do not run yet; ShowChoices sets those states itself.
    ShowChoices(controller_.Choices());
    ConnectChoiceForwarding();
    // Checking a button from code emits toggled but not clicked, and the panels are updated by the
    // clicked handlers. The first state therefore has to be brought up by hand.
    UpdateFolderControls();
    UpdateFormatPanel();
    ShowSettingsPanel();
}

// The format buttons, one per row of the target table, and the heading that names the chosen one.
void ConversionWindow::BuildTargetButtons() {
    // WAV, MP3 and WMA have members of their own because their pages are built by hand; the other
    // targets come from the table and live in otherTargets_.
    formatHeading_ = Heading(tr("Convert To Audio Format:"), settingsPanel_);
    const auto targetButton = [this](OutputFormat id) { return FormatButton(TargetRow(id), settingsPanel_); };
    wavButton_ = targetButton(kOutputWav);
    mp3Button_ = targetButton(kOutputMp3);
    wmaButton_ = targetButton(kOutputWma);
    formatGroup_ = new QButtonGroup(this);
    // Checking one button unchecks the former one, so the code that changes the target just checks
    // the new button. Both buttons report a toggle, so ForwardChoices runs twice for one change;
    // it copies the whole state, and the last run leaves the final one.
    formatGroup_->setExclusive(true);
    for (QToolButton* button : {wavButton_, mp3Button_, wmaButton_}) formatGroup_->addButton(button);
    // The three null members are the page, the caption and the list, which BuildFormatPages fills
    // in. The entry keeps a pointer to the table's row, so the row must stay where it is for as
    // long as the window lives.
    for (const TargetFormat& target : TargetFormats())
        if (target.id != kOutputWav && target.id != kOutputMp3 && target.id != kOutputWma)
            otherTargets_.push_back({&target, targetButton(target.id), nullptr, nullptr, nullptr});
    for (const TargetControls& controls : otherTargets_) formatGroup_->addButton(controls.button);
    // An exclusive group may start with no button checked; this gives it one, and from then on a
    // click can move the choice but not clear it.
    wavButton_->setChecked(true);
    listFilesButton_ = new QPushButton(tr("List Files to Convert"), settingsPanel_);
    selectedFormat_ = Heading(tr("Selected"), settingsPanel_);
    selectedFormat_->setWordWrap(true);
    // Room for two lines, so that the window keeps its size from format to format.
    selectedFormat_->setMinimumHeight(selectedFormat_->fontMetrics().lineSpacing() * 2);
    selectedFormat_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// The pages are later chosen by widget and not by index, so the order in which they are added has
// no meaning. The parts of the three fixed pages must be built before they can be added.
void ConversionWindow::BuildFormatPages() {
    formatPages_ = new QStackedWidget(settingsPanel_);
    BuildWavPage();
    BuildMp3Page();
    BuildWmaPage();
    formatPages_->addWidget(wavPage_);
    formatPages_->addWidget(mp3Page_);
    formatPages_->addWidget(wmaPage_);

    // One page per other target: the caption and list of its quality option, if any.
    for (TargetControls& controls : otherTargets_) {
        auto* page = new QWidget(formatPages_);
        controls.page = page;
        auto* pageLayout = new QGridLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        // A target without an option gets an empty page, and its caption and list stay null. That
        // is why the loops over otherTargets_ test the list before they use it.
        if (const TargetOption* option = controls.target->option) {
            controls.caption = new QLabel(Caption(option->listCaption), page);
            controls.list = OptionList(*option, page);
            controls.caption->setBuddy(controls.list);
            pageLayout->addWidget(controls.caption, 0, 0);
            pageLayout->addWidget(controls.list, 0, 1);
        }
        // The spare room goes to an empty column and an empty row, which keeps the caption and
        // list at the top left at their natural size.
        pageLayout->setColumnStretch(2, 1);
        pageLayout->setRowStretch(1, 1);
        formatPages_->addWidget(page);
    }
}

// The two labels start empty: UpdateWaveFormatLabels writes them from the format record when the
// WAV page is shown.
void ConversionWindow::BuildWavPage() {
    wavPage_ = new QWidget(formatPages_);
    waveFormatName_ = new QLabel(wavPage_);
    waveFormatDescription_ = new QLabel(wavPage_);
    changeWaveFormatButton_ = new QPushButton(tr("Change"), wavPage_);
    auto* wavLayout = new QGridLayout(wavPage_);
    wavLayout->setContentsMargins(0, 0, 0, 0);
    wavLayout->addWidget(waveFormatName_, 0, 0);
    wavLayout->addWidget(waveFormatDescription_, 1, 0);
    // Spans both label rows, so the button sits midway beside the name and the description.
    wavLayout->addWidget(changeWaveFormatButton_, 0, 1, 2, 1, Qt::AlignVCenter);
    wavLayout->setColumnStretch(0, 1);
    wavLayout->setRowStretch(2, 1);
}

void ConversionWindow::BuildMp3Page() {
    mp3Page_ = new QWidget(formatPages_);
    const int decoration = 16;
    stereoPicture_ = PictureLabel(picture::Mp3Decoration(0, decoration), mp3Page_);
    monoPicture_ = PictureLabel(picture::Mp3Decoration(1, decoration), mp3Page_);
    bitratePicture_ = PictureLabel(picture::Mp3Decoration(2, decoration), mp3Page_);
    frequencyPicture_ = PictureLabel(picture::Mp3Decoration(3, decoration), mp3Page_);
    // Radio buttons with the same parent exclude each other. Stereo and Mono have this page as
    // parent, the two folder options have the destination panel, and so the pairs stay
    // independent; a shared parent would join them into one group of four.
    stereoOption_ = new QRadioButton(tr("Stereo"), mp3Page_);
    monoOption_ = new QRadioButton(tr("Mono"), mp3Page_);
    stereoOption_->setChecked(true);
    bitrateCaption_ = new QLabel(tr("Bit Rate"), mp3Page_);
    bitrateList_ = FixedList(kMp3BitrateRows, mp3Page_);
    frequencyCaption_ = new QLabel(tr("Freq"), mp3Page_);
    frequencyList_ = FixedList(kMp3RateRows, mp3Page_);
    vbrOption_ = new QCheckBox(tr("VBR"), mp3Page_);
    vbrQualityList_ = new QComboBox(mp3Page_);
    for (const char* caption : kMp3VbrQualityRows) vbrQualityList_->addItem(Caption(caption));
    // Matches the VBR box, which starts unchecked. UpdateMp3BitrateLists keeps the two in step
    // from then on.
    vbrQualityList_->setEnabled(false);
    vbrQualityList_->setAccessibleName(tr("VBR quality"));  // its caption is the check box beside it
    // The buddy also gives each list its name for screen readers, so these lists need no
    // accessible name of their own.
    bitrateCaption_->setBuddy(bitrateList_);
    frequencyCaption_->setBuddy(frequencyList_);
    auto* mp3Layout = new QGridLayout(mp3Page_);
    mp3Layout->setContentsMargins(0, 0, 0, 0);
    mp3Layout->addWidget(stereoPicture_, 0, 0);
    mp3Layout->addWidget(stereoOption_, 0, 1);
    mp3Layout->addWidget(monoPicture_, 0, 2);
    mp3Layout->addWidget(monoOption_, 0, 3);
    mp3Layout->addWidget(bitratePicture_, 1, 0);
    mp3Layout->addWidget(bitrateCaption_, 1, 1);
    // The lists span columns 2 to 4, and column 4 takes the spare width, so they can grow while
    // Stereo and Mono above them stay close together.
    mp3Layout->addWidget(bitrateList_, 1, 2, 1, 3);
    mp3Layout->addWidget(frequencyPicture_, 2, 0);
    mp3Layout->addWidget(frequencyCaption_, 2, 1);
    mp3Layout->addWidget(frequencyList_, 2, 2, 1, 3);
    mp3Layout->addWidget(vbrOption_, 3, 1);
    mp3Layout->addWidget(vbrQualityList_, 3, 2, 1, 3);
    mp3Layout->setColumnStretch(4, 1);
    mp3Layout->setRowStretch(4, 1);
}

void ConversionWindow::BuildWmaPage() {
    wmaPage_ = new QWidget(formatPages_);
    wmaQualityCaption_ = new QLabel(tr("Quality"), wmaPage_);
    wmaQualityList_ = FixedList(kWmaQualityRows, wmaPage_);
    wmaQualityCaption_->setBuddy(wmaQualityList_);
    auto* wmaLayout = new QGridLayout(wmaPage_);
    wmaLayout->setContentsMargins(0, 0, 0, 0);
    wmaLayout->addWidget(wmaQualityCaption_, 0, 0);
    wmaLayout->addWidget(wmaQualityList_, 0, 1);
    wmaLayout->setColumnStretch(2, 1);
    wmaLayout->setRowStretch(1, 1);
}

void ConversionWindow::BuildDestinationPanel() {
    destinationPanel_ = new QFrame(settingsPanel_);
    // An etched box: a styled panel loses its top line at large font sizes.
    destinationPanel_->setFrameShape(QFrame::Box);
    destinationPanel_->setFrameShadow(QFrame::Sunken);
    destinationHeading_ = Heading(tr("Save Converted File(s)"), destinationPanel_);
    sameFolderOption_ = new QRadioButton(tr("Same Folder as Original"), destinationPanel_);
    sameFolderOption_->setChecked(true);
    thisFolderOption_ = new QRadioButton(tr("This Folder"), destinationPanel_);
    folderEdit_ = new QLineEdit(destinationPanel_);
    // Measured in characters of the current font, so the field still has room for a path when the
    // font is large.
    folderEdit_->setMinimumWidth(folderEdit_->fontMetrics().averageCharWidth() * 28);
    folderEdit_->setAccessibleName(tr("Destination folder"));
    browseButton_ = new QPushButton(tr("Browse.."), destinationPanel_);
    keepTreeBox_ = new QCheckBox(tr("Keep sub-folders"), destinationPanel_);
    nameFromTagsBox_ = new QCheckBox(tr("Name files from tags:"), destinationPanel_);
    namePatternEdit_ = new QLineEdit(destinationPanel_);
    namePatternEdit_->setAccessibleName(tr("Name pattern"));  // its caption is the check box beside it
    namePatternEdit_->setToolTip(
        tr("Fields in braces: title, artist, album, albumartist, track, disc, year, genre, composer, "
           "folder, stem...; {albumartist|artist} takes the first that is not empty, {track:02} pads "
           "a number, \"/\" starts a folder."));
    copyTagsOption_ = new QCheckBox(tr("Copy tags"), destinationPanel_);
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
    // The indent is the width of the radio button's mark plus the gap before its label, asked of
    // the style so that it fits whatever theme is in use.
    thisFolder->setContentsMargins(
        style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, thisFolderOption_) +
            style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, thisFolderOption_),
        0, 0, 0);
    thisFolder->addWidget(folderEdit_, 0, 0);
    thisFolder->addWidget(browseButton_, 0, 1);
    thisFolder->addWidget(keepTreeBox_, 1, 0, 1, 2);
    auto* nameFromTags = new QHBoxLayout;
    nameFromTags->addWidget(nameFromTagsBox_);
    nameFromTags->addWidget(namePatternEdit_, 1);
    thisFolder->addLayout(nameFromTags, 2, 0, 1, 2);
    thisFolder->setColumnStretch(0, 1);
    destinationLayout->addLayout(thisFolder, 3, 0, 1, 2);
    destinationLayout->addWidget(copyTagsOption_, 4, 0, 1, 2);
    destinationLayout->setColumnStretch(0, 1);
}

QHBoxLayout* ConversionWindow::BuildRunChoices() {
    // The run's own choices, below where the files go; a further choice of the
    // run takes a column of this row.
    filesAtOnceCaption_ = new QLabel(tr("Files at once"), settingsPanel_);
    filesAtOnceBox_ = new QSpinBox(settingsPanel_);
    // The limits come from the controller, so the box cannot offer a count outside them. A value
    // set from code is brought to the nearest end as well.
    filesAtOnceBox_->setRange(ConversionController::FewestFilesAtOnce(), ConversionController::MostFilesAtOnce());
    filesAtOnceCaption_->setBuddy(filesAtOnceBox_);
    // Loudness: gain tags, or the output brought to a target.
    loudnessCaption_ = new QLabel(tr("Loudness"), settingsPanel_);
    loudnessList_ = new QComboBox(settingsPanel_);
    // The row number is the loudness choice itself. The three rows must stay in the order of the
    // constants from kLoudnessNone to kLoudnessNormalise, since ShowChoices and the handler of
    // this list compare the row with them.
    loudnessList_->addItems({tr("None"), tr("Write ReplayGain tags"), tr("Normalise to")});
    loudnessCaption_->setBuddy(loudnessList_);
    loudnessTargetBox_ = new QSpinBox(settingsPanel_);
    // The box works in whole LUFS, so the casts drop any fraction of the limits.
    loudnessTargetBox_->setRange(static_cast<int>(kMinTargetLufs), static_cast<int>(kMaxTargetLufs));
    loudnessTargetBox_->setSuffix(QStringLiteral(" LUFS"));
    loudnessTargetBox_->setEnabled(false);
    // The cover size limit of the tag copy.
    coverSizeCaption_ = new QLabel(tr("Covers at most"), settingsPanel_);
    coverSizeBox_ = new QSpinBox(settingsPanel_);
    // A spin box shows its special text in place of its least value, so 0 reads as "any size".
    // From there one step up gives a limit of 100 pixels.
    coverSizeBox_->setRange(0, static_cast<int>(kMostArtSize));
    coverSizeBox_->setSingleStep(100);
    coverSizeBox_->setSpecialValueText(tr("any size"));
    coverSizeBox_->setSuffix(tr(" px"));
    coverSizeCaption_->setBuddy(coverSizeBox_);
    auto* runChoices = new QHBoxLayout;
    runChoices->addWidget(filesAtOnceCaption_);
    runChoices->addWidget(filesAtOnceBox_);
    runChoices->addSpacing(filesAtOnceCaption_->fontMetrics().averageCharWidth() * 3);
    runChoices->addWidget(loudnessCaption_);
    runChoices->addWidget(loudnessList_);
    runChoices->addWidget(loudnessTargetBox_);
    runChoices->addSpacing(filesAtOnceCaption_->fontMetrics().averageCharWidth() * 3);
    runChoices->addWidget(coverSizeCaption_);
    runChoices->addWidget(coverSizeBox_);
    runChoices->addStretch(1);
    return runChoices;
}

void ConversionWindow::LayOutSettingsPanel(QHBoxLayout* presetRow, QHBoxLayout* runChoices) {
    auto* formats = new QHBoxLayout;
    formats->addWidget(wavButton_);
    formats->addWidget(mp3Button_);
    formats->addWidget(wmaButton_);
    for (const TargetControls& controls : otherTargets_) formats->addWidget(controls.button);
    formats->addStretch(1);
    formats->addWidget(listFilesButton_, 0, Qt::AlignBottom);
    auto* settingsLayout = new QVBoxLayout(settingsPanel_);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->addLayout(presetRow);
    settingsLayout->addWidget(formatHeading_);
    settingsLayout->addLayout(formats);
    settingsLayout->addWidget(selectedFormat_);
    settingsLayout->addWidget(formatPages_);
    settingsLayout->addWidget(destinationPanel_);
    settingsLayout->addLayout(runChoices);
    // This call also creates the three tag boxes, which ShowChoices and ConnectChoiceForwarding
    // use later. The rows that were made without a parent belong to the panel's layout once they
    // are added to it.
    settingsLayout->addLayout(BuildTagChoices());
    settingsLayout->addStretch(1);
}

QHBoxLayout* ConversionWindow::BuildTagChoices() {
    // How the tag copy writes: for older players, covers from the folder, or no pictures at all.
    id3v23Box_ = new QCheckBox(tr("ID3v2.3 tags"), settingsPanel_);
    id3v23Box_->setToolTip(tr("MP3 and WAV tags as ID3v2.3, for older players"));
    folderArtBox_ = new QCheckBox(tr("Cover from the folder"), settingsPanel_);
    folderArtBox_->setToolTip(tr("A source without a picture gets cover.jpg, folder.jpg or front.png beside it"));
    noArtBox_ = new QCheckBox(tr("No pictures"), settingsPanel_);
    auto* row = new QHBoxLayout;
    row->addWidget(id3v23Box_);
    row->addWidget(folderArtBox_);
    row->addWidget(noArtBox_);
    row->addStretch(1);
    return row;
}

QHBoxLayout* ConversionWindow::BuildPresetRow() {
    presetCaption_ = new QLabel(tr("Preset:"), settingsPanel_);
    presetList_ = new QComboBox(settingsPanel_);
    presetList_->setEditable(false);
    // Room for 16 characters whatever the names are, so short preset names do not leave a tiny
    // list.
    presetList_->setMinimumContentsLength(16);
    presetCaption_->setBuddy(presetList_);
    savePresetButton_ = new QPushButton(tr("Save Preset\u2026"), settingsPanel_);
    FillPresetList({});
    auto* row = new QHBoxLayout;
    row->addWidget(presetCaption_);
    row->addWidget(presetList_);
    row->addWidget(savePresetButton_);
    row->addStretch(1);
    return row;
}

// Reads the presets file anew and rebuilds the list, with shown as the current row if a preset has
// that name. Changing the row here applies no preset, because ChoosePreset hangs on the activated
// signal, which comes from the user's choice and not from code.
void ConversionWindow::FillPresetList(const std::string& shown) {
    const PresetBook book(PresetsFilePath());
    presetList_->clear();
    // Row 0 is blank and stands for no preset. The first row added to an empty list becomes the
    // current one, so the blank row shows unless a name matches below.
    presetList_->addItem(QString(), QString());
    for (const Preset& preset : book.Presets()) {
        presetList_->addItem(Text(preset.name), Text(preset.name));
        presetList_->setItemData(presetList_->count() - 1, Text(PresetSummary(preset)), Qt::ToolTipRole);
        if (preset.name == shown) presetList_->setCurrentIndex(presetList_->count() - 1);
    }
    QString problems;
    // Lines of the file that could not be used end up in the tooltip, one per line. With no
    // problems the tooltip is set to nothing, which removes an older one.
    for (const std::string& line : book.Problems()) problems += (problems.isEmpty() ? "" : "\n") + Text(line);
    presetList_->setToolTip(problems);
}

// Shows the problems in a box once in the life of the window; after that the tooltip of the list
// still carries them. The flag is left alone while there are none, so a file that goes bad later
// is still told about.
void ConversionWindow::TellPresetProblems(const std::vector<std::string>& problems) {
    if (problems.empty() || presetProblemsTold_) return;
    presetProblemsTold_ = true;
    std::string text;
    for (const std::string& line : problems) text += (text.empty() ? "" : "\n") + line;
    dialogs_.Inform(this, text, Dialogs::Icon::Error);
}

// The file is read again, so a preset changed since the list was filled is applied as it is now,
// and one that is gone changes nothing. The values go to the controller first and from there into
// the controls. The preset points into book, which has to stay alive until the end.
void ConversionWindow::ChoosePreset(const std::string& name) {
    const PresetBook book(PresetsFilePath());
    TellPresetProblems(book.Problems());
    const Preset* preset = book.Find(name);
    if (!preset) return;
    controller_.ApplyPreset(*preset);
    // Fills in the controls without running the clicked handlers, so the two updates after it must
    // follow, or the page and the enabled fields would still be those of the former choices.
    ShowChoices(controller_.Choices());
    UpdateFolderControls();
    UpdateFormatPanel();
    // Uses the name as the book spells it. A preset that the list does not have yet gives -1 from
    // findData, which becomes the blank row 0.
    presetList_->setCurrentIndex(std::max(0, presetList_->findData(Text(preset->name))));
}

// Asks for a name, checks it, asks before it replaces a preset, writes the file and refills the
// list. Each early return leaves both the file and the list as they were.
void ConversionWindow::SaveAsPreset() {
    std::string name = dialogs_.AskText(this, Utf8(tr("Save Preset")), Utf8(tr("Name of the preset:")),
                                        Utf8(presetList_->currentText()));
    // Trimmed before the tests, so a name of spaces counts as no name and ends here without a
    // message.
    name = Utf8(Text(name).trimmed());
    if (name.empty()) return;
    if (!IsPresetName(name)) {
        dialogs_.Inform(this, Utf8(tr("A preset's name has 1 to 64 characters, none of them a control.")),
                        Dialogs::Icon::Error);
        return;
    }
    const PresetBook book(PresetsFilePath());
    const Preset* known = book.Find(name);
    // The question is asked just for a preset that is not a shipped one. The name in it is the
    // stored one, so the user sees which entry is meant.
    if (known && !known->shipped &&
        !dialogs_.AskYesNo(this, FillArguments(Utf8(tr("A preset named '%1' exists. Replace it?")), {known->name}),
                           Dialogs::Icon::Question))
        return;
    // The preset is made from the controller's choices and not from the controls, so the controls
    // are copied over first.
    ForwardChoices();
    std::string problem;
    if (!kestrov::SavePreset(PresetsFilePath(), controller_.PresetOfChoices(name), problem)) {
        dialogs_.Inform(this, problem, Dialogs::Icon::Error);
        return;
    }
    // Reads back the file just written and makes the new preset the current row.
    FillPresetList(name);
}

void ConversionWindow::BuildProgressPanel() {
    progressPanel_ = new QFrame(this);
    convertingHeading_ = Heading(tr("Converting"), progressPanel_);
    timeRemaining_ = new QLabel(progressPanel_);
    timeRemaining_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    runningCount_ = new QLabel(progressPanel_);
    conversionRows_ = new QTreeWidget(progressPanel_);
    conversionRows_->setRootIsDecorated(false);
    conversionRows_->setColumnCount(3);
    conversionRows_->setHeaderLabels({tr("Name"), tr("Type"), tr("State")});
    // Rows are addressed by number, here and in the controller, so the list must keep the order in
    // which they were added. Sorting it by a header would send states to the wrong files.
    conversionRows_->header()->setSectionsClickable(false);
    conversionRows_->setColumnWidth(0, 190);
    conversionRows_->setColumnWidth(1, 100);
    conversionRows_->setColumnWidth(2, 120);
    // A wider window widens the names; the reason of a failed row shows in full when pointed at.
    conversionRows_->header()->setStretchLastSection(false);
    conversionRows_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    conversionRows_->setSelectionMode(QAbstractItemView::SingleSelection);
    conversionRows_->setSelectionBehavior(QAbstractItemView::SelectRows);
    conversionRows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    conversionRows_->setTextElideMode(Qt::ElideMiddle);  // the file name stays readable
    // Tall enough for about eight lines of text in the current font, whatever its size.
    conversionRows_->setMinimumHeight(conversionRows_->fontMetrics().height() * 8);
    conversionRows_->setAccessibleName(tr("Files to convert"));
    convertedCount_ = new QLabel(progressPanel_);
    convertedCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    writingLine_ = new ElidedLabel(tr("To"), progressPanel_);
    writingLine_->setFrameShape(QFrame::Panel);
    writingLine_->setFrameShadow(QFrame::Sunken);
    fileBar_ = new QProgressBar(progressPanel_);
    totalBar_ = new QProgressBar(progressPanel_);
    fileBar_->setAccessibleName(tr("File progress"));
    totalBar_->setAccessibleName(tr("Total progress"));
    for (QProgressBar* bar : {fileBar_, totalBar_}) {
        bar->setRange(0, kProgressScale);
        bar->setValue(0);
        bar->setTextVisible(false);  // the title carries the percentage
        bar->setMinimumWidth(kProgressScale);
    }
    auto* converting = new QHBoxLayout;
    converting->addWidget(convertingHeading_);
    converting->addSpacing(12);
    converting->addWidget(runningCount_);
    converting->addStretch(1);
    converting->addWidget(timeRemaining_);
    auto* bars = new QGridLayout;
    bars->addWidget(new QLabel(tr("File"), progressPanel_), 0, 0);
    bars->addWidget(fileBar_, 0, 1);
    bars->addWidget(new QLabel(tr("Total %"), progressPanel_), 1, 0);
    bars->addWidget(totalBar_, 1, 1);
    bars->setColumnStretch(1, 1);
    auto* progressLayout = new QVBoxLayout(progressPanel_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addLayout(converting);
    // The list alone stretches, so the height of a larger window goes to the rows.
    progressLayout->addWidget(conversionRows_, 1);
    progressLayout->addWidget(convertedCount_);
    progressLayout->addWidget(writingLine_);
    progressLayout->addLayout(bars);
}

// The two panels in turn, and the buttons below them.
void ConversionWindow::BuildButtonRow() {
    // The panels were made as children of the window; adding them hands them over to the stack,
    // which shows one at a time. Both must be built before this runs.
    panels_ = new QStackedWidget(this);
    panels_->addWidget(settingsPanel_);
    panels_->addWidget(progressPanel_);

    backButton_ = new QPushButton(tr("<< Back"), this);
    convertButton_ = new QPushButton(tr("&Convert"), this);
    // The Enter key presses this button, so it starts a conversion from the settings panel.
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
    // The design's size is the smallest; the window may grow, the lists with it.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
}

// The clicked signals come from the user and not from setChecked. These handlers therefore do the
// work that goes with a click, such as changing the page, while the copying of the choices hangs
// on the change signals.
void ConversionWindow::ConnectActions() {
    connect(wavButton_, &QToolButton::clicked, this, [this] { ChooseTarget(kOutputWav); });
    connect(mp3Button_, &QToolButton::clicked, this, [this] { ChooseTarget(kOutputMp3); });
    connect(wmaButton_, &QToolButton::clicked, this, [this] { ChooseTarget(kOutputWma); });
    for (const TargetControls& controls : otherTargets_)
        connect(controls.button, &QToolButton::clicked, this,
                [this, target = controls.target->id] { ChooseTarget(target); });
    connect(sameFolderOption_, &QRadioButton::clicked, this, [this] { ChooseSameFolder(); });
    connect(thisFolderOption_, &QRadioButton::clicked, this, [this] { ChooseThisFolder(); });
    connect(browseButton_, &QPushButton::clicked, this, [this] { Browse(); });
    connect(changeWaveFormatButton_, &QPushButton::clicked, this, [this] { ChangeWaveFormat(); });
    connect(listFilesButton_, &QPushButton::clicked, this, [this] { ShowFileList(); });
    connect(convertButton_, &QPushButton::clicked, this, [this] { Convert(); });
    connect(backButton_, &QPushButton::clicked, this, [this] { Cancel(); });
    // Also sent when the user picks the row that is already current, so choosing the same preset
    // again brings its values back after other changes.
    connect(presetList_, &QComboBox::activated, this,
            [this](int row) { ChoosePreset(Utf8(presetList_->itemData(row).toString())); });
    connect(savePresetButton_, &QPushButton::clicked, this, [this] { SaveAsPreset(); });
}

void ConversionWindow::ConnectChoiceForwarding() {
    // Every change of a control is a change of the controller's choices.
    connect(formatGroup_, &QButtonGroup::buttonToggled, this, [this] { ForwardChoices(); });
    for (QRadioButton* option : {sameFolderOption_, thisFolderOption_, stereoOption_, monoOption_})
        connect(option, &QRadioButton::toggled, this, [this] { ForwardChoices(); });
    for (QComboBox* list : {frequencyList_, bitrateList_, vbrQualityList_, wmaQualityList_})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { ForwardChoices(); });
    // The handlers that enable controls repeat what ShowChoices does for itself, since it can run
    // before they are connected and since a box set to the state it already has emits nothing.
    connect(vbrOption_, &QCheckBox::toggled, this, [this] {
        UpdateMp3BitrateLists();
        ForwardChoices();
    });
    for (const TargetControls& controls : otherTargets_)
        if (controls.list) connect(controls.list, &QComboBox::currentIndexChanged, this, [this] { ForwardChoices(); });
    connect(folderEdit_, &QLineEdit::textChanged, this, [this] { ForwardChoices(); });
    connect(keepTreeBox_, &QCheckBox::toggled, this, [this] { ForwardChoices(); });
    // The pattern field is usable while this box is checked, so the folder controls are brought up
    // to date along with the choice.
    connect(nameFromTagsBox_, &QCheckBox::toggled, this, [this] {
        UpdateFolderControls();
        ForwardChoices();
    });
    connect(namePatternEdit_, &QLineEdit::textChanged, this, [this] { ForwardChoices(); });
    connect(copyTagsOption_, &QCheckBox::toggled, this, [this] { ForwardChoices(); });
    connect(filesAtOnceBox_, &QSpinBox::valueChanged, this, [this] { ForwardChoices(); });
    connect(loudnessList_, &QComboBox::currentIndexChanged, this, [this] {
        loudnessTargetBox_->setEnabled(loudnessList_->currentIndex() == kLoudnessNormalise);
        ForwardChoices();
    });
    connect(loudnessTargetBox_, &QSpinBox::valueChanged, this, [this] { ForwardChoices(); });
    connect(coverSizeBox_, &QSpinBox::valueChanged, this, [this] { ForwardChoices(); });
    for (QCheckBox* box : {id3v23Box_, folderArtBox_, noArtBox_})
        connect(box, &QCheckBox::toggled, this, [this] { ForwardChoices(); });
    // The folder box is disabled but keeps its check, and ForwardChoices goes on sending it. When
    // pictures are allowed again the earlier choice is still there.
    connect(noArtBox_, &QCheckBox::toggled, folderArtBox_, &QWidget::setDisabled);
}

// Covers a window destroyed while it is still shown: the base class destructor would no longer
// reach this class's hideEvent. The controls still exist at this point.
ConversionWindow::~ConversionWindow() {
    SaveChoices();
}

// The choices.

void ConversionWindow::ShowChoices(const ConversionChoices& choices) {
    // Setting a control emits its change signal. Without this flag the first one would copy
    // controls that are not filled in yet over the controller's choices.
    showingChoices_ = true;
    if (choices.target == kOutputMp3) {
        mp3Button_->setChecked(true);
    } else if (choices.target == kOutputWma) {
        wmaButton_->setChecked(true);
    } else if (const TargetControls* controls = ControlsOf(choices.target)) {
        controls->button->setChecked(true);
    } else {
        // A target with no button of its own falls back to WAV, which matches what ChosenTarget
        // returns when no other button is checked.
        wavButton_->setChecked(true);
    }
    (choices.toThisFolder ? thisFolderOption_ : sameFolderOption_)->setChecked(true);
    // Ends in a call to ForwardChoices, which returns at once because of the flag.
    SetThisFolderPath(choices.folder);
    keepTreeBox_->setChecked(choices.keepTree);
    nameFromTagsBox_->setChecked(choices.nameFromTags);
    namePatternEdit_->setText(Text(choices.namePattern));
    frequencyList_->setCurrentIndex(choices.mp3RateRow);
    bitrateList_->setCurrentIndex(choices.mp3BitrateRow);
    vbrOption_->setChecked(choices.mp3Vbr);
    vbrQualityList_->setCurrentIndex(choices.mp3VbrRow);
    UpdateMp3BitrateLists();
    (choices.mono ? monoOption_ : stereoOption_)->setChecked(true);
    wmaQualityList_->setCurrentIndex(choices.wmaQualityRow);
    copyTagsOption_->setChecked(choices.copyTags);
    filesAtOnceBox_->setValue(choices.filesAtOnce);
    // A number outside the three rows would leave the list with no current row; 7, for example,
    // becomes the last row, Normalise to.
    loudnessList_->setCurrentIndex(std::clamp(choices.loudness, kLoudnessNone, kLoudnessNormalise));
    loudnessTargetBox_->setValue(choices.loudnessTarget);
    loudnessTargetBox_->setEnabled(loudnessList_->currentIndex() == kLoudnessNormalise);
    coverSizeBox_->setValue(static_cast<int>(choices.maxArtSize));
    id3v23Box_->setChecked(choices.id3v23);
    folderArtBox_->setChecked(choices.embedFolderArt);
    noArtBox_->setChecked(choices.noArt);
    folderArtBox_->setDisabled(choices.noArt);
    for (const TargetControls& controls : otherTargets_)
        if (controls.list) ChooseOptionValue(controls.target->id, choices.OptionValue(controls.target->id));
    showingChoices_ = false;
    // One copy at the end in place of one per control. The controller gets back what the controls
    // took: a count of files above the range of the box arrives as the largest one allowed.
    ForwardChoices();
}

// Reads all the choice controls and not just the one that changed, so the handlers can share it
// and the order of their signals does not matter. Values of disabled controls are sent too.
void ConversionWindow::ForwardChoices() {
    if (showingChoices_) return;
    // The choices without a control stay as they are.
    ConversionChoices choices = controller_.Choices();
    choices.target = ChosenTarget();
    choices.toThisFolder = thisFolderOption_->isChecked();
    // Not the text of the field, which may not hold the exact bytes of the path; see
    // ThisFolderPath.
    choices.folder = ThisFolderPath();
    choices.keepTree = keepTreeBox_->isChecked();
    choices.nameFromTags = nameFromTagsBox_->isChecked();
    choices.namePattern = Utf8(namePatternEdit_->text());
    choices.mp3RateRow = frequencyList_->currentIndex();
    choices.mp3BitrateRow = bitrateList_->currentIndex();
    choices.mp3Vbr = vbrOption_->isChecked();
    choices.mp3VbrRow = vbrQualityList_->currentIndex();
    choices.mono = monoOption_->isChecked();
    choices.wmaQualityRow = wmaQualityList_->currentIndex();
    choices.copyTags = copyTagsOption_->isChecked();
    choices.filesAtOnce = filesAtOnceBox_->value();
    choices.loudness = loudnessList_->currentIndex();
    choices.loudnessTarget = loudnessTargetBox_->value();
    // The least value of the box is 0, so the cast never meets a negative number.
    choices.maxArtSize = static_cast<std::uint32_t>(coverSizeBox_->value());
    choices.id3v23 = id3v23Box_->isChecked();
    choices.embedFolderArt = folderArtBox_->isChecked();
    choices.noArt = noArtBox_->isChecked();
    // Stores the option of each target that has one and not just of the chosen target, so every
    // format keeps its own value while the user switches between them.
    for (const TargetControls& controls : otherTargets_)
        if (controls.list) choices.optionValues[controls.target->id] = OptionValue(controls);
    controller_.SetChoices(choices);
}

// Picks among the three fixed buttons first, with WAV for anything unknown, then lets an entry of
// otherTargets_ take over. Checking the button forwards the choice through the group; the page has
// to be changed separately.
void ConversionWindow::ChooseTarget(OutputFormat target) {
    QToolButton* button = target == kOutputMp3 ? mp3Button_ : target == kOutputWma ? wmaButton_ : wavButton_;
    if (const TargetControls* controls = ControlsOf(target)) button = controls->button;
    button->setChecked(true);
    UpdateFormatPanel();
}

// Null for WAV, MP3 and WMA, and the callers use that to tell them from the table's targets. The
// pointer leads into otherTargets_, so it holds as long as nothing is added there, which
// BuildTargetButtons does.
const ConversionWindow::TargetControls* ConversionWindow::ControlsOf(std::uint8_t target) const {
    for (const TargetControls& controls : otherTargets_)
        if (controls.target->id == target) return &controls;
    return nullptr;
}

// A value the list does not offer is ignored and the row stays. With rows 64, 128 and 192, asking
// for 100 changes nothing.
void ConversionWindow::ChooseOptionValue(OutputFormat target, int value) {
    const TargetControls* controls = ControlsOf(target);
    if (!controls || !controls->list) return;
    const int row = controls->list->findData(value);
    if (row >= 0) controls->list->setCurrentIndex(row);
}

// The caller must have checked that the target has a list. A list without a current row gives 0.
int ConversionWindow::OptionValue(const TargetControls& controls) const {
    return controls.list->currentData().toInt();
}

// The toggled signal of the radio buttons forwards the choice but does not enable or disable the
// folder fields, so that is done here.
void ConversionWindow::ChooseSameFolder() {
    sameFolderOption_->setChecked(true);
    UpdateFolderControls();
}

void ConversionWindow::ChooseThisFolder() {
    thisFolderOption_->setChecked(true);
    UpdateFolderControls();
}

// Like the other setters here, it changes the control and lets the control's own signal carry the
// value to the controller, the same way as when the user does it.
void ConversionWindow::TypeFolder(const std::string& text) {
    folderEdit_->setText(Text(text));
}

void ConversionWindow::ChooseKeepTree(bool keep) {
    keepTreeBox_->setChecked(keep);
}

// The toggled handler also enables or disables the pattern field, if the files go to a folder of
// their own.
void ConversionWindow::ChooseNameFromTags(bool on) {
    nameFromTagsBox_->setChecked(on);
}

void ConversionWindow::TypeNamePattern(const std::string& pattern) {
    namePatternEdit_->setText(Text(pattern));
}

// Takes a row of kMp3RateRows and not a frequency.
void ConversionWindow::ChooseMp3Rate(int row) {
    frequencyList_->setCurrentIndex(row);
}

void ConversionWindow::ChooseMp3Bitrate(int row) {
    bitrateList_->setCurrentIndex(row);
}

void ConversionWindow::ChooseMp3Vbr(bool vbr) {
    vbrOption_->setChecked(vbr);
}

void ConversionWindow::ChooseMp3VbrQuality(int row) {
    vbrQualityList_->setCurrentIndex(row);
}

// One of the two lists is enabled at a time: the fixed bit rate, or the quality of a variable one.
// The disabled list keeps its row for when the box is changed back.
void ConversionWindow::UpdateMp3BitrateLists() {
    bitrateList_->setEnabled(!vbrOption_->isChecked());
    vbrQualityList_->setEnabled(vbrOption_->isChecked());
}

void ConversionWindow::ChooseMono(bool mono) {
    (mono ? monoOption_ : stereoOption_)->setChecked(true);
}

void ConversionWindow::ChooseWmaQuality(int row) {
    wmaQualityList_->setCurrentIndex(row);
}

void ConversionWindow::ChooseCopyTags(bool copy) {
    copyTagsOption_->setChecked(copy);
}
void ConversionWindow::ChooseFilesAtOnce(int count) {
    filesAtOnceBox_->setValue(count);
}
void ConversionWindow::ChooseLoudness(int choice) {
    loudnessList_->setCurrentIndex(choice);
}
void ConversionWindow::ChooseLoudnessTarget(int lufs) {
    loudnessTargetBox_->setValue(lufs);
}
// The box brings the number into its range; 0 means no limit.
void ConversionWindow::ChooseMaxArtSize(int pixels) {
    coverSizeBox_->setValue(pixels);
}

// The settings panel.

void ConversionWindow::UpdateFolderControls() {
    // The sub-folder box and the naming fields belong to This Folder and go with it. The pattern
    // field needs both This Folder and its own check box. The values in disabled fields stay as
    // they are.
    const bool thisFolder = thisFolderOption_->isChecked();
    folderEdit_->setEnabled(thisFolder);
    browseButton_->setEnabled(thisFolder);
    keepTreeBox_->setEnabled(thisFolder);
    nameFromTagsBox_->setEnabled(thisFolder);
    namePatternEdit_->setEnabled(thisFolder && nameFromTagsBox_->isChecked());
}

// WAV leaves early because its heading depends on the wave format and is written by
// UpdateWaveFormatLabels; the other targets take theirs from the table. WMA is the last case,
// since it has neither MP3's test nor an entry in otherTargets_.
void ConversionWindow::UpdateFormatPanel() {
    const OutputFormat target = ChosenTarget();
    if (target == kOutputWav) {
        UpdateWaveFormatLabels();
        formatPages_->setCurrentWidget(wavPage_);
        return;
    }
    selectedFormat_->setText(Caption(TargetRow(target).selectedCaption));
    if (target == kOutputMp3) {
        formatPages_->setCurrentWidget(mp3Page_);
    } else if (const TargetControls* controls = ControlsOf(target)) {
        formatPages_->setCurrentWidget(controls->page);
    } else {
        formatPages_->setCurrentWidget(wmaPage_);
    }
}

// Writes the name and description of the current wave format, and the heading if WAV is the chosen
// target. The test of the WAV button keeps this from overwriting the heading of another format.
void ConversionWindow::UpdateWaveFormatLabels() {
    const WaveFormat* format = controller_.Settings().WaveFormatRecord();
    std::string text;
    if (format->formatTag == kWaveFormatPcm) {
        waveFormatName_->setText(tr("Standard Wave File"));
    } else if (acm::FormatTagName(format->formatTag, text)) {
        waveFormatName_->setText(Text(text));
    }
    if (acm::FormatDescription(format, text)) waveFormatDescription_->setText(Text(text));
    // The heading names the chosen format; the CD format keeps its own words.
    if (!wavButton_->isChecked()) return;
    // PCM at 44100 samples a second, 16 bits and two channels; a difference in any one of the
    // four, such as 48000, gives the general wording.
    const bool cdFormat = format->formatTag == kWaveFormatPcm && format->samplesPerSec == 44100 &&
        format->bitsPerSample == 16 && format->channels == 2;
    if (cdFormat) {
        selectedFormat_->setText(tr("Wave (Audio CD's: Standard Wave 44100Khz 16 bit Stereo)"));
    } else {
        // Both texts go into one arg call, which fills the two places in a single pass, so a
        // percent sign with a digit inside the format's name is not taken for a place to fill.
        selectedFormat_->setText(tr("Wave (%1: %2)").arg(waveFormatName_->text(), waveFormatDescription_->text()));
    }
}

// The chooser starts from the stored format. After Ok it writes its choice straight into the
// controller's settings, so this change does not pass through ForwardChoices; the labels follow if
// something was written.
void ConversionWindow::ChangeWaveFormat() {
    WaveFormatChooser chooser(controller_.Settings().waveFormat.data(), this);
    if (dialogs_.RunModal(chooser) != QDialog::Accepted) return;
    if (chooser.WriteChoice(controller_.Settings().waveFormat.data())) UpdateWaveFormatLabels();
}

// Goes through SetThisFolderPath and not TypeFolder, so the path is kept byte for byte. An empty
// answer leaves the old folder.
void ConversionWindow::Browse() {
    const std::string folder = dialogs_.ChooseFolder(this, Utf8(tr("Save converted files in..")), ThisFolderPath());
    if (!folder.empty()) SetThisFolderPath(folder);
}

// A file name can hold bytes that are not valid UTF-8, and these may not survive the way through a
// text field and back. While the field still shows the text that was set, the original bytes are
// returned; once the user has edited it, the text itself counts.
std::string ConversionWindow::ThisFolderPath() const {
    return folderEdit_->text() == thisFolderShown_ ? thisFolderBytes_ : Utf8(folderEdit_->text());
}

void ConversionWindow::SetThisFolderPath(const std::string& path) {
    thisFolderBytes_ = path;
    thisFolderShown_ = Text(path);
    // The bytes and the shown text are stored first because setText emits textChanged, and the
    // ForwardChoices behind it compares the field with them. In the other order it would send the
    // path by way of its text.
    folderEdit_->setText(thisFolderShown_);
    // Other bytes may show as the same text.
    ForwardChoices();
}

// The list opens beside this window without blocking it; raise brings it forward when it was
// already open behind.
void ConversionWindow::ShowFileList() {
    fileList_.SetHeading(Utf8(tr("Files To Be Converted")));
    fileList_.show();
    fileList_.raise();
}

OutputFormat ConversionWindow::ChosenTarget() const {
    if (mp3Button_->isChecked()) return kOutputMp3;
    if (wmaButton_->isChecked()) return kOutputWma;
    for (const TargetControls& controls : otherTargets_)
        if (controls.button->isChecked()) return controls.target->id;
    return kOutputWav;
}

// Takes a snapshot of what the controls show, read from the widgets themselves and not from the
// controller, so it tells what the user would see.
ConversionWindow::ShownState ConversionWindow::Shown() const {
    // Asks whether a control would be visible if this window were, so the answer does not depend
    // on the window being open. Controls on a page of a stack that is not current count as hidden,
    // which includes the format controls while the progress panel is up.
    const auto allShown = [this](std::initializer_list<const QWidget*> controls) {
        for (const QWidget* control : controls)
            if (!control->isVisibleTo(this)) return false;
        return true;
    };
    ShownState shown;
    shown.target = ChosenTarget();
    shown.wavControlsShown = allShown({waveFormatName_, waveFormatDescription_, changeWaveFormatButton_});
    shown.mp3ControlsShown =
        allShown({stereoOption_, monoOption_, bitrateList_, frequencyList_, vbrOption_, vbrQualityList_, stereoPicture_,
                  monoPicture_, bitratePicture_, frequencyPicture_});
    shown.wmaControlsShown = allShown({wmaQualityCaption_, wmaQualityList_});
    for (const TargetControls& controls : otherTargets_)
        if (controls.list) shown.optionControlsShown[controls.target->id] = allShown({controls.caption, controls.list});
    shown.selectedFormat = Utf8(selectedFormat_->text());
    shown.waveFormatName = Utf8(waveFormatName_->text());
    shown.waveFormatDescription = Utf8(waveFormatDescription_->text());
    shown.thisFolder = thisFolderOption_->isChecked();
    shown.folderText = Utf8(folderEdit_->text());
    shown.folderEditable = folderEdit_->isEnabled() && browseButton_->isEnabled();
    shown.keepTree = keepTreeBox_->isChecked();
    shown.keepTreeEnabled = keepTreeBox_->isEnabled();
    shown.nameFromTags = nameFromTagsBox_->isChecked();
    shown.nameFromTagsEnabled = nameFromTagsBox_->isEnabled();
    shown.namePattern = Utf8(namePatternEdit_->text());
    shown.namePatternEditable = namePatternEdit_->isEnabled();
    shown.mp3RateRow = frequencyList_->currentIndex();
    shown.mp3Rate = Utf8(frequencyList_->currentText());
    shown.mp3BitrateRow = bitrateList_->currentIndex();
    shown.mp3Bitrate = Utf8(bitrateList_->currentText());
    shown.mp3BitrateEnabled = bitrateList_->isEnabled();
    shown.mp3Vbr = vbrOption_->isChecked();
    shown.mp3VbrRow = vbrQualityList_->currentIndex();
    shown.mp3VbrQuality = Utf8(vbrQualityList_->currentText());
    shown.mp3VbrQualityEnabled = vbrQualityList_->isEnabled();
    shown.mono = monoOption_->isChecked();
    shown.wmaQualityRow = wmaQualityList_->currentIndex();
    shown.copyTags = copyTagsOption_->isChecked();
    shown.filesAtOnce = filesAtOnceBox_->value();
    shown.loudness = loudnessList_->currentIndex();
    shown.loudnessText = Utf8(loudnessList_->currentText());
    shown.loudnessTarget = loudnessTargetBox_->value();
    shown.loudnessTargetEnabled = loudnessTargetBox_->isEnabled();
    shown.maxArtSize = coverSizeBox_->value();
    shown.id3v23 = id3v23Box_->isChecked();
    shown.embedFolderArt = folderArtBox_->isChecked();
    shown.noArt = noArtBox_->isChecked();
    // Starts at 1 to leave out the blank row.
    for (int row = 1; row < presetList_->count(); ++row) shown.presetNames.push_back(Utf8(presetList_->itemText(row)));
    shown.preset = Utf8(presetList_->currentText());
    for (const TargetControls& controls : otherTargets_)
        if (controls.list) shown.optionValues[controls.target->id] = OptionValue(controls);
    shown.progressPanelShown = panels_->currentWidget() == progressPanel_;
    shown.convertEnabled = convertButton_->isEnabled();
    shown.title = Utf8(windowTitle());
    for (int row = 0; row < conversionRows_->topLevelItemCount(); ++row) {
        shown.rowCaptions.push_back(Utf8(conversionRows_->topLevelItem(row)->text(0)));
        shown.rowStates.push_back(Utf8(conversionRows_->topLevelItem(row)->text(2)));
    }
    shown.runningCount = Utf8(runningCount_->text());
    // Gives -1 when no row is current.
    shown.selectedRow = conversionRows_->indexOfTopLevelItem(conversionRows_->currentItem());
    return shown;
}

// The conversion list.

void ConversionWindow::ClearConversionList() {
    // The rows of the list and of the controller run in parallel, so they are cleared together and
    // AddConversionRow adds to both. Changing one alone would shift the numbers against each
    // other.
    conversionRows_->clear();
    controller_.ClearRows();
}

// Making the item with the tree as parent appends it at the end and gives the tree ownership, so
// its number is the one the controller's new row gets. The state column stays empty until
// ShowRowState fills it.
void ConversionWindow::AddConversionRow(const ConversionRow& row) {
    auto* item = new QTreeWidgetItem(conversionRows_);
    item->setText(0, Text(row.caption));
    item->setText(1, Text(row.typeDescription));
    item->setIcon(0, row.icon);
    item->setData(0, kExtensionRole, Text(row.extension));
    controller_.AddRow(row.sourcePath, row.baseFolder);
}

// A number outside the list finds no item and changes nothing.
void ConversionWindow::SelectRow(int row) {
    QTreeWidgetItem* item = conversionRows_->topLevelItem(row);
    if (item == nullptr) return;
    conversionRows_->setCurrentItem(item);
    conversionRows_->scrollToItem(item);
}

// What the controller shows.

void ConversionWindow::ShowRowLoudness(int row, double lufs) {
    // The value goes to the file list window under the same row number. Silence has no finite
    // loudness and is shown as a word; -14.26 shows as -14.3 LUFS.
    fileList_.SetRowLoudness(
        row, Utf8(std::isfinite(lufs) ? tr("%1 LUFS").arg(QString::number(lufs, 'f', 1)) : tr("silent")));
}

void ConversionWindow::ShowRowState(int row, const std::string& state) {
    QTreeWidgetItem* item = conversionRows_->topLevelItem(row);
    if (item == nullptr) return;
    item->setText(2, Text(state));
    item->setToolTip(2, Text(state));
}

// With one file or none the label is emptied, since the count says something just when files run
// side by side.
void ConversionWindow::ShowRunningCount(int count) {
    runningCount_->setText(count > 1 ? tr("%1 at once").arg(count) : QString());
}

// The position runs from 0 to kProgressScale; a progress bar ignores a value outside its range and
// stays where it was.
void ConversionWindow::ShowFileBar(int position) {
    fileBar_->setValue(position);
}

void ConversionWindow::ShowTotalBar(int position) {
    totalBar_->setValue(position);
}

void ConversionWindow::ShowTitle(const std::string& title) {
    setWindowTitle(Text(title));
}

void ConversionWindow::ShowConvertedCaption(const std::string& caption) {
    convertedCount_->setText(Text(caption));
}

void ConversionWindow::ShowWritingCaption(const std::string& caption) {
    writingLine_->setText(Text(caption));
}

void ConversionWindow::ShowTimeRemainingCaption(const std::string& caption) {
    timeRemaining_->setText(Text(caption));
}

// Problem lines are collected in the report window during a run, so they have to be cleared before
// a new one; ShowProblemReport puts them on the screen.
void ConversionWindow::ClearProblems() {
    errors_.Clear();
}

void ConversionWindow::AddProblemLine(const std::string& line) {
    errors_.AddProblemLine(line);
}

// Hands the report window the counts and a function that opens the first output folder, then runs
// it as a modal dialog. With no output folder the function stays empty.
void ConversionWindow::ShowProblemReport() {
    std::function<void()> open;
    if (const std::string folder = controller_.FirstOutputFolder(); !folder.empty())
        open = [this, folder] { dialogs_.OpenAddress(QUrl::fromLocalFile(Text(folder)).toString().toStdString()); };
    errors_.ShowRunEnd(RowCountsText(), std::move(open));
    dialogs_.RunModal(errors_);
}

void ConversionWindow::Inform(const std::string& text, BoxIcon icon) {
    dialogs_.Inform(this, text, DialogIcon(icon));
}

bool ConversionWindow::AskYesNo(const std::string& text, BoxIcon icon) {
    return dialogs_.AskYesNo(this, text, DialogIcon(icon));
}

void ConversionWindow::OpenDownloadPage() {
    dialogs_.OpenAddress(DownloadPageAddress());
}

// The dialog is emptied first, so the answers that RenamedDestination and SkipsExisting read from
// it later belong to these offers. With nothing to ask about it returns true and shows no dialog.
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

// A negative row means the caller has no row to name, and the destination alone is looked up.
// Otherwise the row goes along, which can tell apart two files that would be written to the same
// path.
std::string ConversionWindow::RenamedDestination(const std::string& destination, int row) {
    return row < 0 ? overwrite_.ApplyRename(destination) : overwrite_.ApplyRename(destination, row);
}

bool ConversionWindow::SkipsExisting() const {
    return overwrite_.SkipsExisting();
}

// Showing, going back and closing.

void ConversionWindow::ShowSettingsPanel() {
    // Convert is enabled again here, after ShowProgressPanel disabled it.
    backButton_->setEnabled(true);
    panels_->setCurrentWidget(settingsPanel_);
    convertButton_->setEnabled(true);
}

// Convert is disabled, so a second run cannot be started from this panel, while Back stays usable
// as the way to stop. The counts and bars are reset, or those of the last run would show at first.
void ConversionWindow::ShowProgressPanel() {
    backButton_->setEnabled(true);
    convertedCount_->clear();
    runningCount_->clear();
    panels_->setCurrentWidget(progressPanel_);
    convertButton_->setEnabled(false);
    fileBar_->setValue(0);
    totalBar_->setValue(0);
}

void ConversionWindow::ShowRunStopped() {
    // With the run over, closing the window just hides it; closeEvent would otherwise go through
    // Cancel and call the link back to the selector.
    closeHandled_ = true;
    // Told on the desktop too when the user works in another window.
    if (!isActiveWindow() && controller_.LastOutcome())
        NotifyDesktop(Text(kApplicationTitle),
                      Text(std::string(controller_.LastOutcome()->Text()) + "\n" + RowCountsText()));
}

// Each arg fills the lowest number left, so the counts must come in the order of the places: 10, 1
// and 2 give "10 converted, 1 skipped, 2 failed."
std::string ConversionWindow::RowCountsText() const {
    const ConversionController::RowCounts& counts = controller_.LastRowCounts();
    return Utf8(
        tr("%1 converted, %2 skipped, %3 failed.").arg(counts.converted).arg(counts.skipped).arg(counts.failed));
}

// The last argument tells the box whether there is a folder to open, and a true result means it is
// to be opened. fromLocalFile turns the path into a file address, which OpenAddress takes like a
// web page.
void ConversionWindow::InformRunEnd(const std::string& text) {
    const std::string folder = controller_.FirstOutputFolder();
    if (dialogs_.InformRunEnd(this, text, RowCountsText(), !folder.empty()))
        dialogs_.OpenAddress(QUrl::fromLocalFile(Text(folder)).toString().toStdString());
}

void ConversionWindow::showEvent(QShowEvent* event) {
    // A window restored from the task bar is not shown anew: a run goes on.
    if (!event->spontaneous()) {
        // A fresh showing starts clean: the next close is handled in full, and a cancel request
        // left from an earlier run is dropped.
        closeHandled_ = false;
        controller_.ForgetCancelRequest();
        ShowSettingsPanel();
        if (!centred_) {
            // Centred at the first showing; later ones keep the place the user gave the window. On
            // a free area of 1920 by 1080 at the origin, a window of 600 by 400 goes to 660, 340.
            centred_ = true;
            if (const QScreen* shown = screen()) move(shown->availableGeometry().center() - rect().center());
        }
    }
    QDialog::showEvent(event);
}

void ConversionWindow::closeEvent(QCloseEvent* event) {
    // The program's end closes every window.
    if (programEnding_) {
        // An ignored close event can hold up the end of the application, so the rules below do not
        // apply here.
        event->accept();
        return;
    }
    // The window hides itself (ReturnToSelector); it never hides while a run lasts.
    event->ignore();
    // During a run a close is a request to stop it. The window stays open until the run has really
    // ended.
    if (RunInProgress()) {
        Cancel();
        return;
    }
    if (closeHandled_) {
        hide();
        return;
    }
    // Set before Cancel, so that a further close that arrives while the selector is called takes
    // the short way above and does not call it again.
    closeHandled_ = true;
    Cancel();
}

// Minimising brings a hide event too, but a spontaneous one, so the choices are saved when the
// program itself hides the window.
void ConversionWindow::hideEvent(QHideEvent* event) {
    // A session or display that ends later takes nothing chosen here with it.
    if (!event->spontaneous()) SaveChoices();
    QDialog::hideEvent(event);
}

// The flag is set first because ending the program closes the windows, and closeEvent would ignore
// that without it. The link decides how to end if there is one; otherwise the application is told
// to quit.
void ConversionWindow::EndProgram() {
    programEnding_ = true;
    if (links_.endProgram) {
        links_.endProgram();
    } else {
        QCoreApplication::quit();
    }
}

// Serves the Back button as well as closing. Without a run it leaves the window at once; with one
// it passes the request on and returns, and the run ends in its own time.
void ConversionWindow::Cancel() {
    if (!RunInProgress()) {
        closeHandled_ = true;
        ReturnToSelector();
        return;
    }
    controller_.AskToCancel();
}

// The link is optional and the window hides either way. Hiding also saves the choices, through
// hideEvent.
void ConversionWindow::ReturnToSelector() {
    if (links_.returnToSelector) links_.returnToSelector();
    hide();
}

// Nothing has to be gathered first, since ForwardChoices has kept the controller up to date with
// the controls.
void ConversionWindow::Convert() {
    controller_.Convert();
}

}  // namespace kestrov
