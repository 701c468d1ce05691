/*
 * Drives the conversion window, which has a settings page and a progress page. The constructor
 * builds both and loads the stored choices; Convert then checks the WMA library, settles
 * destinations and overwriting in plan_, copies the controls into settings_ and runs the
 * conversion. The run calls back into this window for rows, destinations and progress while a
 * local event loop keeps the window alive. Cancel, close and program end leave flags behind, which
 * that loop and the end of cmdConvertClick act on. The choices are saved when the program hides
 * the window and again on destruction.
 */
#include "ui/frmConverter.h"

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
#include "engine/Conversion.h"
#include "engine/WmaBinding.h"
#include "support/Paths.h"
#include "support/SFile.h"
#include "ui/Addresses.h"
#include "ui/Dialogs.h"
#include "ui/ElidedLabel.h"
#include "ui/Pictures.h"
#include "ui/WaveFormatChooser.h"
#include "ui/frmErrors.h"
#include "ui/frmOverwrite.h"
#include "ui/frmShowList.h"

namespace kestrov {
namespace {

// Where a row of the conversion list keeps sub-items 1 and 2.
constexpr int kExtensionRole = Qt::UserRole;
// Roles from Qt::UserRole upwards are free for the application, so the stored values never show in
// the row.
constexpr int kSourcePathRole = Qt::UserRole + 1;

// Serves as both the range and the minimum width of the bars, so that at their smallest one step
// is about one pixel.
constexpr int kProgressScale = 259;
// How often a running conversion is checked for a cancel request and for its end, about 40 times a
// second.
constexpr int kPollMilliseconds = 25;

// Appended to a complete sentence, hence the leading space. It ends in a question because
// WmaLibraryCheck shows it with Yes and No.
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

// Items keep the order of the table, so the current index can be used directly as a row of that
// table; cmdConvertClick does so. Sorting the list or adding an item here would select wrong
// rates.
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
    // The comparison is made in 64 bits, so a stored 4294967295 arrives as that number, fails the
    // upper bound and selects nothing. In a list of ten, rows 0 to 9 are taken and 10 is not.
    combo->setCurrentIndex(row >= 0 && row < combo->count() ? static_cast<int>(row) : -1);
}

}  // namespace

