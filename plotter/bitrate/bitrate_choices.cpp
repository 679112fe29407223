/*
 * Adds bit-rate choices to a caller's list from two sources: numbered entries in the monitor's INI
 * file and a fixed CAN FD table. Both functions only append, so entries already in the list stay
 * and repeated calls add duplicates. BitrateSetting parses the stored texts and decides which are
 * valid.
 */
#include "bitrate/bitrate_choices.h"

#include <QTextCodec>

#include "win/folders.h"
#include "win/profile.h"

namespace {

constexpr const char* kSection = "bitrates";
constexpr int kEntryLimit = 999;
constexpr std::size_t kValueLimit = 254;  // the 255-character buffer of the profile read

// A value of the section as a Windows-1252 text cut to the read buffer.
QString readValue(const std::string& key, const std::string& iniPath)
{
    std::string value = win::GetPrivateProfileString(kSection, key, "", iniPath);
    if (value.size() > kValueLimit)
        value.resize(kValueLimit);
    // Looked up once and kept; Qt owns the codec, so it is not deleted here.
    static QTextCodec* const windows1252 = QTextCodec::codecForName("Windows-1252");
    return windows1252->toUnicode(value.data(), static_cast<int>(value.size()));
}

unsigned readUnsigned(const std::string& key, const std::string& iniPath)
{
    return static_cast<unsigned>(win::GetPrivateProfileInt(kSection, key, 0, iniPath));
}

}  // namespace

std::string monitorIniPath()
{
    return (win::appDataFolder() / "Lumora.ini").string();
}

bool loadMonitorBitrates(QList<BitrateSetting>& choices, const std::string& iniPath)
{
    if (readUnsigned("fd_edited", iniPath) == 0)
        return false;
    // A negative number becomes a very large unsigned one, so num=-1 is cut to 999 like any number
    // above the limit.
    const unsigned count = std::min<unsigned>(readUnsigned("num", iniPath), kEntryLimit);
    bool appended = false;
    for (unsigned i = 1; i <= count; ++i) {
        // Numbers are padded to three digits: entry 7 is read from br007_select and br007_para.
        const std::string key = QString::asprintf("br%03u", i).toStdString();
        const QString select = readValue(key + "_select", iniPath);
        const QString para = readValue(key + "_para", iniPath);
        // A gap in the numbering skips that entry only; the later ones are still read.
        if (select.isEmpty() || para.isEmpty())
            continue;
        const BitrateSetting setting = BitrateSetting::fromText(select, para);
        if (setting.isValid()) {
            choices.append(setting);
            appended = true;
        }
    }
    return appended;
}

void appendFdBitrateChoices(QList<BitrateSetting>& choices)
{
    struct FdChoice {
        const char* name;
        // Both numbers are indexes into standardBitrates: 4 is 250000 and 17 is 2000000, which
        // makes "FD 250-2000". The data index is never 0 here, so fromIndex marks each choice as
        // CAN FD.
        std::uint32_t nominal;
        std::uint32_t data;
    };
    static constexpr FdChoice kChoices[] = {
        {"FD 250-2000", 4, 17},  {"FD 250-4000", 4, 18},  {"FD 250-5000", 4, 19},
        {"FD 500-2000", 2, 17},  {"FD 500-4000", 2, 18},  {"FD 500-5000", 2, 19},
        {"FD 1000-4000", 0, 18}, {"FD 1000-5000", 0, 19}, {"FD 1000-8000", 0, 20},
    };
    choices.append(BitrateSetting::fromBaud(QStringLiteral("FD Numeric"), VYLAN_BAUD_FD));
    for (const FdChoice& c : kChoices)
        choices.append(BitrateSetting::fromIndex(QString::fromLatin1(c.name), c.nominal, c.data));
}
