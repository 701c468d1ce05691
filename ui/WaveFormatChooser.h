// The format chooser: the manager's format tags, the formats of the chosen
// tag, started at the current chosen-format record.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <cstdint>
#include <vector>

#include "acm/Acm.h"
#include "acm/WaveFormat.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;

namespace kestrov {

class WaveFormatChooser : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(WaveFormatChooser)

public:
    // record: the 5096-byte chosen-format buffer.
    WaveFormatChooser(const std::uint8_t* record, QWidget* owner);

    QComboBox* tagList;       // "Format:"
    QListWidget* formatList;  // "Attributes:"
    QDialogButtonBox* buttons;

    // Selects a tag and the first of its formats that matches rate and
    // channels (and bits, when not 0); false when there is none.
    bool Select(std::uint16_t tag, std::uint32_t rate, std::uint16_t channels, std::uint16_t bits = 0);
    // The selected format, or null.
    const acm::FormatChoice* Chosen() const;
    // Writes the chosen format into the buffer in place; the bytes after it
    // are cleared. False (and nothing written) when none is chosen.
    bool WriteChoice(std::uint8_t* record) const;

private:
    void FillFormats(int tagRow);

    std::vector<acm::FormatTagInfo> tags_;
    std::vector<acm::FormatChoice> formats_;
    QLabel* size_;
};

}  // namespace kestrov