// The two list windows, the error window and dialogs are kept as references and must outlive this
// one. The controls are built first, then connected, and the stored choices are loaded last.
TForm1::TForm1(TfrmOverWriteFile& overwrite, TfrmConvertErr& errors, TForm2& fileList, Dialogs& dialogs,
               ConverterLinks links, QWidget* parent)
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
    Panel2 = new QFrame(this);
    Label12 = Heading(QStringLiteral("Convert To Audio Format:"), Panel2);
    chkWave = FormatButton(QStringLiteral("WAV"), picture::Format::Wav, Panel2);
    chkMp3 = FormatButton(QStringLiteral("MP3"), picture::Format::Mp3, Panel2);
    chkWMA = FormatButton(QStringLiteral("WMA"), picture::Format::Wma, Panel2);
    formatGroup = new QButtonGroup(this);
    // Checking one format button releases the others, so code that sets a format need not clear
    // the old one.
    formatGroup->setExclusive(true);
    for (QToolButton* button : {chkWave, chkMp3, chkWMA}) formatGroup->addButton(button);
    chkWave->setChecked(true);
    cmdShowFiles = new QPushButton(QStringLiteral("List Files to Convert"), Panel2);
    Label11 = Heading(QStringLiteral("Selected"), Panel2);
    Label11->setWordWrap(true);
    // Room for two lines, so that the window keeps its size from format to format.
    Label11->setMinimumHeight(Label11->fontMetrics().lineSpacing() * 2);
    Label11->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    formatPages = new QStackedWidget(Panel2);
    auto* wavPage = new QWidget(formatPages);
    Label14 = new QLabel(wavPage);
    Label15 = new QLabel(wavPage);
    cmdChangeWaveComp = new QPushButton(QStringLiteral("Change"), wavPage);
    auto* wavLayout = new QGridLayout(wavPage);
    wavLayout->setContentsMargins(0, 0, 0, 0);
    wavLayout->addWidget(Label14, 0, 0);
    wavLayout->addWidget(Label15, 1, 0);
    wavLayout->addWidget(cmdChangeWaveComp, 0, 1, 2, 1, Qt::AlignVCenter);
    wavLayout->setColumnStretch(0, 1);
    wavLayout->setRowStretch(2, 1);

    auto* mp3Page = new QWidget(formatPages);
    const int decoration = 16;
    Image1 = PictureLabel(picture::Mp3Decoration(0, decoration), mp3Page);
    Image2 = PictureLabel(picture::Mp3Decoration(1, decoration), mp3Page);
    Image3 = PictureLabel(picture::Mp3Decoration(2, decoration), mp3Page);
    Image4 = PictureLabel(picture::Mp3Decoration(3, decoration), mp3Page);
    // Stereo and Mono exclude each other because they share a parent widget; the two folder
    // buttons do the same inside Panel1. Moving one of a pair to another parent would let both be
    // checked.
    chkStereo = new QRadioButton(QStringLiteral("Stereo"), mp3Page);
    chkMono = new QRadioButton(QStringLiteral("Mono"), mp3Page);
    chkStereo->setChecked(true);
    Label9 = new QLabel(QStringLiteral("Bit Rate"), mp3Page);
    cmbBitRate = FixedList(kMp3BitRateRows, mp3Page);
    Label10 = new QLabel(QStringLiteral("Freq"), mp3Page);
    cmbFreq = FixedList(kMp3RateRows, mp3Page);
    auto* mp3Layout = new QGridLayout(mp3Page);
    mp3Layout->setContentsMargins(0, 0, 0, 0);
    mp3Layout->addWidget(Image1, 0, 0);
    mp3Layout->addWidget(chkStereo, 0, 1);
    mp3Layout->addWidget(Image2, 0, 2);
    mp3Layout->addWidget(chkMono, 0, 3);
    mp3Layout->addWidget(Image3, 1, 0);
    mp3Layout->addWidget(Label9, 1, 1);
    mp3Layout->addWidget(cmbBitRate, 1, 2, 1, 3);
    mp3Layout->addWidget(Image4, 2, 0);
    mp3Layout->addWidget(Label10, 2, 1);
    mp3Layout->addWidget(cmbFreq, 2, 2, 1, 3);
    mp3Layout->setColumnStretch(4, 1);
    mp3Layout->setRowStretch(3, 1);

    auto* wmaPage = new QWidget(formatPages);
    Label1 = new QLabel(QStringLiteral("Quality"), wmaPage);
    cmbWMAQual = FixedList(kWmaQualityRows, wmaPage);
    auto* wmaLayout = new QGridLayout(wmaPage);
    wmaLayout->setContentsMargins(0, 0, 0, 0);
    wmaLayout->addWidget(Label1, 0, 0);
    wmaLayout->addWidget(cmbWMAQual, 0, 1);
    wmaLayout->setColumnStretch(2, 1);
    wmaLayout->setRowStretch(1, 1);
    // The order of these calls gives the page numbers that UpdateFormatPanel uses: 0 for WAV, 1
    // for MP3 and 2 for WMA.
    formatPages->addWidget(wavPage);
    formatPages->addWidget(mp3Page);
    formatPages->addWidget(wmaPage);

    Panel1 = new QFrame(Panel2);
    // An etched box: a styled panel loses its top line at large font sizes.
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setFrameShadow(QFrame::Sunken);
    Label2 = Heading(QStringLiteral("Save Converted File(s)"), Panel1);
    optToDefPath = new QRadioButton(QStringLiteral("Same Folder as Original"), Panel1);
    optToDefPath->setChecked(true);
    chkToThisFold = new QRadioButton(QStringLiteral("This Folder"), Panel1);
    // The home folder is the default; LoadSettings replaces it when a folder is stored.
    std::string home = Utf8(QDir::homePath());
    AppendBackslash(home);
    txtToFolder = new QLineEdit(Text(home), Panel1);
    txtToFolder->setMinimumWidth(txtToFolder->fontMetrics().averageCharWidth() * 28);
    cmdBrowse = new QPushButton(QStringLiteral("Browse.."), Panel1);
    auto* panel1Layout = new QGridLayout(Panel1);
    auto* heading = new QHBoxLayout;
    heading->addWidget(PictureLabel(picture::SaveToFolder(20), Panel1));
    heading->addWidget(Label2);
    heading->addStretch(1);
    heading->addWidget(PictureLabel(picture::Folder(20), Panel1));
    panel1Layout->addLayout(heading, 0, 0, 1, 2);
    panel1Layout->addWidget(optToDefPath, 1, 0, 1, 2);
    panel1Layout->addWidget(chkToThisFold, 2, 0, 1, 2);
    panel1Layout->addWidget(txtToFolder, 3, 0);
    panel1Layout->addWidget(cmdBrowse, 3, 1);
    panel1Layout->setColumnStretch(0, 1);

    auto* formats = new QHBoxLayout;
    formats->addWidget(chkWave);
    formats->addWidget(chkMp3);
    formats->addWidget(chkWMA);
    formats->addStretch(1);
    formats->addWidget(cmdShowFiles, 0, Qt::AlignBottom);
    auto* panel2Layout = new QVBoxLayout(Panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->addWidget(Label12);
    panel2Layout->addLayout(formats);
    panel2Layout->addWidget(Label11);
    panel2Layout->addWidget(formatPages);
    panel2Layout->addWidget(Panel1);
    panel2Layout->addStretch(1);

    // The progress panel.
    Panel3 = new QFrame(this);
    LabelConverting = Heading(QStringLiteral("Converting"), Panel3);
    Label13 = new QLabel(Panel3);
    Label13->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lstConvert = new QTreeWidget(Panel3);
    lstConvert->setRootIsDecorated(false);
    lstConvert->setColumnCount(2);
    lstConvert->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type")});
    lstConvert->header()->setSectionsClickable(false);
    lstConvert->setColumnWidth(0, 190);
    lstConvert->setColumnWidth(1, 100);
    lstConvert->setSelectionMode(QAbstractItemView::SingleSelection);
    lstConvert->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstConvert->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstConvert->setTextElideMode(Qt::ElideMiddle);  // the file name stays readable
    lstConvert->setMinimumHeight(lstConvert->fontMetrics().height() * 8);
    Label4 = new QLabel(Panel3);
    Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label7 = new ElidedLabel(QStringLiteral("To"), Panel3);
    Label7->setFrameShape(QFrame::Panel);
    Label7->setFrameShadow(QFrame::Sunken);
    imgFilePc = new QProgressBar(Panel3);
    imgTotalPc = new QProgressBar(Panel3);
    for (QProgressBar* bar : {imgFilePc, imgTotalPc}) {
        bar->setRange(0, kProgressScale);
        bar->setValue(0);
        bar->setTextVisible(false);  // the title carries the percentage
        bar->setMinimumWidth(kProgressScale);
    }
    auto* converting = new QHBoxLayout;
    converting->addWidget(LabelConverting);
    converting->addStretch(1);
    converting->addWidget(Label13);
    auto* bars = new QGridLayout;
    bars->addWidget(new QLabel(QStringLiteral("File"), Panel3), 0, 0);
    bars->addWidget(imgFilePc, 0, 1);
    bars->addWidget(new QLabel(QStringLiteral("Total %"), Panel3), 1, 0);
    bars->addWidget(imgTotalPc, 1, 1);
    bars->setColumnStretch(1, 1);
    auto* panel3Layout = new QVBoxLayout(Panel3);
    panel3Layout->setContentsMargins(0, 0, 0, 0);
    panel3Layout->addLayout(converting);
    panel3Layout->addWidget(lstConvert, 1);
    panel3Layout->addWidget(Label4);
    panel3Layout->addWidget(Label7);
    panel3Layout->addLayout(bars);

    panels = new QStackedWidget(this);
    panels->addWidget(Panel2);
    panels->addWidget(Panel3);

    cmdCancel = new QPushButton(QStringLiteral("<< Back"), this);
    cmdConvert = new QPushButton(QStringLiteral("&Convert"), this);
    cmdConvert->setDefault(true);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    buttons->addWidget(cmdConvert);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panels, 1);
    layout->addWidget(separator);
    layout->addLayout(buttons);
    // The window takes the size its layout asks for and cannot be resized by the user, so a change
    // in the size of a control resizes the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // clicked is sent for the user's presses and not for setChecked, so loading the settings runs
    // none of these handlers. That is why the constructor calls the update methods itself
    // afterwards.
    connect(chkWave, &QToolButton::clicked, this, [this] { chkWaveClick(); });
    connect(chkMp3, &QToolButton::clicked, this, [this] { chkMp3Click(); });
    connect(chkWMA, &QToolButton::clicked, this, [this] { chkWMAClick(); });
    connect(optToDefPath, &QRadioButton::clicked, this, [this] { optToDefPathClick(); });
    connect(chkToThisFold, &QRadioButton::clicked, this, [this] { chkToThisFoldClick(); });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowseClick(); });
    connect(cmdChangeWaveComp, &QPushButton::clicked, this, [this] { cmdChangeWaveCompClick(); });
    connect(cmdShowFiles, &QPushButton::clicked, this, [this] { cmdShowFilesClick(); });
    connect(cmdConvert, &QPushButton::clicked, this, [this] { cmdConvertClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });

    // Both loads come before the updates, which read the wave format for the labels and the
    // checked buttons for the page and the folder box.
    LoadWaveFormat();
    LoadSettings();
    UpdateFolderControls();
    UpdateFormatPanel();
    ShowSettingsPanel();
}

