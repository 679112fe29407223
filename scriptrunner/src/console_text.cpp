/*
 * Turns raw script output, paths, times and pasted text into the strings a tab shows, by pure
 * functions that keep no state.
 */
#include "console_text.h"

#include <QFileInfo>

namespace macrune {

namespace {
constexpr int kTitleLength = 32;
constexpr int kPasteLength = 50;
}  // namespace

QString chunkText(const QByteArray& bytes)
{
    const int end = bytes.indexOf('\0');
    return QString::fromLatin1(bytes.constData(), end < 0 ? bytes.size() : end);
}

bool namesError(const QString& errorText)
{
    return errorText.contains(QLatin1String("error"), Qt::CaseInsensitive);
}

QString tabTitle(const QString& scriptPath)
{
    const QString fileName = QFileInfo(scriptPath).fileName();
    if (fileName.size() <= kTitleLength)
        return fileName;
    // Reached only for names over 32 characters, so the tail holds no folder: a 40-character name
    // gives 3 + 32 = 35 characters.
    return QStringLiteral("...") + scriptPath.right(kTitleLength);
}

QString noticeTimeStamp(const QTime& time)
{
    return time.toString(QStringLiteral("hh:mm:ss.zzz "));
}

QString pastedInput(const QString& text)
{
    return text.left(kPasteLength);
}

}  // namespace macrune
