/*
 * Finds where a word appears in an image. It saves a copy scaled up by `zoom` as a PNG in a
 * temporary folder and runs tesseract on it, asking for TSV rows on stdout. It returns the box of
 * the first row whose text exactly equals the word, divided back down to the image's pixels.
 */
#include "ScreenWords.h"

#include "ScreenText.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace zelmor::e2e {

namespace {

// Tesseract reports boxes in the scaled copy, so each coordinate is divided by this; a left edge
// of 403 there becomes 100 here.
constexpr int zoom = 4;

// The columns of tesseract's TSV output: level, page, block, paragraph, line, word, left, top,
// width, height, confidence, text.
constexpr int columns = 12;

}  // namespace

std::optional<QRect> findWord(const QImage& image, const std::string& word)
{
    // The folder and the PNG in it are removed when the function returns, after tesseract has
    // finished with the file.
    QTemporaryDir folder;
    const QString file = folder.filePath("words.png");
    image.convertToFormat(QImage::Format_RGB32)
        .scaled(image.size() * zoom, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .save(file);
    QProcess tesseract;
    startTesseract(tesseract, {file, "stdout", "--psm", "11", "tsv"});
    // A tesseract that fails to finish within 30 s gives no result.
    if (!tesseract.waitForFinished(30'000))
        return std::nullopt;
    const QString wanted = QString::fromStdString(word);
    for (const QString& line : QString::fromUtf8(tesseract.readAllStandardOutput()).split('\n')) {
        const QStringList fields = line.split('\t');
        // This skips rows split into any other number of fields, such as the empty row after the
        // final newline.
        if (fields.size() != columns || fields[11].trimmed() != wanted)
            continue;
        return QRect(fields[6].toInt() / zoom, fields[7].toInt() / zoom, fields[8].toInt() / zoom,
                     fields[9].toInt() / zoom);
    }
    return std::nullopt;
}

}  // namespace zelmor::e2e