// The controls can still be read here: as children they are deleted later, by the QObject base
// destructor.
TForm1::~TForm1() { SaveChoices(); }

void TForm1::SaveChoices() const {
    SaveWaveFormat();
    SaveSettings();
}

// Creation and destruction.

void TForm1::LoadWaveFormat() {
    SFile file(WaveFormatFilePath(), SFile::kRead, SFile::kOpenExisting, false);
    // Stays 0 when the file cannot be opened, so a missing file and a short one both end in the
    // default below.
    std::uint32_t got = 0;
    if (file.IsOpen())
        got = file.Read(settings_.waveFormat.data(), static_cast<std::uint32_t>(kWaveFormatBufferSize), kSeekStart);
    // A shorter file is not used; of a longer one the first 5096 bytes are.
    if (got != kWaveFormatBufferSize) {
        // CD quality is the default: 44100 Hz, stereo, 16 bits.
        const WaveFormat pcm = MakePcmFormat(44100, 2, 16);
        std::memcpy(settings_.waveFormat.data(), &pcm, sizeof pcm);
    }
}

// Must run after the controls and their lists are filled, because a stored row is checked against
// the number of items.
void TForm1::LoadSettings() {
    switch (ReadRegDword(setting::kConvTo)) {
    case 1: chkMp3->setChecked(true); break;
    case 2: chkWMA->setChecked(true); break;
    // Any number other than 1 or 2 means WAV.
    default: chkWave->setChecked(true); break;
    }
    if (ReadRegDword(setting::kConvToLocOpt) != 0) chkToThisFold->setChecked(true);
    const std::string folder = ReadRegString(setting::kConvToFolder);
    if (!folder.empty()) SetThisFolderPath(folder);
    const std::uint32_t freq = ReadRegDword(setting::kConvMp3Freq);
    // Rates are stored as row plus one, which leaves 0 free to mean the default: a stored 3
    // selects row 2. The subtraction is done in 64 bits to match SelectStoredRow.
    SelectStoredRow(cmbFreq, freq != 0 ? std::int64_t{freq} - 1 : std::int64_t{kMp3RateDefaultRow});
    const std::uint32_t bit = ReadRegDword(setting::kConvMp3Bit);
    SelectStoredRow(cmbBitRate, bit != 0 ? std::int64_t{bit} - 1 : std::int64_t{kMp3BitRateDefaultRow});
    if (ReadRegDword(setting::kConvMono) != 0) chkMono->setChecked(true);
    // Stored without the shift, so 0 is the first row here and not a request for a default. The
    // 4294967295 that stands for no row lies outside the list and comes back as no selection.
    SelectStoredRow(cmbWMAQual, ReadRegDword(setting::kConvWmaQual));
}

