#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>

// The texts a script tab shows, apart from any widget.
namespace macrune {

// A chunk of script output as text: one byte per character, up to the
// first zero byte.
QString chunkText(const QByteArray& bytes);

// Error output that names an error (any case, also inside a word such as
// NameError) turns the lamp red; any other error output is a warning.
bool namesError(const QString& errorText);

// The tab title: the file name when it has at most 32 characters, else
// "..." and the last 32 characters of the path.
QString tabTitle(const QString& scriptPath);

// The time of day in front of a notice, "hh:mm:ss.zzz ".
QString noticeTimeStamp(const QTime& time);

// The part of pasted text that is fed in as typed: its first 50 characters.
QString pastedInput(const QString& text);

}  // namespace macrune
