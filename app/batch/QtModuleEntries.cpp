// The Qt calls a run may make, built as a module of their own
// (libkestrov_qt.so) so that only a run that makes them loads Qt and what it
// brings (Qt Gui, ICU): pictures scaled for the cover size limit
// (app/batch/CoverScaler.cpp), outputs moved to the Trash
// (app/batch/Trash.cpp) and kestrov-convert's texts in the user's language
// (cli/Language.cpp). app/batch/QtModule.cpp loads it.
#include <QFile>
#include <QString>
#include <QTranslator>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/tags/TagOptions.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>

namespace kestrov {

namespace {

constexpr int kJpegQuality = 90;

}  // namespace

bool ScaleWithQt(std::span<const std::uint8_t> picture, std::uint32_t most, ScaledPicture& scaled);

bool ScaleWithQt(std::span<const std::uint8_t> picture, std::uint32_t most, ScaledPicture& scaled) {
    if (picture.empty() || most == 0) return false;
    // The bytes are only read, and outlive the reader.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(picture.data()), static_cast<qsizetype>(picture.size()));
    QBuffer source;
    source.setData(bytes);
    if (!source.open(QIODevice::ReadOnly)) return false;
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    const QByteArray kind = reader.format();
    const QSize size = reader.size();  // from the header: nothing is decoded for a picture that fits
    if (kind.isEmpty() || !size.isValid()) return false;
    const auto limit = static_cast<int>(std::min<std::uint32_t>(most, 1u << 20));
    if (size.width() <= limit && size.height() <= limit) return false;
    QSize fitted = size.scaled(limit, limit, Qt::KeepAspectRatio);
    fitted = fitted.expandedTo(QSize(1, 1));
    reader.setScaledSize(fitted);
    QImage image = reader.read();
    if (image.isNull()) return false;

    const bool png = kind == "png" || image.hasAlphaChannel();
    if (!png && image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
    QByteArray encoded;
    QBuffer target(&encoded);
    if (!target.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&target, png ? "png" : "jpeg");
    if (!png) writer.setQuality(kJpegQuality);
    if (!writer.write(image) || encoded.isEmpty()) return false;

    scaled.bytes.assign(encoded.begin(), encoded.end());
    scaled.mimeType = png ? "image/png" : "image/jpeg";
    scaled.width = image.width();
    scaled.height = image.height();
    scaled.colorDepth = png && image.hasAlphaChannel() ? 32 : 24;
    return true;
}

}  // namespace kestrov

// The module's one entry point; see CoverScaler.h.
extern "C" __attribute__((visibility("default"))) bool KestrovScaleCoverPicture(const std::uint8_t* data,
                                                                                std::size_t size, std::uint32_t most,
                                                                                kestrov::ScaledPicture* scaled) {
    if (!data || !scaled) return false;
    return kestrov::ScaleWithQt(std::span<const std::uint8_t>(data, size), most, *scaled);
}

// 0: moved; 1: the move failed; 2: the name is not valid UTF-8, which the
// call would take for another name.
extern "C" __attribute__((visibility("default"))) int KestrovMoveToTrash(const char* path) {
    if (!path) return 1;
    const QString name = QFile::decodeName(path);
    if (QFile::encodeName(name) != QByteArray(path)) return 2;
    return QFile::moveToTrash(name) ? 0 : 1;
}

namespace {

// The catalogue of the run's language, for the rest of the process.
QTranslator& Catalogue() {
    static QTranslator catalogue;
    return catalogue;
}

}  // namespace

// Loads the catalogue file (a .qm); false when it is missing or not one.
extern "C" __attribute__((visibility("default"))) bool KestrovLoadCatalogue(const char* path) {
    return path && Catalogue().load(QFile::decodeName(path));
}

// The loaded catalogue's text of (context, source), UTF-8, the plural form
// for count (-1: none); false when it holds none.
extern "C" __attribute__((visibility("default"))) bool KestrovTranslate(const char* context, const char* source,
                                                                        int count, std::string* text) {
    if (!context || !source || !text) return false;
    const QString translated = Catalogue().translate(context, source, nullptr, count);
    if (translated.isEmpty()) return false;
    *text = translated.toStdString();
    return true;
}