// The whole buffer is written whatever the size of the format in it, because LoadWaveFormat
// accepts nothing shorter. If the file cannot be opened, nothing is saved and no message appears.
void TForm1::SaveWaveFormat() const {
    SFile file(WaveFormatFilePath(), SFile::kWrite, SFile::kCreateAlways, false);
    if (file.IsOpen())
        file.Write(settings_.waveFormat.data(), static_cast<std::uint32_t>(kWaveFormatBufferSize), kSeekStart);
}

void TForm1::SaveSettings() const {
    WriteRegDword(ChosenOutputFormat(), setting::kConvTo);
    WriteRegDword(chkToThisFold->isChecked() ? 1 : 0, setting::kConvToLocOpt);
    WriteRegString(ThisFolderPath(), setting::kConvToFolder);
    // Row 0 is stored as 1. No selection is -1 and becomes 0, which selects the default row at the
    // next start.
    WriteRegDword(static_cast<std::uint32_t>(cmbFreq->currentIndex() + 1), setting::kConvMp3Freq);
    WriteRegDword(static_cast<std::uint32_t>(cmbBitRate->currentIndex() + 1), setting::kConvMp3Bit);
    WriteRegDword(chkMono->isChecked() ? 1 : 0, setting::kConvMono);
    // No row is -1, stored as its 32-bit two's complement.
    WriteRegDword(static_cast<std::uint32_t>(cmbWMAQual->currentIndex()), setting::kConvWmaQual);
}

// The settings panel.

void TForm1::UpdateFolderControls() {
    const bool thisFolder = chkToThisFold->isChecked();
    txtToFolder->setEnabled(thisFolder);
    cmdBrowse->setEnabled(thisFolder);
}

// Switches the heading and the page together. For WAV the heading depends on the format record, so
// UpdateWaveFormatLabels writes it.
void TForm1::UpdateFormatPanel() {
    if (chkWave->isChecked()) {
        UpdateWaveFormatLabels();
        formatPages->setCurrentIndex(0);
    } else if (chkMp3->isChecked()) {
        Label11->setText(QStringLiteral("Mpeg 1 Layer 3"));
        formatPages->setCurrentIndex(1);
    } else {
        Label11->setText(QStringLiteral("Windows Media Audio 4"));
        formatPages->setCurrentIndex(2);
    }
}

