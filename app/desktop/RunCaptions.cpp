#include "app/desktop/RunCaptions.h"

#include <QtGlobal>

#include "app/batch/RunCaptions.h"

namespace kestrov {

namespace {

// The windows' wording of the run's captions, for the catalogue.
[[maybe_unused]] constexpr const char* kWindowRunCaptions[] = {
    QT_TRANSLATE_NOOP("ConversionController", "Writing '%1'"),
    QT_TRANSLATE_NOOP("ConversionController", "Converted %1 of %2"),
    QT_TRANSLATE_NOOP("ConversionController", "Time Remaining : %1"),
    QT_TRANSLATE_NOOP("ConversionController", "XRQ %1% Converted"),
};

}  // namespace

std::string TranslatedRunCaption(const std::string& caption) {
    return TranslatedRunCaption(caption, "ConversionController");
}

}  // namespace kestrov
