/*
 * Lets the user pick an audio format by tag and then by entry, and copies the result into a
 * caller's buffer. The combo box rows run parallel to tags_, set once at construction, and the
 * list rows to formats_, so a row number doubles as an index. A change of tag refills formats_ and
 * the list, and a change of row refreshes the data rate and the OK button. The starting record is
 * only read; the caller gets the selection through Chosen or WriteChoice.
 */
#include "ui/WaveFormatChooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "ui/Dialogs.h"

namespace kestrov {
namespace {

std::string ChoiceText(const acm::FormatChoice& choice) {
    std::string description;
    // A choice without a description still gets a row, which keeps list rows and formats_ in step.
    if (!acm::FormatDescription(choice.Format(), description)) description = "?";
    return description;
}

std::string RateText(const WaveFormat* format) {
    // Integer division drops the fraction: 176400 bytes per second shows as 172 KB/s.
    return Utf8(WaveFormatChooser::tr("%1 KB/s").arg(format->avgBytesPerSec / 1024));
}

// The manager's target tags and IEEE float after PCM: the WAV writer takes
// float too, as kestrov-convert offers it.
std::vector<acm::FormatTagInfo> ChooserTags() {
    std::vector<acm::FormatTagInfo> tags = acm::FormatTags();
    const bool listed = std::any_of(tags.begin(), tags.end(),
                                    [](const acm::FormatTagInfo& tag) { return tag.tag == kWaveFormatIeeeFloat; });
    if (!listed) {
        std::string name;
        if (!acm::FormatTagName(kWaveFormatIeeeFloat, name)) name = "IEEE Float";
        const auto pcm = std::find_if(tags.begin(), tags.end(),
                                      [](const acm::FormatTagInfo& tag) { return tag.tag == kWaveFormatPcm; });
        // Without a PCM tag the float entry goes to the front.
        tags.insert(pcm == tags.end() ? tags.begin() : pcm + 1, acm::FormatTagInfo{kWaveFormatIeeeFloat, name});
    }
    return tags;
}

// 32-bit float at each rate and channel count that PCM has.
std::vector<acm::FormatChoice> FloatFormats() {
    std::vector<acm::FormatChoice> formats;
    for (const acm::FormatChoice& pcm : acm::FormatsOfTag(kWaveFormatPcm)) {
        // PCM can list a rate and channel count at several depths; taking the 16-bit entry alone
        // yields one float format for the pair.
        if (pcm.Format()->bitsPerSample != 16) continue;
        WaveFormat format = MakePcmFormat(pcm.Format()->samplesPerSec, pcm.Format()->channels, 32);
        format.formatTag = kWaveFormatIeeeFloat;
        acm::FormatChoice choice;
        // The choice is the bare structure without extra bytes, so the constructor's byte
        // comparison can match it only when the record's extraSize is 0.
        choice.bytes.resize(sizeof format);
        std::memcpy(choice.bytes.data(), &format, sizeof format);
        formats.push_back(std::move(choice));
    }
    return formats;
}

std::vector<acm::FormatChoice> ChooserFormats(std::uint16_t tag) {
    return tag == kWaveFormatIeeeFloat ? FloatFormats() : acm::FormatsOfTag(tag);
}

}  // namespace

WaveFormatChooser::WaveFormatChooser(const std::uint8_t* record, QWidget* owner)
    : QDialog(owner), tags_(ChooserTags()) {
    setWindowTitle(tr("Wave Output Format"));
    tagList = new QComboBox(this);
    for (const acm::FormatTagInfo& tag : tags_) tagList->addItem(Text(tag.name));
    formatList = new QListWidget(this);
    formatList->setMinimumHeight(formatList->fontMetrics().height() * 12);
    formatList->setMinimumWidth(formatList->fontMetrics().averageCharWidth() * 36);
    size_ = new QLabel(this);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* form = new QFormLayout;
    form->addRow(tr("&Format:"), tagList);
    form->addRow(tr("&Attributes:"), formatList);
    form->addRow(tr("Data rate:"), size_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Connected after the combo box is filled, so adding the first tag does not trigger a fill.
    connect(tagList, &QComboBox::currentIndexChanged, this, [this](int row) { FillFormats(row); });
    connect(formatList, &QListWidget::currentRowChanged, this, [this](int) {
        const acm::FormatChoice* choice = Chosen();
        size_->setText(choice != nullptr ? Text(RateText(choice->Format())) : QString());
        buttons->button(QDialogButtonBox::Ok)->setEnabled(choice != nullptr);
    });
    connect(formatList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Start at the current format: its tag, and the same record when the tag
    // offers it, else the nearest by rate and channels.
    WaveFormat current{};
    std::memcpy(&current, record, sizeof current);
    // Row 0 stays when the record's tag is not in the list.
    int tagRow = 0;
    for (std::size_t i = 0; i < tags_.size(); ++i)
        if (tags_[i].tag == current.formatTag) tagRow = static_cast<int>(i);
    tagList->setCurrentIndex(tagRow);
    // Needed because setCurrentIndex emits nothing when tagRow is already current, as row 0 is
    // after filling.
    FillFormats(tagRow);
    int formatRow = -1;
    const std::size_t currentSize = sizeof(WaveFormat) + current.extraSize;
    // Sizes are compared first, so memcmp stays within both the choice's bytes and the record's
    // buffer.
    for (std::size_t i = 0; i < formats_.size() && formatRow < 0; ++i)
        if (formats_[i].bytes.size() == currentSize && currentSize <= kWaveFormatBufferSize &&
            std::memcmp(formats_[i].bytes.data(), record, currentSize) == 0)
            formatRow = static_cast<int>(i);
    // Rate and channels must match exactly: 44000 Hz does not select a 44100 Hz entry. A record
    // with 0 bits per sample accepts any depth.
    for (std::size_t i = 0; i < formats_.size() && formatRow < 0; ++i) {
        const WaveFormat* f = formats_[i].Format();
        if (f->samplesPerSec == current.samplesPerSec && f->channels == current.channels &&
            (f->bitsPerSample == current.bitsPerSample || current.bitsPerSample == 0))
            formatRow = static_cast<int>(i);
    }
    formatList->setCurrentRow(formatRow < 0 && !formats_.empty() ? 0 : formatRow);
}

void WaveFormatChooser::FillFormats(int tagRow) {
    // Clearing the list before formats_ leaves no current row, so Chosen gives null while the old
    // formats go away.
    formatList->clear();
    formats_.clear();
    if (tagRow < 0 || tagRow >= static_cast<int>(tags_.size())) return;
    formats_ = ChooserFormats(tags_[static_cast<std::size_t>(tagRow)].tag);
    for (const acm::FormatChoice& choice : formats_) formatList->addItem(Text(ChoiceText(choice)));
    if (!formats_.empty()) formatList->setCurrentRow(0);
}

bool WaveFormatChooser::Select(std::uint16_t tag, std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
    for (std::size_t t = 0; t < tags_.size(); ++t) {
        if (tags_[t].tag != tag) continue;
        // The signal refills formats_ before this call returns, so the loop below sees the new
        // tag's formats. If none matches, the dialog stays on this tag.
        tagList->setCurrentIndex(static_cast<int>(t));
        for (std::size_t i = 0; i < formats_.size(); ++i) {
            const WaveFormat* f = formats_[i].Format();
            if (f->samplesPerSec == rate && f->channels == channels && (bits == 0 || f->bitsPerSample == bits)) {
                formatList->setCurrentRow(static_cast<int>(i));
                return true;
            }
        }
    }
    return false;
}

const acm::FormatChoice* WaveFormatChooser::Chosen() const {
    const int row = formatList->currentRow();
    // The pointer is into formats_ and holds only until the next FillFormats.
    return row >= 0 && row < static_cast<int>(formats_.size()) ? &formats_[static_cast<std::size_t>(row)] : nullptr;
}

bool WaveFormatChooser::WriteChoice(std::uint8_t* record) const {
    const acm::FormatChoice* choice = Chosen();
    // A choice larger than the buffer is refused too, which also keeps the subtraction below from
    // wrapping.
    if (choice == nullptr || choice->bytes.size() > kWaveFormatBufferSize) return false;
    std::memcpy(record, choice->bytes.data(), choice->bytes.size());
    std::memset(record + choice->bytes.size(), 0, kWaveFormatBufferSize - choice->bytes.size());
    return true;
}

}  // namespace kestrov