// Sets the name and description first, since the heading is put together from those two labels.
// When the manager gives no name or description, the label concerned keeps its former text. If WAV
// is not the chosen format it stops before the heading, which then belongs to another format.
void TForm1::UpdateWaveFormatLabels() {
    const WaveFormat* format = settings_.WaveFormatRecord();
    std::string text;
    if (format->formatTag == kWaveFormatPcm) {
        Label14->setText(QStringLiteral("Standard Wave File"));
    } else if (acm::FormatTagName(format->formatTag, text)) {
        Label14->setText(Text(text));
    }
    if (acm::FormatDescription(format, text)) Label15->setText(Text(text));
    // The heading names the chosen format; the CD format keeps its own words.
    if (!chkWave->isChecked()) return;
    // All four values must match: 44100 Hz, 16 bits, stereo and PCM. The same format at 48000 Hz
    // gets the general heading made of name and description.
    const bool cdFormat = format->formatTag == kWaveFormatPcm && format->samplesPerSec == 44100 &&
                          format->bitsPerSample == 16 && format->channels == 2;
    if (cdFormat) {
        Label11->setText(QStringLiteral("Wave (Audio CD's: Standard Wave 44100Khz 16 bit Stereo)"));
    } else {
        // Both texts go in with one arg call, so a "%2" inside the format name is not taken for a
        // place marker.
        Label11->setText(QStringLiteral("Wave (%1: %2)").arg(Label14->text(), Label15->text()));
    }
}

void TForm1::cmdChangeWaveCompClick() {
    // The chooser reads the record when it is built and changes it in WriteChoice alone, so Cancel
    // leaves the format and the labels as they were.
    WaveFormatChooser chooser(settings_.waveFormat.data(), this);
    if (dialogs_.RunModal(chooser) != QDialog::Accepted) return;
    if (chooser.WriteChoice(settings_.waveFormat.data())) UpdateWaveFormatLabels();
}

void TForm1::cmdBrowseClick() {
    const std::string folder = dialogs_.ChooseFolder(this, "Save converted files in..", ThisFolderPath());
    // An empty result means that no folder was chosen, and the current one stays.
    if (!folder.empty()) SetThisFolderPath(folder);
}

// While the box still shows the text that SetThisFolderPath put there, the original bytes are
// returned, so a path that text cannot represent exactly is not altered. Once the user edits the
// box, its text counts, as UTF-8.
std::string TForm1::ThisFolderPath() const {
    return txtToFolder->text() == thisFolderShown_ ? thisFolderBytes_ : Utf8(txtToFolder->text());
}

// The bytes and the shown text form a pair and must change together: ThisFolderPath compares the
// box with the text to decide whether the bytes still apply.
void TForm1::SetThisFolderPath(const std::string& path) {
    thisFolderBytes_ = path;
    thisFolderShown_ = Text(path);
    txtToFolder->setText(thisFolderShown_);
}

// Opens beside this window without blocking it; the raise matters when the list is already open
// behind another window.
void TForm1::cmdShowFilesClick() {
    fileList_.SetHeading("Files To Be Converted");
    fileList_.show();
    fileList_.raise();
}

std::uint8_t TForm1::ChosenOutputFormat() const {
    if (chkMp3->isChecked()) return kOutputMp3;
    if (chkWMA->isChecked()) return kOutputWma;
    return kOutputWav;
}

// The conversion list.

void TForm1::ClearConversionList() { lstConvert->clear(); }

// Appends at the end, so rows are numbered in the order they are added. The source path is stored
// as bytes, not as display text, so that RowSourcePath can give back the exact path for opening
// the file.
void TForm1::AddConversionRow(const ConversionRow& row) {
    auto* item = new QTreeWidgetItem(lstConvert);
    item->setText(0, Text(row.caption));
    item->setText(1, Text(row.typeDescription));
    item->setIcon(0, row.icon);
    item->setData(0, kExtensionRole, Text(row.extension));
    item->setData(0, kSourcePathRole, Bytes(row.sourcePath));
}

int TForm1::RowCount() { return lstConvert->topLevelItemCount(); }

// A row number outside the list gives an empty path.
std::string TForm1::RowSourcePath(int row) {
    const QTreeWidgetItem* item = lstConvert->topLevelItem(row);
    return item != nullptr ? FromBytes(item->data(0, kSourcePathRole).toByteArray()) : std::string();
}

void TForm1::SelectRow(int row) {
    QTreeWidgetItem* item = lstConvert->topLevelItem(row);
    if (item == nullptr) return;
    lstConvert->setCurrentItem(item);
    lstConvert->scrollToItem(item);
}

// Reads the controls at the moment of the call. OverwritePass hands the result to the plan, so the
// run works with the rule as it stood when Convert was pressed.
DestinationRule TForm1::CurrentDestinationRule() const {
    DestinationRule rule;
    rule.toThisFolder = chkToThisFold->isChecked();
    rule.folder = ThisFolderPath();
    rule.outputFormat = ChosenOutputFormat();
    return rule;
}

std::string TForm1::DestinationFor(const std::string& sourcePath) {
    return CurrentDestinationRule().DestinationFor(sourcePath);
}

std::string TForm1::ApplyRename(const std::string& destinationPath) { return overwrite_.ApplyRename(destinationPath); }

// For a planned row the plan decides, including a new name given in the overwrite dialog. A row
// the plan does not cover gets its destination worked out from the current controls, with any
// rename applied by path.
std::string TForm1::RowDestination(int row) {
    if (row < plan_.Size()) return plan_.Job(row).destination;
    return ApplyRename(DestinationFor(RowSourcePath(row)));
}

std::string TForm1::RowRefusal(int row) { return row < plan_.Size() ? plan_.Refusal(row) : std::string(); }

// A row outside the plan may not replace anything, as nobody has agreed to it.
bool TForm1::MayReplace(int row) { return row < plan_.Size() && plan_.Job(row).mayReplace; }

// What the run shows.

void TForm1::SetFileBar(int position) { imgFilePc->setValue(std::clamp(position, 0, kProgressScale)); }

// Clamped because QProgressBar ignores a value outside its range: 260 would leave the bar where it
// was instead of filling it. The file bar does the same.
void TForm1::SetTotalBar(int position) { imgTotalPc->setValue(std::clamp(position, 0, kProgressScale)); }

void TForm1::SetTitle(const std::string& title) {
    applicationTitle_ = title;
    setWindowTitle(Text(title));
}

void TForm1::SetConvertedCaption(const std::string& caption) { Label4->setText(Text(caption)); }

void TForm1::SetWritingCaption(const std::string& caption) { Label7->setText(Text(caption)); }

void TForm1::SetTimeRemainingCaption(const std::string& caption) { Label13->setText(Text(caption)); }

void TForm1::AddProblemLine(const std::string& line) { errors_.AddProblemLine(line); }

// Showing, going back and closing.

void TForm1::ShowSettingsPanel() {
    cmdCancel->setEnabled(true);
    panels->setCurrentWidget(Panel2);
    cmdConvert->setEnabled(true);
}

// Raises the run flag before cmdConvertClick first processes events, so that a close or a press
// handled while the file sizes are added up is treated as happening during the run. Cancel stays
// enabled to stop the run, while Convert is blocked until the settings page is shown again.
void TForm1::ShowProgressPanel() {
    runInProgress_ = true;
    runFinished_ = false;
    cmdCancel->setEnabled(true);
    Label4->clear();
    panels->setCurrentWidget(Panel3);
    cmdConvert->setEnabled(false);
    imgFilePc->setValue(0);
    imgTotalPc->setValue(0);
}

void TForm1::showEvent(QShowEvent* event) {
    // A window restored from the task bar is not shown anew: a run goes on.
    if (!event->spontaneous()) {
        // The window is reused after Back, so what the last visit left in these flags is cleared;
        // an old cancel request would otherwise stop the next run at its first poll.
        closeHandled_ = false;
        cancelRequested_ = false;
        ShowSettingsPanel();
        // Centred on the first showing only; later the window keeps the place the user gave it.
        // For a window of 400 by 300 on a free area of 1920 by 1040, the top left corner goes to
        // 760, 370.
        if (!centred_) {
            centred_ = true;
            if (const QScreen* shown = screen()) move(shown->availableGeometry().center() - rect().center());
        }
    }
    QDialog::showEvent(event);
}

// A close is turned into a press on the cancel button, except when the program is ending or the
// way back has already been taken.
void TForm1::closeEvent(QCloseEvent* event) {
    // The program's end closes every window.
    if (programEnding_) {
        event->accept();
        return;
    }
    // The window hides itself (ReturnToSelector); it never hides while a run lasts.
    event->ignore();
    // During a run a close asks the cancel question, and the window stays open whatever the
    // answer.
    if (RunInProgress()) {
        cmdCancelClick();
        return;
    }
    // Back has already been carried out, so the window just hides; calling cmdCancelClick again
    // would call returnToSelector a second time.
    if (closeHandled_) {
        hide();
        return;
    }
    closeHandled_ = true;
    cmdCancelClick();
}

// Back, a close and any other hide by the program save the choices; minimising is spontaneous and
// does not.
void TForm1::hideEvent(QHideEvent* event) {
    // A session or display that ends later takes nothing chosen here with it.
    if (!event->spontaneous()) SaveChoices();
    QDialog::hideEvent(event);
}

// During a run this only leaves two flags. The poll in RunConversion sees the first and stops the
// run, then cmdConvertClick sees the second and ends the program without a message. The user is
// not asked.
void TForm1::RequestProgramEnd() {
    if (RunInProgress()) {
        cancelRequested_ = true;
        endAfterRun_ = true;
        return;
    }
    EndProgram();
}

void TForm1::EndProgram() {
    // Must be set before the call below: ending the program closes the windows, and closeEvent
    // would refuse while this is false.
    programEnding_ = true;
    if (links_.endProgram) {
        links_.endProgram();
    } else {
        QCoreApplication::quit();
    }
}

// One button with two meanings: Back when nothing runs, and a cancel question during a run. A Yes
// stops nothing here; it sets the flag that the poll in RunConversion passes on to the run.
// closeHandled_ is set before going back, so that a later close just hides the window.
void TForm1::cmdCancelClick() {
    if (!RunInProgress()) {
        closeHandled_ = true;
        ReturnToSelector();
        return;
    }
    // A Yes given after the last file was finished cancels nothing: the run is reported as it went.
    if (dialogs_.AskYesNo(this, "Cancel Conversion and Quit?", Dialogs::Icon::Question) && !runFinished_)
        cancelRequested_ = true;
}

// The link is called before this window hides; hiding then saves the choices through hideEvent.
void TForm1::ReturnToSelector() {
    if (links_.returnToSelector) links_.returnToSelector();
    hide();
}

// Convert.

bool TForm1::WmaLibraryCheck() {
    // With the library present there is nothing to check. Without it, a conversion is refused only
    // if it involves WMA, either as the target or as the extension of a listed file.
    if (WmaLibraryPresent()) return true;
    std::string text;
    if (chkWMA->isChecked()) {
        text = "Unable to convert to a Microsoft Audio 4 file as the correct components are not installed.";
    } else {
        // Stops at the first WMA source, since one is enough to refuse the whole list. Case does
        // not matter, so "song.wma" counts too.
        for (int row = 0; row < RowCount() && text.empty(); ++row)
            if (EqualsNoCase(PathExtension(RowSourcePath(row)), ".WMA"))
                text = "Unable to convert from a Microsoft Audio 4 file as the correct components are not installed.";
    }
    // No WMA on either side: the conversion goes ahead without the library.
    if (text.empty()) return true;
    // The answer only decides whether the download page opens; this conversion is refused either
    // way.
    if (dialogs_.AskYesNo(this, text + kWmaTail, Dialogs::Icon::Error)) dialogs_.OpenAddress(DownloadPageAddress());
    return false;
}

// Settles where each row goes and what may be replaced before the run starts. It checks path
// lengths, makes the target folder, builds the plan, asks about clashes and existing files, then
// enters the new names and permissions in the plan. False leaves the window on its settings page
// with nothing converted.
bool TForm1::OverwritePass() {
    // Paths longer than the platform takes are refused before anything starts.
    const std::string folder = ThisFolderPath();
    if (chkToThisFold->isChecked() && PathTooLong(folder)) {
        dialogs_.Inform(this,
                        "The folder '" + folder + "' is longer than a path may be (" +
                            std::to_string(kMaxPathLength) + " bytes). Please choose another folder.",
                        Dialogs::Icon::Error);
        return false;
    }
    // Collected in row order, so that job n of the plan belongs to row n of the list;
    // RowDestination, RowRefusal and MayReplace rely on this.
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
    if (chkToThisFold->isChecked()) {
        bool isFolder = false;
        if (!PathExists(folder, &isFolder)) CreateFolderPath(folder);
        // Looks again instead of relying on the result of the creation. This also catches a plain
        // file that already has the folder's name.
        if (!PathExists(folder, &isFolder) || !isFolder) {
            dialogs_.Inform(this, "Unable to create the folder '" + folder + "'. Please choose another folder.",
                            Dialogs::Icon::Error);
            return false;
        }
    }
    // Replaces the plan of any earlier press, and comes after the folder is made so that the plan
    // meets the folder as the run will find it.
    plan_ = ConversionPlan(sources, CurrentDestinationRule());

    // Entries from an earlier press would otherwise be offered again, with row numbers that may
    // belong to other files.
    overwrite_.ClearOverwriteList();
    for (int row = 0; row < plan_.Size(); ++row) {
        const PlannedJob& job = plan_.Job(row);
        // A source never replaces itself: such a row is not offered, and the run reports it.
        if (job.ownSource) continue;
        // A clash is tested first, so a row that both clashes with another and meets an existing
        // file is listed once, as a clash. A negative clashesWith means none.
        if (job.clashesWith >= 0) {
            overwrite_.AddClashingFile(job.destination, row);
        } else if (job.existed) {
            overwrite_.AddExistingFile(job.destination, row);
        }
    }
    // The dialog appears only when there is something to decide, and anything but accepting it
    // stops the conversion.
    if (overwrite_.ItemCount() != 0 && dialogs_.RunModal(overwrite_) != QDialog::Accepted) return false;

    for (int row = 0; row < plan_.Size(); ++row) {
        const std::string& destination = plan_.Job(row).destination;
        // The row goes along with the path because clashing rows share one destination, and the
        // path alone could not tell which of them was renamed.
        const std::string renamed = overwrite_.ApplyRename(destination, row);
        if (renamed != destination) plan_.Rename(row, renamed);
    }
    // Replacing is agreed for the listed existing files that kept their names;
    // a clash left unrenamed is not converted, with its line.
    for (int row = 0; row < plan_.Size(); ++row) {
        const PlannedJob& job = plan_.Job(row);
        // Set for each row, so the permission never depends on what the plan held before. An
        // existing file that kept its name may be replaced; a renamed row may not replace
        // anything, even if a file with the new name exists.
        plan_.AllowReplacing(row, job.existed && !job.renamed && !job.ownSource && job.clashesWith < 0);
    }
    return true;
}

// The checks run before the progress page appears, so a refusal leaves the settings as they are.
// The guard at the top matters because events are processed further down, where another press
// could arrive. The call returns only after the run and its closing message are over.
void TForm1::cmdConvertClick() {
    if (RunInProgress()) return;
    errors_.Clear();
    if (!WmaLibraryCheck()) return;
    if (!OverwritePass()) return;

    ShowProgressPanel();
    settings_.outputFormat = ChosenOutputFormat();
    Label7->setText(QStringLiteral("Preparing to convert..."));
    // Lets the progress page paint before the sizes are read, which can take a while for a long
    // list.
    QCoreApplication::processEvents();

    std::int64_t totalBytes = 0;
    for (int row = 0; row < RowCount(); ++row) {
        totalBytes += static_cast<std::int64_t>(PathFileSize(RowSourcePath(row)));
        // Keeps the window responding without processing events for each file: with 250 rows it
        // happens at rows 0, 100 and 200.
        if (row % 100 == 0) QCoreApplication::processEvents();
    }
    // A list of empty files adds up to 0; the run is given at least 1 as its total.
    if (totalBytes == 0) totalBytes = 1;

    if (settings_.outputFormat == kOutputMp3) {
        settings_.mp3Stereo = chkStereo->isChecked() ? 1 : 0;
        const int freq = cmbFreq->currentIndex();
        // The list row is the table row. With no row selected, the rate already in settings_
        // stays; the bit rate and the WMA quality work the same way.
        if (freq >= 0) settings_.mp3SampleRate = kMp3RateRows[static_cast<std::size_t>(freq)].rate;
        const int bit = cmbBitRate->currentIndex();
        if (bit >= 0) settings_.mp3Bitrate = kMp3BitRateRows[static_cast<std::size_t>(bit)].kbps;
    }
    if (settings_.outputFormat == kOutputWma) {
        const int quality = cmbWMAQual->currentIndex();
        if (quality >= 0) {
            settings_.wmaSampleRate = kWmaQualityRows[static_cast<std::size_t>(quality)].rate;
            settings_.wmaBitrate = kWmaQualityRows[static_cast<std::size_t>(quality)].kbps;
        }
    }
    Label13->clear();

    RunConversion(totalBytes);
    // The title shows the percentage during the run, so it is put back before any message appears.
    SetTitle(kApplicationTitle);

    closeHandled_ = true;
    // The order of these tests matters. A requested program end also sets cancelRequested_, so it
    // is tested first and ends without a message. A cancelled run reports the cancel and not its
    // problem lines. Problems lead back to the selector, while a run without any ends the program.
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

// Blocks until the run is over but keeps processing events, so the window paints, Cancel works and
// the run's calls into this window are carried out. run is declared before the loop and the timer,
// so it is destroyed after them and the timer's handler never meets a dead run.
void TForm1::RunConversion(std::int64_t totalBytes) {
    ConversionSetup setup;
    setup.settings = settings_;
    trdConversion run(false, totalBytes, *this, dispatcher_, setup);

    // The run's hand-overs are carried out while this loop processes events.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMilliseconds);
    // The poll keeps firing after a cancel, and this makes sure Terminate is called once.
    bool terminateSent = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelRequested_ && !terminateSent) {
            terminateSent = true;
            run.Terminate();
        }
        if (!run.Running()) {
            // Set before the loop ends, because a cancel question may still be open at that
            // moment; cmdCancelClick reads the flag when the answer comes and then drops a late
            // Yes.
            runFinished_ = true;
            loop.quit();
        }
    });
    // The loop after this tests the run before waiting, so a run that is already over does not
    // enter the event loop at all.
    poll.start();
    while (run.Running()) loop.exec();
    // The run's last act was clearing its flag; its thread ends without
    // touching the window again.
    runInProgress_ = false;
}

}  // namespace kestrov
